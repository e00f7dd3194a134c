/*
 * Tests the fixed monthly items one by one and then together. Each do_ function reads one
 * character's record by index and writes its money and points through reference arguments, money
 * paid out being negative; do_mid() also ages the mentions in the record. init_proc() runs them
 * for all characters and files the results in char_res. Most tests start the outputs at 99 to
 * prove that a zero is really written, while the rank tests start at 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "accounts/monthly.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

// Money and points expected from one item; a negative cost is money the character pays.
struct pair_result {
    int cost;
    int sp;
};

TEST(MonthlySupport, ByConspicuousConsumption) {
    struct row {
        int sl, consp;
        pair_result expected;
    };
    // Support costs 2 per SL, or 3 per SL with 1 extra point when consp is exactly 1; the values 2
    // and -1 count as not set. The sign is not clamped, so a negative SL turns the cost into
    // income: SL -3 with consp 1 gives -3 * -3 = 9.
    const row rows[] = {
        {4, 1, {-12, 1}}, {4, 0, {-8, 0}},   {4, 2, {-8, 0}}, {4, -1, {-8, 0}},
        {0, 1, {0, 1}},   {12, 1, {-36, 1}}, {-3, 1, {9, 1}}, {-3, 0, {6, 0}},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].sl = r.sl;
        test::the_month().charlist[0].consp = r.consp;
        int cost = 99;
        int sp = 99;
        do_supp(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.expected.cost) << "SL " << r.sl << " consp " << r.consp;
        EXPECT_EQ(sp, r.expected.sp) << "SL " << r.sl << " consp " << r.consp;
    }
}

TEST(MonthlyRank, PayAndSpByRankAndStanding) {
    struct row {
        const char* regt;
        const char* rank;
        pair_result expected;
    };
    // Picked rows that cross regiments of different standing with ranks of each kind. BRIG_GEN is
    // the spelling that is paid and BRIG_GENERAL gets nothing; rank names also have to match in
    // case, so "captain" earns 0 where "CAPTAIN" in the same regiment earns 16 and 7.
    const row rows[] = {
        {"KM", "CAPTAIN", {16, 7}},
        {"RFG", "PRIVATE", {12, 6}},
        {"GR", "PRIVATE", {2, 0}},
        {"CPC", "SUBALTERN", {10, 4}},
        {"27M", "CAPTAIN", {8, 1}},
        {"PLLD", "MAJOR", {14, 3}},
        {"69A", "MAJOR", {12, 1}},
        {"DG", "LT_COLONEL", {24, 8}},
        {"PM", "COLONEL", {22, 6}},
        {"RM", "COLONEL", {24, 7}},
        {"QOC", "LT_COLONEL", {22, 7}},
        {"53F", "SUBALTERN", {4, 0}},
        // the brigadier-general: the colonel's row of his regiment plus the increment
        {"RFG", "BRIG_GEN", {60, 19}},
        {"RM", "BRIG_GEN", {54, 15}},
        {"GR", "BRIG_GEN", {50, 11}},
        {"RFG", "BRIG_GENERAL", {0, 0}},
        // general officers: fixed, whatever the regiment
        {"KM", "LT_GENERAL", {65, 17}},
        {"GR", "LT_GENERAL", {65, 17}},
        {"NONE", "LT_GENERAL", {65, 17}},
        {"CG", "GENERAL", {75, 19}},
        {"RNHBR", "GENERAL", {75, 19}},
        {"FR", "FLD_MARSHAL", {85, 30}},
        // regiments of standing 0 have no row for the regimental ranks
        {"FR", "CAPTAIN", {0, 0}},
        {"RNHBR", "PRIVATE", {0, 0}},
        {"NONE", "COLONEL", {0, 0}},
        {"FR", "BRIG_GEN", {0, 0}},
        // ranks that are none of the ten
        {"KM", "NONE", {0, 0}},
        {"KM", "captain", {0, 0}},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].regt = r.regt;
        test::the_month().charlist[0].rank = r.rank;
        int cost = 0;
        int sp = 0;
        do_rank(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.expected.cost) << r.regt << " " << r.rank;
        EXPECT_EQ(sp, r.expected.sp) << r.regt << " " << r.rank;
    }
}

// Every rank in every regiment, against the pay table as the players' rulebook prints it: a row
// per standing, a column per regimental rank; a brigadier-general draws his regiment's colonel's
// pay and SP and 30 / 8 more; the general officers draw the same everywhere; the regiments of
// standing 0 pay no regimental rank.
TEST(MonthlyRank, EveryRankOfEveryRegiment) {
    const char* const regimental[] = {"PRIVATE", "SUBALTERN",  "CAPTAIN",
                                      "MAJOR",   "LT_COLONEL", "COLONEL"};
    // Indexed by standing - 1 and then by the position of the rank in regimental[], so the order
    // of both arrays matters. A LT_COLONEL of the DG, standing 3, is by_standing[2][4], which is
    // 24 and 8. Standings 4 and 5 have equal rows.
    const pair_result by_standing[10][6] = {
        {{12, 6}, {16, 7}, {18, 8}, {22, 9}, {26, 10}, {30, 11}},
        {{10, 5}, {14, 6}, {16, 7}, {20, 8}, {24, 9}, {28, 10}},
        {{10, 4}, {14, 5}, {16, 6}, {20, 7}, {24, 8}, {28, 9}},
        {{8, 3}, {10, 4}, {14, 5}, {18, 6}, {22, 7}, {26, 8}},
        {{8, 3}, {10, 4}, {14, 5}, {18, 6}, {22, 7}, {26, 8}},
        {{6, 2}, {8, 3}, {12, 4}, {16, 5}, {20, 6}, {24, 7}},
        {{4, 1}, {6, 2}, {10, 3}, {14, 4}, {18, 5}, {22, 6}},
        {{4, 0}, {6, 1}, {10, 2}, {14, 3}, {18, 4}, {22, 5}},
        {{2, 0}, {4, 0}, {8, 1}, {12, 2}, {16, 3}, {20, 4}},
        {{2, 0}, {4, 0}, {8, 0}, {12, 1}, {16, 2}, {20, 3}},
    };
    const struct {
        const char* rank;
        pair_result paid;
    } generals[] = {{"LT_GENERAL", {65, 17}}, {"GENERAL", {75, 19}}, {"FLD_MARSHAL", {85, 30}}};
    // The standing of a regiment picks its pay row, 1 being the best paid. 0 means no row at all,
    // and has to be tested before indexing because 0 - 1 would point before the table.
    const struct {
        const char* regt;
        int standing;
    } regiments[] = {
        {"RFG", 1}, {"KM", 2},   {"CG", 2},  {"DG", 3},    {"QOC", 4},  {"ALC", 4},  {"CPC", 5},
        {"RM", 6},  {"GDMD", 6}, {"PM", 7},  {"13F", 8},   {"PLLD", 8}, {"53F", 9},  {"27M", 9},
        {"4A", 9},  {"69A", 10}, {"GR", 10}, {"RNHBR", 0}, {"FR", 0},   {"NONE", 0},
    };
    int cases = 0;
    // Runs one rank in one regiment under its own guard and counts it, so that the total at the
    // end can show that no combination was left out.
    const auto expect_paid = [&cases](const char* regt, const char* rank, pair_result paid) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].regt = regt;
        test::the_month().charlist[0].rank = rank;
        // Every account record starts at zero; a rank without pay leaves it so.
        int cost = 0;
        int sp = 0;
        do_rank(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, paid.cost) << rank << " of " << regt;
        EXPECT_EQ(sp, paid.sp) << rank << " of " << regt;
        ++cases;
    };
    for (const auto& regiment : regiments) {
        const int s = regiment.standing;
        for (int r = 0; r < 6; ++r) {
            expect_paid(regiment.regt, regimental[r],
                        s == 0 ? pair_result{0, 0} : by_standing[s - 1][r]);
        }
        // Column 5 is the colonel, whose pay is the base for BRIG_GEN. In the PM, standing 7, that
        // is 22 + 30 = 52 in money and 6 + 8 = 14 points. Standing 0 has no colonel's pay, and
        // there the increment is not paid either.
        const pair_result colonel = s == 0 ? pair_result{0, 0} : by_standing[s - 1][5];
        expect_paid(regiment.regt, "BRIG_GEN",
                    s == 0 ? pair_result{0, 0} : pair_result{colonel.cost + 30, colonel.sp + 8});
        // The general officers are paid even where the standing is 0, so this loop uses no
        // standing.
        for (const auto& general : generals) {
            expect_paid(regiment.regt, general.rank, general.paid);
        }
    }
    // Twenty regiments times ten ranks: six regimental ones, BRIG_GEN and three general officers.
    // A row added to or dropped from the tables above has to be matched here.
    EXPECT_EQ(cases, 20 * 10);
}

TEST(MonthlyClub, DuesAndSp) {
    struct row {
        const char* club;
        pair_result expected;
    };
    // Dues are money paid out, so they are negative, while the points are a gain; NONE has to
    // write 0 to both.
    const row rows[] = {
        {"BOTHWELLS", {-30, 8}},   {"HUNTERS", {-20, 6}},      {"HORSE_GUARDS", {-20, 4}},
        {"BLUE_GABLES", {-15, 4}}, {"FROG_&_PEACH", {-10, 3}}, {"RED_PHILLIPS", {-5, 2}},
        {"NONE", {0, 0}},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].club = r.club;
        int cost = 99;
        int sp = 99;
        do_club(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.expected.cost) << r.club;
        EXPECT_EQ(sp, r.expected.sp) << r.club;
    }
}

TEST(MonthlyPosts, MilitaryAndCivil) {
    struct row {
        const char* mil_post;
        const char* civ_post;
        pair_result mil;
        pair_result civ;
    };
    // The two posts are looked up separately. The last row puts a civil post in the military field
    // and gets 0, although COP pays 50 and 6 as a civil post in the row of INSPECTOR_GEN._CAV.,
    // and a name that is no civil post gets 0 as well.
    const row rows[] = {
        {"NONE", "NONE", {0, 0}, {0, 0}},
        // a post pays whoever holds it: the holder is a CAPTAIN
        {"QM_GENERAL", "MOS", {5, 8}, {150, 20}},
        {"INSPECTOR_GEN._CAV.", "COP", {25, 18}, {50, 6}},
        {"ARM_COMMANDER", "MOW", {50, 14}, {100, 18}},
        {"TROOPER_KINGS_ESCORT", "COE", {0, 3}, {50, 14}},
        {"AIDE_TO_FIELD_MARSHAL", "MWOP", {0, 10}, {50, 16}},
        {"COP", "BRIGADIER", {0, 0}, {0, 0}},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].mil_post = r.mil_post;
        test::the_month().charlist[0].civ_post = r.civ_post;
        int cost = 99;
        int sp = 99;
        do_mpost(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.mil.cost) << r.mil_post;
        EXPECT_EQ(sp, r.mil.sp) << r.mil_post;
        // Set back to 99 so that a value left over from do_mpost() cannot pass for the result of
        // do_cpost().
        cost = 99;
        sp = 99;
        do_cpost(test::the_month(), cost, sp, 0);
        EXPECT_EQ(cost, r.civ.cost) << r.civ_post;
        EXPECT_EQ(sp, r.civ.sp) << r.civ_post;
    }
}

TEST(MonthlyTitle, Income) {
    struct row {
        const char* title;
        int income;
    };
    // The income is always zero or more and brings no points. SIR and DUKE earn 0 just as NONE
    // does, and the 99 below makes sure that this 0 is written.
    const row rows[] = {{"NONE", 0},  {"SIR", 0},        {"BARON", 10},  {"MARQUIS", 15},
                        {"EARL", 25}, {"VISCOUNT", 100}, {"COUNT", 100}, {"DUKE", 0}};
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].title = r.title;
        int income = 99;
        do_title(test::the_month(), income, 0);
        EXPECT_EQ(income, r.income) << r.title;
    }
}

TEST(MonthlyHorses, ByRank) {
    struct row {
        const char* rank;
        int cost;
    };
    // Only PRIVATE, SUBALTERN and CAPTAIN have a rate of their own; whatever else stands in the
    // field costs 11. So an unknown rank such as "captain" is charged the full rate here, while
    // do_rank() pays it nothing.
    const row rows[] = {{"PRIVATE", 0},       {"SUBALTERN", 0}, {"CAPTAIN", -5},
                        {"MAJOR", -11},       {"COLONEL", -11}, {"BRIG_GEN", -11},
                        {"FLD_MARSHAL", -11}, {"NONE", -11},    {"captain", -11}};
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].rank = r.rank;
        int cost = 99;
        do_horse(test::the_month(), cost, 0);
        EXPECT_EQ(cost, r.cost) << r.rank;
    }
}

TEST(MonthlyMentions, SpAndAgeing) {
    struct row {
        int mid, mid1, mid2, mid3;
        int sp;
        int new_mid, new_mid1, new_mid2, new_mid3;
    };
    // Points are the plain sum of the four fields, negative values included. Then mid1 moves to
    // mid2, mid2 to mid3, and mid1 becomes 0. The old mid3 adds to mid: 2 when it is 6, 1 for the
    // other positive values here, nothing at 0 or below. So 2,1,0,6 gives 9 points and becomes
    // 4,0,1,0, while 2,1,0,7 gives 10 and becomes 3,0,1,0.
    const row rows[] = {
        {2, 1, 0, 6, 9, 4, 0, 1, 0},   {2, 1, 0, 7, 10, 3, 0, 1, 0},  {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {5, 3, 2, 1, 11, 6, 0, 3, 2},  {1, 0, 4, 0, 5, 1, 0, 0, 4},   {0, 0, 0, 5, 5, 1, 0, 0, 0},
        {0, 0, 0, -2, -2, 0, 0, 0, 0}, {3, 4, 5, 12, 24, 4, 0, 4, 5},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        test::the_month().totnum = 1;
        test::the_month().charlist[0] = test::sample_character("A");
        test::the_month().charlist[0].mid = r.mid;
        test::the_month().charlist[0].mid1 = r.mid1;
        test::the_month().charlist[0].mid2 = r.mid2;
        test::the_month().charlist[0].mid3 = r.mid3;
        int sp = 99;
        do_mid(test::the_month(), sp, 0);
        // Taken from the row and not from the record, since do_mid() has already changed the
        // record by now.
        const std::string what = std::to_string(r.mid) + "," + std::to_string(r.mid1) + "," +
                                 std::to_string(r.mid2) + "," + std::to_string(r.mid3);
        EXPECT_EQ(sp, r.sp) << what;
        EXPECT_EQ(test::the_month().charlist[0].mid, r.new_mid) << what;
        EXPECT_EQ(test::the_month().charlist[0].mid1, r.new_mid1) << what;
        EXPECT_EQ(test::the_month().charlist[0].mid2, r.new_mid2) << what;
        EXPECT_EQ(test::the_month().charlist[0].mid3, r.new_mid3) << what;
    }
}

// A whole record, worked out item by item; a second character shows every index is visited.
TEST(MonthlyInitProc, FillsEveryFixedItemOnce) {
    test::state_guard guard;
    test::the_month().game_month = "APR"; // no quarter month: no die may be rolled
    test::the_month().totnum = 2;
    // A reference into the month, not a copy, so the checks at the end see what init_proc() did to
    // the record itself.
    char_rec& a = test::the_month().charlist[0];
    a = test::sample_character("A");
    a.sl = 5;
    a.consp = 1;
    a.allowance = 20;
    a.purchase = 40;
    a.house = 2;
    a.regt = "KM";
    a.rank = "CAPTAIN";
    a.club = "HUNTERS";
    a.mil_post = "CAPTAIN_KINGS_ESCORT";
    a.civ_post = "COP";
    a.title = "BARON";
    a.mid = 1;
    a.mid1 = 1;
    a.mid2 = 0;
    a.mid3 = 0;
    char_rec& b = test::the_month().charlist[1];
    // The second character differs in nearly every item. His LT_GENERAL in the FR is paid 65 and
    // 17 although a lower rank there would get nothing, and his mid3 of 6 is the value that adds 2
    // to mid.
    b = test::sample_character("B");
    b.sl = 3;
    b.regt = "FR";
    b.rank = "LT_GENERAL";
    b.club = "NONE";
    b.allowance = 7;
    b.purchase = 3;
    b.mid3 = 6;

    init_proc(test::the_month());

    const res_rec& r = test::the_month().char_res[0];
    // SL 5 with consp 1 costs 3 * 5 = 15.
    EXPECT_EQ(r.supp_cost, -15);
    EXPECT_EQ(r.supp_sp, 1);
    EXPECT_EQ(r.allow, 20);
    EXPECT_EQ(r.rank_cost, 16);
    EXPECT_EQ(r.rank_sp, 7);
    EXPECT_EQ(r.club_cost, -20);
    EXPECT_EQ(r.club_sp, 6);
    EXPECT_EQ(r.mpost_cost, 0);
    EXPECT_EQ(r.mpost_sp, 9);
    EXPECT_EQ(r.cpost_cost, 50);
    EXPECT_EQ(r.cpost_sp, 6);
    EXPECT_EQ(r.mid_sp, 2);
    EXPECT_EQ(r.house_cost, -4);
    EXPECT_EQ(r.house_sp, 5); // (12 - 5) / 2 + 2
    EXPECT_EQ(r.horse_cost, -5);
    // Stored as a positive amount; it is subtracted only when the month is totalled.
    EXPECT_EQ(r.buy, 40);
    EXPECT_EQ(r.title_cost, 10);
    // untouched by the fixed items
    EXPECT_EQ(r.tot_cost, 0);
    EXPECT_EQ(r.tot_sp, 0);
    EXPECT_EQ(r.gam_sp, 0);
    EXPECT_EQ(r.miss_cost, 0);
    EXPECT_EQ(r.miss_sp, 0);
    // mentions aged once
    EXPECT_EQ(a.mid, 1);
    EXPECT_EQ(a.mid1, 0);
    EXPECT_EQ(a.mid2, 1);
    EXPECT_EQ(a.mid3, 0);

    const res_rec& s = test::the_month().char_res[1];
    // consp is not set for him, so support is 2 * 3 = 6 without a point.
    EXPECT_EQ(s.supp_cost, -6);
    EXPECT_EQ(s.supp_sp, 0);
    EXPECT_EQ(s.allow, 7);
    EXPECT_EQ(s.rank_cost, 65);
    EXPECT_EQ(s.rank_sp, 17);
    EXPECT_EQ(s.club_cost, 0);
    EXPECT_EQ(s.club_sp, 0);
    EXPECT_EQ(s.mid_sp, 6);
    EXPECT_EQ(s.house_cost, 0);
    EXPECT_EQ(s.house_sp, 0);
    EXPECT_EQ(s.horse_cost, -11);
    EXPECT_EQ(s.buy, 3);
    // Starting from 0, mid gains 2 for the mid3 of 6, which is then overwritten by the old mid2.
    EXPECT_EQ(b.mid, 2);
    EXPECT_EQ(b.mid3, 0);

    // The record of the character himself is untouched apart from the mentions.
    EXPECT_EQ(a.wealth, 500);
    EXPECT_EQ(a.sl, 5);
    EXPECT_EQ(a.purchase, 40);
}

} // namespace
