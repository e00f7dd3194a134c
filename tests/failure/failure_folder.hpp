// Small game folders for the stops of a month, and the checks every stop must pass: the game
// master's files are untouched or kept under their archive name, and whatever the run wrote
// before it stopped is what a complete run of the same folder writes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/month_files.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace failure {

namespace fs = std::filesystem;

// A game folder before it is written: the control file's values, the ladies, the characters
// and any other files (an earlier duel log, say).
struct folder {
    int pc = 2;
    int npc = 1;
    int ladynum = 3;
    std::string month = "MAR";
    int year = 1632;
    std::vector<lady_rec> ladies;
    std::vector<char_rec> chars;
    std::map<std::string, std::string> files;

    char_rec& character(int number) { return chars.at(static_cast<std::size_t>(number - 1)); }
    lady_rec& lady(int number) { return ladies.at(static_cast<std::size_t>(number - 1)); }
};

// Three characters (CHAR_1 to CHAR_3, KM captains of HUNTERS on regimental duties all month),
// three ladies without lovers (LADY_AA, LADY_AB, LADY_AC) and last month's duel log. Nothing
// in its month rolls a die.
folder quiet();
// CHAR_1 and CHAR_2 challenge each other in week 1 (DUL2 and DUL1).
folder challenge();
// CHAR_1 of KM and CHAR_2 of CG, enemies in the same club, both carouse in week 1.
folder enemies();
// CHAR_1 courts LADY_AA in week 1; she is CHAR_2's mistress, and CHAR_2 carouses with her.
folder doorstep();

std::string control_text(const folder& f);
std::string lady_line(const lady_rec& lady);
std::string ladies_text(const std::vector<lady_rec>& ladies);
void write(const folder& f, const fs::path& dir);

// Every name in a folder with what it holds: a file's bytes, or a mark for a folder or a
// symbolic link (whose target is never read: /dev/full would never end).
using snapshot = std::map<std::string, std::string>;
snapshot take(const fs::path& dir);
std::string folder_mark();
std::string link_mark(const fs::path& target);
std::vector<std::string> names(const snapshot& files);
// The folder as a staged month would leave it: what the disk holds, the staged moves made and
// the staged files written (a tail appended to the file it grows).
snapshot staged_view(const fs::path& dir, const staged_folder& month);

// The game master's input files of a folder of `characters` characters.
bool is_input(const std::string& name, int characters);

// Checks, after a run that began with `before` and ended with `after`:
// - CTRL.TQF is untouched; each character file and the ladies file is untouched, or kept
//   byte for byte under its archive name (charK.<MON>, ladies.<MON>);
// - the duel log only grew, and only by what a complete run appends;
// - what stood in the way of the run is still there as it was, unless it was an output name
//   the run had to clear;
// - every output the run wrote (a new file in `after`) is byte for byte the one that a
//   complete run of the same folder (`complete`) left: a stop changes nothing that was
//   written before it. A charK.upd is compared with the complete run's new charK.tqf, and a
//   rewritten ladies.tqf with its new ladies.tqf.
void expect_nothing_lost(const snapshot& before, const snapshot& after, const snapshot& complete,
                         int characters, const std::string& month, const std::string& what);

} // namespace failure
