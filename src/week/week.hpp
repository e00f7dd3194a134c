// The four weeks: every character's orders, action by action.
#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;

void proc_week(month_state& state, month_files& folder);
void get_act(month_state& state, month_files& folder, int i, int w);
void do_week(month_state& state, month_files& folder, int i, int w, std::string action,
             int& week_cost, int& week_sp);
