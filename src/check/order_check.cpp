// placeholder: the order check is built by its own issue
#include "check/order_check.hpp"

int parse() { return 0; }
int strnchk(std::string, int, int) { return 0; }
