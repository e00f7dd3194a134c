/*
 * Checks the handlers of a week's actions one at a time, by calling them directly instead of
 * through the week loop. A case sets up one character in the shared month, queues the dice it
 * expects, calls the handler and compares what it left. Results come back by two routes: the
 * caller's cost and sp, changed in place, and the character's entries in charlist and char_res.
 * Money spent is a negative cost. The dice must be queued before the call, in the order the
 * handler rolls them.
 */
#include <climits>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "support/fixture.hpp"
#include "week/actions.hpp"

namespace {

using rolls = std::vector<std::pair<int, int>>; // {n, roll} of die(n), in the order rolled

// Queues the draws that make die(n) give the wanted rolls. The order in the list matters, because
// a handler takes them one after another; the tests then check that none is left, which shows that
// no expected roll was skipped.
void push_rolls(test::state_guard& guard, const rolls& wanted) {
    for (const auto& [n, roll] : wanted) {
        guard.draws.push(test::draw_for(n, roll));
    }
}

// One character of SL 6 in the King's Musketeers, with two ladies in the file.
void one_character(int sl = 6) {
    // Only the month's counts, the character and the ladies are set here. char_res is left alone,
    // so a test that depends on miss_sp, gam_sp or gam_stakes must set it after this call.
    test::the_month().totnum = 1;
    test::the_month().pcnum = 1;
    test::the_month().charlist[0] = test::sample_character("ARAMIS");
    test::the_month().charlist[0].sl = sl;
    test::the_month().ladynum = 2;
    test::the_month().misses[0] = lady_rec{"MARIE", 4, 0, 0, 0, "ARAMIS"};
    test::the_month().misses[1] = lady_rec{"ANNE", 2, 0, 0, 0, "NONE"};
    test::the_month().misses[2] =
        lady_rec{"ZOE", 7, 0, 0, 0, "NONE"}; // beyond ladynum: not in the file
}

TEST(WeekActions, DutiesWarAndCarousingSetTheAccumulators) {
    test::state_guard guard;
    one_character();
    // Starting values other than zero show that the handler overwrites cost and sp; one that added
    // to them would leave -40 and 3.
    int cost = -40;
    int sp = 3;
    duties(cost, sp);
    EXPECT_EQ(cost, 0);
    EXPECT_EQ(sp, 0);

    cost = -40;
    sp = 3;
    // War clears an ordinary miss_sp such as -2 to 0, but the value 99 is a marker that must
    // survive it.
    test::the_month().char_res[0].miss_sp = -2;
    war(test::the_month(), cost, sp, 0, 2);
    EXPECT_EQ(cost, 0);
    EXPECT_EQ(sp, 0);
    EXPECT_EQ(test::the_month().char_res[0].miss_sp, 0);
    test::the_month().char_res[0].miss_sp = 99;
    war(test::the_month(), cost, sp, 0, 3);
    EXPECT_EQ(test::the_month().char_res[0].miss_sp, 99)
        << "a week at war after carousing with her changes nothing";

    cost = -40;
    sp = 3;
    car(test::the_month(), cost, sp, 0);
    // Plain carousing costs the character's own SL, here 6, and sets sp to 1 whatever stood there.
    EXPECT_EQ(cost, -6);
    EXPECT_EQ(sp, 1);
    EXPECT_EQ(guard.draws.left(), 0u);
}

// The cost is the character's SL plus that of the mistress: 6 + 4 = 10 with MARIE, 6 + 2 = 8 with
// ANNE. The search must stop at ladynum: reading on to ZOE would give -13 in place of -6.
TEST(WeekActions, CarousingWithTheMistressAddsHerSocialLevel) {
    const struct {
        const char* mistress;
        int cost;
    } cases[] = {
        {"MARIE", -10}, // the first lady of the file
        {"ANNE", -8},   // the second
        {"NONE", -6},   // no mistress: the plain cost
        {"ZOE", -6},    // a name past the ladies of the file
        {"JEANNE", -6}, // a name no lady has
        {"marie", -6},  // names are compared exactly
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character();
        test::the_month().charlist[0].mistress = c.mistress;
        int cost = 100;
        int sp = 7;
        carwith(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, c.cost) << c.mistress;
        EXPECT_EQ(sp, 1) << c.mistress;
    }
}

// Practice adds to the running cost and leaves sp as it was, unlike carousing, which sets both.
// Without a regiment the character pays his SL of 5, so 7 becomes 2.
TEST(WeekActions, PracticeCostsOnlyOutsideARegiment) {
    const struct {
        const char* regiment;
        int cost;
    } cases[] = {{"NONE", 7 - 5}, {"KM", 7}, {"CG", 7}};
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character(5);
        test::the_month().charlist[0].regt = c.regiment;
        test::the_month().charlist[0].expertise = 3.0f;
        int cost = 7;
        int sp = 2;
        practice(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, c.cost) << c.regiment;
        EXPECT_EQ(sp, 2) << c.regiment;
        EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, 3.25f) << c.regiment;
        // A second practice gains another 0.25, so the gain builds on the stored expertise.
        practice(test::the_month(), cost, sp, 0);
        EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, 3.5f) << c.regiment;
    }
}

