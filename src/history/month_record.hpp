// The month put in place: all of it or nothing, and kept under history/<year>-<MON>/.
#pragma once

#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/month_files.hpp"
#include "history/lock.hpp"
#include "history/record.hpp"
#include "history/recovery.hpp"

// What a month commits: the staged month (its files and moves), its name and counts for the
// record of months, last year's archives to take out of the way (kept with the month) and every
// file the month read, as read, for the copies kept.
struct month_to_commit {
    const staged_folder& staged;
    std::string month; // "MAR"
    int year = 0;
    int characters = 0;
    int ladies = 0;
    const std::vector<std::string>& aside;
    const input_bytes& inputs;
};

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
    // after a failure, nothing. Stops the run (status -1) when it cannot, with the folder as
    // before.
    void commit(const month_to_commit& month);
};

// Refuses, before anything is written, a name the month would write that is a link, a FIFO or
// a device. Stops the run.
void refuse_unsafe_outputs(const std::vector<std::string>& names);
// The inputs the month renames into their archives: the ladies file and the character files.
std::vector<std::string> renamed_inputs(int characters);
// Refuses, before anything is written, one of them that is a symbolic link. Stops the run.
void refuse_linked_inputs(int characters);
