// The character files char1.tqf .. charN.tqf: 30 value lines, one value at the start of each
// non-blank line, the rest of the line a comment.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/records.hpp"

constexpr int char_value_lines = 30;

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
void read_character(const std::vector<text_line>& lines, char_rec& rec,
                    std::vector<read_problem>& problems);

// The index of the physical line (0-based) that holds each of the 30 values, or -1 for a value
// line the file does not have. Blank lines hold no value.
std::vector<int> value_line_positions(const std::vector<text_line>& lines);

// Reads char1.tqf .. char<totnum>.tqf into charlist; returns 0. A missing file stops the run.
int chget();
