// placeholder
#include "week/toady.hpp"

void toady(int&, int&, int, int, const std::string&) {}
void tdy_chk(int, int, int, int&, int&) {}
int who_toady(const std::string&) { return -1; }
