/*
 * Runs court, do_court and who_else on a small month and compares the result with values written
 * out by hand: the mistress, her suitor, the cost, the duel log and the console. Each scenario
 * makes a duel_room, fills it with place_all, changes a few fields, queues the dice it expects to
 * be rolled and then makes the call. A courtship is recorded twice, as the character's `mistress`
 * and as the lady's `suitor`, so many tests set and check both sides. With a rival about, a
 * doorstep duel comes before the courting roll; losing it means no roll at all.
 */
#include <climits>
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "court/court.hpp"
#include "data/records.hpp"
#include "duel/duel_room.hpp"
#include "support/folders.hpp"

namespace {

using test::duel_room;

// Ladies MARIE (SL 5), MARIANNE (SL 4) and ANN (SL 3), nobody's mistresses; characters C1..C6
// of SL 5 at their yield threshold, so that a doorstep duel needs no die and the character at
// full endurance wins it.
void place_all(duel_room& room) {
    // The order matters: marie() and ann() return entries 0 and 2, and tests use misses[1] for
    // MARIANNE. MARIE and MARIANNE share their first four letters, which the tests of who_else
    // rely on.
    const std::pair<const char*, int> ladies[] = {{"MARIE", 5}, {"MARIANNE", 4}, {"ANN", 3}};
    for (const auto& [name, sl] : ladies) {
        // Takes the next free entry and raises the count in one step. The count has to start at 0,
        // or marie() and ann() would return other ladies.
        lady_rec& lady = test::the_month().lady(test::the_month().ladynum++);
        lady.lname = name;
        lady.lady_sl = sl;
        lady.suitor = "NONE";
    }
    // Index k holds the character named C(k+1), so charlist[1] is C2. The tests pass indexes to
    // court but compare `suitor` with names.
    for (int k = 0; k < 6; ++k) {
        room.place(k, test::numbered_name(k + 1)).endurance = 7;
    }
}

// Looked up afresh at each call, so it follows the month of the current room; place_all has to
// have run first.
lady_rec& marie() {
    return test::the_month().misses[0];
}
lady_rec& ann() {
    return test::the_month().misses[2];
}

// The programs' fatal errors arrive here as a run_stop that carries the exit status. An action
// that simply returns fails the test, and an exception of another type is not caught here.
template <typename F> void expect_stop(F action, int status, const std::string& what) {
    try {
        action();
        ADD_FAILURE() << what << ": the run went on";
    } catch (const run_stop& stop) {
        EXPECT_EQ(stop.status, status) << what;
    }
}

TEST(Courting, NoRivalRollsAndSetsTheCost) {
    struct row {
        int sl;
        const char* action;
        int die;
        bool wins;
        int cost;
    };
    // MARIE's SL is 5, so a suitor of SL 9 gives d = 5 - 9 = -4 and needs 5: die 3 with effort 2
    // just makes it, die 2 does not. The cost is 45 with +2 for SL 9 and SL 2 alike, is owed
    // whether he wins or loses, and +0 costs the same as no effort.
    const row rows[] = {
        {9, "COU_MARIE+2", 3, true, -45},  // d = -4: needs 5
        {9, "COU_MARIE+2", 2, false, -45}, //
        {2, "COU_MARIE+2", 1, true, -45},  // d = 3: needs 2
        {2, "COU_MARIE", 1, false, -15},   //
        {5, "COU_MARIE", 3, true, -15},    // d = 0: needs 3
        {5, "COU_MARIE+0", 2, false, -15}, //
    };
    for (const row& r : rows) {
        duel_room room;
        place_all(room);
        char_rec& me = test::the_month().charlist[1];
        me.sl = r.sl;
        // The week's order holds two actions, but court is given only the courting part. Weeks
        // count from 1 in the call and from 0 in week_act.
        me.week_act[0] = std::string("CAR:") + r.action;
        room.roll(6, r.die);
        int cost = -r.sl; // the carousing earlier in the week
        int sp = 1;
        court(test::the_month(), test::on_disk(), cost, sp, 1, 1, r.action);
        const std::string what = std::string(r.action) + " with SL " + std::to_string(r.sl) +
                                 " and die " + std::to_string(r.die);
        // The one queued die has to be used: the courting roll really took place.
        EXPECT_EQ(room.guard.draws.left(), 0u) << what;
        EXPECT_EQ(me.mistress, r.wins ? "MARIE" : "NONE") << what;
        EXPECT_EQ(marie().suitor, r.wins ? "C2" : "NONE") << what;
        // The courting cost replaces what `cost` held: for the first row it goes from -9 to -45,
        // not to -54.
        EXPECT_EQ(cost, r.cost) << what;
        EXPECT_EQ(sp, 1) << what;
        EXPECT_FALSE(room.has_log()) << what;
        EXPECT_EQ(room.guard.out.str(), "") << what;
    }
}

// The number needed by d = lady's SL - suitor's SL, written out from the table and its ends.
TEST(Courting, RollTable) {
    // The number needed falls from 6 to 2 as the lady's SL rises above the suitor's. The pairs at
    // 7 and 40 on either side show that it stays flat beyond the ends of the table.
    const std::pair<int, int> needed[] = {
        {-40, 6}, {-7, 6}, {-6, 6}, {-5, 5}, {-4, 5}, {-3, 4}, {-2, 4}, {-1, 4}, {0, 3},
        {1, 3},   {2, 3},  {3, 2},  {4, 2},  {5, 2},  {6, 2},  {7, 2},  {40, 2},
    };
    for (const auto& [d, need] : needed) {
        // Both sides of each limit are tried: the number needed wins and one less fails. As the
        // needs run from 2 to 6, the dice stay within 1 to 6.
        for (const int die : {need - 1, need}) {
            duel_room room;
            place_all(room);
            // A base of 50 keeps the lady's SL positive over the whole range, from 10 to 90.
            test::the_month().charlist[0].sl = 50;
            marie().lady_sl = 50 + d;
            room.roll(6, die);
            // Calls do_court directly, without court's search for a rival; -1 is also what
            // who_else returns when it finds nobody.
            do_court(test::the_month(), 0, -1, 0, 0, 0);
            EXPECT_EQ(test::the_month().charlist[0].mistress, die >= need ? "MARIE" : "NONE")
                << "d " << d << " die " << die;
        }
    }
    // The effort adds to the die, the penalty takes one off.
    struct row {
        int die, effort, penalty;
        bool wins;
    };
    // With 3 needed: 1 + 2 wins, 1 + 1 fails, 3 - 1 fails, 4 - 1 wins, and 2 + 1 - 1 fails because
    // effort and penalty cancel out.
    const row rows[] = {
        {1, 2, 0, true}, {1, 1, 0, false}, {3, 0, 1, false}, {4, 0, 1, true}, {2, 1, 1, false}};
    for (const row& r : rows) {
        duel_room room;
        place_all(room); // d = 0: needs 3
        room.roll(6, r.die);
        do_court(test::the_month(), 0, -1, 0, r.effort, r.penalty);
        EXPECT_EQ(test::the_month().charlist[0].mistress, r.wins ? "MARIE" : "NONE")
            << r.die << " + " << r.effort << " - " << r.penalty;
    }
}

TEST(Courting, HisOwnMistressMeansPractice) {
    duel_room room;
    place_all(room);
    char_rec& me = test::the_month().charlist[1];
    me.mistress = "MARIE";
    marie().suitor = "C2";
    // The courting comes first in a week of two actions, so the test can see whether the rest of
    // the order survives the change to practice.
    me.week_act[2] = "COU_MARIE+3:CAR";
    int cost = -7;
    int sp = 2;
    court(test::the_month(), test::on_disk(), cost, sp, 1, 3, "COU_MARIE+3");
    // What the week shows and what was ordered are kept apart: week_seen gives PRA while week_act
    // still holds the order, and week 2 is not touched.
    EXPECT_EQ(week_seen(me, 3), "PRA");
    EXPECT_EQ(me.week_act[2], "COU_MARIE+3:CAR") << "the order is kept";
    EXPECT_EQ(me.week_act[1], "DUT");
    // A regiment member practises free; no courting cost and no die.
    EXPECT_EQ(cost, -7);
    EXPECT_EQ(sp, 2);
    EXPECT_EQ(me.mistress, "MARIE");
    EXPECT_EQ(marie().suitor, "C2");
    EXPECT_FALSE(room.has_log());
}

// Her lover does not come to her door unless his week begins with CAM, TDM or COU; a lover
// with a lower number has had his week and shows its description.
TEST(Courting, ARivalWhoIsNotAbout) {
    struct row {
        int suitor; // index
        const char* order;
    };
    // C4 comes after C2, so his weeks still hold orders; C1 comes before and shows descriptions.
    // Only the beginning counts: "GAM5:COU_ANN" has a courting in it but starts with GAM, and
    // "CAR:CAM" starts with CAR.
    const row rows[] = {{3, "DUT"},
                        {3, "CAR:CAM"},
                        {3, "TDY2"},
                        {3, "GAM5:COU_ANN"},
                        {3, ""},
                        {3, "BWD"},
                        {0, "Carousing with MARIE"},
                        {0, "Courting ANN"}};
    for (const row& r : rows) {
        duel_room room;
        place_all(room);
        char_rec& lover = test::the_month().character(r.suitor);
        lover.mistress = "MARIE";
        lover.week_act[0] = r.order;
        // C2 would win a doorstep duel with this endurance, so a rival wrongly taken to be about
        // would leave a log and could cost him the lady.
        test::the_month().charlist[1].endurance = 30;
        marie().suitor = lover.name;
        int cost = 0;
        int sp = 0;
        court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE");
        EXPECT_FALSE(room.has_log()) << r.order;
        // No die is queued and none is needed: an absent lover keeps her without a roll, but the
        // courting is still paid for.
        EXPECT_EQ(cost, -15) << r.order;
        EXPECT_EQ(test::the_month().charlist[1].mistress, "NONE") << r.order;
        EXPECT_EQ(lover.mistress, "MARIE") << r.order;
        EXPECT_EQ(marie().suitor, lover.name) << r.order;
    }
}

const std::string doorstep_heading = "--------========= ** =======--------\n"
                                     "Duel on MARIE's doorstep in week#2\n\n";

TEST(Courting, DoorstepDuelWon) {
    struct row {
        const char* rival_order;
        int die;
        bool wins_her;
    };
    // At equal SL the roll needs 3, and after a doorstep duel one is taken off the die: 4 - 1 wins
    // her and 3 - 1 does not. The duel itself uses no die, so the queued one is the courting roll.
    const row rows[] = {
        {"CAM", 4, true}, {"TDM5:GAM5", 4, true}, {"COU_ANN", 6, true}, {"CAM", 3, false}};
    for (const row& r : rows) {
        duel_room room;
        place_all(room);
        test::the_month().charlist[1].endurance = 30;
        test::the_month().charlist[3].mistress = "MARIE";
        // The call is for week 2, which is entry 1.
        test::the_month().charlist[3].week_act[1] = r.rival_order;
        marie().suitor = "C4";
        room.roll(6, r.die);
        int cost = -5;
        int sp = 1;
        court(test::the_month(), test::on_disk(), cost, sp, 1, 2, "COU_MARIE");
        const std::string duel = "--------======== NEW DUEL ========--------\n"
                                 "--------======== WEEK #2 ========--------\n\n"
                                 "C2           has a 50% chance to hit/parry\n"
                                 "C4           has a 50% chance to hit/parry\n\n\n"
                                 "C4           has yielded\n";
        EXPECT_EQ(room.log(), doorstep_heading + duel) << r.rival_order;
        EXPECT_EQ(room.guard.draws.left(), 0u) << r.rival_order;
        // Winning the duel adds 3 to the 1 he had, even in the row where the roll then fails.
        EXPECT_EQ(sp, 4) << r.rival_order;
        EXPECT_EQ(cost, -15) << r.rival_order;
        EXPECT_EQ(test::the_month().charlist[1].mistress, r.wins_her ? "MARIE" : "NONE")
            << r.rival_order;
        // Beating the rival does not win the lady by itself. He loses her only if the roll
        // succeeds too; in the last row C4 has yielded and still keeps her.
        EXPECT_EQ(test::the_month().charlist[3].mistress, r.wins_her ? "NONE" : "MARIE")
            << r.rival_order;
        EXPECT_EQ(marie().suitor, r.wins_her ? "C2" : "C4") << r.rival_order;
    }
}

TEST(Courting, DoorstepDuelLostSendsHimToTheBawdyhouse) {
    duel_room room;
    place_all(room);
    // The endurance is now the rival's, so C2, still at the threshold, is the one who yields.
    test::the_month().charlist[3].endurance = 30;
    test::the_month().charlist[3].mistress = "MARIE";
    test::the_month().charlist[3].week_act[1] = "CAM";
    marie().suitor = "C4";
    // Dice for the bawdyhouse visit that follows; a courting roll on them would win her.
    room.roll(6, 6);
    room.roll(100, 50);
    int cost = 1000;
    int sp = 1;
    court(test::the_month(), test::on_disk(), cost, sp, 1, 2, "COU_MARIE");
    EXPECT_EQ(room.log(), doorstep_heading + "--------======== NEW DUEL ========--------\n"
                                             "--------======== WEEK #2 ========--------\n\n"
                                             "C2           has a 50% chance to hit/parry\n"
                                             "C4           has a 50% chance to hit/parry\n\n\n"
                                             "C2           has yielded\n");
    // The winner is not the character whose week is being run, so his 3 points go to his own entry
    // for week 2 and not into `sp`.
    EXPECT_EQ(test::the_month().char_res[3].wk_sp[1], 3);
    EXPECT_NE(cost, -15); // the bawdyhouse's cost, not the courting cost
    EXPECT_EQ(test::the_month().charlist[1].mistress, "NONE");
    EXPECT_EQ(test::the_month().charlist[3].mistress, "MARIE");
    EXPECT_EQ(marie().suitor, "C4");
}

// A rival found courting her the same week loses whatever mistress he keeps; the lady the
// winner kept before still names him.
TEST(Courting, RivalCourtingTheSameLadyTheSameWeek) {
    duel_room room;
    place_all(room);
    char_rec& me = test::the_month().charlist[1];
    me.endurance = 30;
    me.mistress = "MARIANNE";
    test::the_month().misses[1].suitor = "C2";
    // C5 keeps ANN but courts MARIE this week, and MARIE has no suitor. He can be found as a rival
    // only through his order.
    test::the_month().charlist[4].mistress = "ANN";
    ann().suitor = "C5";
    // C3 courts too, but another lady, and has to be passed over although he comes before C5.
    test::the_month().charlist[2].week_act[0] = "COU_ANN";
    test::the_month().charlist[4].week_act[0] = "COU_MARIE+1";
    // Just enough: 4 less 1 for the duel gives the 3 needed.
    room.roll(6, 4);
    int cost = 0;
    int sp = 0;
    court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE");
    EXPECT_EQ(room.log_count("Duel on MARIE's doorstep in week#1\n\n"), 1);
    EXPECT_EQ(room.log_count("C5           has yielded\n"), 1);
    EXPECT_EQ(me.mistress, "MARIE");
    EXPECT_EQ(marie().suitor, "C2");
    // MARIE's entry is the only lady's that changes. After this the two sides of a courtship need
    // not agree: MARIANNE still names C2 and ANN still names C5, though neither man has her as his
    // mistress.
    EXPECT_EQ(test::the_month().misses[1].suitor, "C2");
    EXPECT_EQ(test::the_month().charlist[4].mistress, "NONE");
    EXPECT_EQ(ann().suitor, "C5");
    EXPECT_EQ(cost, -15);
}

// C3 and C6 court MARIE in the same week: when C6's turn comes C3 shows his description.
TEST(Courting, TheLaterOfTwoSuitorsFindsNoRival) {
    {
        duel_room room;
        place_all(room);
        // A description does not begin with "COU_", so the search through the orders does not find
        // C3.
        test::the_month().charlist[2].week_act[0] = "Courting MARIE";
        test::the_month().charlist[5].week_act[0] = "COU_MARIE";
        // Without a duel nothing is taken off the die, so 3 is exactly enough; with the penalty it
        // would fail.
        room.roll(6, 3);
        int cost = 0;
        int sp = 0;
        court(test::the_month(), test::on_disk(), cost, sp, 5, 1, "COU_MARIE");
        EXPECT_FALSE(room.has_log());
        EXPECT_EQ(test::the_month().charlist[5].mistress, "MARIE");
        EXPECT_EQ(marie().suitor, "C6");
    }
    {
        duel_room room;
        place_all(room);
        test::the_month().charlist[2].week_act[0] = "Courting MARIE";
        // The earlier suitor has won her this time. He is known as her lover but is not about, so
        // C6 gets neither a duel nor a roll, and no die is queued; he still pays.
        test::the_month().charlist[2].mistress = "MARIE";
        marie().suitor = "C3";
        int cost = 0;
        int sp = 0;
        court(test::the_month(), test::on_disk(), cost, sp, 5, 1, "COU_MARIE");
        EXPECT_FALSE(room.has_log());
        EXPECT_EQ(cost, -15);
        EXPECT_EQ(test::the_month().charlist[5].mistress, "NONE");
        EXPECT_EQ(marie().suitor, "C3");
    }
}

TEST(Courting, HerSuitorIsHimselfWhileHeKeepsAnother) {
    duel_room room;
    place_all(room);
    test::the_month().charlist[1].mistress = "ANN";
    ann().suitor = "C2";
    // She already names C2 although his mistress is ANN. A lady whose suitor is the man himself
    // has no rival, so he rolls as usual and does not practise.
    marie().suitor = "C2";
    // MARIANNE begins like MARIE, so C4 is here to show that a man who keeps her is not taken for
    // MARIE's lover.
    test::the_month().charlist[3].mistress = "MARIANNE";
    room.roll(6, 3);
    int cost = 0;
    int sp = 0;
    court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE");
    EXPECT_EQ(test::the_month().charlist[1].mistress, "MARIE");
    EXPECT_EQ(ann().suitor, "C2");
    EXPECT_EQ(test::the_month().charlist[3].mistress, "MARIANNE");
    EXPECT_FALSE(room.has_log());
}

TEST(Courting, WhoElseMatchesFourLetters) {
    struct row {
        const char* lady;
        const char* order; // of C4
        bool found;
    };
    // Four characters after "COU_" are compared, and the end of a name counts as one. "MARI" is
    // the same in MARIE and MARIANNE, so each matches the other; ANN ends where "ANN+1" has a plus
    // and "ANNE" an E, so those differ, as does the short "MAR".
    const row rows[] = {
        {"MARIE", "COU_MARIANNE", true}, {"MARIANNE", "COU_MARIE", true},
        {"MARIE", "COU_MARIE+2", true},  {"ANN", "COU_ANN", true},
        {"ANN", "COU_ANN+1", false},     {"ANN", "COU_ANNE", false},
        {"MARIE", "COU_MAR", false},     {"MARIE", "COU_", false},
        {"MARIE", "CAR", false},         {"MARIE", "Courting MARIE", false},
    };
    for (const row& r : rows) {
        duel_room room;
        place_all(room);
        test::the_month().charlist[3].week_act[0] = r.order;
        // The last two arguments are the week, from 1, and the index of the one asking, who is
        // left out of the search; C4 is index 3.
        EXPECT_EQ(who_else(test::the_month(), r.lady, 1, 1), r.found ? 3 : -1)
            << r.lady << " in " << r.order;
    }
    duel_room room;
    place_all(room);
    // C1, C3 and C5 court her in week 4. Asked for C1 the search gives C3, asked for C3 it gives
    // C1, and in week 3 it finds nobody.
    for (int k : {0, 2, 4}) {
        test::the_month().character(k).week_act[3] = "COU_MARIE";
    }
    EXPECT_EQ(who_else(test::the_month(), "MARIE", 4, 0), 2); // never himself, the first other one
    EXPECT_EQ(who_else(test::the_month(), "MARIE", 4, 2), 0);
    EXPECT_EQ(who_else(test::the_month(), "MARIE", 3, 2), -1);
}

TEST(Courting, Failures) {
    struct row {
        const char* action;
        int week;
        const char* suitor; // MARIE's
        const char* console;
    };
    // An empty name, an effort without a name and a name in small letters are all refused like an
    // unknown lady. The last row names a lady who exists but whose suitor is none of the
    // characters, which has its own message.
    const row rows[] = {
        {"COU_JEANNE", 4, "NONE", "ERROR in char2.tqf, week#4 illegal mistress\n"},
        {"COU_", 1, "NONE", "ERROR in char2.tqf, week#1 illegal mistress\n"},
        {"COU_+2", 1, "NONE", "ERROR in char2.tqf, week#1 illegal mistress\n"},
        {"COU_marie", 2, "NONE", "ERROR in char2.tqf, week#2 illegal mistress\n"},
        {"COU_MARIE", 3, "ARTAGNAN", "ERROR MARIE's suitor not found!\n"},
    };
    for (const row& r : rows) {
        duel_room room;
        place_all(room);
        marie().suitor = r.suitor;
        int cost = 0;
        int sp = 0;
        expect_stop(
            [&] { court(test::the_month(), test::on_disk(), cost, sp, 1, r.week, r.action); }, -1,
            r.action);
        EXPECT_EQ(room.guard.out.str(), r.console) << r.action;
    }
    duel_room room;
    place_all(room);
    // A directory under the log's name makes it impossible to open the log for writing.
    std::filesystem::create_directory(room.dir / "duels.tqf");
    // C4's order makes him a rival, without which the log would not be needed at all.
    test::the_month().charlist[3].week_act[0] = "COU_MARIE";
    int cost = 0;
    int sp = 0;
    expect_stop([&] { court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE"); }, -1,
                "doorstep heading");
    EXPECT_EQ(room.guard.out.str(), "ERROR writing to duels.tqf\n");
    // The stop comes at the heading, before the duel itself, so his expertise is still 3.
    EXPECT_FLOAT_EQ(test::the_month().charlist[1].expertise, 3.0f);
}

// The log opens but does not take the doorstep heading (a full disk): the run stops first.
TEST(Courting, ADoorstepHeadingTheLogDoesNotTakeStopsTheRun) {
    duel_room room;
    place_all(room);
    test::the_month().charlist[3].week_act[0] = "COU_MARIE";
    int cost = 0;
    int sp = 0;
    {
        // The log is created, and the write of the heading fails.
        const test::call_fault full_disk(2);
        // The fault is in force only inside this block, so the checks after it run with normal
        // calls.
        expect_stop([&] { court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE"); },
                    -1, "doorstep heading lost");
        // Confirms which call failed: had the opening failed instead, this would repeat the case
        // of the log that cannot be opened.
        EXPECT_EQ(full_disk.failed(), "write duels.tqf");
    }
    EXPECT_EQ(room.guard.out.str(), "ERROR writing to duels.tqf\n");
    EXPECT_EQ(room.guard.err.str(),
              "ERROR the heading of a doorstep duel could not be written to duels.tqf\n");
    EXPECT_FLOAT_EQ(test::the_month().charlist[1].expertise, 3.0f);
}

// Without '_' the action names no lady: nothing happens.
TEST(Courting, WithoutUnderscoreNothingHappens) {
    // Compare "COU_", which stops the run as an illegal mistress: it is the underscore that makes
    // court look for a lady. Here even the cost stays as it was.
    for (const char* action : {"COU", "COUMARIE", "COU+2"}) {
        duel_room room;
        place_all(room);
        int cost = -5;
        int sp = 1;
        court(test::the_month(), test::on_disk(), cost, sp, 1, 1, action);
        EXPECT_EQ(cost, -5) << action;
        EXPECT_EQ(sp, 1) << action;
        EXPECT_EQ(room.guard.out.str(), "") << action;
        EXPECT_EQ(test::the_month().charlist[1].mistress, "NONE") << action;
    }
}

TEST(Courting, ExtremeValuesStayInRange) {
    duel_room room;
    place_all(room);
    // The difference of these two SLs does not fit in an int, and neither does the effort in the
    // order. The results have to stop at the ends of the range and not wrap round.
    marie().lady_sl = INT_MAX;
    test::the_month().charlist[1].sl = INT_MIN;
    room.roll(6, 1);
    int cost = 0;
    int sp = 0;
    court(test::the_month(), test::on_disk(), cost, sp, 1, 1, "COU_MARIE+99999999999");
    EXPECT_EQ(cost, INT_MIN);
    EXPECT_EQ(test::the_month().charlist[1].mistress, "MARIE");

    marie().lady_sl = INT_MIN;
    // The first call made her C2's. Without this reset C3 would find a lover in possession and get
    // no roll.
    marie().suitor = "NONE";
    test::the_month().charlist[2].sl = INT_MAX;
    room.roll(6, 6);
    // Here d is at its lowest, so 6 is needed, and the die plus the effort passes INT_MAX. A sum
    // that wrapped round would be negative and lose.
    court(test::the_month(), test::on_disk(), cost, sp, 2, 1, "COU_MARIE+2147483647");
    // `cost` still held INT_MIN from the first call, so this also shows that it is replaced. Its
    // sign is opposite to that of the lady's SL, negative now and positive before.
    EXPECT_EQ(cost, INT_MAX);
    EXPECT_EQ(test::the_month().charlist[2].mistress,
              "MARIE"); // 6 + a huge effort beats the 6 needed
}

} // namespace
