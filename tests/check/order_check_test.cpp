/*
 * Checks the judging of weekly orders, first one order at a time through strnchk, then over all
 * characters in play through parse. strnchk takes a character's index from 0 and a week from 1,
 * and returns 0 for a legal order or -1 for a bad one. A bad week gives one line on standard
 * output, whatever the number of bad actions, and one line on standard error for each bad action.
 * Each test fills the shared month first, because totnum, ladynum and the ladies' suitors decide
 * which arguments are legal.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/order_check.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

// Counts line ends, so empty text gives 0 and a last line without its newline would not count.
// Each complaint ends in one, which makes this the number of complaints.
int count_lines(const std::string& text) {
    int lines = 0;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

// Ten characters C1..C10 and three loaded ladies; a fourth lady lies beyond ladynum.
void ten_characters_three_ladies() {
    test::the_month().totnum = 10;
    for (int k = 0; k < 10; ++k) {
        test::the_month().character(k) = test::sample_character(test::numbered_name(k + 1));
    }
    // The suitors differ on purpose. NONE leaves MARIE free to be courted, C2 is a character in
    // play, and NOBODY matches no character, so courting GHOST is an error although she is a
    // loaded lady.
    test::the_month().ladynum = 3;
    test::the_month().misses[0] = {"MARIE", 8, 0, 0, 0, "NONE"};
    test::the_month().misses[1] = {"ISABELLE", 11, 0, 0, 0, "C2"};
    test::the_month().misses[2] = {"GHOST", 5, 0, 0, 0, "NOBODY"};
    test::the_month().misses[3] = {"HIDDEN", 5, 0, 0, 0, "NONE"};
}

// messages also settles the expected return value: 0 stands for 0 and 1 for -1. It can be lower
// than complaints, as with "XYZ:ABC", where two bad actions share one week's message.
struct order_case {
    const char* order;
    int messages;    // "ERRORS found" lines on standard output (0 or 1)
    int complaints;  // lines on standard error, one per bad action
    const char* why; // a piece of the first complaint, "" for none
};

// Character 3 (index 2) gives each order for week 2.
const order_case order_cases[] = {
    // action codes
    {"DUT:CAR:GAM", 0, 0, ""},
    {"DUT:XYZ:GAM", 1, 1, "\"XYZ\" does not begin with an action code"},
    {"XYZ:DUT", 1, 1, "\"XYZ\""},
    {"XYZ:ABC", 1, 2, "\"XYZ\""},
    {"DUTIES", 0, 0, ""},
    {"CARX", 0, 0, ""},
    {"dut", 1, 1, "\"dut\""},
    {"DU", 1, 1, "\"DU\""},
    {":::", 0, 0, ""},
    {"", 0, 0, ""},
    {"WAR:CAM:BWD:PRA", 0, 0, ""},
    // toadying partners: every number the toadying handler reads
    {"TDY5", 0, 0, ""},
    {"TDY5,10", 0, 0, ""},
    {"TDY5,", 0, 0, ""},
    {"TDY", 0, 0, ""},
    {"TDYX3", 0, 0, ""},
    {"TDM10", 0, 0, ""},
    {"TDY11", 1, 1, "\"TDY11\" names character 11, but there are 10"},
    {"TDM11", 1, 1, "names character 11, but there are 10"},
    {"TDY0", 1, 1, "names character 0"},
    {"TDY5,0", 1, 1, "names character 0"},
    {"TDY5,X11", 1, 1, "names character 11"},
    {"TDY99999999999", 1, 1, "too large"},
    {"CAR:TDY5,11,0", 1, 1, "names character 11, but there are 10; names character 0"},
    {"TDY11:TDM12", 1, 2, "TDY11"},
    // duels: DUL0 and a duel with oneself do nothing and stay legal
    {"DUL7", 0, 0, ""},
    {"DUL10", 0, 0, ""},
    {"DUL0", 0, 0, ""},
    {"DUL3", 0, 0, ""},
    {"DULX4", 0, 0, ""},
    {"DUL11", 1, 1, "\"DUL11\" names character 11, but there are 10"},
    {"DUL", 1, 1, "names no opponent"},
    {"DULX", 1, 1, "names no opponent"},
    {"DUL99999999999", 1, 1, "too large"},
    // courting: the lady, her suitor, the effort
    {"COU_MARIE", 0, 0, ""},
    {"COU_MARIE+2", 0, 0, ""},
    {"COU_ISABELLE", 0, 0, ""},
    {"COU_MARIE+9999", 0, 0, ""},
    {"COU_MARIE+0009999", 0, 0, ""},
    {"COU_MARIE+0", 0, 0, ""},
    {"COU_GHOST", 1, 1, "whose suitor NOBODY in ladies.tqf is no character's name"},
    {"COU_HIDDEN", 1, 1, "courts HIDDEN, who is not among the 3 ladies"},
    {"COU_marie", 1, 1, "courts marie"},
    {"COU_MARI", 1, 1, "courts MARI"},
    {"COU", 1, 1, "names no lady"},
    {"COUMARIE", 1, 1, "names no lady"},
    {"COU_", 1, 1, "names no lady"},
    {"COU_+2", 1, 1, "names no lady"},
    {"COU_MARIE+", 1, 1, "effort \"\""},
    {"COU_MARIE+X", 1, 1, "effort \"X\""},
    {"COU_MARIE+-1", 1, 1, "effort \"-1\""},
    {"COU_MARIE+2+3", 1, 1, "effort \"2+3\""},
    {"COU_MARIE+10000", 1, 1, "effort 10000, above the largest effort 9999"},
    {"COU_MARIE+99999999999999", 1, 1, "above the largest effort 9999"},
    {"COU_NOBODY+X", 1, 1,
     "courts NOBODY, who is not among the 3 ladies of ladies.tqf; has the "
     "effort \"X\""},
    // gambling stakes
    {"GAM100", 0, 0, ""},
    {"GAM-50", 0, 0, ""},
    {"GAM0", 0, 0, ""},
    {"GAM999999", 0, 0, ""},
    {"GAM-999999", 0, 0, ""},
    {"GAM", 0, 0, ""},
    {"GAMX", 0, 0, ""},
    {"GAM-", 0, 0, ""},
    {"GAM1000000", 1, 1, "stakes 1000000, outside -999999..999999"},
    {"GAM-1000000", 1, 1, "stakes -1000000"},
    {"GAMX1000000", 1, 1, "stakes 1000000"},
    {"GAM99999999999", 1, 1, "too large"},
    // several bad actions of different kinds: one week, one message
    {"DUL11:GAM1000000:COU_GHOST:XYZ", 1, 4, "DUL11"},
};

TEST(OrderCheck, VerdictOfEachOrder) {
    for (const order_case& c : order_cases) {
        test::state_guard guard;
        ten_characters_three_ladies();
        // Index 2 with week 2 is what the output calls "char# 3  week#2".
        const int result = strnchk(test::the_month(), c.order, 2, 2);
        EXPECT_EQ(result, c.messages == 0 ? 0 : -1) << c.order;
        const std::string expected_out = c.messages == 0 ? "" : "ERRORS found in char# 3  week#2\n";
        EXPECT_EQ(guard.out.str(), expected_out) << c.order;
        EXPECT_EQ(count_lines(guard.err.str()), c.complaints) << c.order << "\n" << guard.err.str();
        if (c.complaints > 0) {
            const std::string err = guard.err.str();
            // rfind with position 0 can match only at the very start, so this asks whether the
            // first complaint begins with the right file and week.
            EXPECT_EQ(err.rfind("ERROR char3.tqf week 2: action \"", 0), 0u) << err;
            EXPECT_NE(err.find(c.why), std::string::npos) << c.order << "\n" << err;
        }
    }
}

// The table looks only for pieces of a complaint; here a whole line is held to its exact wording.
// CAR is legal, so only TDY51 may be named.
TEST(OrderCheck, ComplaintNamesCharacterWeekActionAndReason) {
    test::state_guard guard;
    ten_characters_three_ladies();
    EXPECT_EQ(strnchk(test::the_month(), "CAR:TDY51", 2, 2), -1);
    EXPECT_EQ(guard.out.str(), "ERRORS found in char# 3  week#2\n");
    EXPECT_EQ(guard.err.str(),
              "ERROR char3.tqf week 2: action \"TDY51\" names character 51, but there are 10\n");
}

TEST(OrderCheck, ArgumentsJudgedAgainstTheCountOfCharacters) {
    test::state_guard guard;
    ten_characters_three_ladies();
    // Lowering the count leaves the other nine records filled in, which shows that totnum sets the
    // limit, not the records present. TDY1 is just within it and DUL2 just above.
    test::the_month().totnum = 1;
    EXPECT_EQ(strnchk(test::the_month(), "TDY1", 0, 1), 0);
    EXPECT_EQ(strnchk(test::the_month(), "DUL2", 0, 1), -1);
    // Standard error is compared before the courting order adds its own complaint, while standard
    // output is compared at the end and so holds both weeks.
    EXPECT_EQ(guard.err.str(),
              "ERROR char1.tqf week 1: action \"DUL2\" names character 2, but there is 1\n");
    // ISABELLE's suitor C2 is no longer among the characters in play.
    EXPECT_EQ(strnchk(test::the_month(), "COU_ISABELLE", 0, 3), -1);
    EXPECT_EQ(guard.out.str(),
              "ERRORS found in char# 1  week#1\nERRORS found in char# 1  week#3\n");
}

TEST(OrderCheck, ParseCountsWeeksAndLeavesOrdersAlone) {
    test::state_guard guard;
    ten_characters_three_ladies();
    test::the_month().totnum = 12;
    // The helper fills ten records only, so the two that the higher totnum brings into play are
    // added here. With twelve in play, 13 is the first number out of range.
    for (int k = 10; k < 12; ++k) {
        test::the_month().character(k) = test::sample_character(test::numbered_name(k + 1));
    }
    // Character 4: two weeks in error (one with two bad actions); character 12: one week.
    test::the_month().charlist[3].week_act = {"DUT", "XYZ:TDY13", "CAR", "GAM5000000"};
    test::the_month().charlist[11].week_act = {"DUL13", "DUT", "DUT", "DUT"};
    // Character 13 would be beyond totnum: his orders are not looked at.
    test::the_month().charlist[12].week_act = {"XYZ", "XYZ", "XYZ", "XYZ"};
    const auto before = test::the_month().charlist;

    // The result counts weeks, not actions: two for character 4 and one for character 12 make 3,
    // although four complaints follow.
    EXPECT_EQ(parse(test::the_month()), 3);
    EXPECT_EQ(guard.out.str(), "ERRORS found in char# 4  week#2\n"
                               "ERRORS found in char# 4  week#4\n"
                               "ERRORS found in char#12  week#1\n");
    EXPECT_EQ(guard.err.str(),
              "ERROR char4.tqf week 2: action \"XYZ\" does not begin with an action code (DUT, "
              "WAR, CAR, CAM, TDY, TDM, DUL, COU, GAM, BWD or PRA)\n"
              "ERROR char4.tqf week 2: action \"TDY13\" names character 13, but there are 12\n"
              "ERROR char4.tqf week 4: action \"GAM5000000\" stakes 5000000, outside "
              "-999999..999999\n"
              "ERROR char12.tqf week 1: action \"DUL13\" names character 13, but there are 12\n");
    // Goes one past totnum, so the orders of character 13 must also come through unchanged.
    for (std::size_t k = 0; k < 13; ++k) {
        EXPECT_EQ(test::the_month().charlist[k].week_act, before[k].week_act)
            << "character " << k + 1;
    }
}

TEST(OrderCheck, AllLegalOrdersCountNothing) {
    test::state_guard guard;
    ten_characters_three_ladies();
    // "CAR:TDY5,12" becomes legal only once totnum is 12. Setting it before the count is raised
    // does no harm, since nothing is judged until parse runs.
    test::the_month().charlist[0].week_act = {"CAR:TDY5,12", "DUL2", "COU_MARIE+2", "GAM-50:BWD"};
    test::the_month().charlist[1].week_act = {"TDM1", "DUL1", "CAM", "PRA"};
    test::the_month().totnum = 12;
    test::the_month().charlist[10] = test::sample_character("C11");
    test::the_month().charlist[11] = test::sample_character("C12");
    // A count of 0 covers all twelve characters, so the orders that sample_character gives to the
    // others must be legal too.
    EXPECT_EQ(parse(test::the_month()), 0);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
}

} // namespace
