// What turn-undo rests on: look-ups and reads that either give a sure answer or stop the undo
// (a failed look-up is neither "missing" nor "there"), and nothing under history/ followed
// through a link.
#pragma once

#include <optional>
#include <string>

#include "data/disk.hpp"

namespace proof {

// What the undo cannot prove: a look-up or a read that failed, a file that is not what the month
// left, a link where history/ keeps a file. The undo stops there and changes nothing more.
struct cannot_prove {
    std::string why;
};

[[noreturn]] void stop(const std::string& why);

using bytes = std::optional<std::string>;
bool same(const bytes& a, const bytes& b);

// What stands at a name; a failed look-up stops.
disk::kind kind_at(const std::string& path);
bool there(const std::string& path);
// A file of the game folder (links read through): nothing when the name is free.
bytes file_bytes(const std::string& path);
// A file under history/: read only when it is a regular file there, never through a link.
bytes kept_bytes(const std::string& path);
// A folder under history/: false when missing; anything but a folder stops.
bool kept_folder(const std::string& path);
// Whether a regular file is kept there, never a link.
bool kept_file_there(const std::string& path);
// A name under history/ that is written by renaming over it: a file or nothing, never a link.
void check_writable(const std::string& path);
// A kept copy that the undo needs to prove a step.
std::string needed(const std::string& path);
// Removes a folder under history/ and all in it; a link in it is removed itself, never followed.
void remove_kept_tree(const std::string& path);

} // namespace proof
