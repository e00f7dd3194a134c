// The record of orders, history/orders.txt: every order letter turn-orders applied or kept aside,
// for the month it is for, and the order lines kept aside for a later month (from a letter for
// that month, or by turn-undo from next month's files it takes back). Read and written here
// only; the programs append to it under the folder's lock and never rewrite a line.
//
// One entry a line, its words separated by one blank; '#' lines and blank lines are comments:
//   received 1630-APR 3 weeks 1,2,4 at 2026-12-24T16:40:05Z applied
//   received 1630-MAY 3 weeks 2 at 2026-12-24T16:41:00Z kept id <abc@example.org> from P. Martin
//   kept 1630-MAY 3 letter line 5 CAR                     : week#2 actions
//   kept 1630-MAY 3 undo line 3 1                       :Conspicious consumption [1/0]
//   refused 1630-APR 3 at 2026-12-24T16:42:00Z late date 1798102800 id <def@example.org>
//   refused 1630-APR - at 2026-12-24T16:43:00Z letter id <ghi@example.org> from x@example.org
// A received or refused line may end with "date SECONDS" (when the letter was written, as its
// mail dates it), then "id MESSAGE-ID" (one word) and then "from SENDER" (the rest of the line).
// A refused line is a letter by mail the intake refused for what it says ("letter": its lines or
// its name, "late": its month is played, "ahead": more than a year ahead, "later": a letter
// written after it gave its weeks), its character "-" when it names none. A kept line ends with the
// whole text of the character file's value line (3 to 8) as it is to stand in that month's file.
// For one character, month and line the last kept line counts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/month_key.hpp"
#include "data/files.hpp"
#include "data/problem.hpp"

extern const char* const orders_record_file; // "history/orders.txt"

struct orders_entry {
    enum class kind { received, kept, refused };
    kind what = kind::received;
    month_key month;   // the month the orders are for
    int character = 0; // his file number
    int file_line = 0; // the line of history/orders.txt (0: not yet written)
    // received
    std::vector<int> weeks; // the weeks the letter gave, 1..4
    std::string when;       // UTC, "2026-12-24T16:40:05Z"
    bool kept_aside = false;
    std::string message_id; // optional
    std::string sender;     // optional
    std::int64_t date = 0;  // optional: when the letter was written, in seconds
    // refused
    std::string refusal; // "letter", "late", "ahead" or "later"
    // kept
    bool by_undo = false;
    int value_line = 0; // 3..8, as people count value lines
    std::string text;   // the line's text, without its line end
};

struct orders_record {
    std::vector<orders_entry> entries;
    std::vector<problem> problems; // a line that is no entry, or the file unreadable
};

// The record of the folder in the current directory; a missing file is an empty record.
orders_record read_orders_record();
bool orders_record_exists();
orders_record parse_orders_record(std::string_view text);

// Why the record cannot be read or written (a link, a folder, a name that cannot be looked at);
// empty when it is a file or missing.
std::string unfit_record();

// The line an entry is written as (without its line end).
std::string orders_entry_line(const orders_entry& entry);
// Appends the entries, durably (the whole file written beside and renamed over it); false with
// the reason.
bool add_to_orders_record(const std::vector<orders_entry>& entries, std::string& why);

// Whether an entry of the record has the message id (a letter taken already).
bool recorded_already(const orders_record& record, const std::string& message_id);

// The time now, as the record writes it.
std::string utc_now_text();
// "2026-12-24 16:40 UTC" for the people who read a listing.
std::string when_words(const std::string& when);

// The kept lines for one month that count (the last one for a character and line), by
// character, then by value line (3..8).
using kept_lines = std::map<int, std::map<int, const orders_entry*>>;
kept_lines kept_for(const orders_record& record, const month_key& month);

// Two kept lines for the same month, character and line that cannot both be meant: a letter's
// line written after the line turn-undo kept aside, with another text. One text per clash.
std::vector<std::string> kept_clashes(const orders_record& record, const month_key& month);

// A character file's lines with the kept lines in place of its value lines (each keeps its line
// end); false with the reason when the file lacks one of the lines.
bool with_kept_lines(std::vector<text_line>& lines, const std::map<int, const orders_entry*>& kept,
                     std::string& why);

// How the months compare: negative when a is earlier.
int month_order(const month_key& a, const month_key& b);
