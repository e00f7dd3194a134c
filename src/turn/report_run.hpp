// turn-report: the players' letters and the campaign page made again from history/ alone.
#pragma once

#include <string>
#include <vector>

// The text of --help.
extern const char* const report_usage;

// Makes again the letters of the month named in `args` (every kept month when there is none)
// and the campaign page, in the folder of the current directory. `args` are the command-line
// arguments after the program name. Returns the exit status: 0 all made, 1 something could not
// be made, 2 wrong use.
int run_report(const std::vector<std::string>& args);
