// Puts the folder back as a record in state committing says it was before the month.
#pragma once

#include <string>

#include "history/record.hpp"

// In the reverse order of the commit: the record of months, the kept month, the renames, last
// year's archives, the sheets, the log; then the record of the month before back in place. Each
// step only on proof of what the folder holds; stops at the first step it cannot prove or make,
// with the reason, changing nothing more. Can be run again after it was itself cut short.
bool put_back(const month_record& r, std::string& why);
