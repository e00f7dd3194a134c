// The character files char1.tqf .. charN.tqf: 30 value lines, one value at the start of each
// non-blank line, the rest of the line a comment.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/char_schema.hpp"
#include "data/files.hpp"
#include "data/records.hpp"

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

// The index of the physical line (0-based) that holds each value line, entry v for value line v,
// or -1 for a value line the file does not have. Blank lines hold no value.
std::vector<int> value_line_positions(const std::vector<text_line>& lines);

// Reads char1.tqf .. char<totnum>.tqf into charlist; returns 0. A missing file stops the run.
int chget();
