/*
 * Plays duels through do_duel with scripted dice and checks the log, endurance, expertise and
 * points they leave behind. In a round A attacks first, then B: a d100 to hit, on a hit a d100 to
 * parry, and on a failed parry a d4 that is multiplied by the attacker's strength. Rounds go on
 * while both men are above their thresholds, up to 1000, and then the higher endurance wins. A's
 * points are added to sp, B's to his wk_sp at week - 1. Rolls must be queued in the order they are
 * drawn, and draws.left() at 0 shows that none was skipped.
 */
#include <climits>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

#include "data/files.hpp"
#include "data/records.hpp"
#include "duel/duel.hpp"
#include "duel/duel_room.hpp"
#include "support/folders.hpp"

namespace {

using test::duel_room;

// The five opening lines of every duel, written out by hand.
std::string opening(int week, const std::string& a_line, const std::string& b_line) {
    // The chance lines bring their own line ends, so the last two leave two blank lines before the
    // first round.
    return "--------======== NEW DUEL ========--------\n"
           "--------======== WEEK #" +
           std::to_string(week) + " ========--------\n\n" + a_line + b_line + "\n\n";
}

// One duel compared to the letter, from chances and dice to the yielding line, so a change in
// wording, padding or order of the log shows here.
TEST(DuelCombat, WholeDuelIsLoggedBlowByBlow) {
    duel_room room;
    // The log is appended to, so this line must still stand first afterwards.
    test::write_file(room.dir / "duels.tqf", "an older duel\n");
    char_rec& a = room.place(0, "ATHOS");
    // Two whole points above B's 3 make the chances 50 + 2 * 5 = 60 for A and 40 for B.
    a.expertise = 5.0f;
    char_rec& b = room.place(1, "ROCHEFORT");
    b.regt = "CG";
    b.expertise = 3.0f;
    b.strength = 5;
    b.constitution = 4;
    // B's full 5 * 4 = 20; a quarter of it, 5, is his threshold.
    b.endurance = 20;

    // Round 1: A hits and B parries; B misses. Round 2: both wound; B falls below 5.
    room.roll(100, 30);
    // 25 is within both A's attack roll of 30 and B's chance of 40, so the blow is parried and no
    // d4 is drawn. B's 70 then misses against 40.
    room.roll(100, 25);
    room.roll(100, 70);
    room.roll(100, 11);
    room.roll(100, 50);
    // Strength 6 times 3 is the 18 that takes B from 20 to 2. The parry of 50 failed because it
    // was above the attack roll of 11.
    room.roll(4, 3);
    // B still strikes although he is already below his threshold, as a round is finished once
    // begun. His 5 * 2 = 10 takes A from 30 to 20.
    room.roll(100, 34);
    room.roll(100, 60);
    room.roll(4, 2);

    int sp = 1;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 2);

    const std::string expected =
        "an older duel\n"
        "--------======== NEW DUEL ========--------\n"
        "--------======== WEEK #2 ========--------\n"
        "\n"
        "ATHOS        has a 60% chance to hit/parry\n"
        "ROCHEFORT    has a 40% chance to hit/parry\n"
        "\n"
        "\n"
        "Starting round   1\n"
        "ATHOS        has hit but ROCHEFORT    has parried \n"
        "ROCHEFORT    misses ATHOS       \n"
        "At end of round 1  , ATHOS        end= 30  : ROCHEFORT    end= 20\n"
        "\n"
        "Starting round   2\n"
        "ATHOS        has hit doing 18 pts of damage on ROCHEFORT   's head!\n"
        "ROCHEFORT    has hit doing 10 pts of damage on ATHOS       's abdomen\n"
        "At end of round 2  , ATHOS        end= 20  : ROCHEFORT    end= 2\n"
        "\n"
        "ROCHEFORT    has yielded\n";
    EXPECT_EQ(room.log(), expected);
    EXPECT_EQ(room.guard.draws.left(), 0u);
    EXPECT_EQ(a.endurance, 20);
    EXPECT_EQ(b.endurance, 2);
    // Enemy regiments, and A began at his maximum: 5 + 1.
    EXPECT_EQ(sp, 7);
    EXPECT_EQ(test::the_month().char_res[1].wk_sp, (std::array<int, 4>{0, 0, 0, 0}));
    // The winner gains one point of expertise, the loser keeps his.
    EXPECT_FLOAT_EQ(a.expertise, 6.0f);
    EXPECT_FLOAT_EQ(b.expertise, 3.0f);
    EXPECT_EQ(room.guard.out.str(), "");
    EXPECT_EQ(room.guard.err.str(), "");
}

