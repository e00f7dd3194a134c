// The character files char1.tqf .. charN.tqf: 30 value lines, one value at the start of each
// non-blank line, the rest of the line a comment.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/records.hpp"

constexpr int char_value_lines = 30;

// The 30 value lines of a character file, in their order (0-based).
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
constexpr int order_line(int w) {
    return line_week1 + w - 1;
}

// Where a character's values stand in his file, as the reader found them.
struct char_layout {
    // The physical line (1-based) of each value; 0 for a value line the file does not have.
    std::array<int, char_value_lines> line{};
    // What follows the order word on each of the four order lines (the reader's comment).
    std::array<std::string, 4> order_rest;
    // What the reader read as written but warns of (problems holds what it refused).
    std::vector<read_problem> warnings;
};

// The layouts of the files read into charlist, entry k-1 for character k.
extern std::array<char_layout, max_entries> char_layouts;

// Bounds, far beyond any real game, that keep every later rule free of overflow. Numbers
// read without a width limit must lie within them; the reader records a value outside.
constexpr int house_limit = 30;             // house level -30..30 (2^30 is the largest upkeep)
constexpr int plain_number_limit = 1000000; // conspicuous consumption, mentions in despatches
constexpr double expertise_limit = 1000000.0;
// The endurance line holds three characters.
constexpr int endurance_limit = 999;
// The longest order the reader takes from an order line.
constexpr std::size_t order_length_limit = 39;

// "char%d.tqf"
std::string char_file_name(int number);

// Reads one character from the lines of his file into rec; every deviation from the layout is
// recorded in problems (the values read so far stay in the record).
// Where the values stand goes into `layout` when one is given.
void read_character(const std::vector<text_line>& lines, char_rec& rec,
                    std::vector<read_problem>& problems, char_layout* layout = nullptr);

// Reads charK.tqf into charlist, char_problems and char_layouts (entry K-1); false when the file
// cannot be opened (the entries are then cleared).
read_outcome read_char_file(int number);

// The index of the physical line (0-based) that holds each of the 30 values, or -1 for a value
// line the file does not have. Blank lines hold no value.
std::vector<int> value_line_positions(const std::vector<text_line>& lines);

// Reads char1.tqf .. char<totnum>.tqf into charlist; returns 0. A missing file stops the run.
int chget();
