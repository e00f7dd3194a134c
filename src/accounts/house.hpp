#pragma once

#include "data/month_state.hpp"

// House upkeep, SP and (in the quarter months) the house's return.
void do_house(month_state& state, int& house_cost, int& house_sp, int i);
