// Reading a month's duels back from its slice of the log.
#include <gtest/gtest.h>

#include "letters/duel_log.hpp"

namespace {

// Feeds hand-written log text to read_duels and checks the duels that come back: cause, week,
// fighters, wounds, ending, and the stretch of log each one covers. This sample serves both the
// first test and the line-ending test, so a change to its names, numbers or lines must be matched
// in both. The first name has 24 characters while ARMAND is padded to 12, so names cannot be cut
// out at fixed columns.
const std::string long_names = "--------======== NEW DUEL ========--------\n"
                               "--------======== WEEK #4 ========--------\n\n"
                               "PIERRE_DU_VAL_DE_LA_TOUR has a 50% chance to hit/parry\n"
                               "ARMAND       has a 50% chance to hit/parry\n\n\n"
                               "Starting round   1\n"
                               "PIERRE_DU_VAL_DE_LA_TOUR has hit doing 12 pts of damage on "
                               "ARMAND      's head!\n"
                               "ARMAND       has hit doing 3 pts of damage on "
                               "PIERRE_DU_VAL_DE_LA_TOUR's right arm\n"
                               "At end of round 1  , PIERRE_DU_VAL_DE_LA_TOUR end= 17 "
                               " : ARMAND       end= 3\n\n"
                               "ARMAND       has yielded\n";

TEST(DuelLog, NamesLongerThanTheirColumnAndBothWounds) {
    const auto duels = letters::read_duels(long_names);
    ASSERT_EQ(duels.size(), 1u);
    const auto& d = duels[0];
    EXPECT_EQ(d.why, letters::logged_duel::cause::challenge);
    EXPECT_EQ(d.week, 4);
    EXPECT_EQ(d.a, "PIERRE_DU_VAL_DE_LA_TOUR");
    EXPECT_EQ(d.b, "ARMAND");
    ASSERT_EQ(d.wounds.size(), 2u);
    // The log pads the name before the possessive, as in "ARMAND      's head!", so this passes
    // only if the trailing blanks are dropped.
    EXPECT_EQ(d.wounds[0].defender, "ARMAND");
    EXPECT_EQ(d.wounds[0].damage, 12);
    EXPECT_EQ(d.wounds[0].where, "head");
    EXPECT_EQ(d.wounds[1].attacker, "ARMAND");
    EXPECT_EQ(d.wounds[1].defender, "PIERRE_DU_VAL_DE_LA_TOUR");
    EXPECT_EQ(d.wounds[1].where, "right arm");
    EXPECT_TRUE(d.have_end);
    EXPECT_EQ(d.end_a, 17);
    EXPECT_EQ(d.end_b, 3);
    EXPECT_EQ(d.rounds, 1);
    // The log names only the one who yielded; with ARMAND as the loser, the winner is the other
    // fighter.
    EXPECT_EQ(d.winner(), "PIERRE_DU_VAL_DE_LA_TOUR");
    EXPECT_EQ(d.text, long_names);
}

TEST(DuelLog, HeadingsTellWhyAndEachDuelKeepsItsOwnLines) {
    // The cause stands in a heading above the NEW DUEL line, so the reader has to carry it forward
    // to the duel that follows.
    const std::string enemies = "--------========= ** =======--------\n"
                                "Enemies meet and duel in week#2\n\n"
                                "--------======== NEW DUEL ========--------\n"
                                "--------======== WEEK #2 ========--------\n\n"
                                "KM_MAN       has a 50% chance to hit/parry\n"
                                "CG_MAN       has a 50% chance to hit/parry\n\n\n"
                                "CG_MAN       has yielded\n";
    const std::string doorstep = "--------========= ** =======--------\n"
                                 "Duel on MARIE_ANNE's doorstep in week#3\n\n"
                                 "--------======== NEW DUEL ========--------\n"
                                 "--------======== WEEK #3 ========--------\n\n"
                                 "SUITOR       has a 50% chance to hit/parry\n"
                                 "LOVER        has a 50% chance to hit/parry\n\n\n"
                                 "SUITOR       has yielded\n";
    // A heading whose duel could not be logged, and a duel cut off by the end of the slice.
    const std::string orphan = "--------========= ** =======--------\n"
                               "Enemies meet and duel in week#4\n\n";
    // With no yielding line, this duel still counts but has neither loser nor winner.
    const std::string cut = "--------======== NEW DUEL ========--------\n"
                            "--------======== WEEK #4 ========--------\n\n"
                            "ONE          has a 50% chance to hit/parry\n"
                            "TWO          has a 50% chance to hit/parry\n";
    // Four pieces give three duels, because the orphan heading has no NEW DUEL line after it.
    const auto duels = letters::read_duels(enemies + doorstep + orphan + cut);
    ASSERT_EQ(duels.size(), 3u);
    EXPECT_EQ(duels[0].why, letters::logged_duel::cause::enemies);
    // Exact equality shows that a duel's text starts at its own heading and stops before the next
    // one.
    EXPECT_EQ(duels[0].text, enemies);
    EXPECT_EQ(duels[0].winner(), "KM_MAN");
    // The sample goes straight from the chances to the yielding, with no round lines, so the count
    // stays 0 and no end values are recorded.
    EXPECT_EQ(duels[0].rounds, 0);
    EXPECT_FALSE(duels[0].have_end);
    EXPECT_EQ(duels[1].why, letters::logged_duel::cause::doorstep);
    EXPECT_EQ(duels[1].lady, "MARIE_ANNE");
    EXPECT_EQ(duels[1].week, 3);
    EXPECT_EQ(duels[1].winner(), "LOVER");
    EXPECT_EQ(duels[1].text, doorstep);
    EXPECT_EQ(duels[2].a, "ONE");
    EXPECT_EQ(duels[2].loser, "");
    EXPECT_EQ(duels[2].winner(), "");
}

TEST(DuelLog, LinesEndedTheWindowsWayReadTheSame) {
    std::string crlf;
    for (char c : long_names) {
        // The sample holds no carriage returns of its own, so every line ends in exactly one
        // "\r\n".
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    const auto duels = letters::read_duels(crlf);
    ASSERT_EQ(duels.size(), 1u);
    EXPECT_EQ(duels[0].loser, "ARMAND");
    EXPECT_EQ(duels[0].wounds.size(), 2u);
    // The 3 is the last thing on its line, so here a carriage return directly follows the number.
    EXPECT_EQ(duels[0].end_b, 3);
    // The fields come out without carriage returns, but the kept text must still have them.
    EXPECT_EQ(duels[0].text, crlf);
}

TEST(DuelLog, AnEmptySliceOrOneWithoutDuelsHasNone) {
    // The last slice has a yielding line but no NEW DUEL line, and a yielding alone must not open
    // a duel.
    for (const char* slice : {"", "\n\n", "some words\nDIDIER       has yielded\n"}) {
        EXPECT_TRUE(letters::read_duels(slice).empty()) << slice;
    }
}

} // namespace
