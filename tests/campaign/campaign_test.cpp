// Random campaigns played for a year: every month must complete, add up, write files that read
// back into what was in memory, and come out the same when played twice.
#include <gtest/gtest.h>
#include <set>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "campaign/month_checks.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int months_played = 12;

// The control file and the ladies file read into memory, as a month starts; 0 when both read.
int run_turn_readers() {
    try {
        month_state& state = test::the_month();
        get_control(state);
        return getladies(state);
    } catch (const run_stop& stop) {
        return stop.status;
    }
}

void copy_folder(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        fs::copy_file(entry.path(), to / entry.path().filename(),
                      fs::copy_options::overwrite_existing);
    }
}

struct month_run {
    int status = 0;
    std::string out;
    std::string err;
};

// What the campaign has shown so far, to prove that the random orders reach every rule.
using seen_set = std::set<std::string>;

void note_descriptions(seen_set& seen, const std::string& gossip) {
    for (const char* words :
         {"Regimental Duties", "at War", "Carousing ", "Carousing with ", "Toadying with ", "Duel ",
          "Courting ", "Gamble ", "Cr ", "Visit Bawdyhouse", "Weapon Practice"}) {
        if (gossip.find(words) != std::string::npos) {
            seen.insert(words);
        }
    }
}

// The checks of one month, run in the folder right after the month, with the run's records
// still in memory.
void check_month(const fs::path& dir, const game::snapshot& inputs,
                 const std::vector<char_rec>& before, const std::vector<lady_rec>& ladies_before,
                 const month_run& run, seen_set& seen) {
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The generated orders include legal slips, which turn shows as turn-check's warnings.
    EXPECT_EQ(test::without_warning_notes(run.err), "");
    ASSERT_GE(run.out.size(), 34u);
    EXPECT_EQ(run.out.substr(run.out.size() - 34), "all done !!!, Hit any key to exit\n");
    if (run.out.find("opponent fails to turn up!") != std::string::npos) {
        seen.insert("no answer to a challenge");
    }

    const std::vector<char_rec> after = campaign::read_characters(dir, test::the_month().totnum);
    ASSERT_EQ(static_cast<int>(before.size()), test::the_month().totnum);
    for (int i = 0; i < test::the_month().totnum; ++i) {
        SCOPED_TRACE(strf("char%d", i + 1));
        const char_rec& old = before[static_cast<std::size_t>(i)];
        const char_rec& rec = test::the_month().character(i);

        // The sheet adds up, and its totals are what the month did to wealth and SL.
        const campaign::results_sheet sheet =
            campaign::parse_sheet(test::read_file(dir / strf("char%d.res", i + 1)));
        ASSERT_TRUE(sheet.complete);
        EXPECT_EQ(sheet.heading, strf("%33s  %d", test::the_month().game_month.c_str(),
                                      test::the_month().game_year));
        long long money = 0;
        long long sp = 0;
        for (const campaign::sheet_row& row : sheet.rows) {
            money += row.money;
            sp += row.sp;
            if (row.label == "GAMBLING:") {
                EXPECT_EQ(row.money, 0);
            }
        }
        EXPECT_EQ(money, sheet.total_money);
        EXPECT_EQ(sp, sheet.total_sp);
        EXPECT_EQ(static_cast<long long>(old.wealth) + sheet.total_money, rec.wealth);
        EXPECT_EQ(sheet.wealth, rec.wealth);
        const int sl = sheet.total_sp >= 3 * old.sl + 3
                           ? old.sl + 1
                           : (sheet.total_sp < old.sl ? old.sl - 1 : old.sl);
        EXPECT_EQ(rec.sl, sl);
        EXPECT_EQ(sheet.sl, rec.sl);
        EXPECT_EQ(sheet.expertise, strf("%.2f", static_cast<double>(rec.expertise)));
        EXPECT_EQ(sheet.endurance, rec.endurance);
        seen.insert(sl > old.sl ? "SL rises" : (sl < old.sl ? "SL falls" : "SL holds"));

        // Next month's file holds exactly the record the month left.
        EXPECT_EQ(campaign::describe(after[static_cast<std::size_t>(i)]),
                  campaign::describe(campaign::next_month_record(rec)));
        // This month's file, orders and all, is kept under the month's name.
        EXPECT_EQ(
            test::read_file(dir / strf("char%d.%s", i + 1, test::the_month().game_month.c_str())),
            inputs.at(char_file_name(i + 1)));
        EXPECT_FALSE(fs::exists(dir / strf("char%d.upd", i + 1)));

        bool loaded = rec.mistress == "NONE";
        for (int l = 0; l < test::the_month().ladynum; ++l) {
            loaded = loaded || test::the_month().lady(l).lname == rec.mistress;
        }
        EXPECT_TRUE(loaded) << "mistress " << rec.mistress << " is no lady of the file";
        if (rec.mistress != old.mistress) {
            seen.insert(rec.mistress == "NONE" ? "a mistress lost" : "a mistress won");
        }
        if (rec.expertise > old.expertise) {
            seen.insert("expertise gained");
        }
    }

    EXPECT_EQ(test::read_file(dir / "CTRL.TQF"), inputs.at("CTRL.TQF"));
    EXPECT_EQ(test::read_file(dir / ("ladies." + test::the_month().game_month)),
              inputs.at("ladies.tqf"));
    // The duel log only ever grows.
    const std::string old_log = inputs.count("duels.tqf") ? inputs.at("duels.tqf") : "";
    EXPECT_EQ(test::read_file(dir / "duels.tqf").substr(0, old_log.size()), old_log);

    // The ladies file reads back into the ladies of memory.
    std::vector<lady_rec> in_memory(test::the_month().misses.begin(),
                                    test::the_month().misses.begin() + test::the_month().ladynum);
    const ladies_read reread =
        read_ladies(test::read_file(dir / "ladies.tqf"), test::the_month().ladynum);
    ASSERT_FALSE(reread.refused);
    ASSERT_EQ(static_cast<int>(reread.ladies.size()), test::the_month().ladynum);
    for (int l = 0; l < test::the_month().ladynum; ++l) {
        EXPECT_EQ(campaign::describe(reread.ladies[static_cast<std::size_t>(l)]),
                  campaign::describe(in_memory[static_cast<std::size_t>(l)]));
        if (in_memory[static_cast<std::size_t>(l)].suitor !=
            ladies_before[static_cast<std::size_t>(l)].suitor) {
            seen.insert("a lady changes lover");
        }
    }
    note_descriptions(seen, test::read_file(dir / ("gossip." + test::the_month().game_month)));
    if (test::the_month().game_month == "MAR" || test::the_month().game_month == "JUN" ||
        test::the_month().game_month == "SEP" || test::the_month().game_month == "DEC") {
        seen.insert("quarter month");
    }
}

