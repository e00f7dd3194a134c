// Order letters: the input as a player's letter. Every line of orders the reader takes stands on
// a line of the writer's own text, every value is within its line's limits, a letter without
// problems can be applied, and the refusal's reply and the name search for its first name line
// hold to their rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "data/char_schema.hpp"
#include "data/files.hpp"
#include "orders/letter.hpp"
#include "orders/letter_values.hpp"
#include "orders/names.hpp"
#include "orders/quoted.hpp"
#include "orders/refusal.hpp"

namespace turn_fuzz {

// Counts bytes below 0x20 and the byte 0x7f as control characters. The cast matters: where char is
// signed, the bytes of UTF-8 letters would be negative and fall below 0x20. A tab is a control
// character even when line ends are allowed.
inline bool has_control(const std::string& text, bool line_ends_allowed) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && !(line_ends_allowed && c == '\n')) || byte == 0x7f;
    });
}

inline std::string check_letter(std::string_view input) {
    const order_letter letter = read_letter(input);
    std::string text(input);
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
    const std::vector<text_line> lines = split_lines(text);
    const own_lines own = letter_own_lines(lines);
    if (own.own.size() != lines.size() || own.end > lines.size()) {
        return "the own lines do not cover the letter";
    }
    const auto own_line = [&](int line) {
        return line >= 1 && static_cast<std::size_t>(line) <= own.end &&
               own.own[static_cast<std::size_t>(line - 1)];
    };
    for (const letter_name& name : letter.names) {
        if (!own_line(name.line) || name.text.empty()) {
            return "a character line outside the writer's own text, or naming nobody";
        }
    }
    bool any = false;
    for (const auto& week : letter.week) {
        if (!week) {
            continue;
        }
        any = true;
        if (!own_line(week->line) || week->order.empty() ||
            week->order.size() > order_length_limit || has_control(week->order, false) ||
            week->order.find(' ') != std::string::npos) {
            return "a week's order no order line can hold, or outside the writer's own text";
        }
    }
    if (letter.show_off) {
        any = true;
        if (!own_line(letter.show_off->line) ||
            (letter.show_off->consp != 0 && letter.show_off->consp != 1)) {
            return "a show off that is neither yes nor no";
        }
    }
    if (letter.spend) {
        any = true;
        if (!own_line(letter.spend->line) || letter.spend->amount < 0 ||
            letter.spend->amount > spend_limit || letter.spend->words.size() > spend_words_limit ||
            has_control(letter.spend->words, false)) {
            return "a spend beyond line 8's limits";
        }
    }
    for (const letter_problem& problem : letter.problems) {
        if (problem.line < 0 || static_cast<std::size_t>(problem.line) > lines.size() ||
            problem.message.empty()) {
            return "a problem on no line of the letter";
        }
    }
    // A request ("status", "resend") is all a letter needs to give besides its name: the mail
    // answers it, and turn-orders refuses it as giving no orders.
    if (letter.problems.empty() && (letter.names.empty() || (!any && letter.request.empty()))) {
        return "a letter without problems that names no one or gives nothing";
    }
    if (!letter.problems.empty() && has_control(refusal_text(letter.problems), true)) {
        return "a refusal's reply with a control character";
    }

    // The first name line against a small roster.
    if (!letter.names.empty()) {
        static const std::vector<roster_entry> roster = {{1, "PIERRE_DU_VAL", "JEAN"},
                                                         {2, "PIERRE_LEGRAND", "MARC"},
                                                         {3, "ETIENNE_DE_BRAS", "LUC"},
                                                         {4, "JO_DE_LUZ", "JEAN"}};
        const name_match match = match_name(letter.names.front().text, roster);
        const std::size_t found = (match.named.empty() ? 0 : 1) + (match.by_part.empty() ? 0 : 1) +
                                  (match.nearest.empty() ? 0 : 1);
        if (found > 1 || match.nearest.size() > 3) {
            return "a name found in more than one way, or too many names suggested";
        }
        const std::string shown = shown_text(letter.names.front().text);
        if (has_control(shown, false) || shown.size() > 63) {
            return "a name quoted with a control character or at length";
        }
    }
    return {};
}

} // namespace turn_fuzz
