#pragma once

// House upkeep, SP and (in the quarter months) the house's return.
void do_house(int& house_cost, int& house_sp, int i);
