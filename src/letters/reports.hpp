// The letters of a completed month and the campaign page, made from history/ alone.
#pragma once

#include <string>

#include "letters/kept_month.hpp"

// Called at the end of every completed month (month_id "1633-MAR"): writes
// history/<id>/letters/charK.txt for every character of the month and rewrites
// history/index.html. Reads and writes nothing outside history/. Returns false with the reason
// when something could not be made; the month itself is never touched.
bool make_month_reports(const std::string& month_id, std::string& why);

namespace letters {

// The letters of one kept month; `made` counts the letters written.
bool make_month_letters(const month_id& id, int& made, std::string& why);

// Rewrites history/index.html from every kept month.
bool make_campaign_page(std::string& why);

extern const char* const page_file; // "history/index.html"

} // namespace letters