// The chances, read from a duel that ends before its first round.
TEST(DuelCombat, ChancesByDifferenceOfWholeExpertise) {
    struct row {
        float a, b;
        int chance_a, chance_b;
    };
    // Each of the first five points of difference moves the chance by 5, each further one by 2: 22
    // against 1 is 21 points, 50 + 25 + 32 = 107, with no cap at 100 or 0. The two chances add up
    // to 100. Fractions are cut towards zero before subtracting: 3.9 equals 3.1, and -2.5 counts
    // as -2, which gives 40 and not 35.
    const row rows[] = {
        {3.0f, 3.0f, 50, 50},   {3.9f, 3.1f, 50, 50}, {8.0f, 3.0f, 75, 25},   {9.0f, 3.0f, 77, 23},
        {18.0f, 3.0f, 95, 5},   {1.0f, 7.0f, 23, 77}, {22.0f, 1.0f, 107, -7}, {12.5f, 2.0f, 85, 15},
        {1.0f, 22.0f, -7, 107}, {0.0f, 5.0f, 25, 75}, {-2.5f, 0.0f, 40, 60},
    };
    for (const row& r : rows) {
        duel_room room;
        room.place(0, "ARAMIS").expertise = r.a;
        char_rec& b = room.place(1, "JUSSAC");
        b.expertise = r.b;
        b.endurance = 7; // at his threshold: no round
        int sp = 0;
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
        const std::string a_line =
            "ARAMIS       has a " + std::to_string(r.chance_a) + "% chance to hit/parry\n";
        const std::string b_line =
            "JUSSAC       has a " + std::to_string(r.chance_b) + "% chance to hit/parry\n";
        EXPECT_EQ(room.log(), opening(1, a_line, b_line) + "JUSSAC       has yielded\n")
            << r.a << " against " << r.b;
    }
}

