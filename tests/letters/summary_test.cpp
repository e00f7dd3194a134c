// The campaign page made from one small summary per kept month: over more than a year, a year
// end and a month taken back and played again, the page made from the summaries is the page
// made from the kept months themselves, and it reads no earlier month but its summary. A
// summary cut short, edited, missing or of another month is made again, never used.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "history/recovery.hpp"
#include "history/undo.hpp"
#include "letters/page.hpp"
#include "letters/page_summary.hpp"
#include "letters/reports.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "support/kept_months.hpp"

namespace fs = std::filesystem;

namespace {

// Runs `body` with dir as the working folder, as the programs run.
template <class F> void inside(const fs::path& dir, F body) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    body();
    fs::current_path(previous);
}

// The page as made from every kept month read whole, as the page was made before it had
// summaries; and each kept month's summary as made from it.
struct from_kept {
    std::string page;
    std::map<std::string, letters::month_summary> summaries;
};

from_kept made_from_kept_months(const fs::path& dir) {
    from_kept made;
    inside(dir, [&] {
        std::vector<letters::month_id> ids;
        std::string why;
        ASSERT_TRUE(letters::kept_months(ids, why)) << why;
        std::vector<letters::kept_month> months;
        for (const letters::month_id& id : ids) {
            letters::kept_month month;
            ASSERT_TRUE(letters::read_kept_month(id, letters::detail::page, month, why)) << why;
            made.summaries[id.id()] = letters::summarize(month);
            months.push_back(std::move(month));
        }
        made.page = disk_text(letters::make_page(months));
    });
    return made;
}

// Each kept month's summary as it is on disk, read back.
std::map<std::string, letters::month_summary> summaries_on_disk(const fs::path& dir) {
    std::map<std::string, letters::month_summary> found;
    inside(dir, [&] {
        std::vector<letters::month_id> ids;
        std::vector<std::string> sources;
        std::string why;
        ASSERT_TRUE(letters::kept_months(ids, sources, why)) << why;
        for (std::size_t k = 0; k < ids.size(); ++k) {
            const std::string text = test::read_file(letters::summary_path(ids[k]));
            letters::month_summary summary;
            EXPECT_TRUE(letters::read_summary(text, ids[k], sources[k], summary, why))
                << ids[k].id() << ": " << why;
            found[ids[k].id()] = summary;
        }
    });
    return found;
}

test::console_run undo_here(const fs::path& dir) {
    test::state_guard guard;
    test::enter(dir);
    test::console_run run;
    run.status = run_undo({});
    release_folder_lock();
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// Fifteen months of a generated campaign from OCT 1632 to DEC 1633, with JUL 1633 taken back
// once and played again with other orders.
class SummaryCampaign : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::temp_dir;
        test::campaign_options options;
        options.seed = 17;
        options.characters = 9;
        options.ladies = 5;
        options.month = "OCT";
        options.year = 1632;
        test::generate_campaign(dir(), options);
        for (int m = 0; m < 15; ++m) {
            play(m);
            if (m == 9) {
                // JUL 1633 taken back: the page must lose it again.
                const test::console_run undone = undo_here(dir());
                ASSERT_EQ(undone.status, 0) << undone.out << undone.err;
                ASSERT_FALSE(fs::exists(dir() / "history" / "1633-JUL"));
                compare_with_kept_months("after JUL 1633 was taken back");
                test::enter_random_orders(dir(), 9000);
                play(m);
            }
            test::enter_random_orders(dir(), 100 + static_cast<unsigned>(m));
            test::advance_month(dir());
        }
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path dir() { return folder_->path(); }

    static void play(int m) {
        const test::kept_run run = test::play_and_keep(dir());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ASSERT_TRUE(run.kept_by_turn) << run.id;
        compare_with_kept_months("after " + run.id + " (month " + std::to_string(m + 1) + ")");
    }

    // The page turn made equals the page made from every kept month, and every summary on disk
    // is what its kept month gives.
    static void compare_with_kept_months(const std::string& when) {
        SCOPED_TRACE(when);
        const from_kept expected = made_from_kept_months(dir());
        EXPECT_EQ(test::read_file(dir() / "history" / "index.html"), expected.page);
        EXPECT_EQ(summaries_on_disk(dir()), expected.summaries);
    }

  private:
    static test::temp_dir* folder_;
};
test::temp_dir* SummaryCampaign::folder_ = nullptr;

