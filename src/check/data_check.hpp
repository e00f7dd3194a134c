// The check of every named regiment, rank, club, mistress, post and title.
#pragma once

#include <string>

#include "data/month_state.hpp"
#include <vector>

// One named value of a character that is in none of its lists.
struct name_problem {
    int value = 0;            // the value's position among the 30 of the file (0-based)
    const char* message = ""; // the console message, with the character's number for %2d
    std::string what;         // the value and what it must be, worded for a person
};

// The seven name checks of character index i, in their fixed order. Empty when all names are
// legal. Both `turn` and `turn-check` judge by it.
std::vector<name_problem> name_problems(const month_state& state, int i);

struct month_state;

// Returns the number of failed checks over all characters (reader problems included, as the
// month read them into state).
int parse_dat(const month_state& state);
