// Months kept in history/ the way turn keeps them, for tests and tools of the letters and the
// campaign page: plays a month in a game folder and, when turn has not kept it itself, assembles
// history/<YEAR>-<MON>/ and its block in history/months.txt from what the month read and wrote.
#pragma once

#include <filesystem>
#include <string>

namespace test {

struct kept_run {
    int status = 0;
    std::string id; // "1632-MAR"
    std::string out;
    std::string err;
    bool kept_by_turn = false; // turn had kept the month itself
};

// Plays the month of dir in this process with run_turn() and the month's own dice, then keeps
// it in history/ unless turn already did.
kept_run play_and_keep(const std::filesystem::path& dir);

// The text of a letter's section, between its heading (the title between two rules of '=')
// and the next; "(no section TITLE)" when the letter has none.
std::string letter_section(const std::string& letter, const std::string& title);

} // namespace test
