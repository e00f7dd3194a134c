// The actions a character performs by himself, the weekly recovery and the month's gambling.
#pragma once

#include <string>

void duties(int& week_cost, int& week_sp);
void war(int& week_cost, int& week_sp, int i, int w);
void car(int& week_cost, int& week_sp, int i);
void carwith(int& week_cost, int& week_sp, int i);
void practice(int& week_cost, int& week_sp, int i);
void bawdy(int& week_cost, int& week_sp, int i);
void gamble(int& week_cost, int& week_sp, int i, const std::string& action);
void heal(int i);
void tot_gam(int i);
