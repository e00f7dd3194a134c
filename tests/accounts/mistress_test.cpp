/*
 * Tests the month-end mistress account of do_miss(). It starts from the miss_sp state the weeks
 * left behind, finds the lady named in the character's record among the first ladynum ladies, and
 * replaces the state with her points while setting her cost. States other than 99 pass through as
 * the points themselves, and a name that is not found stops the run.
 */
#include <gtest/gtest.h>

#include "accounts/mistress.hpp"
#include "base/console.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

struct mistress_case {
    const char* what;
    int state; // miss_sp as the week loop leaves it
    const char* mistress;
    int lady_sl, no_upkeep, extra_sp;
    int sl;
    int cost, sp;
};

// With state 99 a lady above him brings the difference in SL as money and that difference plus 1
// as points: 5 against 3 gives 2 and 3. One at or below his level costs three times her own SL and
// gives 1 point, so SL 2 costs 6. No upkeep makes the cost 0 either way, extra SP adds 1 point,
// and both flags count only when exactly 1.
const mistress_case cases[] = {
    {"she outranks him", 99, "MARIE", 5, 0, 0, 3, 2, 3},
    {"equal levels", 99, "MARIE", 3, 0, 0, 3, -9, 1},
    {"below him, extra SP", 99, "MARIE", 2, 0, 1, 6, -6, 2},
    {"no upkeep", 99, "MARIE", 4, 1, 0, 2, 0, 3},
    {"no upkeep flag 2 is not set", 99, "MARIE", 4, 2, 0, 2, 2, 3},
    {"no upkeep flag 2, equal levels", 99, "MARIE", 3, 2, 0, 3, -9, 1},
    {"extra SP flag 2 is not set", 99, "MARIE", 3, 0, 2, 3, -9, 1},
    {"both flags", 99, "MARIE", 9, 1, 1, 4, 0, 7},
    {"lost her to a rival", 99, "NONE", 5, 0, 0, 3, 0, 0},
    {"no evening, with a mistress", -2, "MARIE", 5, 0, 1, 3, 0, -2},
    {"no evening, no mistress", -2, "NONE", 5, 0, 0, 3, 0, -2},
    {"bawdyhouse or war, with a mistress", 0, "MARIE", 5, 0, 1, 3, 0, 0},
    {"bawdyhouse or war, no mistress", 0, "NONE", 5, 0, 0, 3, 0, 0},
};

TEST(MistressUpkeep, EachState) {
    for (const mistress_case& c : cases) {
        test::state_guard guard;
        test::the_month().totnum = 2;
        test::the_month().charlist[1] = test::sample_character("B");
        test::the_month().charlist[1].mistress = c.mistress;
        test::the_month().charlist[1].sl = c.sl;
        // She is the second lady, so the search must look past the first.
        test::the_month().ladynum = 2;
        test::the_month().misses[0] = {"JEANNE", 1, 0, 0, 0, "NONE"};
        test::the_month().misses[1] = {"MARIE", c.lady_sl, c.no_upkeep, 0, c.extra_sp, "B"};
        test::the_month().char_res[1].miss_sp = c.state;
        do_miss(test::the_month(), 1);
        EXPECT_EQ(test::the_month().char_res[1].miss_cost, c.cost) << c.what;
        EXPECT_EQ(test::the_month().char_res[1].miss_sp, c.sp) << c.what;
        // Having no mistress is no error, so the NONE rows must print nothing either.
        EXPECT_EQ(guard.out.str(), "") << c.what;
    }
}

// The one named at month end counts: a new mistress won after the evening with the old one.
TEST(MistressUpkeep, TheLadyOfMonthEndCounts) {
    test::state_guard guard;
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].sl = 4;
    test::the_month().charlist[0].mistress = "JEANNE";
    test::the_month().ladynum = 2;
    test::the_month().misses[0] = {"MARIE", 2, 0, 0, 0, "NONE"};
    test::the_month().misses[1] = {"JEANNE", 10, 0, 0, 1, "A"};
    test::the_month().char_res[0].miss_sp = 99;
    // JEANNE at SL 10 against his 4 gives 6 in money and 6 + 1 + 1 extra = 8 points. MARIE would
    // have cost 6 and given 1.
    do_miss(test::the_month(), 0);
    EXPECT_EQ(test::the_month().char_res[0].miss_cost, 6);
    EXPECT_EQ(test::the_month().char_res[0].miss_sp, 8);
}

TEST(MistressUpkeep, UnknownMistressStops) {
    for (const char* name : {"GHOST", "HIDDEN"}) {
        test::state_guard guard;
        test::the_month().totnum = 3;
        test::the_month().charlist[2] = test::sample_character("C");
        test::the_month().charlist[2].mistress = name;
        test::the_month().ladynum = 1;
        test::the_month().misses[0] = {"MARIE", 2, 0, 0, 0, "NONE"};
        test::the_month().misses[1] = {"HIDDEN", 2, 0, 0, 0, "NONE"}; // beyond ladynum
        // Even without an evening, where the points would simply stay -2, the name is looked up
        // and a wrong one stops the run.
        test::the_month().char_res[2].miss_sp = -2;
        try {
            do_miss(test::the_month(), 2);
            ADD_FAILURE() << name << " did not stop";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1);
        }
        EXPECT_EQ(guard.out.str(), "Error in char3's mistress NOT FOUND\n");
    }
}

} // namespace
