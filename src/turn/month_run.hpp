// turn-month: CTRL.TQF moved on to the month after the last one played.
#pragma once

#include <string>
#include <vector>

// The text of --help.
extern const char* const month_usage;

// Sets lines 4 and 5 of CTRL.TQF in the current folder to the month after the last one of
// history/months.txt, under the folder's lock, written whole or not at all. `args` are the
// command-line arguments after the program name. Returns the exit status.
int run_month(const std::vector<std::string>& args);
