/*
 * Turns the first five lines of CTRL.TQF into the month's counts, month name and year, and decides
 * whether the run may go on. Reading and judging are kept apart: the values are parsed first with
 * defaults for what is unreadable, then the same lines and values are checked together to produce
 * faults and warnings, without printing. Only the loading step at the end touches the month's
 * state, prints a message and stops the run. The seed of the dice is worked out separately, from
 * the characters' wealth, so the characters must be loaded before it is asked for.
 */
#include "data/control.hpp"

#include <algorithm>
#include <cstdint>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"

namespace {

const char* const count_names[3] = {"player characters", "non-player characters", "ladies"};

bool count_usable(int count) {
    return count >= 0 && count <= max_entries;
}

std::string month_list() {
    return join_words(month, " ");
}

// Line numbers count from 1 here; 0 is passed when the fault belongs to the file as a whole and
// not to one line.
problem at_line(int line, std::string message) {
    return {"CTRL.TQF", line, std::move(message), severity::error};
}

} // namespace

// The match is exact, upper and lower case included; month_faults relies on this to offer the
// upper-case spelling as a hint.
bool is_month(const std::string& name) {
    return std::find(month.begin(), month.end(), name) != month.end();
}

namespace {

control_values control_values_of(const std::vector<text_line>& lines) {
    control_values values;
    int* numbers[5] = {&values.pcnum, &values.npcnum, &values.ladynum, nullptr, &values.year};
    for (std::size_t n = 0; n < 5 && n < lines.size(); ++n) {
        const std::string& text = lines[n].text;
        if (n == 3) {
            // The month is at most three characters of the first word: "  MARCH 5" skips two
            // spaces and yields "MAR". A blank line leaves pos at the end of the text, where
            // substr gives an empty string.
            std::size_t pos = 0;
            while (pos < text.size() && is_space(text[pos])) {
                ++pos;
            }
            std::size_t end = pos;
            while (end < text.size() && end - pos < 3 && !is_space(text[end])) {
                ++end;
            }
            values.month = text.substr(pos, end - pos);
            continue;
        }
        // An out-of-range number saturates, so the count checks refuse it.
        const scanned_int number = scan_int(text);
        // A line without a number keeps the default 0. For a count that looks like a valid value,
        // which is why count_faults scans the line again.
        if (number.ok) {
            *numbers[n] = number.value;
        }
    }
    // Added in 64 bits because two saturated counts would overflow an int: 2147483647 + 1 gives
    // 2147483648 here, which is then held at 1000000.
    const std::int64_t sum = std::int64_t{values.pcnum} + values.npcnum;
    values.totnum = sum > 1000000 ? 1000000 : (sum < -1000000 ? -1000000 : static_cast<int>(sum));
    return values;
}

namespace {

std::string word_on(const std::vector<text_line>& lines, std::size_t n) {
    return n < lines.size() ? first_word(lines[n].text) : std::string();
}

// The three counts: each a number within 0..max_entries, and the characters together too.
void count_faults(const std::vector<text_line>& lines, const control_values& read,
                  std::vector<control_fault>& faults) {
    const int values[3] = {read.pcnum, read.npcnum, read.ladynum};
    for (std::size_t n = 0; n < 3 && n < lines.size(); ++n) {
        // A count that is no number would read as 0 and silently leave players out.
        if (!scan_int(lines[n].text).ok) {
            const std::string text = lines[n].text;
            faults.push_back(
                {at_line(static_cast<int>(n) + 1,
                         is_blank_text(text) ? strf("line %zu holds no number of %s (a blank line)",
                                                    n + 1, count_names[n])
                                             : strf("number of %s \"%s\" is not a number",
                                                    count_names[n], word_on(lines, n).c_str())),
                 "", 3});
        } else if (!count_usable(values[n])) {
            faults.push_back({at_line(static_cast<int>(n) + 1,
                                      strf("number of %s \"%s\" is outside 0..%d", count_names[n],
                                           word_on(lines, n).c_str(), max_entries)),
                              "", 3});
        }
    }
    // Two counts may each be within the limit while their sum is not. The sum is judged only when
    // both are usable, so one bad count is not reported a second time as a bad total.
    if (count_usable(read.pcnum) && count_usable(read.npcnum) && !count_usable(read.totnum)) {
        faults.push_back({at_line(0, strf("%d player and %d non-player characters make %d; there "
                                          "can be at most %d characters",
                                          read.pcnum, read.npcnum, read.totnum, max_entries)),
                          "", 3});
    }
}

const char* const bad_month = "ERROR invalid month, program stopped\n";
const char* const bad_year = "ERROR invalid year, program stopped\n";

// The year of line 5, when it is not one of first_year..last_year (the file has five lines).
control_fault year_fault(const std::vector<text_line>& lines) {
    const std::string text = word_on(lines, 4);
    if (text.empty()) {
        return {at_line(5, strf("line 5 holds no year; it must lie within %d..%d", first_year,
                                last_year)),
                bad_year, 2};
    }
    if (!scan_int(lines[4].text).ok) {
        return {at_line(5, strf("year \"%s\" is not a number; it must lie within %d..%d",
                                text.c_str(), first_year, last_year)),
                bad_year, 2};
    }
    return {at_line(5, strf("year \"%s\" is outside %d..%d", text.c_str(), first_year, last_year)),
            bad_year, 2};
}

// The month of line 4 and the year of line 5.
void month_faults(const std::vector<text_line>& lines, const control_values& read,
                  std::vector<control_fault>& faults) {
    if (lines.size() < 4) {
        const std::string has = lines.empty()       ? std::string("is empty")
                                : lines.size() == 1 ? std::string("has 1 line")
                                                    : strf("has %zu lines", lines.size());
        faults.push_back(
            {at_line(0, strf("the file %s; line 4 must hold the month (%s) and line 5 "
                             "the year (%d..%d)",
                             has.c_str(), month_list().c_str(), first_year, last_year)),
             bad_month, 1});
        return;
    }
    if (!is_month(read.month)) {
        // The message quotes the whole first word as written, while the check used only its first
        // three characters.
        const std::string text = word_on(lines, 3);
        std::string message =
            text.empty()
                ? strf("line 4 holds no month; it must be one of %s", month_list().c_str())
                : strf("month \"%s\" is not one of %s", text.c_str(), month_list().c_str());
        // A month that fails only by its case gets the accepted spelling added to the message; it
        // is still a fault.
        if (is_month(ascii_upper(read.month))) {
            message += "; it is written " + ascii_upper(read.month);
        }
        faults.push_back({at_line(4, message), bad_month, 1});
    }
    // A year that is missing or no number was left at 0, below first_year, so it falls through to
    // the faults below and needs no test of its own here.
    if (read.year >= first_year && read.year <= last_year) {
        return;
    }
    if (lines.size() < 5) {
        faults.push_back(
            {at_line(0, strf("the file has 4 lines; line 5 must hold the year (%d..%d)", first_year,
                             last_year)),
             bad_year, 2});
        return;
    }
    faults.push_back(year_fault(lines));
}

} // namespace

std::vector<control_fault> control_faults(const std::vector<text_line>& lines,
                                          const control_values& read) {
    std::vector<control_fault> faults;
    count_faults(lines, read, faults);
    month_faults(lines, read, faults);
    return faults;
}

std::vector<problem> control_warnings(const std::vector<text_line>& lines) {
    std::vector<problem> warnings;
    const char* const what[5] = {count_names[0], count_names[1], count_names[2], nullptr, "year"};
    for (std::size_t n = 0; n < 5 && n < lines.size(); ++n) {
        if (what[n] == nullptr) {
            continue;
        }
        const std::string& text = lines[n].text;
        const scanned_int number = scan_int(text);
        // Catches a number such as 12.5, which is taken as 12 with the rest as comment. It is a
        // warning and not a fault, so it does not stop the month.
        if (number.ok && fraction_follows(text, number.end)) {
            warnings.push_back({"CTRL.TQF", static_cast<int>(n) + 1,
                                strf("\"%s\": the %s is read as %d; the rest is a comment (write "
                                     "whole numbers without ',' or '.')",
                                     first_word(text).c_str(), what[n], number.value),
                                severity::warning});
        }
    }
    return warnings;
}

} // namespace

