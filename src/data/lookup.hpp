// The lookups every stage makes in the run's tables: the counts in use, a character by index,
// a lady or a character by name. Names are compared exactly; only the entries in use are seen.
#pragma once

#include <string>

#include "data/records.hpp"

// totnum and ladynum, kept within 0..50 so that no loop can leave the tables.
int character_count();
int lady_count();

// Character index i (0-based) of charlist.
char_rec& character(int i);

// The index of the first lady (of misses) or character (of charlist) of the name, or -1.
int find_lady(const std::string& name);
int find_character_named(const std::string& name);
