// A located problem of a game folder: which file, which line, what is wrong, and whether it
// stops the month (an error) or is legal but almost surely a typing mistake (a warning). The
// readers and checks return these; turn prints its own console texts from the errors, and
// turn-check prints every problem as it is.
#pragma once

#include <string>

enum class severity { error, warning };

struct problem {
    std::string file;    // "CTRL.TQF", "ladies.tqf", "char3.tqf", ...
    int line = 0;        // the physical line of the file (1 for the first); 0: the whole file
    std::string message; // the offending text and what is wrong with it
    severity level = severity::error;
};

// "file:line: message", "file:line: warning: message", or without the line for the whole file.
std::string problem_text(const problem& found);

inline bool is_error(const problem& found) {
    return found.level == severity::error;
}
