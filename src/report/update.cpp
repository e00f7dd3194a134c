// placeholder
#include "report/update.hpp"

void update() {}
void tidy_up(const std::string&) {}
