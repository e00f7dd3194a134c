// roster.txt, turn-mail's roster, as a step of turn-cast finds it and as the step leaves it: its
// lines go with the characters (a retired character's line goes, a renumbered one keeps his
// player's line under his new number, a newcomer has none, a rename changes the line's name).
// The file is one of the step's rewrites, written all or nothing with the characters' files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cast/cast_folder.hpp"
#include "data/disk.hpp"
#include "data/roster_file.hpp"

namespace cast {

// turn-mail holds history/mail/lock for its whole run and reads the roster under it, as its
// roster commands do: a step holds that lock too, where turn-mail has made it, so that no run of
// turn-mail works with the lines of before the step, nor writes them back over it. False, with
// the reason, when turn-mail is working now or the lock cannot be had.
bool hold_mail_lock(disk::file& lock, std::string& why);

struct roster_view {
    bool present = false; // there is a roster.txt (a campaign by mail)
    std::string bytes;
    roster_data::roster_list list;
};

// Reads roster.txt for a step. Each reason the step must not move its lines goes into
// `refusals`: a file that is no regular file of its own, cannot be read or parsed (its line), or
// a line for a character the folder does not have, one that names another man, or a second line
// for one character.
void read_roster_view(const folder_view& view, roster_view& roster,
                      std::vector<std::string>& refusals);

struct roster_change {
    bool changed = false;
    std::string bytes;             // the roster after the step
    std::vector<std::string> told; // what the game master is told
};
// The roster after a step: `moved` maps a number before the step to his number after it (0: he
// retired; a number not in it keeps his), `cast_after` is every number's name after it, `added`
// the number of a newcomer (0: none).
roster_change roster_after(const folder_view& view, const roster_view& roster,
                           const std::map<int, int>& moved,
                           const std::vector<std::string>& cast_after, int added);

} // namespace cast
