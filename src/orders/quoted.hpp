// Where a letter's own text stops: the earlier letters a reply quotes, and the signature mark.
// Quoted text is never read as orders: an old letter quoted below a new one would otherwise
// give its weeks a second time.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "data/files.hpp"

// The forms mail programs put before a quoted letter, in one table.
enum class quote_form {
    attribution, // "On Mon, 3 Apr 2026, Jean wrote:" and its kin in other languages
    separator,   // "-----Original Message-----", "---------- Forwarded message ---------"
    header,      // a block of "From:" with "Sent:", "To:", "Subject:" and the like below it
};

// The number of lines (1 or 2) of the form that begins at `line`, 0 when none does; `next` is
// the line after it, for an attribution a mail program has broken over two lines and for the
// second line of a header block.
int quote_form_at(std::string_view line, std::string_view next, quote_form& form);

// Whether a line is marked as quoted: its first character after blanks is '>'.
bool is_marked_quote(std::string_view line);

// The letter's own lines. A line marked with '>' is quoted, and so is an attribution line
// directly above such lines; any other form of the table, or an attribution followed by
// unmarked text (a full quote without marks), ends the letter, as does a signature mark "-- ".
// A header block before the letter's first text is its own header, not a quote, and a form
// with nothing of the writer's own above it opens a forwarded letter, which is read.
struct own_lines {
    std::vector<bool> own; // per line: the writer's own text
    std::size_t end = 0;   // no line from here on is his
    int quote_begins = 0;  // the line (from 1) where a quote ends the letter, 0 for none
};
own_lines letter_own_lines(const std::vector<text_line>& lines);
