// The fixed monthly items of every character's accounts.
#pragma once

void init_proc();

void do_supp(int& supp_cost, int& supp_sp, int i);
void do_rank(int& rank_cost, int& rank_sp, int i);
void do_club(int& club_cost, int& club_sp, int i);
void do_mpost(int& mpost_cost, int& mpost_sp, int i);
void do_cpost(int& cpost_cost, int& cpost_sp, int i);
// Also changes the character: each call moves the window of mentions on by a month, so call it
// once per month played.
void do_mid(int& mid_sp, int i);
void do_horse(int& horse_cost, int i);
void do_title(int& title_cost, int i);
