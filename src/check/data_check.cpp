// placeholder: the data check is built by its own issue
#include "check/data_check.hpp"

int parse_dat() { return 0; }
