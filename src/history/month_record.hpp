// The record of what turn is doing in the folder, history/month.txt: written and synced before
// a month changes anything, it says what the month creates, replaces, sets aside and renames,
// how long the duel log and the record of months were, and which month folder it keeps. A month
// cut short (killed, a power cut, a failed write) is put back from it, so the folder is always
// either as before the month or as after it. turn-undo uses it the same way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const char* const history_folder;    // "history"
extern const char* const month_record_file; // "history/month.txt"

struct record_step {
    std::string verb; // create, replace, place, aside, move
    std::string name;
    std::string to; // move only
};

// A letter or the page of a complete month, with the fingerprint of the bytes it was made with.
struct record_report {
    std::string path; // under history/
    std::string print;
};

struct month_record {
    std::string month; // "MAR 1633"
    std::string state; // committing, complete, undoing
    std::string keep;  // the kept month, "1633-MAR"
    int phase = 0;     // undoing: the phase under way
    bool log_existed = false;
    std::uint64_t log_length = 0;
    bool months_existed = false;
    std::uint64_t months_length = 0;
    std::vector<record_step> steps;
    // complete: the month's letters and the page as made, or pending when they could not be made.
    bool reports_pending = false;
    std::vector<record_report> reports;
};

// The record's text ends with a line "end <fingerprint of the lines before>", so that a record
// cut short or damaged is never taken for a whole one.
std::string record_text(const month_record& r);
bool write_record(const month_record& r);
// present: whether there is a record; false, with the reason, when there is one that cannot be
// read or is not whole.
bool read_record(month_record& r, bool& present, std::string& why);
bool read_record(month_record& r, bool& present);
// False when anything of it could not be removed. A link inside is removed, never followed.
bool remove_tree(const std::string& folder);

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
    // Puts the staged month in place and keeps it under history/<year>-<MON>/: all of it or,
    // after a failure, nothing. `aside`: last year's archives to take out of the way (kept
    // with the month). Stops the run (status -1) when it cannot, with the folder as before.
    void commit(const std::string& month, int year, int characters, int ladies,
                const std::vector<std::string>& aside);
};

// Puts back a month, or finishes taking one back, that an earlier run left cut short; makes
// again the letters and the page of the last month when they are missing or damaged.
void recover_folder();

// For the programs that only look: why the last month's letters or page must be made again
// ("history/1633-MAR/letters/char3.txt is missing"), or an empty text when they are in place.
std::string reports_to_remake();
// Makes again the last month's letters and page when they are missing or damaged; `remade` says
// what was missing (empty when nothing was). False, with the reason, when they cannot be made
// (the month stays as it is).
bool remake_reports(std::string& remade, std::string& why);

// Refuses, before anything is written, a name the month would write that is a link, a FIFO or
// a device. Stops the run.
void refuse_unsafe_outputs(const std::vector<std::string>& names);

// The folder's lock, for the other programs that change the folder (made under history/ when
// missing, in a campaign's folder only: one with CTRL.TQF). False, with the reason, when another
// program holds it. Released by release_folder_lock or when the process ends.
bool take_folder_lock(std::string& why);
void release_folder_lock();

// For the programs that only look: the month a cut-short run left in the record ("MAR 1633"),
// or an empty text when there is none.
std::string interrupted_month();
