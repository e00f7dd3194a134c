// The month put in place: all of it or nothing, and kept under history/<year>-<MON>/.
#pragma once

#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/month_files.hpp"
#include "history/lock.hpp"
#include "history/record.hpp"
#include "history/recovery.hpp"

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
    // Puts the staged month (its files and moves) in place and keeps it under
    // history/<year>-<MON>/: all of it or, after a failure, nothing. `aside`: last year's
    // archives to take out of the way (kept with the month). `inputs`: every file the month
    // read, as read, for the copies kept. Stops the run (status -1) when it cannot, with the
    // folder as before.
    void commit(const staged_folder& staged, const std::string& month, int year, int characters,
                int ladies, const std::vector<std::string>& aside, const input_bytes& inputs);
};

// Refuses, before anything is written, a name the month would write that is a link, a FIFO or
// a device. Stops the run.
void refuse_unsafe_outputs(const std::vector<std::string>& names);
// The inputs the month renames into their archives: the ladies file and the character files.
std::vector<std::string> renamed_inputs(int characters);
// Refuses, before anything is written, one of them that is a symbolic link. Stops the run.
void refuse_linked_inputs(int characters);
