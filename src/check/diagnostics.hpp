// The checks of a month's folder, worded for the game master: every problem with its file, its
// line and what is wrong. The verdicts are those of the stages `turn` runs before the month.
#pragma once

#include <string>
#include <vector>

struct diagnostic {
    std::string file;    // "CTRL.TQF", "ladies.tqf", "char3.tqf", ...
    int line = 0;        // the physical line of the file (1 for the first); 0: the whole file
    std::string message; // the offending text and what is wrong with it
};

// "file:line: message", or "file: message" for the file as a whole.
std::string diagnostic_text(const diagnostic& problem);

struct folder_check {
    std::vector<diagnostic> problems;
    // Why the checks ended before judging the character files; empty when every check ran.
    std::string cut_short;
    // The numbers of the characters whose files were judged, in order.
    std::vector<int> checked;
};

// Runs the checks of `turn` up to the start of the month in the current folder: the control
// file, the month already processed, the ladies file, the character files, the orders and the
// names. The files are read into the run's tables as `turn` reads them; no die is rolled and no
// file is written, renamed or appended to. `only` lists the character numbers to judge (empty:
// all); the other characters' files are still read, since orders name them.
folder_check check_folder(const std::vector<int>& only);
