/*
 * Checks when a duel action leads to a fight, by calling duel() for one acting character, week and
 * action and then looking at the console, the duel log and the points in sp. The acting character
 * is passed as an index, one less than the file number that the actions carry, and the opponent's
 * answer is read from his week_act at week - 1. A call can fight, report that the opponent stayed
 * away, do nothing at all, or end the run with run_stop. Characters must be placed before their
 * endurance or orders are set, because placing overwrites the whole record.
 */
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "data/records.hpp"
#include "duel/challenge.hpp"
#include "duel/duel_room.hpp"
#include "support/folders.hpp"

namespace {

using test::duel_room;

// Characters 1..count named C1, C2, ...; every opponent starts at his threshold, so a duel is
// decided without a die and the acting character (endurance 30) wins it.
void place_characters(duel_room& room, int count) {
    for (int k = 0; k < count; ++k) {
        // Placing also raises totnum to k + 1 where it is lower, so the table covers all of them.
        room.place(k, test::numbered_name(k + 1)).endurance = 7;
    }
}

struct challenge_case {
    const char* what;
    int acting;                 // file number
    const char* action;         // his duel action
    int opponent;               // file number whose week order is set
    const char* opponent_order; // for the week of the duel
    bool fought;
    const char* console;
};

TEST(Challenge, MetOrNot) {
    // The opponent's answer must give the acting number exactly: DUL10 and DUL11 do not answer
    // character 1. A minus sign is passed over, so DUL-3 means 3. The last three cases are neither
    // fought nor reported: a lower-numbered opponent, oneself and number 0.
    const challenge_case cases[] = {
        {"mutual challenge", 3, "DUL7", 7, "DUL3", true, ""},
        {"the matching action need not stand first", 1, "DUL12", 12, "CAR:DUL1", true, ""},
        {"digits found anywhere in the actions", 3, "DULX7", 7, "CAR:DUL-3", true, ""},
        {"the opponent challenges someone else", 1, "DUL12", 12, "DUL11", false,
         "char1.tqf in week 2 opponent fails to turn up!"},
        {"a longer number is not the acting one", 1, "DUL12", 12, "DUL10", false,
         "char1.tqf in week 2 opponent fails to turn up!"},
        {"the opponent orders no duel", 3, "DUL7", 7, "DUT:CAR", false,
         "char3.tqf in week 2 opponent fails to turn up!"},
        {"a duel action without number", 3, "DUL7", 7, "DUL", false,
         "char3.tqf in week 2 opponent fails to turn up!"},
        {"a lower-numbered opponent", 7, "DUL3", 3, "DUL7", false, ""},
        {"himself", 5, "DUL5", 5, "DUL5", false, ""},
        {"DUL0", 5, "DUL0", 1, "DUL5", false, ""},
    };
    for (const challenge_case& c : cases) {
        duel_room room;
        place_characters(room, 12);
        // Lifts the acting man above his opponent's 7, so that endurance alone makes him the
        // winner.
        test::the_month().character(c.acting - 1).endurance = 30;
        test::the_month().character(c.opponent - 1).week_act[1] = c.opponent_order;
        // Starts at 1 so that a win, worth 3 here, shows as 4 and proves that points are added and
        // not set.
        int sp = 1;
        duel(test::the_month(), test::on_disk(), sp, c.acting - 1, 2, c.action);
        EXPECT_EQ(room.guard.out.str(), c.console) << c.what;
        EXPECT_EQ(room.has_log(), c.fought) << c.what;
        if (c.fought) {
            // One duel with the acting character as A, won by him.
            EXPECT_EQ(room.log_count("NEW DUEL"), 1) << c.what;
            // The 86 below is 42 characters and a line end for the first line, then 41, a line end
            // and a blank line for the second. Equal expertise gives the 50%.
            const std::string a_line =
                strf("%-12s has a 50%% chance", test::numbered_name(c.acting).c_str());
            // A's line comes right after the two opening lines (43 characters each).
            EXPECT_EQ(room.log().find(a_line), 86u) << c.what << "\n" << room.log();
            EXPECT_EQ(sp, 4) << c.what;
        } else {
            EXPECT_EQ(sp, 1) << c.what;
        }
    }
}

// Character 3 challenges 7 for week 2; 7 answers only in week 3.
TEST(Challenge, AnsweredInAnotherWeekIsNoDuel) {
    duel_room room;
    place_characters(room, 7);
    test::the_month().charlist[2].week_act = {"DUT", "DUL7", "DUT", "DUT"};
    // Index 2 is week 3, so in week 2 the challenge of character 3 meets CAR.
    test::the_month().charlist[6].week_act = {"DUT", "CAR", "DUL3", "DUT"};
    int sp = 0;
    duel(test::the_month(), test::on_disk(), sp, 2, 2, "DUL7");
    EXPECT_EQ(room.guard.out.str(), "char3.tqf in week 2 opponent fails to turn up!");
    duel(test::the_month(), test::on_disk(), sp, 6, 3, "DUL3");
    // The console text adds up over both calls; the same text again means that the second call,
    // against a lower number, printed nothing.
    EXPECT_EQ(room.guard.out.str(), "char3.tqf in week 2 opponent fails to turn up!");
    EXPECT_FALSE(room.has_log());
    EXPECT_EQ(sp, 0);
}

// The later side of a mutual challenge does nothing: one pair, one duel.
TEST(Challenge, APairIsFoughtOnce) {
    duel_room room;
    place_characters(room, 7);
    test::the_month().charlist[2].endurance = 30;
    test::the_month().charlist[2].week_act[1] = "DUL7";
    test::the_month().charlist[6].week_act[1] = "DUL3";
    int sp3 = 0;
    duel(test::the_month(), test::on_disk(), sp3, 2, 2, "DUL7");
    // Character 3's order no longer reads DUL7 once the duel is over. The call for 7 must still
    // stay silent and not report that 3 failed to turn up.
    test::the_month().charlist[2].week_act[1] = "Duel C7";
    int sp7 = 0;
    duel(test::the_month(), test::on_disk(), sp7, 6, 2, "DUL3");
    EXPECT_EQ(room.log_count("NEW DUEL"), 1);
    EXPECT_EQ(sp3, 3);
    EXPECT_EQ(sp7, 0);
    EXPECT_EQ(room.guard.out.str(), "");
}

// Each call settles one action of the week, so the two wins give 3 + 3 points and the log holds
// the duels in the order of the calls.
TEST(Challenge, TwoDuelActionsInOneWeek) {
    duel_room room;
    place_characters(room, 3);
    test::the_month().charlist[0].endurance = 30;
    test::the_month().charlist[0].week_act[0] = "DUL2:DUL3";
    test::the_month().charlist[1].week_act[0] = "DUL1";
    test::the_month().charlist[2].week_act[0] = "PRA:DUL1";
    int sp = 0;
    duel(test::the_month(), test::on_disk(), sp, 0, 1, "DUL2");
    duel(test::the_month(), test::on_disk(), sp, 0, 1, "DUL3");
    EXPECT_EQ(room.log_count("NEW DUEL"), 2);
    EXPECT_EQ(room.log_count("C2           has yielded\n"), 1);
    EXPECT_LT(room.log().find("C2           has yielded"),
              room.log().find("C3           has yielded"));
    EXPECT_EQ(sp, 6);
}

// A bad number in the acting character's own action stops the run, while a DUL without number in
// an opponent's order merely counts as no answer.
TEST(Challenge, BadOpponentsEndTheRun) {
    struct row {
        const char* action;
        const char* console;
    };
    // With 12 characters placed, 13 is the first number beyond them. The long number is wider than
    // an int and must end in the same message, not wrap to some valid opponent.
    const row rows[] = {
        {"DUL13", "Illegal duelling opponent for char4\n"},
        {"DUL99999999999999", "Illegal duelling opponent for char4\n"},
        {"DUL", "ERROR duel opponent not found for char4.tqf\n"},
        {"DULX", "ERROR duel opponent not found for char4.tqf\n"},
    };
    for (const row& r : rows) {
        duel_room room;
        place_characters(room, 12);
        int sp = 0;
        try {
            duel(test::the_month(), test::on_disk(), sp, 3, 1, r.action);
            // Reached only if duel() returned instead of throwing.
            ADD_FAILURE() << r.action << " did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1) << r.action;
        }
        EXPECT_EQ(room.guard.out.str(), r.console) << r.action;
        // The opponent is checked before anything is logged.
        EXPECT_FALSE(room.has_log());
    }
}

} // namespace
