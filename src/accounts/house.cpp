// placeholder
#include "accounts/house.hpp"

void do_house(int&, int&, int) {}
