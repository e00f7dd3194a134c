// The checks of a month's folder, worded for the game master: every problem with its file, its
// line and what is wrong. The verdicts are those of the stages `turn` runs before the month.
#pragma once

#include <string>
#include <vector>

#include "data/month_state.hpp"
#include "data/problem.hpp"

using diagnostic = problem;

// "file:line: message", "file:line: warning: message", or "file: message" for the file as a
// whole.
std::string diagnostic_text(const diagnostic& found);

struct month_state;

// Every problem of character number k (errors and warnings) in the order of his file's lines.
// The control file, the ladies and all character files must have been read into state.inputs.
std::vector<problem> character_problems(const month_state& state, int number);

struct folder_check {
    std::vector<diagnostic> problems; // errors and warnings
    // Why the checks ended before judging the character files; empty when every check ran.
    std::string cut_short;
    // The numbers of the characters whose files were judged, in order.
    std::vector<int> checked;
};

// Runs the checks of `turn` up to the start of the month in the current folder: the control
// file, the month already processed, the ladies file, the character files, the orders and the
// names, and the warnings. The files are read into the month `state` as `turn` reads them; no die
// is rolled and no file is written, renamed or appended to. `only` lists the character numbers
// to judge (empty: all); the other characters' files are still read, since orders name them.
// What is read besides the records goes into its inputs; character files they hold already
// (characters_read) are judged as they stand there, not read again.
folder_check check_folder(month_state& state, const std::vector<int>& only);

// The warnings turn-check gives on a folder that passes, in its order, for turn to show before
// it plays the month: the control file's, the month's place after the last one played, each
// character's and the folder's. The files must have been read into state, and have passed.
std::vector<problem> month_warnings(const month_state& state);
