// What the campaign page takes from one kept month, kept beside it as history/<id>/page.txt, so
// that the page after a month reads one small file per earlier month instead of every kept month
// again. The summary is made with the month's letters and can always be made again from the kept
// month: one that is missing, cut short, edited or made for another play of the month is never
// used, only made again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "letters/duel_log.hpp"
#include "letters/kept_month.hpp"

namespace letters {

// A character as the page draws him after the month (as the month read him when it wrote no
// file for him).
struct page_character {
    int number = 0;
    std::string name;
    std::string player;
    int sl = 0;
    int wealth = 0;
    bool after = false; // the month wrote his file for the next month: he is in the standings
    std::string regt;   // the standings' columns, when `after`
    std::string rank;
    std::string mistress;

    bool operator==(const page_character&) const = default;
    // Whether he is a non-player character in a month of `players` players.
    bool non_player(int players) const { return players >= 0 && number > players; }
};

// A duel as the page lists it.
struct page_duel {
    int week = 0;
    logged_duel::cause why = logged_duel::cause::challenge;
    std::string lady; // a doorstep duel's
    std::string a;
    std::string b;
    std::string winner; // empty when the log does not tell

    bool operator==(const page_duel&) const = default;
};

struct month_summary {
    month_id id;
    int players = -1; // characters 1..players are players'; -1: not known, all are
    std::vector<page_character> characters; // by number
    std::vector<page_duel> duels;           // in the order of the log

    bool operator==(const month_summary&) const = default;
};

// The summary of a kept month read with detail::page or detail::letters; `duels` are its log's,
// when they are read already.
month_summary summarize(const kept_month& month);
month_summary summarize(const kept_month& month, const std::vector<logged_duel>& duels);

// history/<id>/page.txt
std::string summary_path(const month_id& id);

// The text of a summary, with plain line feeds: a version line, one line per fact, and an end
// line with the fingerprint of the lines before it. `source` ties it to one play of the month
// (the fingerprint of the month's block in history/months.txt).
std::string summary_text(const month_summary& summary, const std::string& source);

// A row's and a duel's lines, as the summaries and history/page-months.txt write them.
namespace lines {

class line_reader;

// A character's line after its key: "NUMBER SL WEALTH after" (or "before"), read into `c`, or
// written after `key`.
bool row_numbers(std::string_view line, page_character& c);
void append_row(std::string& text, const char* key, const page_character& c);

// A duel's lines, from its "duel WEEK CAUSE" line (the reader's next) on; or written.
bool read_duel(line_reader& in, page_duel& d);
void append_duel(std::string& text, const page_duel& d);

} // namespace lines

// Reads a summary's text back. False, with the reason, unless it is whole, of this version, of
// month `id` and of `source`.
bool read_summary(const std::string& text, const month_id& id, const std::string& source,
                  month_summary& summary, std::string& why);
// The same for the summaries of many months at once, their end lines proven side by side: for
// each, whether it was read, and what read_summary gives. The standings' columns (`regt`, `rank`,
// `mistress`) are kept from the summaries at `standings_from` on and left empty before it (the
// page shows only the last month's standings); every line is checked all the same.
std::vector<bool> read_summaries(const std::vector<std::string>& texts,
                                 const std::vector<month_id>& ids,
                                 const std::vector<std::string>& sources,
                                 std::vector<month_summary>& summaries,
                                 std::vector<std::string>& whys, std::size_t standings_from = 0);

} // namespace letters
