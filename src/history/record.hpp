// The record of what turn is doing in the folder, history/month.txt, read and written here only:
// written and synced before a month changes anything, it says what the month creates, replaces,
// sets aside and renames, how long the duel log and the record of months were, and which month
// folder it keeps. A month cut short (killed, a power cut, a failed write) is put back from it,
// so the folder is always either as before the month or as after it. turn-undo uses it the same
// way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern const char* const history_folder;    // "history"
extern const char* const month_record_file; // "history/month.txt"

enum class record_state { committing, complete, undoing };

// What a step of the month does to a name of the game folder.
enum class step_verb {
    create,  // a new file put in place
    replace, // a new file over an earlier one, which is kept
    place,   // next month's file, put where this month's was renamed from
    aside,   // last year's archive taken out of the way
    move     // this month's file renamed to its archive name
};

struct record_step {
    step_verb verb = step_verb::create;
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
    record_state state = record_state::committing;
    std::string keep; // the kept month, "1633-MAR"
    int phase = 0;    // undoing: the phase under way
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
// A name of the game folder only: no folder, nothing that reaches out of it.
bool plain_name(const std::string& name);
