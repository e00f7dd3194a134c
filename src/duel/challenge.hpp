#pragma once

#include <string>

// A DUL action of character i in week w.
void duel(int& week_sp, int i, int w, const std::string& action);
