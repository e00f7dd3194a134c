// The folder's lock: one program at a time changes a campaign's folder.
#pragma once

#include <string>

// For every program that changes the folder (made under history/ when missing, in a campaign's
// folder only: one with CTRL.TQF). False, with the reason, when another program holds it.
// Released by release_folder_lock or when the process ends.
bool take_folder_lock(std::string& why);
void release_folder_lock();
