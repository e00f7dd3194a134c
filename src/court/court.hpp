// Courting ladies, rivals and doorstep duels.
#pragma once

#include <string>

class month_files;

void court(month_files& folder, int& week_cost, int& week_sp, int i, int w,
           const std::string& action);
void do_court(int i, int rival, int lady, int effort, int penalty);
int who_else(const std::string& lady_name, int w, int i);
