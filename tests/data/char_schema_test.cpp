// The table of the character file's value lines against the files the months wrote: the golden
// months keep each month's input (charK.<MON>) beside the file written for the next month
// (charK.tqf), so every row's comment, reset value and "copied or not" can be seen in them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/scan.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

fs::path golden(int month) {
    return fs::path(TURN_SOURCE_DIR) / "tests" / "golden" / ("month" + std::to_string(month));
}

const char* const golden_month[] = {"", "MAR", "APR", "MAY"};

TEST(CharSchema, RowsAreTheValueLinesInTheirOrder) {
    for (int v = 0; v < char_value_lines; ++v) {
        EXPECT_EQ(char_schema[static_cast<std::size_t>(v)].line, v);
    }
    for (int w = 1; w <= 4; ++w) {
        EXPECT_EQ(schema_row(order_line(w)).kind, value_kind::order);
        EXPECT_EQ(schema_row(order_line(w)).week, w);
    }
}

// Each row names exactly the field its kind fills, so the reader never writes through a null
// member pointer.
TEST(CharSchema, EachRowFillsOneFieldOfItsKind) {
    for (const value_line_row& row : char_schema) {
        const int fields = (row.number != nullptr) + (row.real != nullptr) + (row.word != nullptr) +
                           (row.week != 0);
        EXPECT_EQ(fields, 1) << row.label;
        switch (row.kind) {
        case value_kind::number:
            EXPECT_NE(row.number, nullptr) << row.label;
            EXPECT_TRUE(row.width > 0 || row.low < row.high) << row.label;
            break;
        case value_kind::real:
            EXPECT_NE(row.real, nullptr) << row.label;
            break;
        case value_kind::word:
            EXPECT_NE(row.word, nullptr) << row.label;
            EXPECT_GT(row.width, 0u) << row.label;
            break;
        case value_kind::order:
            EXPECT_TRUE(row.week >= 1 && row.week <= 4) << row.label;
            break;
        }
        EXPECT_EQ(row.next == next_month::copied, *row.comment == '\0') << row.label;
    }
}

// Every line of the files the golden months wrote for the next month is the table's text for
// the value there, and every line the table copies stands as it did in the month's input.
TEST(CharSchema, TheTablesTextsAreTheLinesTheMonthsWrote) {
    int compared = 0;
    std::set<int> replaced_lines;
    for (int m = 1; m <= 3; ++m) {
        for (int k = 1; fs::exists(golden(m) / char_file_name(k)); ++k) {
            const auto written = split_lines(test::read_file(golden(m) / char_file_name(k)));
            const auto input =
                split_lines(test::read_file(golden(m) / strf("char%d.%s", k, golden_month[m])));
            auto [next, problems, next_layout] = read_character(written);
            ASSERT_TRUE(problems.empty()) << golden(m) / char_file_name(k);
            const std::vector<int> at = value_line_positions(written);
            const std::vector<int> was = value_line_positions(input);
            for (const value_line_row& row : char_schema) {
                const auto here = static_cast<std::size_t>(at[static_cast<std::size_t>(row.line)]);
                const auto there =
                    static_cast<std::size_t>(was[static_cast<std::size_t>(row.line)]);
                const std::string& line = written[here].text;
                if (row.next == next_month::copied) {
                    EXPECT_EQ(line, input[there].text) << "month " << m << " char" << k << " "
                                                       << row.label << ": a copied line changed";
                } else {
                    replaced_lines.insert(row.line);
                    EXPECT_EQ(line + "\n", next_month_line(next, row.line))
                        << "month " << m << " char" << k << " " << row.label;
                    if (row.next == next_month::reset) {
                        EXPECT_EQ(first_word(line), row.reset_to) << row.label;
                    }
                }
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 3 * 30);
    // What turn-undo lets the game master change before undoing: the lines he fills in anew.
    for (value_line v :
         {line_consp, line_week1, line_week2, line_week3, line_week4, line_purchase}) {
        EXPECT_TRUE(filled_in_each_month(v)) << schema_row(v).label;
    }
    EXPECT_EQ(replaced_lines.size(), 15u);
}

TEST(CharSchema, NextMonthsLineKeepsTheLineEndItIsGiven) {
    char_rec rec;
    rec.sl = 7;
    EXPECT_EQ(next_month_line(rec, line_sl, "\r\n"), "7                       :Current SL\r\n");
    EXPECT_EQ(next_month_line(rec, line_week2), "DUT                     : week#2 actions\n");
    EXPECT_EQ(next_month_line(rec, line_name), "");
    EXPECT_EQ(typed_order_line(std::string(30, 'D'), 3),
              std::string(30, 'D') + " : week#3 actions");
}

TEST(SplitLines, ACarriageReturnBeforeALineFeedIsTheLineEnd) {
    const std::vector<text_line> lines = split_lines("a\r\nb\n\r\nc\rd\re\r");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (text_line{"a", true, true}));
    EXPECT_EQ(lines[1], (text_line{"b", true, false}));
    EXPECT_EQ(lines[2], (text_line{"", true, true}));
    // A CR that ends no line is part of the text.
    EXPECT_EQ(lines[3], (text_line{"c\rd\re\r", false, false}));
    EXPECT_EQ(joined_lines(lines), "a\r\nb\n\r\nc\rd\re\r");
}

} // namespace
