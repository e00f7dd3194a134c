// The fixed monthly items of every character's accounts.
#pragma once

#include "data/month_state.hpp"

// Must run before apply_month_totals, which sums these items and then changes the social level
// that do_supp reads.
void init_proc(month_state& state);

void do_supp(month_state& state, int& supp_cost, int& supp_sp, int i);
void do_rank(month_state& state, int& rank_cost, int& rank_sp, int i);
void do_club(month_state& state, int& club_cost, int& club_sp, int i);
void do_mpost(month_state& state, int& mpost_cost, int& mpost_sp, int i);
void do_cpost(month_state& state, int& cpost_cost, int& cpost_sp, int i);
// Also changes the character's own mention counts, so it is not repeatable within a month.
void do_mid(month_state& state, int& mid_sp, int i);
void do_horse(month_state& state, int& horse_cost, int i);
void do_title(month_state& state, int& title_cost, int i);
