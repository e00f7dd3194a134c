// turn-check: the game master's check of a month's folder before he runs the month.
#pragma once

#include <string>

#include "data/month_state.hpp"
#include <string_view>
#include <vector>

// The usage text of turn-check.
std::string_view check_usage();

// The words of character index i's order for week w (1..4), as the gossip sheet will word the
// week: every action described, no action carried out.
std::string week_forecast(month_state& state, int i, int w);

// Checks the folder in the current directory and prints the report on standard output:
// one line per problem and a count line, or, when all is right, each checked character's four
// weeks and "no errors found". `args` are the command-line arguments after the program name:
// none (check every character) or character file names charN.tqf. Returns the exit status:
// 0 all right, 1 problems found, 2 an argument that is no character file name.
int run_check(const std::vector<std::string>& args);
