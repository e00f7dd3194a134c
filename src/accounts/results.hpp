// The results sheets charN.res; writing one applies the month to the character.
#pragma once

#include "data/month_files.hpp"

void dump_results(month_files& folder);
void write_results(int i, text_writer& out);
