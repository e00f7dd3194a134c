#pragma once

class month_files;

// Finds and fights the enemies character i meets while carousing or toadying in week w.
void enemy_chk(month_files& folder, int& sp, int i, int w);
