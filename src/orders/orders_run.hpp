// turn-orders: a player's order letter written into his character file and answered.
#pragma once

#include <istream>
#include <string>
#include <vector>

// Exit statuses of turn-orders.
constexpr int orders_written = 0;    // written; the check finds no error
constexpr int orders_wrong = 1;      // written; the check finds errors or cannot judge his file
constexpr int orders_refused = 2;    // refused: nothing was changed
constexpr int orders_reply_lost = 3; // written, but the reply file could not be written

// The text of --help.
extern const char* const orders_usage;

// Applies the letter to the folder in the current directory and writes the reply. `args` are
// the command-line arguments after the program name: [--reply FILE] [LETTER]; without LETTER
// the letter is read from `standard_input`. Returns the exit status.
int run_orders(const std::vector<std::string>& args, std::istream& standard_input);
