// placeholder
#include "accounts/results.hpp"

void dump_results() {}
void write_results(int, text_writer&) {}
