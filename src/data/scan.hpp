// Reading values the way the data files are read: a value at the start of a text, the rest
// a comment. Nothing here can overflow, whatever the text holds.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Blank, tab, line end, carriage return, vertical tab, form feed.
bool is_space(char c);
bool is_digit(char c);
bool is_blank_text(std::string_view text);

// The text with a..z in capitals, and with A..Z in small letters (whatever the locale).
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);

// The text without white space at either end.
std::string_view trimmed(std::string_view text);

// The words one after the other, `separator` between two of them.
std::string join_words(std::span<const std::string_view> words, std::string_view separator);

// The first white-space delimited word, or an empty text.
std::string first_word(std::string_view text);

// The next word of a line of words with one blank between two: up to that blank (taken with it)
// or the line's end; `line` keeps the rest.
std::string_view next_word(std::string_view& line);

struct scanned_int {
    bool ok = false;      // at least one digit was read
    bool in_range = true; // the digits fit a 32-bit int (the value saturates otherwise)
    int value = 0;
    std::size_t end = 0; // position after the last character read
};

// A decimal integer with an optional sign, after leading white space, from at most `width`
// characters (sign included); width 0 means no limit.
scanned_int scan_int(std::string_view text, std::size_t width = 0);

// A decimal integer with an optional sign starting exactly at `pos` (no white space skipped).
scanned_int scan_int_at(std::string_view text, std::size_t pos);

// True when the text at `pos` is ',' or '.' followed by a digit: a thousands separator or a
// decimal comma after a whole number, which the reader takes for the start of a comment.
bool fraction_follows(std::string_view text, std::size_t pos);

struct scanned_real {
    bool ok = false;
    double value = 0.0;
    float single = 0.0f; // the text rounded once to single precision, not by way of `value`
};

// A real number in the usual decimal notation after leading white space.
scanned_real scan_real(std::string_view text);
