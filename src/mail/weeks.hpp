// Which letter gave each week's order: history/mail/weeks.txt, a line per week applied,
//     FOLDER-STATE CHARACTER WEEK DATE
// (FOLDER-STATE the last month played, as 1633-MAR, or - before the first; DATE the letter's
// Date: in seconds). A letter written before the one that gave a week, but come after it, does
// not override that week: the last letter counts, week by week, whatever order the mail came in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace mail {

extern const char* const weeks_file; // "history/mail/weeks.txt"

class week_dates {
  public:
    bool open(std::string& why);
    // The letter's text with the lines of the weeks that a later letter gave blanked; `kept` and
    // `dropped` list the weeks (1..4) it gives.
    std::string without_older(const std::string& text, int character, std::int64_t date,
                              std::vector<int>& kept, std::vector<int>& dropped) const;
    bool record(int character, const std::vector<int>& weeks, std::int64_t date, std::string& why);
    bool dry_run = false;

  private:
    std::string state_;
    std::map<std::tuple<std::string, int, int>, std::int64_t> dates_;
};

} // namespace mail
