/*
 * Finds which characters a letter's text names and builds a character file's new text from its
 * orders. The changes are first gathered as pairs of value line and new text, by with_orders for
 * the weeks alone or by letter_changes for the whole letter, and with_lines puts them in. Nothing
 * here reads or writes a file: lines come in split, and the result goes out as a string for the
 * caller to store.
 */
#include "orders/apply.hpp"

#include <cstddef>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/scan.hpp"

namespace {

// The file number a text names ("3", "#3", "char3", "char 3", "char3.tqf"), or 0.
int file_number(std::string_view text) {
    std::string compact;
    for (const char c : text) {
        if (!is_space(c)) {
            compact += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    std::string_view rest = compact;
    if (rest.substr(0, 1) == "#") {
        rest.remove_prefix(1);
    } else if (rest.substr(0, 4) == "char") {
        rest.remove_prefix(4);
        // The ending is taken off only after "char" and only if something stands before it:
        // "char3.tqf" leaves "3", while "3.tqf" keeps its ending and fails the digit test below.
        if (rest.size() > 4 && rest.substr(rest.size() - 4) == ".tqf") {
            rest.remove_suffix(4);
        }
    }
    // A folder holds at most a few dozen characters: more digits name none of them.
    if (rest.empty() || rest.size() > 4) {
        return 0;
    }
    int number = 0;
    for (const char c : rest) {
        if (!is_digit(c)) {
            return 0;
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

std::string name_key(std::string_view text) {
    std::string key;
    bool blank = false;
    for (const char c : ascii_upper(text)) {
        if (is_space(c)) {
            blank = true;
            continue;
        }
        // A blank is held back until the next letter comes, so blanks at the end add nothing, and
        // those at the start are dropped while the key is empty. "  Pierre  du Val " gives
        // PIERRE_DU_VAL.
        if (blank && !key.empty()) {
            key += '_';
        }
        blank = false;
        key += c;
    }
    return key;
}

std::vector<int> characters_named(std::string_view text, const std::vector<roster_entry>& roster) {
    const std::string key = name_key(text);
    const int number = file_number(text);
    std::vector<int> named;
    for (const roster_entry& entry : roster) {
        // file_number gives 0 for text that is no number, so the roster's numbers must start at 1.
        // A player's name can match several entries, and all of them are returned; empty text
        // matches none.
        if (entry.number == number || (!key.empty() && (ascii_upper(entry.name) == key ||
                                                        ascii_upper(entry.player) == key))) {
            named.push_back(entry.number);
        }
    }
    return named;
}

std::string order_line_text(const std::string& order, int w) {
    return typed_order_line(order, w);
}

bool with_orders(const std::vector<text_line>& lines, const week_orders& orders,
                 std::string& content, std::string& why) {
    std::vector<value_change> changes;
    for (int w = 1; w <= 4; ++w) {
        const auto& order = orders[static_cast<std::size_t>(w - 1)];
        if (order) {
            changes.push_back({order_line(w), order_line_text(*order, w)});
        }
    }
    return with_lines(lines, changes, content, why);
}

bool with_lines(const std::vector<text_line>& lines, const std::vector<value_change>& changes,
                std::string& content, std::string& why) {
    const std::vector<int> positions = value_line_positions(lines);
    // Pointers to the new texts, by place in the file; null keeps the line. They lead into
    // `changes`, which outlives them. When two changes name the same value line, the later one
    // counts.
    std::vector<const std::string*> replaced(lines.size(), nullptr);
    for (const value_change& change : changes) {
        const int at = positions[static_cast<std::size_t>(change.line)];
        // A negative position means the file ends before that value line. The loop counts the
        // value lines that are there, just for the message.
        if (at < 0) {
            int values = 0;
            while (values < char_value_lines && positions[static_cast<std::size_t>(values)] >= 0) {
                ++values;
            }
            const value_line_row& row = schema_row(change.line);
            const std::string what = row.kind == value_kind::order
                                         ? strf("order of week %d", row.week)
                                         : std::string(row.label);
            why = strf("the file has only %d value lines, so the %s (value line %d) has no line "
                       "to go on",
                       values, what.c_str(), value_line_number(change.line));
            return false;
        }
        replaced[static_cast<std::size_t>(at)] = &change.text;
    }
    // Cleared only now that every change has found its line, so on failure `content` is as the
    // caller left it.
    content.clear();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const text_line& line = lines[n];
        content += replaced[n] == nullptr ? line.text : *replaced[n];
        // The line end comes from the old line even when the text is new, so files with different
        // line ends keep theirs.
        content += line.end();
    }
    return true;
}

namespace {

// The value in the column of 24 with a blank before the comment, as order lines are written.
std::string typed_value_line(value_line v, const std::string& value, const std::string& after) {
    // Padding to one less than the column and then adding a blank makes sure of a gap: in a column
    // of 24, "1" is padded to 23 and the comment follows the blank, while a value of 30 characters
    // pushes the comment along but still has one blank before it.
    return strf("%-*s %s%s", value_column_width - 1, value.c_str(), schema_row(v).comment,
                after.c_str());
}

} // namespace

std::string consp_line_text(int consp) {
    return typed_value_line(line_consp, std::to_string(consp), "");
}

std::string purchase_line_text(int amount, const std::string& words) {
    // The colon is added only with words, so an amount alone leaves the line's comment bare.
    return typed_value_line(line_purchase, std::to_string(amount),
                            words.empty() ? std::string() : ": " + words);
}

std::vector<value_change> letter_changes(const order_letter& letter) {
    std::vector<value_change> changes;
    for (int w = 1; w <= 4; ++w) {
        const auto& week = letter.week[static_cast<std::size_t>(w - 1)];
        if (week) {
            changes.push_back({order_line(w), order_line_text(week->order, w)});
        }
    }
    // This asks whether the letter gives the entry, not what it says: a show off of 0 still
    // replaces the line, while a letter without one leaves the file's line alone. The same holds
    // for spend.
    if (letter.show_off) {
        changes.push_back({line_consp, consp_line_text(letter.show_off->consp)});
    }
    if (letter.spend) {
        changes.push_back(
            {line_purchase, purchase_line_text(letter.spend->amount, letter.spend->words)});
    }
    return changes;
}
