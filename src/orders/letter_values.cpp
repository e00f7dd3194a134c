/*
 * Recognises the keys that stand beside the weeks in a letter and turns their values into numbers.
 * The caller first sorts a key with value_key_of, then passes the value to read_show_off or
 * read_spend. Both readers return an empty string on success and a message otherwise, so that
 * string has to be tested before the results are used.
 */
#include "orders/letter_values.hpp"

#include "base/console.hpp"
#include "data/scan.hpp"

namespace {

std::string shown(std::string_view text) {
    constexpr std::size_t longest = 40;
    return text.size() <= longest ? std::string(text)
                                  : std::string(text.substr(0, longest)) + "...";
}

} // namespace

// The whole key has to match, so "spending" gives none, and so does "show off" with its blank
// still in it.
value_key value_key_of(std::string_view compact) {
    for (const std::string_view key : {"showoff", "show-off", "conspicuousconsumption"}) {
        if (compact == key) {
            return value_key::show_off;
        }
    }
    for (const std::string_view key : {"spend", "purchase", "purchases"}) {
        if (compact == key) {
            return value_key::spend;
        }
    }
    return value_key::none;
}

// When the word is neither yes nor no, consp keeps the value it came in with.
std::string read_show_off(std::string_view value, int& consp) {
    const std::string word = ascii_lower(trimmed(value));
    if (word == "yes" || word == "y" || word == "1") {
        consp = 1;
        return {};
    }
    if (word == "no" || word == "n" || word == "0") {
        consp = 0;
        return {};
    }
    return word.empty() ? std::string("\"show off:\" says neither yes nor no")
                        : strf("\"show off: %s\" says neither yes nor no", shown(value).c_str());
}

std::string read_spend(std::string_view value, int& amount, std::string& words) {
    value = trimmed(value);
    std::size_t digits = 0;
    while (digits < value.size() && is_digit(value[digits])) {
        ++digits;
    }
    if (digits == 0) {
        if (!value.empty() && value.front() == '-') {
            return strf("\"spend: %s\" is less than nothing; spend gives the crowns you spend, "
                        "0 to %d",
                        shown(value).c_str(), spend_limit);
        }
        return value.empty() ? std::string("\"spend:\" gives no amount of crowns")
                             : strf("\"spend: %s\" gives no amount of crowns; write it in "
                                    "digits, such as \"spend: 120 for a new coat\"",
                                    shown(value).c_str());
    }
    std::string_view number = value.substr(0, digits);
    // Zeros in front do not count towards the length: "000120" is read as 120, and a lone "0"
    // stays.
    while (number.size() > 1 && number.front() == '0') {
        number.remove_prefix(1);
    }
    // Tested before the conversion, so the sum cannot overflow: five digits reach 99999 at most,
    // which is spend_limit.
    if (number.size() > 5) {
        return strf("\"spend: %s\" is more than a month's purchases may be (%d crowns at most)",
                    shown(value.substr(0, digits)).c_str(), spend_limit);
    }
    // From here amount is written, even if the words after it are then refused.
    amount = 0;
    for (const char c : number) {
        amount = amount * 10 + (c - '0');
    }
    std::string_view rest = trimmed(value.substr(digits));
    // "120cr", "120 crowns" and "120 Cr." name the unit the game counts in anyway.
    const std::string head = ascii_lower(rest.substr(0, 6));
    for (const std::string_view unit : {"crowns", "crown", "cr.", "cr"}) {
        // The unit must end the text or have a blank after it: "120 crates" keeps "crates", while
        // "120 Cr. for a coat" leaves "for a coat".
        if (head.compare(0, unit.size(), unit) == 0 &&
            (rest.size() == unit.size() || is_space(rest[unit.size()]))) {
            rest = trimmed(rest.substr(unit.size()));
            break;
        }
    }
    if (rest.size() > spend_words_limit) {
        return strf("\"spend:\" says in %zu characters what it is for; %zu are enough", rest.size(),
                    spend_words_limit);
    }
    // A tab between two words is refused here as well, being below 0x20.
    for (const char c : rest) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return strf("\"spend:\" holds a control character (byte %d)",
                        static_cast<unsigned char>(c));
        }
    }
    words = std::string(rest);
    return {};
}
