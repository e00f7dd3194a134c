// The layout of a character file in one table: one row per value line, in the order of the file.
// The reader, the writer of next month's file, turn-orders, turn-undo, the checker and the
// letters all take the positions, labels and texts of the lines from here.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "data/records.hpp"

constexpr int char_value_lines = 30;

// The 30 value lines of a character file, in their order. This is the one numbering of value
// lines; people count them from 1 (value_line_number).
enum value_line : int {
    line_player,
    line_name,
    line_consp,
    line_week1,
    line_week2,
    line_week3,
    line_week4,
    line_purchase,
    line_line9,
    line_sl,
    line_regt,
    line_rank,
    line_strength,
    line_constitution,
    line_endurance,
    line_line16,
    line_line17,
    line_expertise,
    line_allowance,
    line_wealth,
    line_mistress,
    line_house,
    line_mil_post,
    line_civ_post,
    line_mid,
    line_mid1,
    line_mid2,
    line_mid3,
    line_club,
    line_title,
};

// The value line of week w's order (1..4).
constexpr value_line order_line(int w) {
    return static_cast<value_line>(line_week1 + w - 1);
}

// The number people give a value line: the first is value line 1.
constexpr int value_line_number(value_line v) {
    return static_cast<int>(v) + 1;
}

enum class value_kind {
    number, // a whole number
    real,   // a number with decimals (the expertise)
    word,   // a name or word: the first word of the line
    order,  // a week's order: the first word of the line, the rest a comment
};

// What next month's file holds on the line.
enum class next_month {
    copied,  // the line as the game master wrote it
    reset,   // `reset_to`, for the game master to fill in again
    current, // the value as the month left it
};

struct value_line_row {
    value_line line;
    const char* label; // as the reader's problems name the value
    value_kind kind;
    // number: the characters read (0: any number within low..high); word, order: the longest
    // value; real: unused (within -expertise_limit..expertise_limit).
    std::size_t width = 0;
    int low = 0;
    int high = 0;
    // The field of char_rec the line fills: the one that matches the kind (an order fills
    // week_act[week - 1]).
    int char_rec::*number = nullptr;
    float char_rec::*real = nullptr;
    std::string char_rec::*word = nullptr;
    int week = 0;
    next_month next = next_month::copied;
    const char* reset_to = ""; // the value a reset line is written with
    // What follows the value on the line next month's file writes (reset and current lines).
    const char* comment = "";
};

// Bounds, far beyond any real game, that keep every later rule free of overflow. Numbers
// read without a width limit must lie within them; the reader records a value outside.
constexpr int house_limit = 30;             // house level -30..30 (2^30 is the largest upkeep)
constexpr int plain_number_limit = 1000000; // conspicuous consumption, mentions in despatches
constexpr double expertise_limit = 1000000.0;
// The endurance line holds three characters.
constexpr int endurance_limit = 999;
// The longest order the reader takes from an order line.
constexpr std::size_t order_length_limit = 39;

// Row v describes value line v.
extern const std::array<value_line_row, char_value_lines> char_schema;

inline const value_line_row& schema_row(value_line v) {
    return char_schema[static_cast<std::size_t>(v)];
}

// The text field of a word or order line, the number of a number line.
std::string& word_of(char_rec& rec, const value_line_row& row);
const std::string& word_of(const char_rec& rec, const value_line_row& row);
int& number_of(char_rec& rec, const value_line_row& row);
int number_of(const char_rec& rec, const value_line_row& row);
// The value of a number or real line as a number.
double numeric_value(const char_rec& rec, const value_line_row& row);

// The value columns before a line's comment in the files turn writes.
constexpr int value_column_width = 24;

// The line that next month's file holds for value line v of rec, ended by `end`; an empty text
// for a line copied as it was written.
std::string next_month_line(const char_rec& rec, value_line v, const char* end = "\n");

// Whether the game master fills the line in afresh each month (conspicuous consumption, the
// orders, purchases): next month's file resets it.
inline bool filled_in_each_month(value_line v) {
    return schema_row(v).next == next_month::reset;
}

// Week w's order line as turn-orders writes it (without its line end): a blank always stands
// between the order and the comment, so the order ends where the reader ends it.
std::string typed_order_line(const std::string& order, int w);
