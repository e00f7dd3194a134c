// A month that would leave a value next month's character file cannot hold (wealth beyond six
// characters, SL beyond two, endurance beyond three, expertise or mentions beyond the reader's
// bounds) is refused before any sheet is written; the value would otherwise come back garbled.
#include <functional>
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "campaign/month_checks.hpp"
#include "data/charfile.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"
#include "turn/run.hpp"

namespace {

struct limit_case {
    const char* what;
    std::function<void(char_rec&)> change;
    const char* refusal; // empty: the month completes and the value reads back
};

// The sample character (KM captain of SL 5 in HUNTERS, regimental duties all month, no house)
// ends a month with +1 money (support -10, allowance 20, rank 16, club -20, horses -5) and
// 11 SP (rank 7, club 6, no evening with a mistress -2): his SL stays.
TEST(FileLimits, AMonthLeavingAValueTheFileCannotHoldIsRefusedWhole) {
    const limit_case cases[] = {
        {"wealth just fits", [](char_rec& c) { c.wealth = 999998; }, ""},
        {"wealth of seven digits", [](char_rec& c) { c.wealth = 999999; },
         "the month leaves the wealth at 1000000, which the character file cannot hold "
         "(-99999..999999)"},
        {"debt just fits",
         [](char_rec& c) {
             c.allowance = 0; // the month costs 19
             c.wealth = -99980;
         },
         ""},
        {"debt of six digits",
         [](char_rec& c) {
             c.allowance = 0;
             c.wealth = -99981;
         },
         "the month leaves the wealth at -100000"},
        {"SL rising past 99",
         [](char_rec& c) {
             c.sl = 99;
             c.mid = 300; // 311 SP >= 3 x 99 + 3
             c.wealth = 5000;
         },
         "the month leaves the social level at 100, which the character file cannot hold (-9..99)"},
        {"SL falling past -9",
         [](char_rec& c) {
             c.sl = -9;
             c.mid = -40; // -29 SP: below -24, so no rise, and below -9
         },
         "the month leaves the social level at -10"},
        {"SL -9 rising",
         [](char_rec& c) {
             c.sl = -9;
             c.mid = -20; // -9 SP >= -24
         },
         ""},
        {"endurance healing to 999",
         [](char_rec& c) {
             c.strength = 37;
             c.constitution = 27;
             c.endurance = 990;
         },
         ""},
        {"expertise reaching the bound",
         [](char_rec& c) {
             c.expertise = 999999.75f;
             c.week_act[0] = "PRA";
         },
         ""},
        {"expertise passing the bound",
         [](char_rec& c) {
             c.expertise = 1000000.0f;
             c.week_act[0] = "PRA";
         },
         "the month leaves the expertise at 1000000.25, which the character file cannot hold "
         "(-1000000..1000000)"},
        {"mentions passing the bound",
         [](char_rec& c) {
             c.mid = 1000000;
             c.mid3 = 1;
             c.sl = 98; // the mentions' SP raise him to 99, which still fits
             c.wealth = 5000;
         },
         "the month leaves the mentions in despatches at 1000001"},
    };
    for (const limit_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::state_guard guard;
        test::temp_dir dir;
        game::write(dir.path(), 1, 0, 0);
        char_rec rec = test::sample_character("CHAR_1");
        c.change(rec);
        test::write_file(dir / "char1.tqf", test::character_file(rec));
        const game::snapshot before = game::take(dir.path());
        test::enter(dir.path());
        const int status = run_turn(guard.month);
        const std::string refusal = c.refusal;
        if (refusal.empty()) {
            ASSERT_EQ(status, 0) << guard.out.str() << guard.err.str();
            const std::vector<char_rec> next = campaign::read_characters(dir.path(), 1);
            EXPECT_EQ(campaign::describe(next[0]), campaign::describe(campaign::next_month_record(
                                                       test::the_month().charlist[0])));
            continue;
        }
        EXPECT_EQ(status, -1);
        const std::string out = guard.out.str();
        const std::string last = "done proc week, attempting to dump results\n";
        ASSERT_GE(out.size(), last.size());
        EXPECT_EQ(out.substr(out.size() - last.size()), last);
        EXPECT_EQ(guard.err.str().rfind("ERROR char1.tqf: " + refusal, 0), 0u) << guard.err.str();
        EXPECT_NE(guard.err.str().find("nothing of the month was applied"), std::string::npos);
        EXPECT_EQ(game::take(dir.path()), before) << "no sheet and no file may be written";
    }
}

// A maximum endurance the file could not hold is refused before the month, not after it.
TEST(FileLimits, AnEnduranceMaximumAbove999StopsAtTheCheck) {
    test::state_guard guard;
    test::temp_dir dir;
    game::write(dir.path(), 1, 0, 0);
    char_rec rec = test::sample_character("CHAR_1");
    rec.strength = 40;
    rec.constitution = 30;
    rec.endurance = 990;
    test::write_file(dir / "char1.tqf", test::character_file(rec));
    const game::snapshot before = game::take(dir.path());
    test::enter(dir.path());
    EXPECT_EQ(run_turn(), -1);
    const std::string out = guard.out.str();
    EXPECT_NE(out.find("parsed data, starting initial processing\nERROR checking char#.tqf, prog "
                       "stopped\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(guard.err.str(), "ERROR char1.tqf line 14: strength 40 x constitution 30 is 1200, "
                               "above 999, the most endurance the file can hold\n");
    EXPECT_EQ(game::take(dir.path()), before);
}

} // namespace
