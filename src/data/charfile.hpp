// The character files char1.tqf .. charN.tqf: 30 value lines, one value at the start of each
// non-blank line, the rest of the line a comment.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "data/char_schema.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"

// "char%d.tqf"
std::string char_file_name(int number);

// One character as read from the lines of his file: the record, every deviation from the
// layout (the values read up to a missing line stay in the record), and where the values stand.
struct character_read {
    char_rec rec;
    std::vector<read_problem> problems;
    char_layout layout;
};
character_read read_character(const std::vector<text_line>& lines);

// Character `number` (K) of the month from the lines of his file: the record into charlist,
// the lines, problems and layout into inputs (entry K-1).
void take_character(month_state& state, int number, std::vector<text_line> lines);

// Reads charK.tqf as take_character takes it, its bytes kept in inputs; false when the file
// cannot be read (the entries are then cleared). Prints nothing.
read_outcome read_char_file(month_state& state, int number);

// The index of the physical line (0-based) that holds each value line, entry v for value line v,
// or -1 for a value line the file does not have. Blank lines hold no value.
std::vector<int> value_line_positions(const std::vector<text_line>& lines);

// Reads char1.tqf .. char<totnum>.tqf into charlist and inputs; returns 0. A missing file
// stops the run.
int chget(month_state& state);
