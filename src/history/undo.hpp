// turn-undo: takes back the last month of the record, so that every file outside history/ is
// byte for byte as it was before that month was played.
#pragma once

#include <string>
#include <vector>

#include "data/months.hpp"
#include "history/record.hpp"

// Finishes taking back the month a record in state "undoing" names, from the phase it shows,
// and makes the campaign page again without it; the record goes last. page_required: a page
// that cannot be made stops it with the record kept (turn-undo); otherwise that is a NOTE
// (turn, which makes the page again when it has played the month). Where files are not as the
// month left them, `mend` (when given) says how to put them back, as undo_obstacles_of does.
bool finish_undo(month_record r, std::string& why, bool page_required = false,
                 std::string* mend = nullptr);
// Takes back the month the record `r` (state undoing, its first phase) names: every step of
// every phase proven, and only then the record written and the phases taken. False with why
// when it stops; `changed` false: nothing was changed (with `mend` where files stood in the way),
// true: the record is there and the next run finishes it.
bool start_undo(month_record r, std::string& why, std::string& mend, bool& changed);

// What stands in the way of taking the month back, each file named; empty when nothing does.
// `mend`: how the game master puts them back ("back as the month left them (...)").
std::vector<std::string> undo_obstacles_of(const month_entry& last, std::string& mend);
// The steps of taking it back, as turn-undo --dry-run lists them.
std::vector<std::string> undo_steps(const month_entry& last);

// The program: args after its name ("--dry-run" lists what it would do). Returns the exit
// status: 0 done, 1 refused or failed (nothing changed, or the next run finishes it), 2 a bad
// argument.
int run_undo(const std::vector<std::string>& args);
