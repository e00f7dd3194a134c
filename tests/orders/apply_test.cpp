// Finding the character a letter names, and the order lines replaced with every other byte kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/files.hpp"
#include "orders/apply.hpp"
#include "orders/reply.hpp"

namespace {

// The numbers here are chosen for the cases below: GM plays two characters, so one player's name
// can stand for two files, the gap after 3 leaves "4" naming nobody, and 12 needs two digits read.
// CHARLES_12 has digits in his name as well.
const std::vector<roster_entry> roster = {
    {1, "PIERRE_DU_VAL", "JEAN_MARTIN"},
    {2, "ARMAND_DE_ROCHE", "GM"},
    {3, "GASTON_LEBLANC", "GM"},
    {12, "CHARLES_12", "ANNE"},
};

struct naming_case {
    const char* text;
    // File numbers expected, in the roster's order; empty when nobody is named.
    std::vector<int> named;
};

// Case does not count, and an underscore, a tab or a run of blanks all separate words alike. The
// whole name must match: "PIERRE" is too short and "PIERRE DU VALET" too long. "03" is file 3,
// while the number of twenty digits is beyond 64 bits and must name nobody instead of wrapping
// round to some file.
const naming_case naming_cases[] = {
    {"PIERRE_DU_VAL", {1}},
    {"pierre du val", {1}},
    {"  Pierre   du\tVal ", {1}},
    {"PIERRE DU VALET", {}},
    {"PIERRE", {}},
    {"jean_martin", {1}},
    {"Jean Martin", {1}},
    {"GM", {2, 3}},
    {"3", {3}},
    {"03", {3}},
    {"#2", {2}},
    {"char2", {2}},
    {"CHAR 12", {12}},
    {"char12.tqf", {12}},
    {"char1.TQF", {1}},
    {"4", {}},
    {"0", {}},
    {"99999999999999999999", {}},
    {"char", {}},
    {"#", {}},
    {"", {}},
    {"anne", {12}},
};

TEST(characters_named, ByFileNumberNameOrPlayer) {
    for (const naming_case& c : naming_cases) {
        // The quotes in the failure text make leading blanks and the empty text visible.
        EXPECT_EQ(characters_named(c.text, roster), c.named) << '"' << c.text << '"';
    }
}

TEST(order_line_text, IsNextMonthsLineAndKeepsABlankBeforeTheComment) {
    EXPECT_EQ(order_line_text("DUT", 1), "DUT                     : week#1 actions");
    // The order is filled up with blanks to 24 columns: 21 characters here, so three blanks before
    // the colon.
    EXPECT_EQ(order_line_text("CAR:GAM50:PRA:BWD:DUT", 4),
              "CAR:GAM50:PRA:BWD:DUT   : week#4 actions");
    // With 23 characters the filling is down to its last blank.
    EXPECT_EQ(order_line_text(std::string(23, 'D'), 2), std::string(23, 'D') + " : week#2 actions");
    // 39 characters are past the 24 columns, so no filling is left, yet one blank must still part
    // the order from the comment.
    EXPECT_EQ(order_line_text(std::string(39, 'D'), 3), std::string(39, 'D') + " : week#3 actions");
}

// 30 value lines "value<n> note<n>", with the given line end.
std::string thirty_lines(const std::string& end) {
    std::string text;
    for (int n = 1; n <= 30; ++n) {
        // The two blanks after the number make each search exact: "value1  note 1" is not found
        // inside "value10  note 10".
        text += "value" + std::to_string(n) + "  note " + std::to_string(n) + end;
    }
    return text;
}

std::string applied(const std::string& text, const week_orders& orders) {
    std::string content;
    std::string why;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(with_orders(split_lines(text), orders, content, why)) << why;
    return content;
}

TEST(with_orders, ReplacesOnlyTheOrderLinesOfTheWeeksGiven) {
    const std::string text = thirty_lines("\n") + "Notes: owes 20 crowns\n";
    std::string expected = text;
    const std::string old_line = "value5  note 5\n";
    expected.replace(expected.find(old_line), old_line.size(),
                     "CAM                     : week#2 actions\n");
    // The four slots are weeks 1 to 4, and nullopt leaves that week's line as it was.
    EXPECT_EQ(applied(text, {std::nullopt, "CAM", std::nullopt, std::nullopt}), expected);
}

TEST(with_orders, KeepsCrlfOnEveryLineAndTheEndOfTheLastLine) {
    std::string text = thirty_lines("\r\n");
    // The last line has no line end and must not gain one.
    text += "no line end";
    std::string expected = text;
    for (int w = 1; w <= 4; ++w) {
        const std::string old_line =
            "value" + std::to_string(3 + w) + "  note " + std::to_string(3 + w) + "\r\n";
        expected.replace(expected.find(old_line), old_line.size(),
                         order_line_text("PRA", w) + "\r\n");
    }
    EXPECT_EQ(applied(text, {"PRA", "PRA", "PRA", "PRA"}), expected);
}

TEST(with_orders, BlankLinesHoldNoValueAndStayWhereTheyAre) {
    // The reader takes the k-th value from the k-th line that is not blank.
    const std::string head = "value1\nvalue2\nvalue3\n\n   \nvalue4\n";
    // The two blank lines push value4 down to the sixth line of the file, but it is still the
    // fourth value and so week 1's line.
    std::string text = head;
    for (int n = 5; n <= 30; ++n) {
        text += "value" + std::to_string(n) + "\n";
    }
    const std::string content = applied(text, {"WAR", std::nullopt, std::nullopt, "BWD"});
    EXPECT_EQ(content.substr(0, content.find("value5")),
              "value1\nvalue2\nvalue3\n\n   \n" + order_line_text("WAR", 1) + "\n");
    EXPECT_NE(content.find("\n" + order_line_text("BWD", 4) + "\nvalue8\n"), std::string::npos);
}

TEST(with_orders, RefusesAFileWithoutTheWeeksLine) {
    std::string content = "kept";
    std::string why;
    EXPECT_TRUE(with_orders(split_lines("a\nb\nc\nd\ne\n"),
                            {"DUT", std::nullopt, std::nullopt, std::nullopt}, content, why));
    EXPECT_FALSE(with_orders(split_lines("a\nb\nc\nd\ne\n"),
                             {std::nullopt, std::nullopt, "DUT", std::nullopt}, content, why));
    EXPECT_EQ(why, "the file has only 5 value lines, so the order of week 3 (value line 6) has no "
                   "line to go on");
}

TEST(letter_changes, WritesTheWeeksShowOffAndSpendAsNextMonthsFilesWriteThem) {
    order_letter letter;
    // Index 1 is week 2. The last number in each of these three is the line of the letter it was
    // read from, not a line of the character file.
    letter.week[1] = letter_order{"CAM", 3};
    letter.show_off = letter_show_off{1, 4};
    letter.spend = letter_spend{120, "for a new coat", 5};
    std::string content;
    std::string why;
    const std::string text = thirty_lines("\r\n");
    ASSERT_TRUE(with_lines(split_lines(text), letter_changes(letter), content, why)) << why;
    std::string expected = text;
    const std::pair<std::string, std::string> lines[] = {
        {"value3  note 3", "1                       :Conspicious consumption [1/0]"},
        {"value5  note 5", "CAM                     : week#2 actions"},
        {"value8  note 8",
         "120                     :Purchase .. out of pocket etc: for a new coat"},
    };
    for (const auto& [old_line, new_line] : lines) {
        // The "\r" is searched for but not replaced, so the expected text keeps its CRLF.
        expected.replace(expected.find(old_line + "\r"), old_line.size(), new_line);
    }
    EXPECT_EQ(content, expected);
    // Without words the line is next month's own.
    EXPECT_EQ(purchase_line_text(0, ""), "0                       :Purchase .. out of pocket etc");
    EXPECT_EQ(purchase_line_text(99999, ""),
              "99999                   :Purchase .. out of pocket etc");
    EXPECT_EQ(consp_line_text(0), "0                       :Conspicious consumption [1/0]");

    // A file too short for line 8.
    letter.week[1].reset();
    letter.show_off.reset();
    EXPECT_FALSE(
        with_lines(split_lines("a\nb\nc\nd\ne\nf\ng\n"), letter_changes(letter), content, why));
    EXPECT_EQ(why, "the file has only 7 value lines, so the purchase (value line 8) has no line "
                   "to go on");
}

// The numbers are weeks counted from 1, not indexes; commas part them and "and" comes before the
// last.
TEST(weeks_words, NamesTheWeeks) {
    EXPECT_EQ(weeks_words({}), "");
    EXPECT_EQ(weeks_words({3}), "week 3");
    EXPECT_EQ(weeks_words({2, 4}), "weeks 2 and 4");
    EXPECT_EQ(weeks_words({1, 2, 4}), "weeks 1, 2 and 4");
}

} // namespace
