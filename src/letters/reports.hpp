// The letters of a completed month and the campaign page, made from history/ alone and the names
// of the game folder's settings file.
#pragma once

#include <string>
#include <vector>

#include "letters/kept_month.hpp"

// One letter or the page: its path under history/ and its bytes as they go on disk.
struct report_file {
    std::string path;
    std::string bytes;
    std::string
        unmade; // what is missing when it cannot be written ("the campaign page is not made")
};

// The letters of a kept month (month_id "1633-MAR"), its summary for the page, the campaign
// page and the file of every kept month's summary it is made from, made in memory. All or nothing:
// false, with the reason, when a part of any letter or of the page cannot be read, so that no
// letter goes out without its gossip sheet and no page without a month. The summary of an earlier
// month that had to be made again from its kept month (missing, unreadable or damaged) is written
// here, outside `files`.
bool month_reports(const std::string& month_id, std::vector<report_file>& files, std::string& why);

// Writes them under history/, each beside its name and renamed over it, not synced: the record
// of the month knows their fingerprints, and a lost one is made again.
bool write_reports(const std::vector<report_file>& files, std::string& why);

// All: history/<id>/letters/charK.txt for every player's character of the month (and
// welcomeK.txt for each newcomer), history/<id>/page.txt, history/index.html and
// history/page-months.txt.
// Reads nothing outside history/ but the settings file, and writes nothing outside history/; the
// month itself is never touched.
bool make_month_reports(const std::string& month_id, std::string& why);

namespace letters {

// The letters of one kept month and its summary for the page, made and written; `made` counts
// the letters written.
bool make_month_letters(const month_id& id, int& made, std::string& why);

// The welcome letter of character `number` as he stands after the kept month, written to
// history/<id>/letters/welcomeK.txt (`path`). False, with the reason, for a character the month
// does not hold or who is no player's.
bool make_welcome_letter(const month_id& id, int number, std::string& path, std::string& why);

// The month as data (history/<id>/month.json), made in memory from its kept month and the
// campaign's name in the settings file.
bool month_data(const month_id& id, std::string& bytes, std::string& why);

// Rewrites history/index.html from the summaries of the kept months, durably (a summary that
// is missing or damaged made again from its month and written), and after it
// history/page-months.txt, not synced; false, leaving the page as it was, when such a month
// cannot be read.
bool make_campaign_page(std::string& why);

extern const char* const page_file; // "history/index.html"

} // namespace letters
