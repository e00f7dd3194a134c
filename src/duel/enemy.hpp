#pragma once

// Finds and fights the enemies character i meets while carousing or toadying in week w.
void enemy_chk(int& sp, int i, int w);
