// Next month's character files and the rotation of this month's.
#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;
struct month_inputs;

// Writes char<k>.upd from each character file's lines as the month read them (in inputs) and
// his record; a file the month did not read is read now.
void update(month_state& state, month_files& folder);
void tidy_up(month_state& state, month_files& folder, const std::string& month_name);
