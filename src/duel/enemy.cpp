// placeholder
#include "duel/enemy.hpp"

void enemy_chk(int&, int, int) {}
