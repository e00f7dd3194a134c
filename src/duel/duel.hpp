// One duel, fought blow by blow and told in the duel log duels.tqf.
#pragma once

#include "data/files.hpp"

// A's points go to sp_a; B's straight into B's week entry of week w.
void do_duel(int& sp_a, int a, int b, int w);
void where_damage(int roll, text_writer& log);

// Rounds after which a duel is decided by comparing endurance.
constexpr int duel_round_limit = 1000;
