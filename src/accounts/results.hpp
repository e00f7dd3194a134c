// The results sheets charN.res; writing one applies the month to the character.
#pragma once

#include "data/files.hpp"

void dump_results();
void write_results(int i, text_writer& out);
