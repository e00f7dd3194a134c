/*
 * Tests the monthly house account. do_house() charges upkeep by house level and gives points by
 * level and SL; in MAR, JUN, SEP and DEC it also adds the sum of level squared dice to the cost.
 * The dice are scripted in advance in the guard's draws, and the quarter tests check that none is
 * left over, so a wrong number of rolls shows as well as a wrong sum.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "accounts/house.hpp"
#include "accounts/monthly.hpp"
#include "base/console.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

TEST(HouseUpkeep, OutsideTheQuarterMonths) {
    struct row {
        int level, sl;
        int cost, sp;
    };
    // Upkeep is 2 to the power of the level, as in -32 at level 5, but 0 at level 0 and 1 at the
    // negative levels. Points at level 2 are (12 - SL) / 2 + 2 with the division cut toward zero:
    // SL 13 gives -1 / 2 = 0 and so 2, the same as SL 12.
    const row rows[] = {
        {0, 5, 0, 0},   {1, 3, -2, 3},  {1, 10, -2, 0},  {1, 12, -2, -1},         {2, 13, -4, 2},
        {2, 12, -4, 2}, {3, 8, -8, 7},  {4, 0, -16, 15}, {5, 20, -32, 8},         {5, 40, -32, -1},
        {6, 5, -64, 0}, {-1, 5, -1, 0}, {-30, 5, -1, 0}, {30, 5, -1073741824, 0},
    };
    for (const char* name : {"JAN", "FEB", "APR", "MAY", "JUL", "AUG", "OCT", "NOV"}) {
        for (const row& r : rows) {
            test::state_guard guard; // no draws scripted: any roll fails the test
            test::the_month().game_month = name;
            test::the_month().totnum = 1;
            test::the_month().charlist[0] = test::sample_character("A");
            test::the_month().charlist[0].house = r.level;
            test::the_month().charlist[0].sl = r.sl;
            // Starting at 99 shows that do_house() writes the cost even where it is 0, as at level
            // 0.
            int cost = 99;
            int sp = 0;
            do_house(test::the_month(), cost, sp, 0);
            EXPECT_EQ(cost, r.cost) << name << " level " << r.level << " SL " << r.sl;
            EXPECT_EQ(sp, r.sp) << name << " level " << r.level << " SL " << r.sl;
        }
    }
}

TEST(HouseUpkeep, QuarterReturnRollsLevelSquaredDice) {
    struct row {
        const char* month;
        int level;
        std::vector<int> rolls;
        int cost;
    };
    // The cost is upkeep plus rolls: JUN at level 2 is -4 + 1 + 6 + 3 + 5 = 11. A negative level
    // squares to a positive count, so level -2 rolls four dice against an upkeep of 1 and ends at
    // 7.
    const row rows[] = {
        {"MAR", 1, {4}, 2},
        {"MAR", 1, {1}, -1},
        {"JUN", 2, {1, 6, 3, 5}, 11},
        {"SEP", 3, {6, 6, 6, 6, 6, 6, 6, 6, 6}, 46},
        {"DEC", -1, {6}, 5},
        {"DEC", -2, {2, 2, 2, 2}, 7},
        {"JUN", 0, {}, 0},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().game_month = r.month;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].house = r.level;
        test::the_month().charlist[0].sl = 3;
        for (int roll : r.rolls) {
            guard.draws.push(test::draw_for(6, roll));
        }
        int cost = 99;
        int sp = 0;
        do_house(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.cost) << r.month << " level " << r.level;
        EXPECT_EQ(guard.draws.left(), 0u) << r.month << " level " << r.level;
    }
}

// Thirty-six sixes make 216, and less the upkeep of 64 that leaves 152.
TEST(HouseUpkeep, SixtyFourUpkeepAndThirtySixDiceAtLevelSix) {
    test::state_guard guard;
    test::the_month().game_month = "SEP";
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].house = 6;
    for (int k = 0; k < 36; ++k) {
        guard.draws.push(test::draw_for(6, 6));
    }
    int cost = 0;
    int sp = 0;
    do_house(test::the_month(), cost, sp, 0);
    EXPECT_EQ(cost, -64 + 216);
    EXPECT_EQ(sp, 0);
    EXPECT_EQ(guard.draws.left(), 0u);
}

// In a quarter month the houses roll in character order, before anything else of the month.
TEST(HouseUpkeep, QuarterDiceTakenInCharacterOrder) {
    test::state_guard guard;
    test::the_month().game_month = "SEP";
    test::the_month().totnum = 3;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].house = 1;
    test::the_month().charlist[1] = test::sample_character("B");
    test::the_month().charlist[1].house = 0;
    test::the_month().charlist[2] = test::sample_character("C");
    test::the_month().charlist[2].house = 2;
    // The 6 belongs to A, B at level 0 takes no die, and the last four go to C. If C rolled first
    // he would take the 6 and both sums would change.
    for (int roll : {6, 1, 1, 1, 2}) {
        guard.draws.push(test::draw_for(6, roll));
    }
    init_proc(test::the_month());
    EXPECT_EQ(test::the_month().char_res[0].house_cost, -2 + 6);
    EXPECT_EQ(test::the_month().char_res[1].house_cost, 0);
    EXPECT_EQ(test::the_month().char_res[2].house_cost, -4 + 1 + 1 + 1 + 2);
    EXPECT_EQ(guard.draws.left(), 0u);
}

TEST(HouseUpkeep, LevelBeyondTheReaderBoundsStops) {
    // 31 and -31 are the first levels refused, since 30 and -30 are still priced in the first
    // test. MAR is a quarter month with no dice scripted here, so the stop has to come before any
    // roll.
    for (int level : {31, -31, INT_MAX, INT_MIN}) {
        test::state_guard guard;
        test::the_month().game_month = "MAR";
        test::the_month().totnum = 2;
        test::the_month().charlist[1] = test::sample_character("B");
        test::the_month().charlist[1].house = level;
        int cost = 0;
        int sp = 0;
        try {
            do_house(test::the_month(), cost, sp, 1);
            ADD_FAILURE() << "level " << level << " did not stop";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1);
        }
        // Index 1 is reported as char2, because the files are numbered from 1.
        EXPECT_EQ(guard.err.str().rfind("ERROR char2.tqf: house level ", 0), 0u) << guard.err.str();
    }
}

} // namespace
