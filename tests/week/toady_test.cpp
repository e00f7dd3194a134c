/*
 * Checks what toadying earns, from a single partner up to a whole week. The direct cases hand
 * running cost and sp totals to tdy_chk or toady and look at what was added; the later ones let
 * get_act carry out the orders and read the totals from char_res. Credit depends on what the
 * partner's entry for the same week says at that moment, so the order of turns matters. The cases
 * share one month, which twelve_characters() fills before a case changes the fields it is about.
 */
#include <climits>
#include <gtest/gtest.h>
#include <string>

#include "base/console.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"
#include "week/toady.hpp"
#include "week/week.hpp"

namespace {

// Twelve characters of SL 5 in one regiment, all on regimental duties.
void twelve_characters() {
    test::the_month().totnum = 12;
    test::the_month().pcnum = 12;
    // Index k is character k + 1 in orders and in his name, so "TDY3" means charlist[2].
    for (std::size_t k = 0; k < 12; ++k) {
        test::the_month().charlist[k] = test::sample_character("CHAR" + std::to_string(k + 1));
    }
}

// A partner of higher SL gives the difference, an equal one gives 1. Toadying downwards still
// gives 1 at 3 levels and 0 at 4 to 6, then costs points: 12 to 5 is 7 levels and gives -1, 14 to
// 5 gives -2, and 16 and 40 to 5 both give -3.
TEST(Toadying, PointsByTheDifferenceOfSocialLevels) {
    const struct {
        int own_sl, partner_sl;
        int change;
    } cases[] = {
        {5, 9, 4}, // the partner outranks him by 4
        {5, 6, 1},   {-3, 2, 5},  {5, 5, 1},   {8, 5, 1},   {9, 5, 0},   {10, 5, 0},  {11, 5, 0},
        {12, 5, -1}, {13, 5, -1}, {14, 5, -2}, {15, 5, -2}, {12, 3, -2}, {16, 5, -3}, {40, 5, -3},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[2].sl = c.own_sl;
        test::the_month().charlist[7].sl = c.partner_sl;
        // The partner has to name character 3 in the same week, or the difference wouldn't count
        // at all.
        test::the_month().charlist[7].week_act[1] = "TDY3";
        int cost = -5;
        int sp = 10;
        tdy_chk(test::the_month(), 7, 2, 2, cost, sp);
        EXPECT_EQ(sp, 10 + c.change) << c.own_sl << " toadying to " << c.partner_sl;
        EXPECT_EQ(cost, -5);
    }
}

// Credit needs both a toadying code and the acting character's number in the partner's entry.
// "Toadying with CHAR3 " holds the 3 but neither TDY nor TDM, so it gives nothing.
TEST(Toadying, OnlyAPartnerWhoToadiesBackAndNamesHim) {
    const struct {
        int acting;          // index of the toadying character
        const char* partner; // the partner's week 3 entry (order or description)
        int change;
    } cases[] = {
        {2, "TDY3", 1},
        {2, "TDM3", 1},
        {2, "DUT", 0},
        {2, "TDY4", 0},
        {2, "TDY1,3", 1},
        {2, "CAR:TDY3", 1},             // a plain search, anywhere in the text
        {2, "Toadying with CHAR3 ", 0}, // his turn is over: the description
        {0, "TDY12", 1},                // 12 contains 1 ...
        {1, "TDY12", 1},                // ... and 2
        {2, "TDY12", 0},
        {2, "", 0},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[7].week_act[2] = c.partner;
        int cost = 0;
        int sp = 1;
        tdy_chk(test::the_month(), 7, c.acting, 3, cost, sp);
        EXPECT_EQ(sp, 1 + c.change) << c.partner << " seen by character " << c.acting + 1;
    }
}

// The credits of the whole list are added up, and a partner named twice counts twice: "TDY7,7"
// gives 1 + 1 + 1 = 3. A list without a number leaves sp alone.
TEST(Toadying, EveryListedPartnerIsChecked) {
    const struct {
        const char* action;
        int sp; // starting from 1, each of characters 7 and 9 toadying back gives 1
    } cases[] = {
        {"TDY7,9", 3}, {"TDY7", 2}, {"TDY7,", 2},  {"TDM9,7", 3},
        {"TDY", 1},    {"TDYX", 1}, {"TDY7,7", 3}, {"TDY7,4", 2}, // 4 does not toady
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[6].week_act[0] = "TDY2";
        test::the_month().charlist[8].week_act[0] = "TDY2";
        int cost = -5;
        int sp = 1;
        toady(test::the_month(), cost, sp, 1, 1, c.action);
        EXPECT_EQ(sp, c.sp) << c.action;
        EXPECT_EQ(cost, -5) << c.action;
        EXPECT_EQ(guard.out.str(), "") << c.action;
    }
}

// Partners must lie between 1 and totnum, here 12. sp is passed by reference, so credit given
// before the throw stays: "TDY7,13" has added 1 for character 7 when the 13 stops it.
TEST(Toadying, AnIllegalPartnerStopsTheRun) {
    const struct {
        const char* action;
        int sp; // partners before the bad one have been credited
    } cases[] = {{"TDY0", 1}, {"TDY13", 1}, {"TDY7,13", 2}, {"TDY99999999999", 1}};
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[6].week_act[0] = "TDY2";
        int cost = 0;
        int sp = 1;
        try {
            toady(test::the_month(), cost, sp, 1, 1, c.action);
            ADD_FAILURE() << c.action << " did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1) << c.action;
        }
        EXPECT_EQ(guard.out.str(), "Illegal toady partner for char2\n") << c.action;
        EXPECT_EQ(sp, c.sp) << c.action;
    }
}

