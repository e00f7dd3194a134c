// The game folder as turn-cast sees it between months: the control file, every character file
// and the ladies, read as turn reads them, with everything that forbids changing the cast now.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "data/cast_record.hpp"
#include "data/control.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/records.hpp"

namespace cast {

struct folder_view {
    control_values control;
    std::string control_bytes;
    std::vector<char_rec> characters; // number K at K-1
    std::string ladies_bytes;
    ladies_read ladies;
    std::string last_month; // the last month played ("1633-MAR"), "none" before the first
};

// Reads the folder. Each reason it cannot be changed now goes into `refusals`, in the words of
// the program ("char3.tqf is missing ..."); the view is whole only when there is none.
void read_view(folder_view& view, std::vector<std::string>& refusals);

// Orders typed into the files since the last month: each as "char2.tqf: ...".
std::vector<std::string> typed_orders(const folder_view& view);

// The ladies that name no character as their lover (NONE aside), as refusals.
std::vector<std::string> lover_problems(const folder_view& view);

// The files of character number `number` in the folder: charK.tqf, charK.res and his archives
// charK.<MON> (only those that are there; a look-up that fails throws proof::cannot_prove).
std::vector<std::string> files_of_number(int number);
// The same name for another number: "char5.MAY" for 2 gives "char2.MAY".
std::string renumbered(const std::string& file, int from, int to);

// CTRL.TQF's bytes with the counts of players and of non-player characters set, every other
// byte (the comments) kept; the value keeps its column when it can.
std::string with_counts(const std::string& control_bytes, int pcnum, int npcnum);
// ladies.tqf's bytes with every lady whose lover is `name` given `lover` instead (NONE frees
// her), every other byte kept.
std::string ladies_with_lover(const folder_view& view, const std::string& name,
                              const std::string& lover);
// A character file's bytes with the character's name (his first word on the name line) set to
// `name`, every other byte kept; empty when the file has no name line.
std::string with_name(const std::string& file_bytes, const std::string& name);

} // namespace cast
