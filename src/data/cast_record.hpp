// The record of the cast, history/cast.txt: what turn-cast did between the months played (a
// character retired, one renumbered into his place, one added, one renamed), each step with the
// whole cast after it, so that a character is followed by who he is and not by his file number.
// The cast of each month played is kept with the month (its page summary); this file tells only
// what changed between months. Written and read here alone.
#pragma once

#include <string>
#include <vector>

extern const char* const cast_file;   // "history/cast.txt"
extern const char* const cast_folder; // "history/cast": one folder per step, for what it set aside

// One number's character after a step.
struct cast_member {
    int number = 0;
    std::string name;
    bool operator==(const cast_member&) const = default;
};

// A file moved by a step: `from` to `to`, the file's fingerprint as it was moved.
struct cast_move {
    std::string from;
    std::string to;
    std::string print;
    bool operator==(const cast_move&) const = default;
};

// A file a step wrote (CTRL.TQF, ladies.tqf, an added character's file): the bytes it had are
// kept in the step's folder under `kept` ("-": the file was new), the fingerprint of the bytes it
// wrote is `print`.
struct cast_rewrite {
    std::string path;
    std::string kept;
    std::string print;
    bool operator==(const cast_rewrite&) const = default;
};

struct cast_rename {
    std::string from;
    std::string to;
    bool operator==(const cast_rename&) const = default;
};

struct cast_step {
    int id = 0;        // 1, 2, ... in the order of the file; names its folder history/cast/<id>
    std::string what;  // "retire", "add", "rename"
    std::string after; // the last month played before it ("1633-MAR"), "none" before the first
    int players = 0;   // pcnum after the step: characters 1..players are players'
    std::vector<cast_member> cast;      // every number's character after the step, by number
    std::vector<std::string> retired;   // names that left the game at this step
    std::vector<cast_rename> renamed;   // a character who took another name
    std::vector<cast_move> moves;       // in the order they were made
    std::vector<cast_rewrite> rewrites; // files the step wrote

    bool operator==(const cast_step&) const = default;
};

// The steps of history/cast.txt, oldest first. A missing file holds none; false, with the reason
// ("line 7: ..."), when it is not whole as turn-cast writes it (every step ends with
// "end <fingerprint of its lines>").
bool read_cast(std::vector<cast_step>& steps, std::string& why);
// The same from another file of this form (a step's plan, history/cast/<id>/plan.txt).
bool read_cast_file(const std::string& path, std::vector<cast_step>& steps, std::string& why);
// The file's text for these steps.
std::string cast_text(const std::vector<cast_step>& steps);
// "history/cast/3"
std::string cast_step_folder(int id);
