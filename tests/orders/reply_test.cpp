// The reply's verdict for each mix of the check's findings: wrong weeks, errors on other lines of
// the file, warnings, and a folder that cannot be checked.
#include <gtest/gtest.h>

#include <string>

#include "orders/reply.hpp"

namespace {

// Character 4, his orders on lines 4 to 7, all four weeks given.
reply_facts facts_for(std::vector<reply_problem> problems, bool checked = true) {
    reply_facts facts;
    facts.number = 4;
    facts.name = "HENRI_DE_BRISSAC";
    facts.player = "MARC_PETIT";
    facts.orders = {"CAM", "TDY5", "CAM", "DUT"};
    // With all four weeks given, the reply has no "Your letter gives ..." sentence, so the tests
    // that leave these flags alone expect none.
    facts.given = {true, true, true, true};
    facts.order_lines = {4, 5, 6, 7};
    facts.checked = checked;
    // Each forecast ends in a blank but the expected week lines do not, so the tests also hold
    // reply_text to dropping it.
    facts.forecast = {"Carousing with MARIE ", "Toadying with LOUIS_FONTAINE ",
                      "Carousing with MARIE ", "Regimental Duties "};
    facts.problems = std::move(problems);
    return facts;
}

// The facts are given no month, so this heading goes straight from the bracket to "as they now
// stand".
const std::string head = "Orders of HENRI_DE_BRISSAC (char4.tqf, player MARC_PETIT), as they now "
                         "stand:\n"
                         "\n";
const std::string all_weeks = "  week 1  CAM                       Carousing with MARIE\n"
                              "  week 2  TDY5                      Toadying with LOUIS_FONTAINE\n"
                              "  week 3  CAM                       Carousing with MARIE\n"
                              "  week 4  DUT                       Regimental Duties\n"
                              "\n";
const reply_problem mistress_error{"char4.tqf:21: mistress \"MARIA\" is no lady of ladies.tqf", 21,
                                   false};

// No week line carries the error, so all four keep their forecasts and the closing sentence asks
// nothing of the player.
TEST(reply_text, ErrorsOnOtherLinesAreTheGameMastersToMend) {
    EXPECT_EQ(reply_text(facts_for({mistress_error})),
              head + all_weeks +
                  "The check finds 1 error:\n"
                  "  char4.tqf:21: mistress \"MARIA\" is no lady of ladies.tqf\n"
                  "\n"
                  "Your orders are written into your character file, but the month cannot be "
                  "played until the game master mends the error above.\n");
}

TEST(reply_text, AWrongWeekAndAnotherErrorEachGetTheirSentence) {
    const reply_problem week_error{"char4.tqf:5: week 2 order \"TDY5\" ...", 5, false};
    EXPECT_EQ(reply_text(facts_for({week_error, mistress_error})),
              head +
                  "  week 1  CAM                       Carousing with MARIE\n"
                  "  week 2  TDY5                      cannot be played as written, see below\n"
                  "  week 3  CAM                       Carousing with MARIE\n"
                  "  week 4  DUT                       Regimental Duties\n"
                  "\n"
                  "The check finds 2 errors:\n"
                  "  char4.tqf:5: week 2 order \"TDY5\" ...\n"
                  "  char4.tqf:21: mistress \"MARIA\" is no lady of ladies.tqf\n"
                  "\n"
                  "Your orders are written into your character file as they stand, but week 2 is "
                  "wrong and the month cannot be played until it is mended: send corrected orders "
                  "for week 2.\n"
                  "The game master will mend the other error in your file.\n");
}

TEST(reply_text, WarningsLeaveTheWeeksPlayable) {
    const reply_problem warning{"char4.tqf:6: warning: week 3 ...", 6, true};
    EXPECT_EQ(reply_text(facts_for({warning})),
              head + all_weeks +
                  "The check has 1 warning:\n"
                  "  char4.tqf:6: warning: week 3 ...\n"
                  "\n"
                  "The orders pass the check; the warnings above are worth a look.\n");
}

TEST(reply_text, AFolderThatCannotBeCheckedShowsTheOrdersAlone) {
    // The forecasts are still filled in here, so their absence from the expected text comes from
    // checked being false and not from missing data.
    reply_facts facts = facts_for({}, false);
    facts.given = {false, true, false, false};
    EXPECT_EQ(reply_text(facts),
              head + "  week 1  CAM\n"
                     "  week 2  TDY5\n"
                     "  week 3  CAM\n"
                     "  week 4  DUT\n"
                     "\n"
                     "Your letter gives week 2; weeks 1, 3 and 4 keep the orders they had.\n"
                     "\n"
                     "The orders are written into your character file, but the game's files cannot "
                     "be checked just now; the game master will check them before the month is "
                     "played.\n");
}

} // namespace

namespace {

// Show off and spend are shown when the letter gives them or the file holds more than 0.
TEST(money_lines, RepeatWhatTheLetterGaveAndWhatTheFileHolds) {
    // The two given flags are separate from the values, because a 0 is shown when the letter gave
    // it and left out when it merely stands in the file.
    struct money_case {
        const char* what;
        int consp;
        int purchase;
        const char* words;
        bool consp_given;
        bool purchase_given;
        const char* lines;
    };
    // The same value 0 yields no line in the first case and "show off  no" in the second, where
    // only the flag differs. A value of 2 is shown as found instead of being read as yes.
    const money_case cases[] = {
        {"neither given, both 0", 0, 0, "", false, false, ""},
        {"show off given as no", 0, 0, "", true, false, "  show off  no\n"},
        {"show off as the file holds it", 1, 0, "", false, false,
         "  show off  yes (conspicuous consumption)\n"},
        {"a line 3 that is neither", 2, 0, "", false, false,
         "  show off  2 (line 3 holds neither 1 nor 0)\n"},
        {"spend with what for", 0, 120, "a new coat", false, true,
         "  spend     120 crowns (a new coat)\n"},
        {"one crown, as the file holds it", 0, 1, "", false, false, "  spend     1 crown\n"},
        {"both", 1, 0, "", true, true,
         "  show off  yes (conspicuous consumption)\n  spend     0 crowns\n"},
    };
    for (const money_case& c : cases) {
        // Fresh facts for each case keep one case's flags and words out of the next.
        reply_facts facts;
        facts.consp = c.consp;
        facts.purchase = c.purchase;
        facts.purchase_words = c.words;
        facts.consp_given = c.consp_given;
        facts.purchase_given = c.purchase_given;
        EXPECT_EQ(money_lines(facts), c.lines) << c.what;
    }
}

} // namespace
