// placeholder
#include "duel/challenge.hpp"

void duel(int&, int, int, const std::string&) {}
