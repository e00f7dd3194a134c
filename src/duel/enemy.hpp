#pragma once

#include "data/month_state.hpp"

class month_files;

// Finds and fights the enemies character i meets while carousing or toadying in week w.
void enemy_chk(month_state& state, month_files& folder, int& sp, int i, int w);
