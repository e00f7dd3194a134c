// A campaign over the years: every month kept under history/, the same month of the next year
// played after last year's, and turn-undo taking months back byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/disk.hpp"
#include "history/undo.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "support/sweep.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;

folder_files take(const fs::path& dir) {
    return test::folder_contents(dir);
}

void put(const fs::path& dir, const folder_files& files) {
    for (const auto& [name, content] : files) {
        test::write_file(dir / name, content);
    }
}

using test::console_run;

console_run undo(const fs::path& dir, std::vector<std::string> args = {}) {
    test::state_guard guard;
    test::enter(dir);
    console_run run;
    run.status = run_undo(args);
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

const char* const month_names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The example campaign from OCT 1631, new orders every month: the folder before and after each.
struct campaign {
    test::temp_dir root;
    fs::path dir = root / "game";
    std::vector<folder_files> before; // before[m]: the folder as month m is run
    std::vector<folder_files> after;
    std::vector<std::string> ids; // "1631-OCT", ...
    std::vector<console_run> runs;

    // characters 0: the example campaign; otherwise a generated one of that many.
    explicit campaign(int months, int characters = 0) {
        fs::create_directory(dir);
        if (characters == 0) {
            test::copy_campaign(dir);
            std::string control = test::read_file(dir / "CTRL.TQF");
            control.replace(control.find("MAR"), 3, "OCT");
            control.replace(control.find("1632"), 4, "1631");
            test::write_file(dir / "CTRL.TQF", control);
        } else {
            test::campaign_options options;
            options.seed = 31;
            options.characters = characters;
            options.ladies = 2;
            options.month = "OCT";
            options.year = 1631;
            test::generate_campaign(dir, options);
        }
        int month = 9;
        int year = 1631;
        for (int m = 0; m < months; ++m) {
            if (m > 0) {
                test::advance_month(dir);
                test::enter_random_orders(dir, 700u + static_cast<unsigned>(m));
            }
            before.push_back(take(dir));
            runs.push_back(test::play_month(dir));
            after.push_back(take(dir));
            ids.push_back(std::to_string(year) + "-" + month_names[month]);
            if (++month == 12) {
                month = 0;
                ++year;
            }
        }
    }
};

TEST(CampaignYears, ThirtyMonthsAcrossThreeYearEndsEachKeptAndEachAsIfPlayedAlone) {
    campaign c(30);
    for (std::size_t m = 0; m < c.runs.size(); ++m) {
        SCOPED_TRACE(c.ids[m]);
        ASSERT_EQ(c.runs[m].status, 0) << c.runs[m].err;
        const std::string month = c.ids[m].substr(5);
        if (m >= 12) {
            // Last year's archives are kept in history/ and taken out of the way.
            EXPECT_EQ(test::without_warning_notes(c.runs[m].err),
                      "NOTE ladies." + month + " and the other archives of " + month +
                          " are those of " + c.ids[m - 12] + ", kept in history/" + c.ids[m - 12] +
                          "; turn takes them out of the way to play " + month + " " +
                          c.ids[m].substr(0, 4) + "\n");
        } else {
            EXPECT_EQ(test::without_warning_notes(c.runs[m].err), "");
        }
        // The kept month, played alone from its own inputs, gives the very same files.
        const fs::path kept = c.dir / "history" / c.ids[m];
        ASSERT_TRUE(fs::is_directory(kept));
        test::temp_dir alone;
        for (const auto& name : test::list_files(kept)) {
            if (name == "CTRL.TQF" || name == "ladies.tqf" ||
                (name.rfind("char", 0) == 0 && name.ends_with(".tqf"))) {
                fs::copy_file(kept / name, alone / name);
            }
        }
        EXPECT_EQ(test::read_file(kept / "CTRL.TQF"), c.before[m].at("CTRL.TQF"));
        const console_run run = test::play_month(alone.path());
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.runs[m].out);
        const folder_files played = take(alone.path());
        for (const auto& [name, content] : played) {
            if (name.ends_with(".res") || name == "gossip." + month || name == month + ".LIS") {
                EXPECT_EQ(test::read_file(kept / name), content) << name;
                EXPECT_EQ(c.after[m].at(name), content) << name;
            } else if (name == "duels.tqf") {
                EXPECT_EQ(test::read_file(kept / name), content);
            } else if (name.ends_with(".tqf") && name != "CTRL.TQF") {
                EXPECT_EQ(test::read_file(kept / "next" / name), content) << name;
                EXPECT_EQ(c.after[m].at(name), content) << name;
            }
        }
        // The month's slice of the log is where the log grew.
        const std::string log_before =
            c.before[m].count("duels.tqf") ? c.before[m].at("duels.tqf") : std::string();
        EXPECT_EQ(c.after[m].at("duels.tqf"), log_before + test::read_file(kept / "duels.tqf"));
    }
    const std::string record = test::read_file(c.dir / "history" / "months.txt");
    std::size_t listed = 0;
    for (std::size_t at = record.find("\nmonth "); at != std::string::npos;
         at = record.find("\nmonth ", at + 1)) {
        ++listed;
    }
    EXPECT_EQ(listed, 30u);
}