control_read read_control(const std::vector<text_line>& lines) {
    control_read read;
    // The values must come first, since the fault checks compare them with the lines they were
    // read from.
    read.values = control_values_of(lines);
    read.faults = control_faults(lines, read.values);
    read.warnings = control_warnings(lines);
    return read;
}

void take_control(month_state& state, const control_values& values) {
    state.pcnum = values.pcnum;
    state.npcnum = values.npcnum;
    state.ladynum = values.ladynum;
    state.game_month = values.month;
    state.game_year = values.year;
    state.totnum = values.totnum;
}

void get_control(month_state& state) {
    std::vector<text_line> lines;
    const read_outcome read = read_text_lines("CTRL.TQF", lines, &state.inputs.bytes);
    if (read.what == read_outcome::missing) {
        say("ERROR CTRL.TQF not found, program stopped\n");
        stop_run(exit_control);
    }
    if (!read) {
        complain(strf("ERROR cannot read CTRL.TQF: %s; nothing was written", read.reason.c_str()));
        stop_run(exit_control);
    }
    const control_read control = read_control(lines);
    // The values go into the state before the faults are looked at, so on a bad file the state
    // holds unchecked values until stop_run ends the run.
    take_control(state, control.values);
    const std::vector<control_fault>& faults = control.faults;
    if (faults.empty()) {
        return;
    }
    const control_fault& first = *std::min_element(
        faults.begin(), faults.end(),
        [](const control_fault& a, const control_fault& b) { return a.rank < b.rank; });
    if (!first.console.empty()) {
        say(first.console);
    } else {
        complain("ERROR " + problem_text(first.found));
    }
    stop_run(exit_control);
}

unsigned int month_seed(const month_state& state) {
    // Summed unsigned because overflow there wraps by definition, while in a signed int it would
    // be undefined.
    std::uint32_t sum = 0;
    for (int k = 0; k < state.character_count(); ++k) {
        sum += static_cast<std::uint32_t>(state.character(k).wealth);
    }
    // The remainder is taken on the signed value and keeps its sign: a sum of 40000 gives 7233,
    // but -5 stays -5 and becomes 4294967291 as unsigned. Taking the remainder of the unsigned sum
    // would change the seed, and so the dice, for negative totals.
    const auto total = static_cast<std::int32_t>(sum);
    return static_cast<std::uint32_t>(total % 32767);
}
