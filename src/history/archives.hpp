// This month's archive names (charK.<MON>, ladies.<MON>) before a month is played: free, last
// year's kept in history/ (taken out of the way), or a month played already.
#pragma once

#include <string>
#include <vector>

// What stands at this month's archive names (charK.<MON>, ladies.<MON>).
struct archive_verdict {
    enum kind {
        free,         // nothing: the month can be played
        earlier_year, // last year's same month, kept in history/: taken out of the way
        played,       // the record shows this month of this year as played already
        unknown,      // archives the record does not explain
        unreadable,   // the record of months cannot be read: nothing can be told
        unlookable    // an archive or its kept copy cannot be looked at or read
    } what = free;
    // earlier_year: the kept month ("1632-MAR"); unreadable, unlookable: why
    std::string earlier;
    std::vector<std::string> names; // the archive names that exist
};
archive_verdict judge_month_archives(const std::string& month_name, int year, int characters);
// The stop's or note's words for a verdict (without "ERROR "/"NOTE ").
std::string archive_verdict_text(const archive_verdict& verdict, const std::string& month_name,
                                 int year);
