// The four weeks: every character's orders, action by action.
#pragma once

#include <string>

void proc_week();
void get_act(int i, int w);
void do_week(int i, int w, std::string action, int& week_cost, int& week_sp);
