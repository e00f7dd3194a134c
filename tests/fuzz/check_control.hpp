// The control file: any bytes as CTRL.TQF, read and checked as at the start of a run.
#pragma once

#include "fuzz/harness.hpp"

#include "data/control.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "data/tables.hpp"

namespace turn_fuzz {

// What the rules make of a control file.
struct control_expectation {
    // A number line that is missing or can't be read leaves its field at this zero. For the year
    // that is enough to refuse the file, as 0 is below 1600.
    int pcnum = 0;
    int npcnum = 0;
    int ladynum = 0;
    std::string month;
    int year = 0;
    // Held wider than the counts, because the sum of two ints near their limit would overflow an
    // int.
    long long total = 0;
    // The console text of the stop, or empty when the file passes; `count_stop` is the refusal
    // of a count outside 0..50, which has no text of the game's own (it goes to standard error).
    std::string stop_text;
    bool count_stop = false;
};

// Works out from the lines alone what the reader has to store and how it has to stop. The fields
// are filled first, whatever is wrong with them; then month, year and counts are judged in that
// order, and the first failure decides. A file with a bad month and a count of 99 therefore
// expects the month's text and no count stop.
inline control_expectation control_rules(const std::vector<text_line>& lines) {
    control_expectation want;
    // Indexed by line, counted from 0. The null slot is the month's line, which the loop handles
    // and leaves by `continue` before any slot is written through.
    int* numbers[5] = {&want.pcnum, &want.npcnum, &want.ladynum, nullptr, &want.year};
    bool count_unreadable = false;
    // Lines after the fifth are ignored. A file that ends early keeps the defaults for the rest,
    // so an empty file has an empty month and expects the month stop.
    for (std::size_t n = 0; n < 5 && n < lines.size(); ++n) {
        const std::string& text = lines[n].text;
        if (n == 3) {
            // The first one to three non-blank characters.
            std::size_t pos = 0;
            while (pos < text.size() && c_space(text[pos])) {
                ++pos;
            }
            // Stops at three characters or at the next blank: "  MARCH" gives "MAR", while "M AR"
            // gives just "M".
            while (pos < text.size() && want.month.size() < 3 && !c_space(text[pos])) {
                want.month += text[pos++];
            }
            continue;
        }
        if (const auto number = c_scan_int(text)) {
            *numbers[n] = number->value;
        } else if (n < 3) {
            count_unreadable = true; // a count line that begins with no number is refused
        }
    }
    // The cast comes before the addition, so the sum is formed in the wide type.
    want.total = static_cast<long long>(want.pcnum) + want.npcnum;
    bool month_known = false;
    // The match is exact and in capitals: "JANUARY" was cut to "JAN" above and passes, "Jan" does
    // not.
    for (std::string_view name :
         {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
        month_known = month_known || want.month == name;
    }
    if (!month_known) {
        want.stop_text = "ERROR invalid month, program stopped\n";
    } else if (want.year < 1600 || want.year > 1650) {
        want.stop_text = "ERROR invalid year, program stopped\n";
    } else {
        // Takes a long long so that the total goes through the same test as the counts. Counts of
        // 30 and 25 each pass, but their total of 55 is refused.
        auto outside = [](long long count) { return count < 0 || count > max_entries; };
        want.count_stop = count_unreadable || outside(want.pcnum) || outside(want.npcnum) ||
                          outside(want.ladynum) || outside(want.total);
    }
    return want;
}

// Runs the real reader on the input as a file, with the console captured, then holds the stored
// fields, the stop and the printed text against control_rules.
inline std::string check_control(std::string_view input) {
    findings f;
    month_state state;
    console_capture console;
    std::vector<text_line> lines;
    bool stopped = false;
    int status = 0;
    {
        // The guard lives only in this block, so everything that needs the scratch folder is done
        // here and the comparisons run after it has gone.
        inside_folder here(scratch_folder::path());
        if (!write_bytes("CTRL.TQF", input)) {
            return "cannot write CTRL.TQF into the scratch folder";
        }
        TURN_FUZZ_EXPECT(f, read_text_lines("CTRL.TQF", lines),
                         "read_text_lines cannot open CTRL.TQF");
        // A refusal arrives as an exception. The fields are compared below even then, so
        // get_control has to store all it read before it stops.
        try {
            get_control(state);
        } catch (const run_stop& stop) {
            stopped = true;
            status = stop.status;
        }
    }
    // The expectation is built from the input's own lines, not from those read_text_lines gave
    // back, so a fault there can't bend the rules to match it.
    const std::vector<text_line> want_lines = lines_of(input);
    const std::string line_fault = compare_lines(lines, want_lines);
    TURN_FUZZ_EXPECT(f, line_fault.empty(), "read_text_lines: " + line_fault);

    const control_expectation want = control_rules(want_lines);
    TURN_FUZZ_EXPECT(f, state.pcnum == want.pcnum,
                     "pcnum " + std::to_string(state.pcnum) + ", the rules give " +
                         std::to_string(want.pcnum));
    TURN_FUZZ_EXPECT(f, state.npcnum == want.npcnum,
                     "npcnum " + std::to_string(state.npcnum) + ", the rules give " +
                         std::to_string(want.npcnum));
    TURN_FUZZ_EXPECT(f, state.ladynum == want.ladynum,
                     "ladynum " + std::to_string(state.ladynum) + ", the rules give " +
                         std::to_string(want.ladynum));
    TURN_FUZZ_EXPECT(f, state.game_month == want.month,
                     "game_month " + shown(state.game_month) + ", the rules give " +
                         shown(want.month));
    TURN_FUZZ_EXPECT(f, state.game_year == want.year,
                     "game_year " + std::to_string(state.game_year) + ", the rules give " +
                         std::to_string(want.year));
    // Beyond a million either way the exact sum is not asked for. With 2147483647 and 1 the total
    // is 2147483648, and a totnum of any value that isn't negative will do.
    if (want.total >= -1000000 && want.total <= 1000000) {
        TURN_FUZZ_EXPECT(f, state.totnum == want.total,
                         "totnum " + std::to_string(state.totnum) + ", pcnum + npcnum is " +
                             std::to_string(want.total));
    } else {
        TURN_FUZZ_EXPECT(f, (state.totnum < 0) == (want.total < 0),
                         "totnum " + std::to_string(state.totnum) +
                             " has not the sign of pcnum + npcnum");
    }

    const std::string out = console.out.str();
    const std::string err = console.err.str();
    if (!want.stop_text.empty()) {
        TURN_FUZZ_EXPECT(f, stopped && status == -2,
                         "expected a stop with status -2 and " + shown(want.stop_text));
        TURN_FUZZ_EXPECT(f, out == want.stop_text,
                         "printed " + shown(out) + ", expected " + shown(want.stop_text));
        TURN_FUZZ_EXPECT(f, err.empty(),
                         "a month or year stop wrote to standard error: " + shown(err));
    } else if (want.count_stop) {
        TURN_FUZZ_EXPECT(
            f, stopped && status == -2,
            "a count outside 0..50, or one that is no number, was not refused with status -2");
        TURN_FUZZ_EXPECT(f, out.empty(),
                         "the count refusal printed to standard output: " + shown(out));
        // "ERROR\n" alone is six characters, so the size test asks for some text after the word.
        // The single newline has to be the last character.
        TURN_FUZZ_EXPECT(f,
                         err.rfind("ERROR", 0) == 0 && err.size() > 6 && err.back() == '\n' &&
                             err.find('\n') == err.size() - 1,
                         "the count refusal is not one ERROR line on standard error: " +
                             shown(err));
    } else {
        TURN_FUZZ_EXPECT(f, !stopped,
                         "a good control file stopped the run with status " +
                             std::to_string(status) + " and " + shown(out + err));
        TURN_FUZZ_EXPECT(f, out.empty() && err.empty(),
                         "a good control file printed " + shown(out + err));
        // Judged from the stored state alone, so it holds the limits even if control_rules were to
        // let a bad count through.
        TURN_FUZZ_EXPECT(f,
                         state.totnum >= 0 && state.totnum <= max_entries && state.ladynum >= 0 &&
                             state.ladynum <= max_entries,
                         "counts outside 0..50 passed");
    }
    return f.first();
}

} // namespace turn_fuzz