// Plays the month in dir in this process with the month's own seeded dice; `inspect` sees the
// run's records as the run left them.
template <class F> month_run play(const fs::path& dir, F inspect) {
    test::state_guard guard;
    set_dice(nullptr);
    test::enter(dir);
    month_run run;
    run.status = run_turn(guard.month);
    run.out = guard.out.str();
    run.err = guard.err.str();
    inspect(run);
    return run;
}

struct campaign_case {
    test::campaign_options options;
    const char* label;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const campaign_case& c, std::ostream* os) {
    *os << c.label << " (seed " << c.options.seed << ", " << c.options.characters << " characters, "
        << c.options.ladies << " ladies, from " << c.options.month << " " << c.options.year << ")";
}

class Campaign : public testing::TestWithParam<campaign_case> {};

TEST_P(Campaign, TwelveMonthsInARow) {
    const test::campaign_options& options = GetParam().options;
    test::temp_dir dir;
    test::generate_campaign(dir.path(), options);
    seen_set seen;
    for (int m = 1; m <= months_played; ++m) {
        SCOPED_TRACE(strf("seed %u, month %d of the campaign", options.seed, m));
        test::temp_dir twin;
        copy_folder(dir.path(), twin.path());

        // This month's files as they stand and as the readers take them.
        const game::snapshot inputs = game::take(dir.path());
        std::vector<char_rec> before;
        std::vector<lady_rec> ladies_before;
        {
            test::state_guard guard;
            test::enter(dir.path());
            ASSERT_EQ(run_turn_readers(), 0) << guard.out.str() << guard.err.str();
            ladies_before.assign(test::the_month().misses.begin(),
                                 test::the_month().misses.begin() + test::the_month().ladynum);
            before = campaign::read_characters(dir.path(), test::the_month().totnum);
        }

        const month_run run = play(dir.path(), [&](const month_run& played) {
            check_month(dir.path(), inputs, before, ladies_before, played, seen);
        });
        if (HasFatalFailure()) {
            return;
        }
        // The same files give the same month, file for file and line for line.
        const month_run again = play(twin.path(), [](const month_run&) {});
        EXPECT_EQ(again.status, run.status);
        EXPECT_EQ(again.out, run.out);
        EXPECT_EQ(again.err, run.err);
        EXPECT_EQ(game::take(twin.path()), game::take(dir.path()));
        if (HasFailure()) {
            return;
        }
        test::enter_random_orders(dir.path(), options.seed * 1000u + static_cast<unsigned>(m));
        test::advance_month(dir.path());
    }

    const std::string duels = test::read_file(dir / "duels.tqf");
    for (const char* heading : {"Enemies meet and duel in week#", "'s doorstep in week#",
                                "--------======== NEW DUEL ========--------"}) {
        if (duels.find(heading) != std::string::npos) {
            seen.insert(heading);
        }
    }
    // A large campaign shows every rule at work; a small one at least plays its year.
    if (options.characters >= 20 && options.ladies >= 10) {
        const seen_set expected{"Regimental Duties",
                                "at War",
                                "Carousing ",
                                "Carousing with ",
                                "Toadying with ",
                                "Duel ",
                                "Courting ",
                                "Gamble ",
                                "Cr ",
                                "Visit Bawdyhouse",
                                "Weapon Practice",
                                "no answer to a challenge",
                                "SL rises",
                                "SL falls",
                                "SL holds",
                                "a mistress won",
                                "a mistress lost",
                                "expertise gained",
                                "a lady changes lover",
                                "quarter month",
                                "Enemies meet and duel in week#",
                                "'s doorstep in week#",
                                "--------======== NEW DUEL ========--------"};
        for (const std::string& what : expected) {
            EXPECT_EQ(seen.count(what), 1u) << "the campaign never showed: " << what;
        }
    }
}