// A first roll of 1 or 5 costs twice the SL (2 × 6 = 12). A 6 costs four times the SL and calls
// for a die(100), the percentage of endurance kept: 33% of 30 is 9.9, cut to 9. Cost and sp are
// added to what the week already holds.
TEST(WeekActions, Bawdyhouse) {
    const struct {
        rolls dice;
        int endurance_before;
        int miss_before;
        int cost;
        int endurance;
        int miss;
    } cases[] = {
        {{{6, 1}}, 21, -2, 5 - 12, 21, 0},
        {{{6, 5}}, 21, 0, 5 - 12, 21, 0},
        {{{6, 6}, {100, 50}}, 21, -2, 5 - 24, 10, 0},   // keeps half, 10.5 cut to 10
        {{{6, 6}, {100, 100}}, 21, 99, 5 - 24, 21, 99}, // after CAM the state stays
        {{{6, 6}, {100, 1}}, 21, -2, 5 - 24, 0, 0},
        {{{6, 6}, {100, 33}}, 30, -2, 5 - 24, 9, 0}, // 9.9 cut to 9
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character(6);
        push_rolls(guard, c.dice);
        test::the_month().charlist[0].endurance = c.endurance_before;
        test::the_month().char_res[0].miss_sp = c.miss_before;
        int cost = 5;
        int sp = 2;
        bawdy(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, c.cost);
        EXPECT_EQ(sp, 3);
        EXPECT_EQ(test::the_month().charlist[0].endurance, c.endurance);
        EXPECT_EQ(test::the_month().char_res[0].miss_sp, c.miss);
        EXPECT_EQ(guard.draws.left(), 0u);
    }
}

