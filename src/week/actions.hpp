// The actions a character performs by himself, the weekly recovery and the month's gambling.
#pragma once

#include <string>

#include "data/month_state.hpp"

void duties(int& week_cost, int& week_sp);
void war(month_state& state, int& week_cost, int& week_sp, int i, int w);
void car(month_state& state, int& week_cost, int& week_sp, int i);
void carwith(month_state& state, int& week_cost, int& week_sp, int i);
void practice(month_state& state, int& week_cost, int& week_sp, int i);
void bawdy(month_state& state, int& week_cost, int& week_sp, int i);
void gamble(month_state& state, int& week_cost, int& week_sp, int i, const std::string& action);
void heal(month_state& state, int i);
void tot_gam(month_state& state, int i);
