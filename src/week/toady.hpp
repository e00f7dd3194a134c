#pragma once

#include <string>

void toady(int& week_cost, int& week_sp, int i, int w, const std::string& action);
void tdy_chk(int k, int i, int w, int& week_cost, int& week_sp);
// The index of the partner the order's leading TDY/TDM action toadies to, or -1.
int who_toady(const std::string& order);
