// What the parts of the month's record share: the folder where a month is made ready and kept
// while it is put in place, and the checked look-up the commit rests on.
#pragma once

#include <string>

#include "data/disk.hpp"

namespace history_work {

inline const std::string folder = "history/work";
inline const std::string new_folder = "history/work/new";
inline const std::string keep_folder = "history/work/keep";
inline const std::string replaced_folder = "history/work/keep/replaced";
// The record of the month before, kept while this one is committed: a month put back puts it
// back too.
inline const std::string previous_record = "history/work/month.txt";

// Prints the ERROR and stops the run (status -1).
[[noreturn]] void stop(const std::string& text);
// "2026-12-24 13:00:00 UTC"
std::string now_text();

// What stands at a name; false, with the reason, when the look-up itself failed. The commit's
// form of the checked look-up in proof.hpp, in the same words as the recovery of a month.
bool look(const std::string& name, disk::kind& k, std::string& why);
// Sets why to the text and the last error of the file layer; false.
bool failed(const std::string& what, std::string& why);

} // namespace history_work