TEST_F(SummaryCampaign, ThePageFromTheSummariesIsThePageFromTheKeptMonths) {
    const from_kept expected = made_from_kept_months(dir());
    ASSERT_EQ(expected.summaries.size(), 15u);
    EXPECT_EQ(expected.summaries.count("1632-DEC") + expected.summaries.count("1633-JAN") +
                  expected.summaries.count("1633-OCT"),
              3u)
        << "the campaign runs over a year end and into the same month of the next year";
    EXPECT_EQ(test::read_file(dir() / "history" / "index.html"), expected.page);
    // The summaries hold what the page draws: the characters and duels of their months.
    std::size_t duels = 0;
    for (const auto& [id, summary] : expected.summaries) {
        EXPECT_EQ(summary.characters.size(), 9u) << id;
        duels += summary.duels.size();
    }
    EXPECT_GT(duels, 0u);
    // The same bytes when turn-report makes them all again.
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    const test::run_result again = test::run_program(copy.path(), TURN_REPORT_EXE);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(test::whole_folder(copy.path() / "history"), test::whole_folder(dir() / "history"));
}

// The page of a month opens no earlier month's files but the file of all months' summaries
// (and the summary of the month before, which tells the welcome letters who is new); without
// that file, one summary of each earlier month, and the file is made again as it was.
TEST_F(SummaryCampaign, ThePageOfAMonthReadsNoEarlierMonthButTheSummaries) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    const std::string page = test::read_file(copy.path() / "history" / "index.html");
    const std::string all = test::read_file(copy.path() / "history" / "page-months.txt");
    for (const bool without_file : {false, true}) {
        SCOPED_TRACE(without_file ? "without history/page-months.txt" : "with it");
        if (without_file) {
            fs::remove(copy.path() / "history" / "page-months.txt");
        }
        std::vector<std::string> trace;
        std::string why;
        bool made = false;
        inside(copy.path(), [&] {
            disk::set_fault(0, false);
            disk::set_trace(&trace);
            made = make_month_reports("1633-DEC", why);
            disk::set_trace(nullptr);
        });
        ASSERT_TRUE(made) << why;
        EXPECT_EQ(test::read_file(copy.path() / "history" / "index.html"), page);
        EXPECT_EQ(test::read_file(copy.path() / "history" / "page-months.txt"), all);
        std::size_t summaries_read = 0;
        bool all_read = false;
        for (const std::string& call : trace) {
            if (call.rfind("open history/", 0) != 0) {
                continue;
            }
            const std::string path = call.substr(5);
            if (path.rfind("history/1633-DEC/", 0) == 0 || path == "history/months.txt" ||
                path.rfind("history/index.html", 0) == 0 || path == "history/1633-NOV/page.txt" ||
                path.rfind("history/page-months.txt.new", 0) == 0) {
                continue;
            }
            if (path == "history/page-months.txt") {
                all_read = true;
                continue;
            }
            if (path.size() > 9 && path.ends_with("/page.txt")) {
                ++summaries_read;
                continue;
            }
            ADD_FAILURE() << "the page of 1633-DEC opened " << path;
        }
        EXPECT_TRUE(all_read);
        // Besides NOV's: none with the file, every other earlier month's without it.
        EXPECT_EQ(summaries_read, without_file ? 13u : 0u);
    }
}

// The page made again after the last month, or the page alone (as turn-undo makes it).
bool made_again(const fs::path& dir, bool alone, std::string& why) {
    bool made = false;
    inside(dir, [&] {
        made = alone ? letters::make_campaign_page(why) : make_month_reports("1633-DEC", why);
    });
    return made;
}

