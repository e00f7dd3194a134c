// The check of the weekly orders, before anything of the month is resolved.
#pragma once

#include <string>

// Checks the four orders of every character; returns the number of order strings in error.
int parse();

// Checks one order string of character index i for week w (1..4); 0 when it is right, -1
// otherwise (after printing its message).
int strnchk(std::string order, int i, int w);
