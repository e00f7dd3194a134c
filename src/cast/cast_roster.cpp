/*
 * Keeps the mail roster in step with a change of the cast: each line must stay with its character
 * when numbers shift, names change or someone leaves. hold_mail_lock keeps turn-mail out while the
 * roster is read and changed, read_roster_view loads and checks the roster against the present
 * cast, and roster_after works out the new text and the messages for the user. Nothing here writes
 * the roster: the edits are made on a copy and handed back as bytes.
 */
#include "cast/cast_roster.hpp"

#include "base/console.hpp"
#include "data/disk.hpp"
#include "history/proof.hpp"

namespace cast {

using roster_data::roster_file;

// The lock is taken on the caller's file object, so it is not tied to the end of this call. True
// can also mean that there was no lock file, and then nothing is held.
bool hold_mail_lock(disk::file& lock, std::string& why) {
    // turn-mail makes its lock at its first run, and its roster commands too; where there is
    // none, no turn-mail has run here.
    const std::string path = "history/mail/lock";
    const disk::kind k = proof::kind_at(path, proof::cast_voice);
    if (k == disk::kind::none) {
        return true;
    }
    // The kind is checked before opening, so a directory or a link at this path is refused with
    // its own message.
    if (k != disk::kind::regular) {
        why = path + " is " + disk::kind_words(k) +
              ", not the lock file turn-mail makes; put the file itself there";
        return false;
    }
    if (!lock.open_lock(path)) {
        why = "cannot open " + path + ": " + disk::last_error();
        return false;
    }
    // The attempt does not settle why it failed: lock_held() tells a working turn-mail, where
    // trying again later helps, from a failure of the system.
    if (!lock.try_lock()) {
        why = lock.lock_held() ? "turn-mail is working in this folder now (it holds " + path +
                                     ") and reads the roster this step changes; run turn-cast "
                                     "again when it is done"
                               : "cannot lock " + path + ": " + disk::last_error();
        return false;
    }
    return true;
}

void read_roster_view(const folder_view& view, roster_view& roster,
                      std::vector<std::string>& refusals) {
    roster = roster_view{};
    // A failed look-up is no missing roster: it stops (proof::cannot_prove).
    const disk::kind k = proof::kind_at(roster_file, proof::cast_voice);
    // A folder without a roster is no fault: `present` stays false, no refusal is added, and
    // roster_after then has nothing to do.
    if (k == disk::kind::none) {
        return;
    }
    if (k != disk::kind::regular) {
        refusals.push_back(std::string(roster_file) + " is " + disk::kind_words(k) +
                           "; turn-cast moves the roster's lines in the file itself and follows "
                           "no link: put the file it points to in its place");
        return;
    }
    if (!disk::read_bytes(roster_file, roster.bytes)) {
        refusals.push_back(std::string(roster_file) + " cannot be read: " + disk::last_error() +
                           "; turn-cast moves its lines with the characters");
        return;
    }
    std::string why;
    if (!roster_data::parse_roster(roster.bytes, roster.list, why)) {
        refusals.push_back(why + "; turn-cast moves the roster's lines with the characters and "
                                 "reads them first: mend the line");
        return;
    }
    // Names are listed in the order of the characters, number 1 first, for the comparison with the
    // roster's lines.
    std::vector<std::string> names;
    for (const char_rec& c : view.characters) {
        names.push_back(c.name);
    }
    for (const roster_data::roster_fault& f :
         roster_data::roster_faults(roster.list, view.control.totnum, names)) {
        refusals.push_back(strf("%s:%d: %s; the roster must follow the cast before turn-cast moves "
                                "its lines: turn-mail roster drop %d (or an edit of %s) takes "
                                "character %d's lines away",
                                roster_file, f.line, f.what.c_str(), f.number, roster_file,
                                f.number));
    }
    // Set even when faults were found above, so the caller must look at the refusals and not at
    // this flag alone.
    roster.present = true;
}

// `moved` maps old numbers to new ones, 0 for a character who leaves; a number not in it stays. If
// 2 leaves and 3 takes his place, it holds 2 to 0 and 3 to 2. `cast_after` has the names in the
// new order, and `added` is the new character's number, or 0.
roster_change roster_after(const folder_view& view, const roster_view& roster,
                           const std::map<int, int>& moved,
                           const std::vector<std::string>& cast_after, int added) {
    roster_change change;
    if (!roster.present) {
        return change;
    }
    // Old numbers are looked up in the view, new ones in cast_after; a number outside the list
    // gives an empty name.
    const auto before = [&](int number) {
        const auto at = static_cast<std::size_t>(number) - 1;
        return number >= 1 && at < view.characters.size() ? view.characters[at].name
                                                          : std::string();
    };
    const auto after = [&](int number) {
        const auto at = static_cast<std::size_t>(number) - 1;
        return number >= 1 && at < cast_after.size() ? cast_after[at] : std::string();
    };
    roster_data::roster_list list = roster.list;
    // Leaving lines go first, so the loop below meets no target of 0. Going from the back keeps
    // the indexes still to come valid after a drop, and the message is made before the drop
    // because `line` refers into the list.
    for (std::size_t k = list.lines.size(); k-- > 0;) {
        const roster_data::roster_line& line = list.lines[k];
        const auto to = moved.find(line.number);
        if (to != moved.end() && to->second == 0) {
            change.told.push_back(strf("%s: the line of %d %s goes: his addresses and password "
                                       "no longer work",
                                       roster_file, line.number, before(line.number).c_str()));
            roster_data::drop_roster_line(list, k);
        }
    }
    bool named = false;
    for (roster_data::roster_line& line : list.lines) {
        // The old number is kept because the line's own is overwritten. Each line is moved once,
        // so with 3 to 2 and 4 to 3 the line of 4 ends at 3 and not at 2.
        const int from = line.number;
        const auto to = moved.find(from);
        if (to != moved.end()) {
            line.number = to->second;
            change.told.push_back(strf("%s: %d %s's line is number %d's now: his player's "
                                       "addresses and password go with him",
                                       roster_file, from, before(from).c_str(), line.number));
        }
        // The line's name is its character's, after a rename too.
        const std::string name =
            roster_data::is_roster_name(after(line.number)) ? after(line.number) : std::string();
        // Told only when one name replaces another. A line that merely moves keeps its character's
        // name and adds nothing here.
        if (!line.name.empty() && !name.empty() && line.name != name) {
            change.told.push_back(
                strf("%s names %d %s on his line", roster_file, line.number, name.c_str()));
        }
        // Lines that had no name and get one share a single message after the loop.
        named = named || (line.name.empty() && !name.empty());
        // A name that is_roster_name does not accept is not written; the line is then left without
        // one.
        line.name = name;
    }
    if (named) {
        change.told.push_back(std::string(roster_file) + " names each character on his line");
    }
    // No line is made for a new character, since his address and password are not known here; the
    // user is told the commands that add them.
    if (added > 0) {
        change.told.push_back(strf("%s has no line for %d %s: turn-mail roster add-address %d "
                                   "ADDRESS and turn-mail roster password %d give him his",
                                   roster_file, added, after(added).c_str(), added, added));
    }
    change.bytes = roster_data::roster_text(list);
    // Decided by the bytes, not by the messages: a new character alone adds a message but can
    // leave the roster as it was.
    change.changed = change.bytes != roster.bytes;
    return change;
}

} // namespace cast
