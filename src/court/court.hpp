// Courting ladies, rivals and doorstep duels.
#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;

void court(month_state& state, month_files& folder, int& week_cost, int& week_sp, int i, int w,
           const std::string& action);
void do_court(month_state& state, int i, int rival, int lady, int effort, int penalty);
// Scans upward from character 0, passes over i, and returns the first whose act in week w courts
// lady_name; -1 if none.
int who_else(month_state& state, const std::string& lady_name, int w, int i);
