// The order of the months: which month comes after the last one played (history/months.txt),
// how far CTRL.TQF is from it, and CTRL.TQF moved on to it with its comments and line ends kept.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/month_key.hpp"
#include "data/months.hpp"
#include "data/problem.hpp"

// The line of CTRL.TQF that holds the month, and the one that holds the year.
constexpr int control_month_line = 4;
constexpr int control_year_line = 5;

// The last month of the record that names a month; none for a folder where none was played.
std::optional<month_key> last_played(const std::vector<month_entry>& months);

// The latest month of the record played in `year`, when it is later than `named`: a month
// played already this year, which turn refuses to go back before.
std::optional<month_key> later_played_this_year(const month_key& named,
                                                const std::vector<month_entry>& months);

// What is wrong with playing `named` next, located at the line of CTRL.TQF at fault: an error
// when turn refuses it (a month earlier than one played this year), a warning when the month is
// not the one after the last played (a month skipped, a year not moved on). Empty when `named`
// is the month after the last played, or when no month was played.
std::vector<problem> calendar_problems(const month_key& named,
                                       const std::vector<month_entry>& months);

// The bytes of a control file with its month's line and its year's line set to `to`: the
// word that holds the month and the number that holds the year are replaced; blanks before
// them, comments after them, line ends and a byte-order mark stay as they were. False, with the
// reason, when the file has no month or year line to set.
bool set_control_month(std::string& bytes, const month_key& to, std::string& why);
