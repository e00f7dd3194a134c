// The keys of a letter beside its weeks: "show off: yes|no" for conspicuous consumption (value
// line 3) and "spend: N" for the month's purchases (value line 8), with what they are for.
#pragma once

#include <string>
#include <string_view>

enum class value_key { none, show_off, spend };

// The key a letter's key names, given in lower case without blanks ("showoff", "spend").
value_key value_key_of(std::string_view compact);

// The purchases a line 8 holds: five characters, and they are money spent, never income.
constexpr int spend_limit = 99999;
// What the player says he buys stays a comment of one short line.
constexpr std::size_t spend_words_limit = 100;

// "yes" or "no" (also y, n, 1, 0, any case) into 1 or 0; otherwise what is wrong with it.
std::string read_show_off(std::string_view value, int& consp);

// "120", "120 crowns", "120 for a new coat": the amount and the words after it (a unit of
// crowns dropped); otherwise what is wrong with it.
std::string read_spend(std::string_view value, int& amount, std::string& words);
