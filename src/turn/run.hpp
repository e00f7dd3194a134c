// One game month, from the control file to the rotation of the character files.
#pragma once

#include <string>
#include <vector>

#include "data/month_state.hpp"

// Runs the month in the current folder. Returns 0 when the month is complete; a stop returns
// its exit status (already reported on the console).
int run_turn();
// The same into a month value of the caller's, a new one (made with month_state{}): it holds
// the month's records as the run left them, and no other month is touched.
int run_turn(month_state& state);

// Stops the run (exit status -1) when this month has already been processed in this folder:
// its archives would be overwritten or refused half-way. Archives of the same month of an
// earlier year, kept in history/, are not in the way: their names are returned, for the month
// to take them out of the way.
std::vector<std::string> check_not_processed(const month_state& state);
