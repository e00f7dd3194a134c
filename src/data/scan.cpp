/*
 * Character tests and word helpers, and on top of them the number readers. scan_int and
 * scan_int_at differ in how they find the start; both then hand over to scan_from, which reads
 * sign and digits and saturates. scan_real instead copies the characters it accepts into a string
 * of its own and converts that. Nothing is kept between calls. A reader reports failure through
 * `ok` in its result, so a caller must test that before using the value.
 */
#include "data/scan.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Plain comparisons take any char value, whereas the C library's isdigit is undefined for a
// negative one.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// An empty text counts as blank.
bool is_blank_text(std::string_view text) {
    for (char c : text) {
        if (!is_space(c)) {
            return false;
        }
    }
    return true;
}

// Bytes outside a..z pass unchanged, so the non-ASCII letters of a UTF-8 text stay whole.
std::string ascii_upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return result;
}

std::string ascii_lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

// Only the view shrinks; the result points into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string join_words(std::span<const std::string_view> words, std::string_view separator) {
    std::string text;
    for (std::string_view word : words) {
        // The test is on the text gathered so far, so empty words at the front bring no separator.
        if (!text.empty()) {
            text += separator;
        }
        text += word;
    }
    return text;
}

std::string first_word(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_space(text[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end])) {
        ++end;
    }
    return std::string(text.substr(start, end - start));
}

// Only ' ' separates here, unlike in first_word: a tab stays inside the word, and two blanks in a
// row give an empty word between them.
std::string_view next_word(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return word;
}

namespace {
// Reads from pos with no white space skipped. With no digit, as for a lone "-", the result keeps
// its defaults: not ok, end 0.
scanned_int scan_from(std::string_view text, std::size_t pos, std::size_t width) {
    scanned_int result;
    const std::size_t limit = width == 0 ? text.size() : std::min(text.size(), pos + width);
    bool negative = false;
    if (pos < limit && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t magnitude = 0;
    std::size_t digits = 0;
    while (pos < limit && is_digit(text[pos])) {
        // Digits are added only while the number is at most 2147483648, so it peaks at
        // 21474836489, well within 64 bits. That bound is one past INT_MAX because -2147483648 is
        // a valid int. Later digits are still stepped over, so `end` lies behind the whole number.
        if (magnitude <= std::int64_t{INT_MAX} + 1) {
            magnitude = magnitude * 10 + (text[pos] - '0');
        }
        ++pos;
        ++digits;
    }
    if (digits == 0) {
        return result;
    }
    result.ok = true;
    result.end = pos;
    std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) {
        value = INT_MAX;
        result.in_range = false;
    } else if (value < INT_MIN) {
        value = INT_MIN;
        result.in_range = false;
    }
    result.value = static_cast<int>(value);
    return result;
}
} // namespace

// The width is counted from the first character after the white space, not from the start of the
// text.
scanned_int scan_int(std::string_view text, std::size_t width) {
    std::size_t pos = 0;
    while (pos < text.size() && is_space(text[pos])) {
        ++pos;
    }
    return scan_from(text, pos, width);
}

scanned_int scan_int_at(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) {
        return {};
    }
    return scan_from(text, pos, 0);
}

// For "12,500" scan_int stops with end 2, and this is true at 2; for "12, 500" it is false.
bool fraction_follows(std::string_view text, std::size_t pos) {
    return pos + 1 < text.size() && (text[pos] == ',' || text[pos] == '.') &&
           is_digit(text[pos + 1]);
}

scanned_real scan_real(std::string_view text) {
    scanned_real result;
    std::size_t pos = 0;
    while (pos < text.size() && is_space(text[pos])) {
        ++pos;
    }
    // Only accepted characters are gathered here, so strtod never sees the hexadecimal, "inf" or
    // "nan" forms it would otherwise take.
    std::string number;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        number += text[pos++];
    }
    std::size_t digits = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        number += text[pos++];
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        number += text[pos++];
        while (pos < text.size() && is_digit(text[pos])) {
            number += text[pos++];
            ++digits;
        }
    }
    // Digits on either side of the point suffice: "5." and ".5" are numbers, "." is not.
    if (digits == 0) {
        return result;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t look = pos + 1;
        std::string exponent = "e";
        if (look < text.size() && (text[look] == '-' || text[look] == '+')) {
            exponent += text[look++];
        }
        // Every digit of the exponent belongs to the number; its value is capped, far past
        // the range of a double, so that 1e0000005 still reads as 1e5.
        std::size_t exp_digits = 0;
        int exp_value = 0;
        while (look < text.size() && is_digit(text[look])) {
            if (exp_value < 100000) {
                exp_value = exp_value * 10 + (text[look] - '0');
            }
            ++look;
            ++exp_digits;
        }
        // An "e" without digits after it belongs to the comment: "5 e" and "5e" both read as 5.
        if (exp_digits > 0) {
            number += exponent + std::to_string(exp_value);
        }
    }
    result.ok = true;
    // A number too large for the type comes back as infinity with `ok` still true.
    result.value = std::strtod(number.c_str(), nullptr);
    result.single = std::strtof(number.c_str(), nullptr);
    return result;
}
