// placeholder
#include "court/court.hpp"

void court(int&, int&, int, int, const std::string&) {}
void do_court(int, int, int, int, int) {}
int who_else(const std::string&, int, int) { return -1; }