// Ways a summary goes wrong; each is found and the summary made again from its month.
struct damage {
    const char* what;
    void (*harm)(const fs::path& summary, const fs::path& history);
};

const damage damages[] = {
    {"missing", [](const fs::path& file, const fs::path&) { fs::remove(file); }},
    {"cut short",
     [](const fs::path& file, const fs::path&) {
         const std::string text = test::read_file(file);
         test::write_file(file, text.substr(0, text.size() / 2));
     }},
    {"cut before its end line",
     [](const fs::path& file, const fs::path&) {
         const std::string text = test::read_file(file);
         test::write_file(file, text.substr(0, text.rfind("end ")));
     }},
    {"a value edited",
     [](const fs::path& file, const fs::path&) {
         std::string text = test::read_file(file);
         const std::size_t at = text.find("\ncharacter 1 ") + 13;
         text[at] = text[at] == '9' ? '8' : '9';
         test::write_file(file, text);
     }},
    {"empty", [](const fs::path& file, const fs::path&) { test::write_file(file, ""); }},
    {"another month's, whole",
     [](const fs::path& file, const fs::path& history) {
         fs::copy_file(history / "1633-FEB" / "page.txt", file,
                       fs::copy_options::overwrite_existing);
     }},
    {"of another version, whole",
     [](const fs::path& file, const fs::path&) {
         std::string text = test::read_file(file);
         text.replace(0, text.find('\n'), "campaign page summary 0");
         text.erase(text.rfind("end "));
         test::write_file(file, text + "end " + fingerprint(text) + "\n");
     }},
};

// Read when the file of all months' summaries is lost.
TEST_F(SummaryCampaign, ADamagedSummaryOfAnEarlierMonthIsMadeAgainAndThePageIsRight) {
    const std::string page = test::read_file(dir() / "history" / "index.html");
    const std::string summary = test::read_file(dir() / "history" / "1633-APR" / "page.txt");
    for (const damage& d : damages) {
        SCOPED_TRACE(d.what);
        test::temp_dir copy;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        const fs::path file = copy.path() / "history" / "1633-APR" / "page.txt";
        d.harm(file, copy.path() / "history");
        fs::remove(copy.path() / "history" / "page-months.txt");
        for (const bool alone : {false, true}) {
            std::string why;
            ASSERT_TRUE(made_again(copy.path(), alone, why)) << why;
            EXPECT_EQ(test::read_file(copy.path() / "history" / "index.html"), page);
            EXPECT_EQ(test::read_file(file), summary);
            d.harm(file, copy.path() / "history");
            fs::remove(copy.path() / "history" / "page-months.txt");
        }
    }
}

