/*
 * Turns the two spellings of a month into a month_key and back. Both readers split at the first
 * separator, let make check the two halves, then spell the key again and compare it with the
 * input; the caller's key is assigned only after all of that has passed.
 */
#include "base/month_key.hpp"

#include <algorithm>
#include <charconv>

namespace {

bool known_month(std::string_view mon) {
    return std::find(month_abbreviations.begin(), month_abbreviations.end(), mon) !=
           month_abbreviations.end();
}

bool year_of(std::string_view text, int& year) {
    // from_chars would take a minus sign, so anything but digits is refused first; six digits at
    // most cannot overflow the int.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), year);
    return error == std::errc() && end == text.data() + text.size();
}

bool make(std::string_view mon, std::string_view year, month_key& key) {
    int value = 0;
    if (!known_month(mon) || !year_of(year, value)) {
        return false;
    }
    key.mon = std::string(mon);
    key.year = value;
    return true;
}

} // namespace

std::string month_key::id() const {
    return std::to_string(year) + "-" + mon;
}

std::string month_key::words() const {
    return mon + " " + std::to_string(year);
}

month_key month_key::next() const {
    const auto at = std::find(month_abbreviations.begin(), month_abbreviations.end(), mon);
    // An unknown abbreviation has no successor, so the key comes back unchanged.
    if (at == month_abbreviations.end()) {
        return *this;
    }
    if (at + 1 == month_abbreviations.end()) {
        // December wraps to January of the next year; 999999 stays as it is, since a seventh digit
        // could not be read back.
        return {std::string(month_abbreviations.front()), year + (year < 999999 ? 1 : 0)};
    }
    return {std::string(*(at + 1)), year};
}

// Each spelling has one form only ("01633-MAR" is none), so that a key read back is the text.
bool month_key::from_id(std::string_view text, month_key& key) {
    const auto dash = text.find('-');
    month_key read;
    if (dash == std::string_view::npos ||
        !make(text.substr(dash + 1), text.substr(0, dash), read) || read.id() != text) {
        return false;
    }
    key = read;
    return true;
}

bool month_key::from_words(std::string_view text, month_key& key) {
    const auto blank = text.find(' ');
    month_key read;
    if (blank == std::string_view::npos ||
        !make(text.substr(0, blank), text.substr(blank + 1), read) || read.words() != text) {
        return false;
    }
    key = read;
    return true;
}