// Two characters toadying to each other: the later one sees the earlier one's description.
TEST(Toadying, OnlyTheLowerIndexGainsFromMutualToadying) {
    // With SL 5 and 9, character 3 acts first, finds "TDY3" in the other's week and gets 4 on top
    // of the 1 for toadying itself. When character 8 acts, that week already reads "Toadying with
    // CHAR8 ", so he is left with the bare 1.
    const struct {
        int sl3, sl8;
        int sp3, sp8;
    } cases[] = {{5, 9, 1 + 4, 1}, {12, 3, 1 - 2, 1}, {5, 5, 2, 1}};
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[2].sl = c.sl3;
        test::the_month().charlist[7].sl = c.sl8;
        test::the_month().charlist[2].week_act[0] = "TDY8";
        test::the_month().charlist[7].week_act[0] = "TDY3";
        // The turns must go in index order; the reverse would hand the gain to character 8.
        for (int i = 0; i < test::the_month().totnum; ++i) {
            get_act(test::the_month(), test::on_disk(), i, 1);
        }
        EXPECT_EQ(test::the_month().char_res[2].wk_sp[0], c.sp3);
        EXPECT_EQ(test::the_month().char_res[7].wk_sp[0], c.sp8);
        EXPECT_EQ(test::the_month().char_res[2].wk_cost[0], -c.sl3);
        EXPECT_EQ(test::the_month().char_res[7].wk_cost[0], -c.sl8);
        EXPECT_EQ(week_seen(test::the_month().charlist[2], 1), "Toadying with CHAR8 ");
        EXPECT_EQ(week_seen(test::the_month().charlist[7], 1), "Toadying with CHAR3 ");
        EXPECT_EQ(test::the_month().charlist[2].week_act[0], "TDY8") << "the order is kept";
        EXPECT_EQ(test::the_month().charlist[7].week_act[0], "TDY3") << "the order is kept";
    }
}

// His week shows its description only once his actions are done, so the search finds his own
// "TDY4", and the equal SL adds 1 to the basic 1.
TEST(Toadying, NamingHimselfWhileHisOrderIsInPlace) {
    test::state_guard guard;
    twelve_characters();
    test::the_month().charlist[3].week_act[1] = "TDY4";
    get_act(test::the_month(), test::on_disk(), 3, 2);
    EXPECT_EQ(test::the_month().char_res[3].wk_sp[1], 1 + 1);
    EXPECT_EQ(test::the_month().char_res[3].wk_cost[1], -5);
}

// The result is an index, or -1 for nobody. Among several partners the highest SL wins, provided
// it is above 0: "TDY5,7" with SL 4 and 6 gives index 6. A number that names no character is
// passed over here, where toady would stop the run.
TEST(Toadying, WhomAnOrderToadiesTo) {
    const struct {
        const char* order;
        int sl5, sl7;
        int result;
    } cases[] = {
        {"TDY5,7:GAM100", 4, 6, 6}, {"TDY5,7:GAM100", 6, 6, 4}, // equal: the first listed
        {"TDY5,7", 7, 6, 4},        {"TDY7,5", 6, 6, 6},
        {"TDY5,7", 0, 0, -1},                             // nobody above SL 0
        {"TDY5,7", -1, 2, 6},       {"TDY5,13", 3, 0, 4}, // 13 is nobody
        {"TDY5,13", 0, 0, -1},      {"TDM5", 0, 0, 4},    // a single partner, whatever his SL
        {"TDM7", -4, -4, 6},        {"TDY13", 5, 5, -1},
        {"TDY0", 5, 5, -1},         {"TDY", 5, 5, -1},
        {"TDY5:TDY7", 4, 6, 4}, // only the first action's list
        {"TDY5,", 4, 6, 4},         {"TDY99999999999", 5, 5, -1},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        twelve_characters();
        test::the_month().charlist[4].sl = c.sl5;
        test::the_month().charlist[6].sl = c.sl7;
        EXPECT_EQ(who_toady(test::the_month(), c.order), c.result)
            << c.order << " SL " << c.sl5 << "/" << c.sl7;
    }
}

} // namespace
