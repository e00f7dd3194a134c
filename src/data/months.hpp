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
    // The fingerprint the field "prints" lists for a file the month kept, empty when none.
    std::string kept_print(const std::string& name) const;
};

// The folder that keeps a month: "history/1633-MAR" for "1633-MAR".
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
// The fingerprints of many texts, each as fingerprint() gives it, taken side by side: one text's
// hash waits on each byte in turn, several texts' hashes do not wait on one another.
std::vector<std::string> fingerprints(const std::vector<std::string_view>& texts);
