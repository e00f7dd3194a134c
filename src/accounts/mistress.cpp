// placeholder
#include "accounts/mistress.hpp"

void do_miss(int) {}