TEST_F(SummaryCampaign, ADamagedSummaryOfTheLastMonthIsKnownByTheRecordAndMadeAgain) {
    const fs::path history = dir() / "history";
    const std::string summary = test::read_file(history / "1633-DEC" / "page.txt");
    for (const damage& d : damages) {
        SCOPED_TRACE(d.what);
        test::temp_dir copy;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        const fs::path file = copy.path() / "history" / "1633-DEC" / "page.txt";
        d.harm(file, copy.path() / "history");
        std::string named;
        inside(copy.path(), [&] { named = reports_to_remake(); });
        EXPECT_EQ(named.rfind("history/1633-DEC/page.txt ", 0), 0u) << named;
        // Any program made after the month finds it first: turn-report here.
        const test::run_result run = test::run_program(copy.path(), TURN_REPORT_EXE, {"1633-DEC"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::read_file(file), summary);
        EXPECT_EQ(test::whole_folder(copy.path() / "history"), test::whole_folder(history));
    }
}

// The file of all months' summaries cut short, edited or of another version: the page is
// right all the same and the file is made again as it was.
TEST_F(SummaryCampaign, ADamagedFileOfTheMonthsSummariesIsMadeAgainAndThePageIsRight) {
    const fs::path history = dir() / "history";
    const std::string page = test::read_file(history / "index.html");
    const std::string all = test::read_file(history / "page-months.txt");
    // A digit of the third month's first row: the charts would show it.
    const std::size_t third = all.find("\nmonth 1632-DEC ");
    ASSERT_NE(third, std::string::npos);
    const std::size_t digit = all.find_first_of("0123456789", all.find('\n', third + 1) + 8);
    std::string edited = all;
    edited[digit] = edited[digit] == '9' ? '8' : '9';
    const struct {
        const char* what;
        std::string text;
    } damages[] = {
        {"empty", ""},
        {"cut short", all.substr(0, all.size() / 2)},
        {"a value edited", edited},
        {"of another version", "campaign page months 0" + all.substr(all.find('\n'))},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        test::temp_dir copy;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        const fs::path file = copy.path() / "history" / "page-months.txt";
        for (const bool alone : {false, true}) {
            test::write_file(file, d.text);
            std::string why;
            ASSERT_TRUE(made_again(copy.path(), alone, why)) << why;
            EXPECT_EQ(test::read_file(copy.path() / "history" / "index.html"), page);
            EXPECT_EQ(test::read_file(file), all);
        }
    }
}

// A campaign played before the page had summaries: none are kept, yet the page is the same,
// and the summaries are written as it is made.
TEST_F(SummaryCampaign, MonthsWithoutSummariesGiveTheSamePageAndGetThem) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    fs::remove(copy.path() / "history" / "page-months.txt");
    for (const auto& entry : fs::directory_iterator(copy.path() / "history")) {
        if (entry.is_directory()) {
            fs::remove(entry.path() / "page.txt");
        }
    }
    std::string why;
    bool made = false;
    inside(copy.path(), [&] { made = letters::make_campaign_page(why); });
    ASSERT_TRUE(made) << why;
    EXPECT_EQ(test::whole_folder(copy.path() / "history"), test::whole_folder(dir() / "history"));
}

// Summaries read back exactly what was written, whatever the files' texts hold.
TEST(PageSummary, AnyTextReadsBackAsItWas) {
    letters::month_summary summary;
    ASSERT_TRUE(month_key::from_id("1633-MAR", summary.id));
    summary.characters = {
        {1, "A\\B", "line\nfeed", -5, -2147483647 - 1, true, "", " lead ", "tab\there\r"},
        {2, "", "", 2147483647, 0, false, "", "", ""},
    };
    summary.duels = {{4, letters::logged_duel::cause::doorstep, "Lady \\n", "A\\B", "X", "X"},
                     {1, letters::logged_duel::cause::enemies, "", "P", "Q", ""}};
    for (const bool windows : {false, true}) {
        std::string text = letters::summary_text(summary, "0123456789abcdef");
        if (windows) {
            std::string crlf;
            for (const char c : text) {
                crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
            }
            text = crlf;
        }
        letters::month_summary read;
        std::string why;
        EXPECT_TRUE(letters::read_summary(text, summary.id, "0123456789abcdef", read, why)) << why;
        EXPECT_EQ(read, summary) << (windows ? "CR LF" : "LF");
        letters::month_id other;
        ASSERT_TRUE(month_key::from_id("1634-MAR", other));
        EXPECT_FALSE(letters::read_summary(text, other, "0123456789abcdef", read, why));
        EXPECT_FALSE(letters::read_summary(text, summary.id, "fedcba9876543210", read, why));
    }
}

