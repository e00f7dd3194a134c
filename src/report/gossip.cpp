// placeholder
#include "report/gossip.hpp"

void explain_wk(std::string&, const std::string&, int) {}
void make_gossip() {}