// Chances beyond 1 to 100 are used as they are, so one man cannot miss and the other can neither
// hit nor parry.
TEST(DuelCombat, EveryAttackHitsAt107AndNoneAtMinus7) {
    duel_room room;
    room.place(0, "ARAMIS").expertise = 22.0f;
    char_rec& b = room.place(1, "JUSSAC");
    b.expertise = 1.0f;
    // One above his threshold of 7: a round is fought, and the weakest blow, 6 * 1, ends the duel.
    b.endurance = 8;
    // A's 100 hits; B's parry of 1 fails against a chance of -7. B's roll of 1 misses.
    room.roll(100, 100);
    room.roll(100, 1);
    room.roll(4, 1);
    room.roll(100, 1);
    int sp = 0;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
    EXPECT_NE(room.log().find("ARAMIS       has hit doing 6 pts of damage on JUSSAC      's right "
                              "arm\nJUSSAC       misses ARAMIS      \n"),
              std::string::npos)
        << room.log();
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

TEST(DuelCombat, HitLocations) {
    // Two equal digits from 11 to 99 mean the head, which goes before the other rule: 99 is a head
    // although 9 is the right arm. Otherwise the last digit decides, so 100 and 10 both go by 0.
    // 34 and 56 show that neighbouring digits share a place.
    const std::pair<int, const char*> rows[] = {
        {11, " head!\n"},    {22, " head!\n"},    {33, " head!\n"},      {44, " head!\n"},
        {55, " head!\n"},    {99, " head!\n"},    {100, " right arm\n"}, {10, " right arm\n"},
        {9, " right arm\n"}, {1, " left leg\n"},  {21, " left leg\n"},   {2, " right leg\n"},
        {3, " abdomen\n"},   {34, " abdomen\n"},  {5, " chest\n"},       {56, " chest\n"},
        {7, " left arm\n"},  {78, " left arm\n"},
    };
    test::temp_dir dir;
    for (const auto& [roll, text] : rows) {
        text_writer out;
        ASSERT_TRUE(out.open(test::on_disk(), (dir / "where").string()));
        where_damage(roll, out);
        // Closed before reading back, so that the text has reached the file. Each roll reuses the
        // same name, and the comparison holds only if open starts the file anew.
        ASSERT_TRUE(out.close());
        EXPECT_EQ(test::read_file(dir / "where"), text) << "roll " << roll;
    }
}

// Attack roll 30: a parry must be no higher than the attack roll and the defender's chance.
TEST(DuelCombat, ParryBoundaries) {
    struct row {
        float expertise_a; // against 3.0
        int parry;
        bool parried;
    };
    // In the first pair the attack roll is the lower bound, 30 against a chance of 60. In the
    // second the chance is, 50 - 25 - 2 * 2 = 21, so a 22 fails although it is below 30.
    const row rows[] = {
        {1.0f, 30, true}, // defender's chance 60
        {1.0f, 31, false},
        {10.0f, 21, true}, // defender's chance 21
        {10.0f, 22, false},
    };
    for (const row& r : rows) {
        duel_room room;
        char_rec& a = room.place(0, "ATHOS");
        a.expertise = r.expertise_a;
        // Both men stand one above their threshold of 7, so a single wound of 6 leaves 2 and the
        // duel ends after one round in either branch.
        a.endurance = 8;
        char_rec& b = room.place(1, "JUSSAC");
        b.endurance = 8;
        room.roll(100, 30);
        room.roll(100, r.parry);
        if (r.parried) {
            // B then wounds A below his threshold.
            room.roll(100, 1);
            room.roll(100, 100);
            room.roll(4, 1);
        } else {
            // The failed parry calls for a d4, which must come before B's attack roll; in the
            // other branch no d4 is drawn for A.
            room.roll(4, 1);
            room.roll(100, 100); // B misses
        }
        int sp = 0;
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 3);
        const std::string parry_line = "ATHOS        has hit but JUSSAC       has parried \n";
        EXPECT_EQ(room.log().find(parry_line) != std::string::npos, r.parried)
            << "parry " << r.parry << "\n"
            << room.log();
        // Endurance tells who was wounded: B if the parry failed, A if it held and B struck back.
        EXPECT_EQ(b.endurance, r.parried ? 8 : 2);
        EXPECT_EQ(a.endurance, r.parried ? 2 : 8);
        EXPECT_EQ(room.guard.draws.left(), 0u);
    }
}

