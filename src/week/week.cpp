// placeholder
#include "week/week.hpp"

void proc_week() {}
void get_act(int, int) {}
void do_week(int, int, std::string, int&, int&) {}
