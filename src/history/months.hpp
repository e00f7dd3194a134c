// The record of months, history/months.txt: every month played in this folder, oldest first,
// with what taking it back needs. Each month also keeps its files under history/<year>-<MON>/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern const char* const months_file; // "history/months.txt"

// One completed month of the record.
struct month_entry {
    std::string id;                                          // "1633-MAR"
    std::vector<std::pair<std::string, std::string>> fields; // key, the rest of its line

    std::string value(const std::string& key) const;
    // The words of a field that lists names.
    std::vector<std::string> names(const std::string& key) const;
};

// "1633-MAR", and the folder that keeps that month: "history/1633-MAR".
std::string month_id(const std::string& month_name, int year);
std::string month_folder_of(const std::string& id);

// The months of the record; false, with the reason, when the file is there but not whole as
// turn writes it (each block ends with "end <fingerprint of its lines>"), or cannot be read.
bool read_months(std::vector<month_entry>& months, std::string& why);
bool read_months(std::vector<month_entry>& months);
std::string months_text(const std::vector<month_entry>& months);
std::string month_block(const month_entry& entry);

// A short fingerprint of a text (64-bit FNV-1a, 16 hex digits), to see that a kept file is
// still what the record says; taken over pieces that follow one another, or over one text.
struct running_fingerprint {
    std::uint64_t hash = 14695981039346656037ULL;
    void add(std::string_view text);
    std::string text() const;
};
std::string fingerprint(std::string_view text);

// What stands at this month's archive names (charK.<MON>, ladies.<MON>).
struct archive_verdict {
    enum kind {
        free,         // nothing: the month can be played
        earlier_year, // last year's same month, kept in history/: taken out of the way
        played,       // the record shows this month of this year as played already
        unknown,      // archives the record does not explain
        unreadable    // the record of months cannot be read: nothing can be told
    } what = free;
    std::string earlier;            // earlier_year: the kept month ("1632-MAR"); unreadable: why
    std::vector<std::string> names; // the archive names that exist
};
archive_verdict judge_month_archives(const std::string& month_name, int year, int characters);
// The stop's or note's words for a verdict (without "ERROR "/"NOTE ").
std::string archive_verdict_text(const archive_verdict& verdict, const std::string& month_name,
                                 int year);