// A fighter at or below his threshold from the start: no round, endurance decides at once.
TEST(DuelCombat, NoRoundWhenAFighterStartsAtHisThreshold) {
    struct row {
        int end_a, str_b, con_b, end_b;
        bool a_wins;
    };
    // The threshold is a quarter of strength times constitution, cut to a whole number: 6 * 5 / 4
    // = 7 and 2 * 2 / 4 = 1. Standing at it ends the duel but does not lose it; the higher
    // endurance still wins, as 7 against 3 shows, and a tie goes to B.
    const row rows[] = {
        {30, 6, 5, 7, true},  // B at his threshold 7
        {30, 6, 5, -3, true}, // B below it
        {7, 6, 5, 30, false}, // A at his threshold
        {7, 2, 2, 3, true},   // A at his threshold, yet above B (threshold 1)
        {7, 6, 5, 7, false},  // both at the threshold and equal: B wins
    };
    for (const row& r : rows) {
        duel_room room;
        char_rec& a = room.place(0, "ATHOS");
        a.endurance = r.end_a;
        char_rec& b = room.place(1, "JUSSAC");
        // Makes the regiments enemies, so a win is worth 6 here and not 3.
        b.regt = "CG";
        b.strength = r.str_b;
        b.constitution = r.con_b;
        b.endurance = r.end_b;
        int sp = 0;
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 4);
        EXPECT_EQ(room.log().find("Starting round"), std::string::npos);
        EXPECT_NE(
            room.log().find(r.a_wins ? "JUSSAC       has yielded\n" : "ATHOS        has yielded\n"),
            std::string::npos);
        EXPECT_EQ(sp, r.a_wins ? 6 : 0);
        // B's points go straight into his result for week 4, at index 3, while A's come back
        // through sp.
        EXPECT_EQ(test::the_month().char_res[1].wk_sp[3], r.a_wins ? 0 : 6)
            << r.end_a << " against " << r.end_b;
        EXPECT_FLOAT_EQ(a.expertise, r.a_wins ? 4.0f : 3.0f);
        EXPECT_FLOAT_EQ(b.expertise, r.a_wins ? 3.0f : 4.0f);
        // No blow was struck, so neither man's endurance may change.
        EXPECT_EQ(a.endurance, r.end_a);
        EXPECT_EQ(b.endurance, r.end_b);
    }
}

TEST(DuelCombat, EqualEnduranceAfterTheLastRoundGoesToB) {
    duel_room room;
    room.place(0, "ATHOS").endurance = 13;
    room.place(1, "JUSSAC").endurance = 13;
    // One pass for each attacker: a 1 hits, the 100 fails to parry, and 6 * 1 takes 13 down to 7.
    // A's blow lands first, but B's is still struck, so both reach the threshold in the same
    // round.
    for (int k = 0; k < 2; ++k) {
        room.roll(100, 1);
        room.roll(100, 100);
        room.roll(4, 1);
    }
    int sp = 0;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
    EXPECT_EQ(test::the_month().charlist[0].endurance, 7);
    EXPECT_EQ(test::the_month().charlist[1].endurance, 7);
    EXPECT_EQ(sp, 0);
    // Three points for a win within one regiment, in week 1 at index 0.
    EXPECT_EQ(test::the_month().char_res[1].wk_sp[0], 3);
    EXPECT_NE(room.log().find("ATHOS        has yielded\n"), std::string::npos);
}

// Fighters without strength never wound: the duel stops after 1000 rounds.
TEST(DuelCombat, RoundLimitEndsADuelNobodyCanWin) {
    duel_room room;
    char_rec& a = room.place(0, "ATHOS");
    // No strength makes the maximum and the threshold 0 and every wound 0 points, so endurance
    // never falls and 11 beats 10 after the last round.
    a.strength = 0;
    a.endurance = 11;
    char_rec& b = room.place(1, "JUSSAC");
    b.strength = 0;
    b.endurance = 10;
    // One pass is one attack of three rolls, two attacks to a round. A limit other than 1000
    // rounds would leave rolls over or ask for more than are queued.
    for (int k = 0; k < 2 * 1000; ++k) {
        room.roll(100, 1 + k % 2); // A's 1 hits, B's 2 hits; parries of 100 fail
        room.roll(100, 100);
        room.roll(4, 4);
    }
    int sp = 0;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 2);
    EXPECT_EQ(room.guard.draws.left(), 0u);
    EXPECT_EQ(room.log_count("Starting round"), 1000);
    // The round number is padded to three places and simply grows to four here, so the space
    // before it stays.
    EXPECT_EQ(room.log_count("Starting round 1000\n"), 1);
    EXPECT_EQ(room.log_count("has yielded"), 1);
    const std::string tail = "At end of round 1000, ATHOS        end= 11  : JUSSAC       end= 10\n"
                             "\n"
                             "JUSSAC       has yielded\n";
    const std::string log = room.log();
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    // A started above his maximum of 0: 2 points, not 3.
    EXPECT_EQ(sp, 2);
}

