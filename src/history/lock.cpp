#include "history/lock.hpp"

#include <algorithm>
#include <vector>

#include "data/disk.hpp"
#include "history/record.hpp"

namespace {

const std::string lock_file = "history/lock";

// Held by one program at a time; the system frees it when the process ends.
disk::file folder_lock;

} // namespace

std::string kept_month_refusal() {
    // The parent is a history/ of a campaign when the campaign's own history/ is the same
    // folder: its months.txt is the one beside us.
    if (disk::kind_behind("../months.txt") != disk::kind::regular ||
        !disk::same_file("../months.txt", "../../history/months.txt")) {
        return {};
    }
    return "this folder is a month kept under history/ of the campaign in ../.. (a copy of "
           "what the month read and wrote); run the programs in the campaign's own folder, "
           "never in a kept month";
}

bool take_folder_lock(std::string& why, bool* held_by_another) {
    if (held_by_another != nullptr) {
        *held_by_another = false;
    }
    why = kept_month_refusal();
    if (!why.empty()) {
        return false;
    }
    // The record and its lock are made in a campaign's folder only, never in just any folder,
    // nor in one where history/ is left but the game is gone.
    const disk::kind control = disk::kind_behind("CTRL.TQF");
    if (control == disk::kind::unknown) {
        why = "cannot look at CTRL.TQF: " + disk::last_error() +
              "; nothing can tell whether this folder is a campaign";
        return false;
    }
    if (control != disk::kind::regular) {
        why = std::string("this folder is no campaign (it has no CTRL.TQF), and the programs "
                          "make its ") +
              history_folder + "/ and its lock only in a campaign's folder";
        return false;
    }
    disk::kind k = disk::kind_of(history_folder);
    if (k == disk::kind::none) {
        // Another program may make it at the same moment: that is as good.
        if (!disk::make_folder(history_folder) &&
            disk::kind_of(history_folder) != disk::kind::folder) {
            why =
                std::string("cannot make the folder ") + history_folder + ": " + disk::last_error();
            return false;
        }
        k = disk::kind::folder;
    }
    if (k == disk::kind::unknown) {
        why = std::string("cannot look at ") + history_folder + ": " + disk::last_error();
        return false;
    }
    if (k != disk::kind::folder) {
        why = std::string(history_folder) + " is " + disk::kind_words(k) +
              ", but the month's record is kept in a folder of that name";
        return false;
    }
    if (!folder_lock.open_lock(lock_file)) {
        why = "cannot open " + lock_file + ": " + disk::last_error();
        return false;
    }
    if (!folder_lock.try_lock()) {
        const std::string error = disk::last_error();
        const bool held = folder_lock.lock_held();
        folder_lock.close();
        if (held_by_another != nullptr) {
            *held_by_another = held;
        }
        why = held ? "another turn (or turn-orders or turn-undo) is working in this folder now (" +
                         lock_file + " is held); wait for it to finish and run again"
                   : "cannot lock " + lock_file + ": " + error +
                         " (no other program is known to hold it); nothing was read or written";
        return false;
    }
    why = history_link_refusal();
    if (!why.empty()) {
        folder_lock.close();
        return false;
    }
    return true;
}

std::string history_link_refusal() {
    // A link among the records would send a write or a cut of them to a file elsewhere, and a
    // record read through one may be another campaign's.
    if (disk::kind_of(history_folder) != disk::kind::folder) {
        return {}; // nothing kept yet, or refused on its own by the lock
    }
    std::vector<std::string> links;
    if (!disk::links_in(history_folder, links)) {
        return std::string("cannot list the folder ") + history_folder + ": " + disk::last_error();
    }
    if (links.empty()) {
        return {};
    }
    std::sort(links.begin(), links.end());
    return std::string(history_folder) + "/" + links.front() +
           " is a symbolic link; the programs read and write nothing in " + history_folder +
           "/ through a link, so nothing was read or written. Put the file or folder it names "
           "in its place (or restore " +
           history_folder + "/ from a backup) and run again";
}

void release_folder_lock() {
    folder_lock.close();
}
