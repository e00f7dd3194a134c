// placeholder
#include "report/summary.hpp"

void summary(const std::string&) {}
void trim(std::string&) {}
