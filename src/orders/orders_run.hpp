// turn-orders: a player's order letter written into his character file and answered.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"

// Exit statuses of turn-orders (their names in base/exit_status.hpp).
constexpr int orders_written = exit_orders_written;
constexpr int orders_wrong = exit_orders_wrong;
constexpr int orders_refused = exit_orders_refused;
constexpr int orders_reply_lost = exit_orders_reply_lost;

// The text of --help.
extern const char* const orders_usage;

// Applies the letter to the folder in the current directory and writes the reply. `args` are
// the command-line arguments after the program name: [--reply FILE] [LETTER]; without LETTER
// the letter is read from `standard_input`. Returns the exit status.
int run_orders(const std::vector<std::string>& args, std::istream& standard_input);
