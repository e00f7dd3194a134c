// The control file CTRL.TQF: numbers of characters and ladies, the month and the year.
#pragma once

#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/problem.hpp"

constexpr int first_year = 1600;
constexpr int last_year = 1650;

// Sets pcnum, npcnum, ladynum, game_month, game_year and totnum from the lines of a control
// file; a missing or unreadable line leaves its variable at 0 (or an empty month).
void read_control(const std::vector<text_line>& lines);

// One thing wrong with a control file, as read_control read it.
struct control_fault {
    problem found;
    // The text turn prints on standard output when it stops on this fault; empty: turn names
    // the problem on standard error instead.
    std::string console;
    int rank = 0; // turn stops on the fault of the lowest rank: month, year, then the counts
};

// Everything wrong with the control file of these lines (read_control has read them), in the
// order of its lines. Empty when the month can be played. Both turn and turn-check judge by it.
std::vector<control_fault> control_faults(const std::vector<text_line>& lines);

// The warnings of the control file: numbers that are read, but surely not as meant.
std::vector<problem> control_warnings(const std::vector<text_line>& lines);

// True when the month names one of the twelve of the rules.
bool is_month(const std::string& name);

// Reads CTRL.TQF and makes the checks of month, year and counts; stops the run on failure.
void get_control();

// The seed of the month's dice: the sum of all characters' wealth (wrapping in 32 bits)
// modulo 32767, as an unsigned 32-bit value.
unsigned int month_seed();
