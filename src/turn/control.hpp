// The control file CTRL.TQF: numbers of characters and ladies, the month and the year.
#pragma once

#include <string>
#include <vector>

#include "data/files.hpp"

// Sets pcnum, npcnum, ladynum, game_month, game_year and totnum from the lines of a control
// file; a missing or unreadable line leaves its variable at 0 (or an empty month).
void read_control(const std::vector<text_line>& lines);

// Reads CTRL.TQF and makes the checks of month, year and counts; stops the run on failure.
void get_control();

// The seed of the month's dice: the sum of all characters' wealth (wrapping in 32 bits)
// modulo 32767, as an unsigned 32-bit value.
unsigned int month_seed();
