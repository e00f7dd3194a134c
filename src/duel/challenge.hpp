#pragma once

#include <string>

class month_files;

// A DUL action of character i in week w.
void duel(month_files& folder, int& week_sp, int i, int w, const std::string& action);