TEST(CampaignYears, UndoOfOneTwoAndTwelveMonthsGivesBackTheEarlierFoldersAndReplaysTheSame) {
    campaign c(16);
    const std::size_t last = c.runs.size() - 1;
    for (const std::size_t count : {1u, 2u, 12u}) {
        SCOPED_TRACE("taking back " + std::to_string(count) + " months");
        for (std::size_t k = 0; k < count; ++k) {
            const console_run run = undo(c.dir);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out.rfind("took back " + c.ids[last - k], 0), 0u) << run.out;
            // Every file is as it was before that month, the control file too: it named the
            // month after the one taken back, and names that one again.
            const folder_files now = take(c.dir);
            EXPECT_EQ(test::differences(now, c.before[last - k]), std::vector<std::string>{});
            EXPECT_FALSE(fs::exists(c.dir / "history" / c.ids[last - k]));
            // The campaign page is made again without the month taken back.
            const std::string& id = c.ids[last - k];
            const std::string page = test::read_file(c.dir / "history" / "index.html");
            EXPECT_EQ(page.find(id.substr(5) + " " + id.substr(0, 4)), std::string::npos) << id;
        }
        // Replaying the months with the same orders gives the same files again, and the orders
        // the undo kept for the month after are back in its files, as if typed by hand again.
        for (std::size_t m = last + 1 - count; m <= last; ++m) {
            put(c.dir, c.before[m]);
            const console_run run = test::play_month(c.dir);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, c.runs[m].out);
            folder_files expected = c.after[m];
            if (m < last) {
                for (const auto& [name, content] : c.before[m + 1]) {
                    if (name.starts_with("char") && name.ends_with(".tqf")) {
                        expected[name] = content;
                    }
                }
                EXPECT_NE(run.err.find("NOTE the orders kept for "), std::string::npos) << run.err;
            }
            EXPECT_EQ(test::differences(take(c.dir), expected), std::vector<std::string>{})
                << c.ids[m];
            for (const auto& kept : fs::directory_iterator(c.dir / "history")) {
                EXPECT_FALSE(kept.path().filename().string().starts_with("typed-")) << kept.path();
            }
        }
    }
}

TEST(CampaignYears, UndoRefusesChangingNothingWhenAFileHasChangedSince) {
    campaign c(2);
    struct edit {
        std::string name;
        std::string what; // appended to the file
    };
    const std::vector<edit> edits{{"char3.tqf", "typed orders\n"},
                                  {"char3.res", "x"},
                                  {"gossip.NOV", "x"},
                                  {"NOV.LIS", "x"},
                                  {"char3.NOV", "x"},
                                  {"ladies.tqf", "x"},
                                  {"duels.tqf", "a duel added by hand\n"}};
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        const folder_files played = take(c.dir);
        const std::string history = test::read_file(c.dir / "history" / "months.txt");
        test::write_file(c.dir / e.name, played.at(e.name) + e.what);
        const folder_files edited = take(c.dir);
        const console_run run = undo(c.dir);
        EXPECT_EQ(run.status, 1);
        // A file of the next month is named with the line that changed; the others whole.
        const bool next_months = e.name == "char3.tqf" || e.name == "ladies.tqf";
        const std::string named = next_months ? e.name + ":" : e.name + " has changed since";
        EXPECT_EQ(run.err.rfind("ERROR turn-undo: " + named, 0), 0u) << run.err;
        EXPECT_NE(run.err.find(" has changed since 1631-NOV was played"), std::string::npos)
            << run.err;
        EXPECT_EQ(take(c.dir), edited);
        EXPECT_EQ(test::read_file(c.dir / "history" / "months.txt"), history);
        EXPECT_TRUE(fs::exists(c.dir / "history" / "1631-NOV"));
        test::write_file(c.dir / e.name, played.at(e.name));
    }
    // Mended, it goes.
    EXPECT_EQ(undo(c.dir, {"--dry-run"}).status, 0);
    EXPECT_EQ(take(c.dir), c.after[1]);
    EXPECT_EQ(undo(c.dir).status, 0);
    EXPECT_EQ(take(c.dir), c.before[1]);
}

// The calls are cut into shards that run side by side, each on a campaign played for itself;
// every run starts from a copy made of hard links in memory, put back after the run.
class CampaignYearsSweep : public testing::TestWithParam<int> {};

