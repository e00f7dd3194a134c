// A month or an undo that an earlier run left cut short, and the letters a month left unmade.
#pragma once

#include <string>

// Puts back a month, or finishes taking one back, that an earlier run left cut short; makes
// again the letters and the page of the last month when they are missing or damaged. Stops the
// run when it cannot.
void recover_folder();

// For the programs that only look: why the last month's letters or page must be made again
// ("history/1633-MAR/letters/char3.txt is missing"), or an empty text when they are in place.
std::string reports_to_remake();
// Makes again the last month's letters and page when they are missing or damaged; `remade` says
// what was missing (empty when nothing was). False, with the reason, when they cannot be made
// (the month stays as it is).
bool remake_reports(std::string& remade, std::string& why);

// Makes the last month's letters and page again, and records them as made, after the cast
// changed between months (they show each character's number as orders write it). False, with
// the reason, when they cannot be made.
bool remake_reports_for_cast(std::string& why);

// What interrupted_month() answers when the record of the run under way cannot be read.
inline constexpr const char* unreadable_record_mark = "(unreadable record)";
// For the programs that only look: the month a cut-short run left in the record ("MAR 1633"),
// or an empty text when there is none.
std::string interrupted_month();