// Values at the edges of what the checks accept: a month either completes with everything
// above holding, or stops with a message and leaves the game master's files as they were.
struct extreme_tally {
    int completed = 0;
    int stopped = 0;
};

void play_extreme_campaign(unsigned seed, extreme_tally& tally) {
    test::temp_dir dir;
    test::generate_campaign(dir.path(), {seed, 12, 8, "MAR", 1632, true});
    seen_set seen;
    for (int attempt = 1; attempt <= months_played; ++attempt) {
        SCOPED_TRACE(strf("seed %u, attempt %d", seed, attempt));
        const game::snapshot inputs = game::take(dir.path());
        std::vector<char_rec> before;
        std::vector<lady_rec> ladies_before;
        {
            test::state_guard guard;
            test::enter(dir.path());
            ASSERT_EQ(run_turn_readers(), 0) << guard.out.str() << guard.err.str();
            ladies_before.assign(test::the_month().misses.begin(),
                                 test::the_month().misses.begin() + test::the_month().ladynum);
            before = campaign::read_characters(dir.path(), test::the_month().totnum);
        }
        const month_run run = play(dir.path(), [&](const month_run& played) {
            if (played.status == 0) {
                check_month(dir.path(), inputs, before, ladies_before, played, seen);
            }
        });
        if (testing::Test::HasFailure()) {
            return;
        }
        if (run.status == 0) {
            ++tally.completed;
            test::enter_random_orders(dir.path(), seed * 1000u + static_cast<unsigned>(attempt),
                                      true);
            test::advance_month(dir.path());
            continue;
        }
        ++tally.stopped;
        // A stop says why, and every input file is still there as it was; the duel log may
        // have grown by the duels fought before the stop.
        EXPECT_FALSE(run.out.empty() && run.err.empty()) << "a stop without a message";
        EXPECT_NE((run.out + run.err).find("ERROR"), std::string::npos) << run.out << run.err;
        for (const auto& [name, content] : inputs) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(dir / name)) << run.out << run.err;
            const std::string now = test::read_file(dir / name);
            if (name == "duels.tqf") {
                EXPECT_EQ(now.substr(0, content.size()), content);
            } else {
                EXPECT_EQ(now, content) << run.out << run.err;
            }
        }
        // The game master brings the character the stop names back to ordinary values, enters
        // other orders and tries the month again.
        const std::size_t named = run.err.find(".tqf: the month leaves");
        if (named != std::string::npos) {
            const std::size_t start = run.err.rfind("char", named);
            const fs::path file = dir / run.err.substr(start, named + 4 - start);
            for (const auto& [line, value] : std::vector<std::pair<int, std::string>>{
                     {10, "10"}, {13, "10"}, {14, "10"}, {15, "50"}, {20, "1000"}, {22, "1"}}) {
                test::set_value_line(file, line, value);
            }
        }
        test::enter_random_orders(dir.path(), seed * 1000u + 500u + static_cast<unsigned>(attempt),
                                  true);
    }
}

TEST(ExtremeCampaign, EveryMonthCompletesSoundlyOrStopsCleanly) {
    extreme_tally tally;
    for (unsigned seed = 101; seed <= 108; ++seed) {
        play_extreme_campaign(seed, tally);
        if (HasFailure()) {
            return;
        }
    }
    // Both ends are reached: months at the edges that complete, and months refused.
    EXPECT_GE(tally.completed, 40) << tally.stopped << " stopped";
    EXPECT_GE(tally.stopped, 10) << tally.completed << " completed";
}

const campaign_case cases[] = {
    {{1, 50, 50, "MAR", 1632}, "FullFolder"},
    {{2, 30, 12, "OCT", 1640}, "ThirtyAcrossTheYearsEnd"},
    {{3, 20, 10, "JAN", 1600}, "TwentyFromTheFirstYear"},
    {{4, 9, 4, "DEC", 1649}, "NineIntoTheLastYear"},
    {{5, 2, 1, "JUN", 1610}, "TwoRivalsOneLady"},
    {{6, 1, 0, "SEP", 1620}, "ALonelyCharacter"},
    {{7, 50, 3, "FEB", 1633}, "FiftySuitorsOfThreeLadies"},
    {{8, 40, 50, "AUG", 1625}, "FortyAmongFiftyLadies"},
    {{9, 45, 25, "NOV", 1644}, "FortyFiveAcrossTheYearsEnd"},
};

INSTANTIATE_TEST_SUITE_P(Seeds, Campaign, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<campaign_case>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
