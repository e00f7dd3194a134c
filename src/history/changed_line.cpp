/*
 * Compares two texts of a file line by line and words the first difference found. The yes-or-no
 * test and the worded one share a mask that marks, by position in the month's text, the lines that
 * may differ. The mask fits the other text only while its value lines stand at the same positions,
 * so both check that before relying on it. The wording for a kept copy reads no text and goes only
 * by the case its caller passes.
 */
#include "history/changed_line.hpp"

#include <cstddef>
#include <vector>

#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"

namespace {

// A line as the game master sees it in his editor, in quotes.
std::string quoted(const text_line& line) {
    return "\"" + line.text + "\"";
}

// `crlf` counts only for a line that has an end, so `has_end` is asked first.
const char* end_words(const text_line& line) {
    return !line.has_end ? "no line end" : line.crlf ? "CR LF" : "LF";
}

// The lines of `then` the game master fills in for the next month.
std::vector<bool> typed_lines(const std::vector<text_line>& then) {
    std::vector<bool> typed(then.size(), false);
    const std::vector<int> at = value_line_positions(then);
    for (const value_line_row& row : char_schema) {
        const int place = at[static_cast<std::size_t>(row.line)];
        // A value line not found in `then` has a negative place and marks nothing; the bound keeps
        // the index inside the mask.
        if (filled_in_each_month(row.line) && place >= 0 &&
            static_cast<std::size_t>(place) < typed.size()) {
            typed[static_cast<std::size_t>(place)] = true;
        }
    }
    return typed;
}

} // namespace

bool only_next_months_orders(const std::string& now, const std::string& then) {
    const std::vector<text_line> a = split_lines(now);
    const std::vector<text_line> b = split_lines(then);
    // A line added or gone, or a value line that moved, is refused whatever it says. Equal counts
    // also let one index serve both texts and the mask below.
    if (a.size() != b.size() || value_line_positions(a) != value_line_positions(b)) {
        return false;
    }
    const std::vector<bool> typed = typed_lines(b);
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!typed[k] && a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

std::string changed_file_text(const std::string& name, const std::string& kept, kept_copy copy,
                              const std::string& played) {
    switch (copy) {
    case kept_copy::same_file:
        return name + played + ": it was changed in place, and its copy kept in " + kept +
               " is the same file, so it carries the change too; take the change out of " + name +
               " by hand";
    case kept_copy::print_differs:
        return name + played + ", and its copy kept in " + kept +
               " no longer matches its fingerprint in history/months.txt either, so it cannot "
               "put it back; take the change out of " +
               name + " and of that copy by hand";
    case kept_copy::copy_changed:
        return "the copy of " + name + " kept in " + kept + played +
               " (it no longer matches its fingerprint in history/months.txt, but " + name +
               " does); put the copy back as " + name + " is now";
    case kept_copy::missing:
        return kept + " is missing, so nothing tells whether " + name + " is the one the month " +
               "left";
    // `holds` ends here: the copy can put the file back, so no advice is added.
    default:
        return name + played;
    }
}

std::string changed_line_text(const std::string& name, const std::string& now,
                              const std::string& then, bool orders_free,
                              const std::string& played) {
    const std::vector<text_line> a = split_lines(now);
    const std::vector<text_line> b = split_lines(then);
    // The order lines may differ only where they stand where the month wrote them.
    const bool skip_orders = orders_free && value_line_positions(a) == value_line_positions(b);
    const std::vector<bool> typed = skip_orders ? typed_lines(b) : std::vector<bool>(b.size());
    const std::string beyond = orders_free ? " (beyond the orders of the next month)" : "";
    const auto at = [&](std::size_t k) {
        return name + ":" + std::to_string(k + 1) + ":" + played + beyond + ": ";
    };
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t k = 0; k < common; ++k) {
        if (a[k] == b[k] || (k < typed.size() && typed[k])) {
            continue;
        }
        // Quoting two equal texts would show no difference, so the line ends are named instead.
        if (a[k].text == b[k].text) {
            return at(k) + "its line end was " + end_words(b[k]) + ", it is now " + end_words(a[k]);
        }
        return at(k) + "it was " + quoted(b[k]) + ", it is now " + quoted(a[k]);
    }
    if (a.size() > b.size()) {
        return at(common) + "the line " + quoted(a[common]) + " was added after the " +
               std::to_string(b.size()) + " lines the month wrote";
    }
    if (b.size() > a.size()) {
        const std::size_t after = b.size() - common - 1;
        return at(common) + "the line " + quoted(b[common]) +
               (after == 0 ? std::string(" is gone")
                           : " and the " + std::to_string(after) + " after it are gone");
    }
    // Reached when nothing differs outside the lines passed over, so there is no line to name.
    return name + played + beyond;
}
