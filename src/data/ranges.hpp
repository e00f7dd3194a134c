// What a character may start the game with: the values the game master gives a new character,
// within which the first months stay fair. Beyond them a file is still playable; the checker
// only warns.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/char_schema.hpp"
#include "data/records.hpp"

struct start_range {
    std::string_view what; // as the guide and the warnings name it
    value_line line;       // the value line of the character file
    double low;
    double high;
    // The endurance: its top is the character's own strength x constitution, not `high`.
    bool up_to_maximum = false;
};

// In the order of the character file's lines.
extern const std::array<start_range, 7> new_character_ranges;

// One value of a new character outside its range.
struct range_problem {
    value_line line = line_player;
    std::string message; // the value, its range and what it is
};

// The values of rec that lie outside the starting ranges, in the order of the table.
std::vector<range_problem> new_character_problems(const char_rec& rec);

// "8..16", "0.00..5.00", or "1..strength x constitution" as the guide prints a range.
std::string range_text(const start_range& range);