// Many summaries read at once keep the standings' columns only from the month asked on, yet
// check those lines in every summary.
TEST(PageSummary, ManyReadAtOnceKeepTheStandingsOnlyFromTheMonthAskedOn) {
    std::vector<letters::month_summary> written(3);
    std::vector<std::string> texts;
    std::vector<letters::month_id> ids;
    const std::vector<std::string> sources(3, "0123456789abcdef");
    const char* const months[] = {"1633-MAR", "1633-APR", "1633-MAY"};
    for (std::size_t m = 0; m < 3; ++m) {
        ASSERT_TRUE(month_key::from_id(months[m], written[m].id));
        written[m].players = 2;
        written[m].characters = {
            {1, "GASTON\\LEBLANC", "PAUL", 7, 100, true, "FR", "MAJOR", "FLEUR"},
            {2, "LOUIS", "ALAIN", 3, -5, false, "", "", ""},
        };
        ids.push_back(written[m].id);
        texts.push_back(letters::summary_text(written[m], sources[m]));
    }
    std::vector<letters::month_summary> read;
    std::vector<std::string> whys;
    const std::vector<bool> ok = letters::read_summaries(texts, ids, sources, read, whys, 2);
    ASSERT_EQ(ok, std::vector<bool>(3, true));
    for (std::size_t m = 0; m < 3; ++m) {
        letters::month_summary expected = written[m];
        if (m < 2) {
            expected.characters[0].regt.clear();
            expected.characters[0].rank.clear();
            expected.characters[0].mistress.clear();
        }
        EXPECT_EQ(read[m], expected) << months[m];
    }
    // A line left unkept is still checked: a bad escape in it refuses the summary.
    letters::month_summary damaged = written[0];
    damaged.characters[0].rank = "MA\\JOR";
    std::string text = letters::summary_text(damaged, sources[0]);
    const std::size_t at = text.find("MA\\\\JOR");
    ASSERT_NE(at, std::string::npos);
    text.replace(at + 2, 2, "\\q"); // an escape that means nothing
    text.erase(text.rfind("end "));
    texts[0] = text + "end " + fingerprint(text) + "\n";
    const std::vector<bool> refused = letters::read_summaries(texts, ids, sources, read, whys, 2);
    EXPECT_FALSE(refused[0]);
    EXPECT_EQ(whys[0], "it holds a character it cannot tell");
    EXPECT_TRUE(refused[1]);
}

// A summary's numbers are whole numbers within int, written as the summary writes them: anything
// else refuses the summary.
TEST(PageSummary, NumbersAreReadWithinIntAndNothingElse) {
    struct number_case {
        const char* line; // the character line, after "character "
        bool read;
        int number, sl, wealth;
    };
    const number_case cases[] = {
        {"1 2 3 before", true, 1, 2, 3},
        {"-2147483648 2147483647 -0 before", true, -2147483647 - 1, 2147483647, 0},
        {"007 -5 10 before", true, 7, -5, 10},
        {"1 2147483648 3 before", false, 0, 0, 0},
        {"1 -2147483649 3 before", false, 0, 0, 0},
        {"1 99999999999999999999 3 before", false, 0, 0, 0},
        {"+1 2 3 before", false, 0, 0, 0},
        {"1 - 3 before", false, 0, 0, 0},
        {"1 2x 3 before", false, 0, 0, 0},
        {"1  2 3 before", false, 0, 0, 0},
        {"1 2 3", false, 0, 0, 0},
        {"1 2 3 ", false, 0, 0, 0},
        {"1 2 before", false, 0, 0, 0},
    };
    letters::month_id id;
    ASSERT_TRUE(month_key::from_id("1633-MAR", id));
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.line);
        std::string text = std::string("campaign page summary 2\nmonth 1633-MAR\nsource s\n"
                                       "players 1\ncharacter ") +
                           c.line + "\nname N\nplayer P\n";
        text += "end " + fingerprint(text) + "\n";
        letters::month_summary read;
        std::string why;
        ASSERT_EQ(letters::read_summary(text, id, "s", read, why), c.read) << why;
        if (c.read) {
            ASSERT_EQ(read.characters.size(), 1u);
            EXPECT_EQ(read.characters[0].number, c.number);
            EXPECT_EQ(read.characters[0].sl, c.sl);
            EXPECT_EQ(read.characters[0].wealth, c.wealth);
        }
    }
}

} // namespace
