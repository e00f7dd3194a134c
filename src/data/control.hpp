// The control file CTRL.TQF: numbers of characters and ladies, the month and the year.
#pragma once

#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/problem.hpp"

constexpr int first_year = 1600;
constexpr int last_year = 1650;

// One thing wrong with a control file, as read_control read it.
struct control_fault {
    problem found;
    // The text turn prints on standard output when it stops on this fault; empty: turn names
    // the problem on standard error instead.
    std::string console;
    int rank = 0; // turn stops on the fault of the lowest rank: month, year, then the counts
};

// The values of a control file: a missing or unreadable line leaves its value at 0 (or an
// empty month).
struct control_values {
    int pcnum = 0;
    int npcnum = 0;
    int ladynum = 0;
    std::string month;
    int year = 0;
    int totnum = 0; // pcnum + npcnum, held within +-1000000
};

struct control_read {
    control_values values;
    // Everything wrong with the file, in the order of its lines. Empty when the month can be
    // played. Both turn and turn-check judge by it.
    std::vector<control_fault> faults;
    // Numbers that are read, but surely not as meant.
    std::vector<problem> warnings;
};

// Reads the lines of a control file. Prints nothing.
control_read read_control(const std::vector<text_line>& lines);

// The month's counts from the control file: pcnum, npcnum, ladynum, game_month, game_year and
// totnum.
void take_control(month_state& state, const control_values& values);

// True when the month names one of the twelve of the rules.
bool is_month(const std::string& name);

// Reads CTRL.TQF (its bytes kept in inputs) into play and makes the checks of month, year and
// counts; stops the run on failure.
void get_control(month_state& state);

// The seed of the month's dice: the sum of all characters' wealth (wrapping in 32 bits)
// modulo 32767, as an unsigned 32-bit value.
unsigned int month_seed(const month_state& state);
