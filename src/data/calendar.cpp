/*
 * Compares the month that CTRL.TQF names with the record of months played, and rewrites that
 * file's month and year in memory. Months are compared as whole numbers, year times twelve plus
 * position, so a step across a year's end counts as one. calendar_problems works from two answers,
 * the last entry of the record and the latest later month of the same year, and returns at most
 * one problem. set_control_month shares only the two line numbers with it and touches no file
 * itself.
 */
#include "data/calendar.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "data/files.hpp"
#include "data/scan.hpp"

namespace {

// Months since the start of the era, to tell which of two months comes first.
long ordinal(const month_key& key) {
    // The position in month_abbreviations is the month's index: index 11 of 1626 gives 1626 * 12 +
    // 11 = 19523, and index 0 of 1627 gives 19524, the very next number.
    const auto at = std::find(month_abbreviations.begin(), month_abbreviations.end(), key.mon);
    const auto index = static_cast<long>(at - month_abbreviations.begin());
    return static_cast<long>(key.year) * 12 + index;
}

std::optional<month_key> key_of(const month_entry& entry) {
    month_key key;
    if (!month_key::from_id(entry.id, key)) {
        return std::nullopt;
    }
    return key;
}

const char* const turn_month_advice = "run turn-month to set CTRL.TQF to it";

} // namespace

std::optional<month_key> last_played(const std::vector<month_entry>& months) {
    // Searches from the end, so the order of the record decides, not the greatest date. Entries
    // whose id names no month are passed over.
    for (auto at = months.rbegin(); at != months.rend(); ++at) {
        if (auto key = key_of(*at)) {
            return key;
        }
    }
    return std::nullopt;
}

std::optional<month_key> later_played_this_year(const month_key& named,
                                                const std::vector<month_entry>& months) {
    std::optional<month_key> latest;
    for (const month_entry& entry : months) {
        const std::optional<month_key> key = key_of(entry);
        // Strictly later: the named month itself does not count, and neither does a month of
        // another year. With index 2 named and 4 and 6 played that year, the result is 6.
        if (key && key->year == named.year && ordinal(*key) > ordinal(named) &&
            (!latest || ordinal(*key) > ordinal(*latest))) {
            latest = key;
        }
    }
    return latest;
}

std::vector<problem> calendar_problems(const month_key& named,
                                       const std::vector<month_entry>& months) {
    const std::optional<month_key> last = last_played(months);
    if (!last) {
        return {};
    }
    const month_key next = last->next();
    if (named == next) {
        return {};
    }
    const std::string record = " (" + std::string(months_file) + ")";
    const std::string after = "the month after " + last->words() + ", the last one played" +
                              record + ", is " + next.words();
    // The line at fault: the year's when the month is the right one, the month's otherwise.
    const int line = named.mon == next.mon ? control_year_line : control_month_line;
    // This must come before the warnings, since a month refused here would also fit the "goes
    // back" case below.
    const std::optional<month_key> later = later_played_this_year(named, months);
    if (later) {
        return {
            {"CTRL.TQF", line,
             strf("%s is earlier than %s, which was played already; %s: %s, or turn-undo to "
                  "take the months after it back",
                  named.words().c_str(), later->words().c_str(), after.c_str(), turn_month_advice),
             severity::error}};
    }
    std::string what;
    if (named.mon == next.mon) {
        what = strf("year %d: %s, so the year %s", named.year, after.c_str(),
                    named.year < next.year ? "was not moved on" : "is moved on too far");
    } else if (ordinal(named) > ordinal(next)) {
        // With index 2 due and index 4 of the same year named, two months are skipped.
        const long skipped = ordinal(named) - ordinal(next);
        what = strf("%s skips %ld month%s: %s", named.words().c_str(), skipped,
                    skipped == 1 ? "" : "s", after.c_str());
    } else {
        // Naming the last played month again also ends here, as later_played_this_year takes only
        // strictly later ones.
        what = strf("%s goes back before the month after the last one played: %s",
                    named.words().c_str(), after.c_str());
    }
    // The problem can point at one line only, the month's when both differ, so the year's line is
    // named in the text.
    if (named.year != next.year && named.mon != next.mon) {
        what += strf(" (line %d, the year, may need it too)", control_year_line);
    }
    return {{"CTRL.TQF", line, what + "; " + turn_month_advice, severity::warning}};
}

namespace {

// The start and end of the first word of a line's text.
std::pair<std::size_t, std::size_t> first_word_span(const std::string& text) {
    // A blank or empty line gives start equal to end, which the caller takes as no word.
    std::size_t start = 0;
    while (start < text.size() && is_space(text[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && !is_space(text[end])) {
        ++end;
    }
    return {start, end};
}

} // namespace

bool set_control_month(std::string& bytes, const month_key& to, std::string& why) {
    const bool marked = bytes.starts_with("\xEF\xBB\xBF");
    // The mark is cut off before splitting and put back at the end. The lines hold their own text
    // and bytes is assigned only once all checks have passed, so a false return leaves it
    // unchanged.
    std::vector<text_line> lines = split_lines(std::string_view(bytes).substr(marked ? 3 : 0));
    if (lines.size() < static_cast<std::size_t>(control_year_line)) {
        why = strf("CTRL.TQF has %zu lines; line %d must hold the month and line %d the year",
                   lines.size(), control_month_line, control_year_line);
        return false;
    }
    std::string& month_text = lines[static_cast<std::size_t>(control_month_line - 1)].text;
    const auto [month_start, month_end] = first_word_span(month_text);
    if (month_start == month_end) {
        why = strf("line %d of CTRL.TQF holds no month to move on", control_month_line);
        return false;
    }
    std::string& year_text = lines[static_cast<std::size_t>(control_year_line - 1)].text;
    const scanned_int year = scan_int(year_text);
    if (!year.ok) {
        why = strf("line %d of CTRL.TQF holds no year to move on", control_year_line);
        return false;
    }
    // The month's word goes whole ("JANUARY" too: the reader took its first three letters).
    month_text.replace(month_start, month_end - month_start, to.mon);
    // The number's end comes from the scan, its start from skipping the blanks: in "  1626 year"
    // the characters from 2 up to 6 are replaced.
    const std::size_t year_start = year_text.find_first_not_of(" \t\n\r\v\f");
    year_text.replace(year_start, year.end - year_start, std::to_string(to.year));
    bytes = (marked ? std::string("\xEF\xBB\xBF") : std::string()) + joined_lines(lines);
    return true;
}