// The second die must beat the first to win the stake and a point in gam_sp. A lower roll loses
// the whole stake, a tie half of it, cut toward zero (7 / 2 = 3), and both lose a point. A
// negative stake turns the money round but not the points: with 5 against 2, GAM-100 gains 100 and
// still loses a point. gam_stakes adds up the full signed stake even on a tie, so 40 becomes 47
// with GAM7.
TEST(WeekActions, Gambling) {
    const struct {
        const char* action;
        rolls dice; // empty: no game is played
        int cost;   // starting from 10
        int gam_sp; // starting from 2
        int stakes; // starting from 40
    } cases[] = {
        {"GAM100", {{6, 5}, {6, 2}}, 10 - 100, 1, 140},
        {"GAM100", {{6, 2}, {6, 5}}, 10 + 100, 3, 140},
        {"GAM100", {{6, 3}, {6, 3}}, 10 - 50, 1, 140},
        {"GAM-100", {{6, 5}, {6, 2}}, 10 + 100, 1, -60},
        {"GAM-100", {{6, 1}, {6, 6}}, 10 - 100, 3, -60},
        {"GAM0", {{6, 6}, {6, 1}}, 10, 1, 40},
        {"GAM0", {{6, 1}, {6, 6}}, 10, 3, 40},
        {"GAM7", {{6, 4}, {6, 4}}, 10 - 3, 1, 47},
        {"GAM-7", {{6, 4}, {6, 4}}, 10 + 3, 1, 33},
        {"GAMX50", {{6, 1}, {6, 2}}, 10 + 50, 3, 90}, // the stake is found anywhere
        {"GAM", {}, 10, 2, 40},
        {"GAM-", {}, 10, 2, 40},
        {"GAMBLE", {}, 10, 2, 40},
        {"GAM99999999999", {{6, 1}, {6, 2}}, INT_MAX, 3, INT_MAX}, // kept at the limit
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character();
        push_rolls(guard, c.dice);
        test::the_month().char_res[0].gam_sp = 2;
        test::the_month().char_res[0].gam_stakes = 40;
        int cost = 10;
        int sp = 4;
        gamble(test::the_month(), cost, sp, 0, c.action);
        EXPECT_EQ(cost, c.cost) << c.action;
        // Gambling points gather in gam_sp, so the week's own sp must stay at 4.
        EXPECT_EQ(sp, 4) << c.action;
        EXPECT_EQ(test::the_month().char_res[0].gam_sp, c.gam_sp) << c.action;
        EXPECT_EQ(test::the_month().char_res[0].gam_stakes, c.stakes) << c.action;
        EXPECT_EQ(guard.draws.left(), 0u) << c.action;
    }
}

// Healing adds the constitution, then caps the sum at strength times constitution: 18 + 4 = 22
// comes down to 5 × 4 = 20. Endurance below zero heals by the same sum, -3 + 5 = 2.
TEST(WeekActions, HealUpToStrengthTimesConstitution) {
    const struct {
        int strength, constitution, before, after;
    } cases[] = {
        {5, 4, 18, 20},                                 // not 22
        {5, 4, 10, 14}, {5, 4, 20, 20}, {5, 4, 25, 20}, // above the cap comes down
        {6, 5, 0, 5},   {6, 5, -3, 2},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character();
        test::the_month().charlist[0].strength = c.strength;
        test::the_month().charlist[0].constitution = c.constitution;
        test::the_month().charlist[0].endurance = c.before;
        heal(test::the_month(), 0);
        EXPECT_EQ(test::the_month().charlist[0].endurance, c.after) << c.before;
    }
}

// The club sets how much staked money makes one point, and whole points are added to gam_sp. For
// BLUE_GABLES -740 / 200 gives -3, so -2 becomes -5; rounding down would give -6. HUNTERS needs a
// full 300 for its first point.
TEST(WeekActions, MonthEndGamblingShare) {
    const struct {
        const char* club;
        int stakes;
        int gam_sp; // starting from -2
    } cases[] = {
        {"BLUE_GABLES", 740, 1},   // 740 / 200 = 3
        {"BLUE_GABLES", -740, -5}, // truncated toward zero
        {"BLUE_GABLES", 199, -2},  {"BOTHWELLS", 1000, 0}, {"HUNTERS", 299, -2},
        {"HUNTERS", 300, -1},      {"NONE", 740, -2}, // no club, no share, and the month goes on
        {"HUNTERS", 0, -2},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        one_character();
        test::the_month().charlist[0].club = c.club;
        test::the_month().char_res[0].gam_stakes = c.stakes;
        test::the_month().char_res[0].gam_sp = -2;
        tot_gam(test::the_month(), 0);
        EXPECT_EQ(test::the_month().char_res[0].gam_sp, c.gam_sp) << c.club << " " << c.stakes;
        // The share is worked out from the stakes without using them up.
        EXPECT_EQ(test::the_month().char_res[0].gam_stakes, c.stakes);
    }
}

} // namespace
