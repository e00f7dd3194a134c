// The checked look-ups that taking a month back rests on, for the recovery of a month cut short
// and for turn-undo alike: each gives a sure answer or stops (a failed look-up is neither
// "missing" nor "there"), and turn-undo follows nothing under history/ through a link.
#pragma once

#include <optional>
#include <string>

#include "data/disk.hpp"

namespace proof {

// What cannot be proven: a look-up or a read that failed, a file that is not what the month
// left, a link where history/ keeps a file. The reversal stops there and changes nothing more;
// each program catches it once, at the top of its run.
struct cannot_prove {
    std::string why;
};

[[noreturn]] void stop(const std::string& why);
// Stops with the text and the file layer's last error when a change was not made.
void must(bool done, const std::string& what);

// How a program words what it cannot prove. The recovery of a month reads the copies the month
// itself has just written under history/work/ as they stand; turn-undo reads a kept month only
// as regular files, never through a link, and names itself when it refuses one.
struct voice {
    const char* cannot_look;     // the start of a failed look-up's text
    const char* follows_no_link; // the program that refuses a link in history/, or none
};
inline constexpr voice undo_voice{"cannot tell what is at ", "turn-undo"};
inline constexpr voice commit_voice{"cannot look at ", nullptr};
inline constexpr voice cast_voice{"cannot look at ", "turn-cast"};

using bytes = std::optional<std::string>;
bool same(const bytes& a, const bytes& b);

// What stands at a name; a failed look-up stops.
disk::kind kind_at(const std::string& path, const voice& v = undo_voice);
bool there(const std::string& path, const voice& v = undo_voice);
// The bytes of a file known to be there (links read through); a failed read stops.
std::string read(const std::string& path);
// A file of the game folder (links read through): nothing when the name is free.
bytes file_bytes(const std::string& path, const voice& v = undo_voice);
// A file under history/: nothing when the name is free; in turn-undo's voice read only when it
// is a regular file there, never through a link.
bytes kept_bytes(const std::string& path, const voice& v = undo_voice);
// Whether a file is kept under history/ (in turn-undo's voice a regular file, never a link).
bool kept_file_there(const std::string& path, const voice& v = undo_voice);
// A kept copy that a step needs for its proof: missing, it stops.
std::string needed(const std::string& path, const voice& v = undo_voice);
// A folder under history/: false when missing; anything but a folder stops.
bool kept_folder(const std::string& path);
// A name under history/ that is written by renaming over it: a file or nothing, never a link.
void check_writable(const std::string& path);
// Removes a folder under history/ and all in it; a link in it is removed itself, never followed.
void remove_kept_tree(const std::string& path);

} // namespace proof
