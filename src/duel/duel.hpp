// One duel, fought blow by blow and told in the duel log duels.tqf.
#pragma once

#include <string>
#include <string_view>

#include "data/month_files.hpp"
#include "data/month_state.hpp"

// A's points go to sp_a; B's straight into B's week entry of week w.
void do_duel(month_state& state, month_files& folder, int& sp_a, int a, int b, int w);
void where_damage(int roll, text_writer& log);

// The two lines that head an enemy meeting or a doorstep duel in the log, before do_duel: the
// rule of stars and `occasion` ("Enemies meet and duel in week#2\n\n"). A log that cannot take
// them ends the run: the console says `console_error`, and when the lines were lost after the
// log was opened, standard error says which heading (`heading`) was not written.
void write_duel_heading(month_files& folder, const std::string& occasion,
                        std::string_view console_error, std::string_view heading);

// Rounds after which a duel is decided by comparing endurance.
constexpr int duel_round_limit = 1000;