TEST_P(CampaignYearsSweep, AnUndoCutShortAtAnyCallIsFinishedByTheNextUndoOrTurn) {
    // The thirteenth month: it set last year's archives aside, which the undo puts back.
    campaign c(13, 3);
    const test::scratch scratch;
    const fs::path played = scratch.path / "played";
    fs::copy(c.dir, played, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const folder_files played_whole = test::whole_folder(played);
    long calls = 0;
    {
        const test::linked_copy counted(played, scratch.path / "counted");
        test::state_guard guard;
        test::enter(counted.dir());
        disk::set_fault(1L << 40, false);
        ASSERT_EQ(run_undo({}), 0) << guard.err.str();
        calls = disk::calls_counted();
        disk::set_fault(0, false);
    }
    ASSERT_GT(calls, 20);
    test::linked_copy work(played, scratch.path / "undo");
    const fs::path& dir = work.dir();
    int refused = 0;
    long runs = 0;
    for (const long at : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "ended at call " : "failure of call ") + std::to_string(at));
            ++runs;
            work.reset();
            const int first = test::undo_in_child(dir, at, crash);
            const bool under_way =
                fs::exists(dir / "history" / "month.txt") &&
                test::read_file(dir / "history" / "month.txt").find("state undoing") !=
                    std::string::npos;
            if (under_way) {
                // Cut short part way: the next turn-undo finishes it, or turn does (and then
                // plays the month again).
                if (at % 2 == 0) {
                    const console_run again = undo(dir);
                    EXPECT_EQ(again.status, 0) << again.err;
                    EXPECT_EQ(again.err.rfind("NOTE taking back the month", 0), 0u) << again.err;
                } else {
                    const console_run again = test::play_month(dir);
                    EXPECT_EQ(again.status, 0) << again.err;
                    EXPECT_EQ(test::differences(take(dir), c.after.back()),
                              std::vector<std::string>{});
                    continue;
                }
            } else if (first != 0 && fs::exists(dir / "history" / c.ids.back())) {
                // Stopped before it changed anything: the folder is as the month left it.
                EXPECT_EQ(test::differences(take(dir), c.after.back()), std::vector<std::string>{});
                ++refused;
                const console_run again = undo(dir);
                EXPECT_EQ(again.status, 0);
            }
            EXPECT_EQ(test::differences(take(dir), c.before.back()), std::vector<std::string>{});
            EXPECT_FALSE(fs::exists(dir / "history" / "month.txt"));
            EXPECT_FALSE(fs::exists(dir / "history" / c.ids.back()));
        }
    }
    test::save_shard_counts("CampaignYearsSweep", GetParam(),
                            {{"calls", calls}, {"runs", runs}, {"refused", refused}});
    // The played folder was never written through its links.
    EXPECT_TRUE(test::whole_folder(played) == played_whole);
}

INSTANTIATE_TEST_SUITE_P(Shards, CampaignYearsSweep, testing::Range(0, test::sweep_shards));

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class CampaignYearsSweepTotals : public testing::TestWithParam<int> {};

TEST_P(CampaignYearsSweepTotals, SomeUndoStoppedBeforeItChangedAnything) {
    const std::vector<test::sweep_counts> shards = test::shard_counts("CampaignYearsSweep");
    test::expect_every_call_swept(shards);
    EXPECT_GT(test::total(shards, "refused"), 0);
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, CampaignYearsSweepTotals,
                         testing::Values(test::sweep_shards));

TEST(CampaignYears, ArchivesTheRecordDoesNotExplainAreRefusedWithWhatToDo) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    const console_run first = test::play_month(dir.path());
    ASSERT_EQ(first.status, 0);
    // A campaign begun before the record: the archives are there, the record is not.
    fs::remove_all(dir / "history");
    test::advance_month(dir.path());
    for (int k = 0; k < 11; ++k) {
        test::advance_month(dir.path());
    }
    const folder_files before = take(dir.path());
    const console_run run = test::play_month(dir.path());
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("ERROR ladies.MAR already exists: MAR has already been processed in "
                            "this folder, and history/months.txt does not show it as an earlier "
                            "year's MAR. If it is last year's, move the files",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(take(dir.path()), before);
    // The same month of this year, played already, is refused though its archives are gone.
    test::temp_dir again;
    test::copy_campaign(again.path());
    ASSERT_EQ(test::play_month(again.path()).status, 0);
    for (const auto& name : test::list_files(again.path())) {
        if (name.ends_with(".MAR")) {
            fs::remove(again / name);
        }
    }
    const console_run twice = test::play_month(again.path());
    EXPECT_EQ(twice.status, -1);
    EXPECT_NE(twice.err.find("MAR 1632 has already been processed in this folder "
                             "(history/months.txt lists it); to play it again, take it back "
                             "first with turn-undo"),
              std::string::npos)
        << twice.err;
}

} // namespace