// Decides each duel without a round and checks where the points land for either winner.
TEST(DuelCombat, Rewards) {
    struct row {
        const char* regt_a;
        const char* regt_b;
        bool a_wins;
        bool above_max; // the winner started above his maximum
        int points;
    };
    // A win brings 6 points between enemy regiments, in either order, and 3 otherwise, including
    // an unknown regiment such as XYZ. One point is taken off if the winner began above his
    // maximum: 6 becomes 5 and 3 becomes 2.
    const row rows[] = {
        {"KM", "CG", true, false, 6},     {"KM", "CG", false, false, 6},
        {"CG", "KM", true, false, 6},     {"DG", "QOC", false, false, 6},
        {"KM", "CG", true, true, 5},      {"KM", "CG", false, true, 5},
        {"RFG", "CG", true, false, 3},    {"RFG", "NONE", true, false, 3},
        {"NONE", "NONE", true, false, 3}, {"KM", "KM", false, false, 3},
        {"KM", "DG", true, false, 3},     {"KM", "KM", true, true, 2},
        {"XYZ", "CG", true, false, 3},
    };
    for (const row& r : rows) {
        duel_room room;
        char_rec& a = room.place(0, "ATHOS");
        a.regt = r.regt_a;
        char_rec& b = room.place(1, "JUSSAC");
        b.regt = r.regt_b;
        char_rec& winner = r.a_wins ? a : b;
        char_rec& loser = r.a_wins ? b : a;
        // The maximum is 6 * 5 = 30, so 30 is still within it and 31 is above. The loser's 7 is
        // his threshold, which keeps the dice out.
        winner.endurance = r.above_max ? 31 : 30;
        loser.endurance = 7;
        // Values already there show that points are added to the week's own entry: in week 3 a win
        // of 6 by B turns 3 into 9 and leaves 1, 2 and 4 alone.
        test::the_month().char_res[1].wk_sp = {1, 2, 3, 4};
        int sp = 10;
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 3);
        const std::string which = std::string(r.regt_a) + " against " + r.regt_b;
        EXPECT_EQ(sp, r.a_wins ? 10 + r.points : 10) << which;
        EXPECT_EQ(test::the_month().char_res[1].wk_sp,
                  (std::array<int, 4>{1, 2, r.a_wins ? 3 : 3 + r.points, 4}))
            << which;
        // A's points stand in sp alone; do_duel does not write them to his result.
        EXPECT_EQ(test::the_month().char_res[0].wk_sp, (std::array<int, 4>{0, 0, 0, 0})) << which;
        EXPECT_FLOAT_EQ(winner.expertise, 4.0f) << which;
        EXPECT_FLOAT_EQ(loser.expertise, 3.0f) << which;
    }
}

TEST(DuelCombat, WithoutALogTheDuelStillCounts) {
    duel_room room;
    // A folder of that name keeps the log from being opened as a file.
    std::filesystem::create_directory(room.dir / "duels.tqf");
    room.place(0, "ATHOS");
    room.place(1, "JUSSAC").endurance = 8;
    room.roll(100, 1);
    room.roll(100, 100);
    room.roll(4, 1);
    // B's attack misses against 50, so there is no parry roll and the round ends with his 2 points
    // of endurance.
    room.roll(100, 100);
    int sp = 0;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
    EXPECT_EQ(room.guard.out.str(), "ERROR cannot open duels.tqf, continuing\n");
    // The dice are drawn just as with a log, so a missing log cannot change the outcome.
    EXPECT_EQ(room.guard.draws.left(), 0u);
    EXPECT_EQ(test::the_month().charlist[1].endurance, 2);
    EXPECT_EQ(sp, 3);
}

