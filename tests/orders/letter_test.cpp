// The order letter's form: every way a player or his mail program writes it, and every letter
// that cannot be taken as written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "orders/letter.hpp"

namespace {

// The letter as read, in one text: "character@line=text", "week w@line=order" and
// "problem@line: message", one per line, in that order.
std::string summary(const order_letter& letter) {
    std::string text;
    for (const letter_name& name : letter.names) {
        text += "character@" + std::to_string(name.line) + "=" + name.text + "\n";
    }
    for (int w = 1; w <= 4; ++w) {
        const auto& week = letter.week[static_cast<std::size_t>(w - 1)];
        if (week) {
            text += "week " + std::to_string(w) + "@" + std::to_string(week->line) + "=" +
                    week->order + "\n";
        }
    }
    for (const letter_problem& problem : letter.problems) {
        text += "problem@" + std::to_string(problem.line) + ": " + problem.message + "\n";
    }
    return text;
}

struct letter_case {
    const char* what;
    std::string letter;
    std::string read;
};

const std::string forty(40, 'D');
const std::string thirty_nine = "CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD";

const letter_case letter_cases[] = {
    {"the plain form",
     "character: PIERRE_DU_VAL\nweek 1: CAR:GAM50\nweek 2: CAM\nweek 3: DUT\n"
     "week 4: PRA:GAM100\n",
     "character@1=PIERRE_DU_VAL\nweek 1@2=CAR:GAM50\nweek 2@3=CAM\nweek 3@4=DUT\n"
     "week 4@5=PRA:GAM100\n"},
    {"every way of writing a week's key",
     "CHARACTER : Pierre du Val\nWeek1:DUT\n  wk #2 :  CAM  \nweek three: BWD\n4: PRA\n",
     "character@1=Pierre du Val\nweek 1@2=DUT\nweek 2@3=CAM\nweek 3@4=BWD\nweek 4@5=PRA\n"},
    {"char and #n", "Char: 3\n#2: DUT\nweek #4: WAR\n",
     "character@1=3\nweek 2@2=DUT\nweek 4@3=WAR\n"},
    {"mail quoting, tabs and CRLF",
     "> character:\tPIERRE_DU_VAL\r\n>> week 1:\tCAR\r\n> > week 2: CAM \r\n",
     "character@1=PIERRE_DU_VAL\nweek 1@2=CAR\nweek 2@3=CAM\n"},
    {"a byte order mark, extra blank lines, a greeting and a signature",
     "\xEF\xBB\xBF"
     "Re: my orders\nDear GM,\n\ncharacter: PIERRE_DU_VAL\n\n\nweek 3: DUT\n\n"
     "Yours ever: Jean\nSent at 10:15\n",
     "character@4=PIERRE_DU_VAL\nweek 3@7=DUT\n"},
    {"a signature mark ends the letter", "character: X\nweek 1: CAR\n-- \nweek 2: CAM\n",
     "character@1=X\nweek 1@2=CAR\n"},
    {"a quoted signature mark does not", "character: X\nweek 1: CAR\n> --\nweek 2: CAM\n",
     "character@1=X\nweek 1@2=CAR\nweek 2@4=CAM\nproblem@3: \"--\" is no line of orders; they read "
     "\"character: NAME\" and \"week 1: ORDER\" to \"week 4: ORDER\"\n"},
    {"the same week twice alike", "character: X\nweek 1: CAR\n> week 1: CAR\n",
     "character@1=X\nweek 1@2=CAR\n"},
    {"the same week twice with two orders", "character: X\nweek 1: CAR\n\n> week 1: DUT\n",
     "character@1=X\nweek 1@2=CAR\nproblem@4: week 1 is given twice: \"DUT\" here and \"CAR\" on "
     "line 2; keep one of them\n"},
    {"two character lines are both kept", "character: X\ncharacter: 3\nweek 1: CAR\n",
     "character@1=X\ncharacter@2=3\nweek 1@3=CAR\n"},
    {"a mistyped key inside the orders", "character: X\nweek 1: CAR\nwek 2: CAM\nweek 3: DUT\n",
     "character@1=X\nweek 1@2=CAR\nweek 3@4=DUT\nproblem@3: \"wek 2: CAM\" is no line of orders; "
     "they read \"character: NAME\" and \"week 1: ORDER\" to \"week 4: ORDER\"\n"},
    {"a week that is none", "character: X\nweek 5: CAR\n",
     "character@1=X\nproblem@2: \"week 5\" is no week of the month; the weeks are week 1 to "
     "week 4\n"},
    {"a week without an order", "character: X\nweek 2:\n",
     "character@1=X\nproblem@2: week 2 gives no order\n"},
    {"an order of two words", "character: X\nweek 2: CAR GAM50\n",
     "character@1=X\nproblem@2: week 2 order \"CAR GAM50\" has a blank in it; an order is one "
     "word, its actions joined by ':' (such as CAR:GAM50)\n"},
    {"a control character", "character: X\nweek 2: CAR\x01\n",
     "character@1=X\nproblem@2: week 2 order holds a control character (byte 1)\n"},
    {"the longest order", "character: X\nweek 1: " + thirty_nine + "\n",
     "character@1=X\nweek 1@2=" + thirty_nine + "\n"},
    {"an order one character too long", "character: X\nweek 4: " + forty + "\n",
     "character@1=X\nproblem@2: week 4 order \"" + forty +
         "\" is 40 characters long, but an order line holds 39; give the week fewer actions\n"},
    {"no character", "week 1: CAR\n",
     "week 1@1=CAR\nproblem@0: the letter names no character; it needs a line such as "
     "\"character: PIERRE_DU_VAL\" (his name, his file number or his player's name)\n"},
    {"a character line naming nobody", "character:\nweek 1: CAR\n",
     "week 1@2=CAR\nproblem@1: \"character:\" names nobody\nproblem@0: the letter names no "
     "character; it needs a line such as \"character: PIERRE_DU_VAL\" (his name, his file "
     "number or his player's name)\n"},
    {"no week", "character: X\nI shall write again.\n",
     "character@1=X\nproblem@0: the letter gives no week's orders; they read \"week 1: DUT\" and "
     "so on\n"},
    {"no orders at all", "Dear GM,\nI am away this month.\n",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" "
     "(his name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"\n"},
    {"an empty letter", "",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" "
     "(his name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"\n"},
    {"a bare number that is no week is text", "10: the time\ncharacter: X\n1: DUT\n",
     "character@2=X\nweek 1@3=DUT\n"},
    {"the reply's own table quoted back is no order",
     "character: X\nweek 2: BWD\n\n>   week 2  CAM:XYZ                   cannot be played\n",
     "character@1=X\nweek 2@2=BWD\n"},
    {"a week number of many digits", "character: X\nweek 00012345: DUT\n",
     "character@1=X\nproblem@2: \"week 00012345\" is no week of the month; the weeks are week 1 "
     "to week 4\n"},
    {"an order keeps its case and its colons", "character: X\nweek 1: car::gam50:\n",
     "character@1=X\nweek 1@2=car::gam50:\n"},
};

void PrintTo(const letter_case& c, std::ostream* out) {
    *out << c.what;
}

class letter_form : public testing::TestWithParam<letter_case> {};

TEST_P(letter_form, ReadsAsExpected) {
    const letter_case& c = GetParam();
    EXPECT_EQ(summary(read_letter(c.letter)), c.read) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Letters, letter_form, testing::ValuesIn(letter_cases));

} // namespace
