// The summary list <MON>.LIS.
#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;

void summary(month_state& state, month_files& folder, const std::string& month_name);
// Edits `text` in place; its first character is never changed.
void trim(std::string& text);
