#pragma once

#include <string>

#include "data/month_state.hpp"

void toady(month_state& state, int& week_cost, int& week_sp, int i, int w,
           const std::string& action);
void tdy_chk(month_state& state, int k, int i, int w, int& week_cost, int& week_sp);
// The index of the partner the order's leading TDY/TDM action toadies to, or -1.
int who_toady(month_state& state, const std::string& order);
