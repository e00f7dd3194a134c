// A letter's orders put into a character file: finding the character the letter is for, and
// the file's text with the order lines of the weeks given replaced and every other byte kept.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/char_schema.hpp"
#include "data/files.hpp"
#include "orders/letter.hpp"

// One character of the folder as his file names him.
struct roster_entry {
    int number = 0; // the number of his file, charN.tqf
    std::string name;
    std::string player;
};

// Upper case, each run of blanks one underscore, no blanks at either end: "Pierre du Val" is
// PIERRE_DU_VAL.
std::string name_key(std::string_view text);

// The numbers of the characters a letter's "character:" text names, in order: his file number
// ("3", "#3", "char3", "char3.tqf"), his name or his player's name. Names are compared without
// regard to case, a run of blanks standing for one underscore ("Pierre du Val" is PIERRE_DU_VAL).
std::vector<int> characters_named(std::string_view text, const std::vector<roster_entry>& roster);

// The order line of week w (1..4) as next month's files write it: the order in a column of 24
// and the line's comment. A longer order keeps one blank before the comment, so that the reader
// takes the order alone.
std::string order_line_text(const std::string& order, int w);

// The orders of one character for the four weeks; an empty entry keeps the week's present line.
using week_orders = std::array<std::optional<std::string>, 4>;

// The file's text with the order lines of the weeks given replaced; every other line, and the
// line end of every line, as it was. False, with the reason, when the file has no line for a
// week that is given.
bool with_orders(const std::vector<text_line>& lines, const week_orders& orders,
                 std::string& content, std::string& why);

// A value line replaced: its new text, without the line end.
struct value_change {
    value_line line;
    std::string text;
};

// As with_orders, for any value lines.
bool with_lines(const std::vector<text_line>& lines, const std::vector<value_change>& changes,
                std::string& content, std::string& why);

// The conspicuous consumption line (1 or 0) and the purchases line, with what the purchases are
// for after the line's comment, as turn-orders writes them.
std::string consp_line_text(int consp);
std::string purchase_line_text(int amount, const std::string& words);

// Every value line the letter changes: the weeks it gives, show off and spend.
std::vector<value_change> letter_changes(const order_letter& letter);