TEST(DuelCombat, AFailedLogWriteIsReportedAndTheDuelCounts) {
    duel_room room;
    room.place(0, "ATHOS");
    room.place(1, "JUSSAC").endurance = 7;
    int sp = 0;
    {
        // The log is created, and its write fails.
        const test::call_fault full_disk(2);
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
        // Confirms that the call made to fail was the write of the log and not some other one.
        EXPECT_EQ(full_disk.failed(), "write duels.tqf");
    }
    EXPECT_EQ(room.guard.out.str(), "");
    // rfind from position 0 can match only at the start, so this asks whether the error text
    // begins with ERROR. Unlike a log that cannot be opened, a failed write is told on err and not
    // on out.
    EXPECT_EQ(room.guard.err.str().rfind("ERROR", 0), 0u) << room.guard.err.str();
    EXPECT_EQ(sp, 3);
    EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, 4.0f);
}

// The heading of a meeting or a doorstep duel goes after what the log holds, said nowhere else.
TEST(DuelHeading, TwoLinesAreAppendedToTheLog) {
    duel_room room;
    // The earlier text has to stay in front of the heading.
    test::write_file(room.dir / "duels.tqf", "an earlier month\n");
    write_duel_heading(test::on_disk(), "Duel on MARIE's doorstep in week#3\n\n", "ERROR console",
                       "a heading");
    EXPECT_EQ(room.log(), "an earlier month\n"
                          "--------========= ** =======--------\n"
                          "Duel on MARIE's doorstep in week#3\n\n");
    // The last two arguments, "ERROR console" and "a heading", must not appear anywhere while the
    // write succeeds.
    EXPECT_EQ(room.guard.out.str(), "");
    EXPECT_EQ(room.guard.err.str(), "");
}

// Values no sane file holds must still be fought without overflow.
TEST(DuelCombat, ExtremeValuesStayInRange) {
    duel_room room;
    char_rec& a = room.place(0, "ATHOS");
    a.expertise = 1e30f;
    // Strength times constitution is about 4.6e18, which needs a long long. A quarter of it is far
    // above A's endurance, so he starts below his threshold and no round is fought; he still wins
    // as the stronger.
    a.strength = INT_MAX;
    a.constitution = INT_MAX;
    a.endurance = INT_MAX;
    char_rec& b = room.place(1, "JUSSAC");
    b.expertise = -1e30f;
    b.strength = INT_MIN;
    b.constitution = 1;
    b.endurance = INT_MIN + 1;
    b.regt = "CG";
    // The 6 points for beating an enemy regiment would pass INT_MAX and are cut off there.
    int sp = INT_MAX - 1;
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
    EXPECT_EQ(sp, INT_MAX);
    EXPECT_EQ(room.log().find("Starting round"), std::string::npos);

    // NaN expertise counts as 0; a huge blow takes endurance no lower than the int minimum.
    a.expertise = std::nanf("");
    a.strength = INT_MAX;
    // Makes the maximum and the threshold 0, so that A's endurance of 5 lets the round begin.
    a.constitution = 0;
    a.endurance = 5;
    b.expertise = 0.0f;
    b.strength = 1;
    b.constitution = 1;
    b.endurance = 5;
    room.roll(100, 1);
    room.roll(100, 100);
    room.roll(4, 4);
    room.roll(100, 100);
    do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
    // Both men of the second duel: NaN taken as 0 against 0 gives 50 each. The log holds the first
    // duel too, whose chances are far from even.
    EXPECT_EQ(room.log_count("has a 50% chance"), 2);
    // INT_MAX * 4 = 8589934588, so the damage is worked out and printed wider than an int.
    EXPECT_EQ(room.log_count("doing 8589934588 pts of damage"), 1);
    // 5 less that damage is far below INT_MIN, so endurance stops at the limit and does not wrap
    // to a positive number.
    EXPECT_EQ(b.endurance, INT_MIN);
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

} // namespace
