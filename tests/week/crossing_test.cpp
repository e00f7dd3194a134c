// The week loop together with the duels and courting: what reaches a character's week entries
// when the handlers of several subsystems meet in one week.
#include <gtest/gtest.h>

#include "duel/duel_room.hpp"
#include "support/folders.hpp"
#include "week/week.hpp"

namespace {

// A fighter who hits with every blow and is never hit (expertise 22 against 1: chances 107/-7).
void make_master(char_rec& c) {
    c.expertise = 22.0f;
    c.strength = 5;
    c.constitution = 5; // maximum 25
}

// A fighter who yields to the first wound of 5 or more: maximum 16, threshold 4.
void make_novice(char_rec& c, int endurance) {
    c.expertise = 1.0f;
    c.strength = 4;
    c.constitution = 4;
    c.endurance = endurance;
}

// One round in which the master (attacking first) wounds the novice for 5 × die(4).
void master_strikes_first(test::duel_room& room, int damage_die) {
    room.roll(100, 50);       // master's attack: hits (chance 107)
    room.roll(100, 50);       // novice's parry: fails (chance -7)
    room.roll(4, damage_die); // damage
    room.roll(100, 50);       // novice's attack: misses
}

TEST(WeekCrossing, PointsWonAtAnEnemyMeetingCountOnTopOfTheCarousing) {
    test::duel_room room;
    char_rec& a = room.place(0, "ACTOR");
    char_rec& b = room.place(1, "ENEMY");
    a.sl = 6;
    a.week_act[0] = "CAR";
    make_master(a);
    a.endurance = 30; // above his maximum: no extra point
    b.regt = "CG";
    b.week_act[0] = "CAR";
    make_novice(b, 5);
    master_strikes_first(room, 1);

    get_act(test::the_month(), test::on_disk(), 0, 1);

    EXPECT_EQ(test::the_month().char_res[0].wk_cost[0], -6);
    EXPECT_EQ(test::the_month().char_res[0].wk_sp[0], 1 + 5);
    EXPECT_EQ(test::the_month().charlist[1].endurance, 0);
    EXPECT_EQ(room.log_count("Enemies meet and duel in week#1\n"), 1);
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

TEST(WeekCrossing, TheToadyingOfCarTdyReplacesTheFirstMeetingsPoints) {
    test::duel_room room;
    char_rec& a = room.place(0, "ACTOR");
    char_rec& b = room.place(1, "ENEMY");
    a.sl = 6;
    a.week_act[0] = "CAR:TDY2";
    make_master(a);
    a.endurance = 30;
    b.regt = "CG";
    b.week_act[0] = "CAR";
    make_novice(b, 5);
    master_strikes_first(room, 1);
    // The second meeting: the enemy is already at his threshold, so no round is fought and
    // the actor wins at once (no draws).

    get_act(test::the_month(), test::on_disk(), 0, 1);

    // CAR: -6 / 1 + 5 from the first meeting; TDY2's carousing sets -6 / 1 again, then the
    // second meeting's 5 are added; the partner does not toady back.
    EXPECT_EQ(test::the_month().char_res[0].wk_cost[0], -6);
    EXPECT_EQ(test::the_month().char_res[0].wk_sp[0], 6);
    EXPECT_EQ(room.log_count("--------======== NEW DUEL ========--------\n"), 2);
    EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, 24.0f);
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

TEST(WeekCrossing, TheSecondFightersPointsCountAfterHisOwnTurn) {
    test::duel_room room;
    char_rec& a = room.place(0, "CHALLENGER");
    char_rec& b = room.place(1, "CHAMPION");
    a.week_act[1] = "DUL2";
    make_novice(a, 5);
    b.week_act[1] = "DUL1:CAR";
    make_master(b);
    b.endurance = 25; // not above his maximum: one point more
    b.sl = 5;
    room.roll(100, 50); // challenger's attack misses (chance -7)
    room.roll(100, 50); // champion's attack hits
    room.roll(100, 50); // challenger's parry fails
    room.roll(4, 1);    // 5 points of damage

    get_act(test::the_month(), test::on_disk(), 0, 2);
    EXPECT_EQ(test::the_month().char_res[1].wk_sp[1], 3)
        << "2 for an ordinary duel, 1 for fighting fit";
    get_act(test::the_month(), test::on_disk(), 1, 2);

    EXPECT_EQ(test::the_month().char_res[0].wk_sp[1], 0);
    EXPECT_EQ(test::the_month().char_res[1].wk_sp[1], 3 + 1);
    EXPECT_EQ(test::the_month().char_res[1].wk_cost[1], -5);
    EXPECT_EQ(week_seen(test::the_month().charlist[1], 2), "Duel CHALLENGER Carousing ");
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

TEST(WeekCrossing, CourtingOnesOwnMistressHidesALaterCarousingFromEnemies) {
    test::duel_room room;
    test::the_month().misses[0] = {"MARIE", 8, 0, 0, 0, "ACTOR"};
    test::the_month().ladynum = 1;
    char_rec& a = room.place(0, "ACTOR");
    char_rec& b = room.place(1, "ENEMY");
    a.mistress = "MARIE";
    a.week_act[2] = "COU_MARIE:CAR";
    b.regt = "CG";
    b.week_act[2] = "CAR";

    get_act(test::the_month(), test::on_disk(), 0, 3);

    // The courting became practice (free in a regiment, +0.25), the carousing then set the
    // week; the actor's own order read "PRA" when the enemy search looked at it.
    EXPECT_EQ(test::the_month().char_res[0].wk_cost[2], -5);
    EXPECT_EQ(test::the_month().char_res[0].wk_sp[2], 1);
    EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, 3.25f);
    EXPECT_FALSE(room.has_log());
    EXPECT_EQ(week_seen(test::the_month().charlist[0], 3), "Courting MARIE Carousing ");
    EXPECT_EQ(test::the_month().charlist[0].week_act[2], "COU_MARIE:CAR") << "the order is kept";
}

TEST(WeekCrossing, TheCourtingCostReplacesAnEarlierCarousingCost) {
    test::duel_room room;
    test::the_month().misses[0] = {"ANNE", 5, 0, 0, 0, "NONE"};
    test::the_month().ladynum = 1;
    char_rec& a = room.place(0, "ACTOR");
    a.sl = 9;
    a.week_act[0] = "CAR:COU_ANNE";
    room.roll(6, 6); // d = 5 - 9 = -4 needs 5

    get_act(test::the_month(), test::on_disk(), 0, 1);

    EXPECT_EQ(test::the_month().char_res[0].wk_cost[0], -15);
    EXPECT_EQ(test::the_month().char_res[0].wk_sp[0], 1);
    EXPECT_EQ(test::the_month().charlist[0].mistress, "ANNE");
    EXPECT_EQ(test::the_month().misses[0].suitor, "ACTOR");
}

TEST(WeekCrossing, ALostDoorstepDuelEndsInTheBawdyhouse) {
    test::duel_room room;
    test::the_month().misses[0] = {"MARIE", 8, 0, 0, 0, "LOVER"};
    test::the_month().ladynum = 1;
    char_rec& a = room.place(0, "ACTOR");
    char_rec& b = room.place(1, "LOVER");
    a.sl = 4;
    a.week_act[0] = "COU_MARIE";
    make_novice(a, 5);
    b.mistress = "MARIE";
    b.week_act[0] = "CAM";
    make_master(b);
    b.endurance = 25;
    test::the_month().char_res[0].miss_sp = -2;
    room.roll(100, 50); // actor's attack misses
    room.roll(100, 50); // lover's attack hits
    room.roll(100, 50); // actor's parry fails
    room.roll(4, 2);    // 10 points of damage
    room.roll(6, 3);    // the bawdyhouse without mishap

    get_act(test::the_month(), test::on_disk(), 0, 1);

    EXPECT_EQ(test::the_month().char_res[0].wk_cost[0], -8)
        << "the bawdyhouse's cost, not the courting's";
    EXPECT_EQ(test::the_month().char_res[0].wk_sp[0], 1);
    EXPECT_EQ(test::the_month().char_res[0].miss_sp, 0);
    EXPECT_EQ(test::the_month().char_res[1].wk_sp[0], 3);
    EXPECT_EQ(test::the_month().charlist[0].mistress, "NONE");
    EXPECT_EQ(test::the_month().misses[0].suitor, "LOVER");
    EXPECT_EQ(room.log_count("Duel on MARIE's doorstep in week#1\n\n"), 1);
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

} // namespace
