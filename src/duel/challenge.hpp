#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;

// A DUL action of character i in week w.
void duel(month_state& state, month_files& folder, int& week_sp, int i, int w,
          const std::string& action);
