#pragma once

// Settles the month's mistress item of character i from the mistress state in miss_sp.
void do_miss(int i);
