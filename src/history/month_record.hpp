// The record of the month in progress, history/month.txt: written and synced before the month
// changes anything in the folder, it says what the month creates, replaces and renames, and how
// long the duel log was. A month cut short (killed, a power cut, a failed write) is put back from
// it, so the folder is always either as before the month or as after it.
#pragma once

#include <string>
#include <vector>

extern const char* const history_folder;    // "history"
extern const char* const month_record_file; // "history/month.txt"

// Holds the folder's lock from the moment the month folder is opened until it goes.
class month_folder {
  public:
    month_folder() = default;
    month_folder(const month_folder&) = delete;
    month_folder& operator=(const month_folder&) = delete;
    ~month_folder();

    // Makes history/ if need be, takes the lock (a second turn is refused at once) and puts back
    // a month that was cut short, with a NOTE. Stops the run on failure.
    void open();
    // Puts the staged month in place: all of it or, after a failure, nothing. Stops the run
    // (status -1) when it cannot, with the folder as before the month.
    void commit(const std::string& month, int year);
};

// Refuses, before anything is written, a name the month would write that is a link, a FIFO or
// a device. Stops the run.
void refuse_unsafe_outputs(const std::vector<std::string>& names);

// The folder's lock, for the other programs that change the folder (made under history/ when
// missing). False, with the reason, when another program holds it. Released by
// release_folder_lock or when the process ends.
bool take_folder_lock(std::string& why);
void release_folder_lock();

// For the programs that only look: the month a cut-short run left in the record ("MAR 1633"),
// or an empty text when there is none.
std::string interrupted_month();
