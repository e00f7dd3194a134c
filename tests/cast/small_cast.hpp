// The small game folders the tests of turn-cast's faults run on: three players and one
// non-player character, played for a month (year one) or for MAR and APR 1632 and MAR 1633
// (year two: last year's MAR archives kept with the month), and what a change of the cast makes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/child_run.hpp"

namespace test {

// CTRL.TQF, ladies.tqf (LOUISE, BRUNO's mistress) and ALAIN, BRUNO, CYRIL (players), DENIS (a
// non-player character), before the first month; roster.txt (mode 600) with a comment and the
// lines of small_roster_lines (ALAIN's without his name, none for CYRIL).
void write_small_cast(const std::filesystem::path& dir);
extern const char* const small_roster_lines;
// The same, played: MAR 1632 (year 1), or MAR and APR 1632 and MAR 1633 (year 2).
void play_small_cast(const std::filesystem::path& dir, int year);

// A new player's character file for turn-cast add, outside any game folder.
std::string newcomer_file(const std::filesystem::path& where, const std::string& name);

// The game files and the record of the cast with its set-aside files: what a change makes,
// and the mode of every roster.txt among them (as "NAME (mode)").
std::map<std::string, std::string> cast_view(const std::filesystem::path& dir);

// turn-cast run in a forked child with its output (see cast_in_child).
child_run cast_run_in_child(const std::filesystem::path& dir, const std::vector<std::string>& args,
                            long fault_at, bool crash);

} // namespace test
