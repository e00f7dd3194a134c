// placeholder
#include "week/actions.hpp"

void duties(int&, int&) {}
void war(int&, int&, int, int) {}
void car(int&, int&, int) {}
void carwith(int&, int&, int) {}
void practice(int&, int&, int) {}
void bawdy(int&, int&, int) {}
void gamble(int&, int&, int, const std::string&) {}
void heal(int) {}
void tot_gam(int) {}
