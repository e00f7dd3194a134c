// placeholder
#include "duel/duel.hpp"

void do_duel(int&, int, int, int) {}
void where_damage(int, text_writer&) {}
