#pragma once

#include "data/month_state.hpp"

// Settles the month's mistress item of character i from the mistress state in miss_sp.
void do_miss(month_state& state, int i);
