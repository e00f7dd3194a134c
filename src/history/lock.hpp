// The folder's lock: one program at a time changes a campaign's folder.
#pragma once

#include <string>

// For every program that changes the folder (made under history/ when missing, in a campaign's
// folder only: one with CTRL.TQF). False, with the reason, when another program holds it
// (`held`, when given, then says so: the folder is busy, not at fault).
// Released by release_folder_lock or when the process ends.
bool take_folder_lock(std::string& why, bool* held = nullptr);
// Why no program may work in this folder: it is a month kept under history/ of a campaign (its
// parent is that history/, which holds months.txt), where a month played or undone would make
// a record inside the record. Empty when the folder is not one.
std::string kept_month_refusal();
void release_folder_lock();
// Why no program may work in this folder: a name directly in history/ is a symbolic link.
// Empty when none is (taking the lock asks it too).
std::string history_link_refusal();

// Releases the lock when the run ends, however it ends (a stop throws), also within a longer
// process.
struct folder_lock_release {
    folder_lock_release() = default;
    folder_lock_release(const folder_lock_release&) = delete;
    folder_lock_release& operator=(const folder_lock_release&) = delete;
    ~folder_lock_release() { release_folder_lock(); }
};
