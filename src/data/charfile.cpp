/*
 * Reads the character files into the month's state, keeping faults in the values as recorded
 * problems instead of stopping at them. value_line_positions finds the value lines, read_character
 * walks char_schema and hands each line to the reader for its kind, and take_character stores the
 * record with its lines, problems and layout under the character's number. read_char_file does
 * this for one file on disk, and chget for characters 1 to totnum, ending the run when a file is
 * missing or cannot be read.
 */
#include "data/charfile.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/month_inputs.hpp"
#include "data/scan.hpp"

std::string char_file_name(int number) {
    return strf("char%d.tqf", number);
}

std::vector<int> value_line_positions(const std::vector<text_line>& lines) {
    std::vector<int> positions(char_value_lines, -1);
    int k = 0;
    for (std::size_t n = 0; n < lines.size() && k < char_value_lines; ++n) {
        if (!is_blank_text(lines[n].text)) {
            positions[static_cast<std::size_t>(k++)] = static_cast<int>(n);
        }
    }
    return positions;
}

namespace {

// A word or a week's order: no longer than its width and without a NUL byte; of an order, what
// follows the word on its line is kept for next month's file.
void read_word(const value_line_row& row, const std::string& text, int line_number,
               character_read& read) {
    std::string word = first_word(text);
    if (word.size() > row.width) {
        read.problems.push_back({line_number, strf("%s \"%s\" is longer than %zu characters",
                                                   row.label, word.c_str(), row.width)});
    } else if (word.find('\0') != std::string::npos) {
        // Written out again the value would end at the NUL: refuse it rather than let next
        // month's file hold another value.
        read.problems.push_back(
            {line_number, strf("%s \"%s...\" holds a NUL byte", row.label, word.c_str())});
    }
    if (row.kind == value_kind::order) {
        // Cuts the line at the first blank after the order and keeps that blank: "PRA  rest"
        // leaves "  rest", and an order with nothing after it leaves an empty text. Weeks count
        // from 1, the array from 0.
        const std::size_t start = text.find_first_not_of(" \t\n\r\v\f");
        const std::size_t after = text.find_first_of(" \t\n\r\v\f", start);
        read.layout.order_rest[static_cast<std::size_t>(row.week - 1)] =
            after == std::string::npos ? std::string() : text.substr(after);
    }
    // Moved only now because the messages above still quote the word. A word with a problem is
    // stored as well, so the problem list and not the field tells whether it is good.
    word_of(read.rec, row) = std::move(word);
}

// A whole number within its bounds (0 when it is not); a fraction after it is a warning.
void read_number(const value_line_row& row, const std::string& text, int line_number,
                 character_read& read) {
    // A row with a width is limited by the characters scanned, and its low and high are not looked
    // at; a row of width 0 is held to low..high below.
    const scanned_int number = scan_int(text, row.width);
    int& target = number_of(read.rec, row);
    if (!number.ok) {
        read.problems.push_back({line_number, strf("no readable number for the %s in \"%s\"",
                                                   row.label, first_word(text).c_str())});
        target = 0;
    } else if (row.width == 0 &&
               (!number.in_range || number.value < row.low || number.value > row.high)) {
        read.problems.push_back({line_number, strf("%s %s is outside %d..%d", row.label,
                                                   first_word(text).c_str(), row.low, row.high)});
        target = 0;
    } else {
        target = number.value;
        // Looks at what follows the digits: "12,500" read as 12 is kept, but with a warning, since
        // a thousands separator would otherwise change the value unnoticed.
        if (fraction_follows(text, number.end)) {
            read.layout.warnings.push_back(
                {line_number, strf("%s \"%s\" is read as %d; the rest of the line is a comment "
                                   "(write whole numbers without ',' or '.')",
                                   row.label, first_word(text).c_str(), number.value)});
        }
    }
}

// An expertise: a number within the limit (0 when it is not).
void read_real(const value_line_row& row, const std::string& text, int line_number,
               character_read& read) {
    const scanned_real number = scan_real(text);
    float& target = read.rec.*row.real;
    if (!number.ok) {
        read.problems.push_back({line_number, strf("no readable number for the %s in \"%s\"",
                                                   row.label, first_word(text).c_str())});
        target = 0.0f;
    } else if (!(number.value >= -expertise_limit && number.value <= expertise_limit)) {
        // The condition is a negated "within the limits" so that a NaN, for which every comparison
        // is false, ends up here; testing for below or above the limits would let it pass.
        read.problems.push_back(
            {line_number, strf("%s %s is outside -%.0f..%.0f", row.label, first_word(text).c_str(),
                               expertise_limit, expertise_limit)});
        target = 0.0f;
    } else {
        target = number.single;
    }
}

// Endurance heals up to strength x constitution, and its line holds three characters: a larger
// maximum would leave an endurance next month's file cannot hold.
void judge_endurance(character_read& read) {
    const char_rec& rec = read.rec;
    const char_layout& layout = read.layout;
    // A product of exactly 999 passes. 30 x 40 = 1200 is a problem, reported at the constitution
    // line; 20 x 20 = 400 with an endurance of 450 is only a warning. Negative values give no
    // warning, since their product is no maximum to compare with.
    if (rec.strength * rec.constitution > endurance_limit) {
        read.problems.push_back({layout.line[static_cast<std::size_t>(line_constitution)],
                                 strf("strength %d x constitution %d is %d, above %d, the most "
                                      "endurance the file can hold",
                                      rec.strength, rec.constitution,
                                      rec.strength * rec.constitution, endurance_limit)});
    } else if (rec.endurance > rec.strength * rec.constitution && rec.strength >= 0 &&
               rec.constitution >= 0) {
        read.layout.warnings.push_back(
            {layout.line[static_cast<std::size_t>(line_endurance)],
             strf("endurance %d is above strength %d x constitution %d = %d, the "
                  "most he heals to; he fights this month with more than he can "
                  "have",
                  rec.endurance, rec.strength, rec.constitution, rec.strength * rec.constitution)});
    }
}

} // namespace

character_read read_character(const std::vector<text_line>& lines) {
    character_read read;
    const std::vector<int> positions = value_line_positions(lines);
    // A second mark would be read as the start of the player's name, after blanks or blank
    // lines too.
    const int player_at = positions[static_cast<std::size_t>(line_player)];
    // player_at is -1 when the file has no value line at all, so it is tested before it is used as
    // an index.
    if (player_at >= 0 &&
        trimmed(lines[static_cast<std::size_t>(player_at)].text).starts_with(byte_order_mark)) {
        read.problems.push_back({player_at + 1,
                                 "the file starts with a second byte-order mark (it was saved as "
                                 "UTF-8 twice); save it again without it"});
    }
    // The line number (1-based, blank lines counted) of each value line the file has.
    for (const value_line_row& row : char_schema) {
        // Filled for all rows before any value is read, because the next loop may return early. A
        // value line the file lacks gets -1 + 1 = 0, which is no line number.
        read.layout.line[static_cast<std::size_t>(row.line)] =
            positions[static_cast<std::size_t>(row.line)] + 1;
    }
    for (const value_line_row& row : char_schema) {
        const int at = positions[static_cast<std::size_t>(row.line)];
        if (at < 0) {
            // The first row without a line equals the number of value lines found: with 12
            // present, rows 0 to 11 have a place and row 12 does not. The problem is placed one
            // past the file's last line. Returning here leaves the later fields unread and skips
            // judge_endurance, which needs strength, constitution and endurance.
            read.problems.push_back(
                {static_cast<int>(lines.size()) + 1,
                 strf("the file has only %d value lines, %d are needed (%s "
                      "and the lines after it are missing)",
                      static_cast<int>(row.line), char_value_lines, row.label)});
            return read;
        }
        const std::string& text = lines[static_cast<std::size_t>(at)].text;
        const int line_number = read.layout.line[static_cast<std::size_t>(row.line)];
        switch (row.kind) {
        case value_kind::word:
        case value_kind::order:
            read_word(row, text, line_number, read);
            break;
        case value_kind::number:
            read_number(row, text, line_number, read);
            break;
        case value_kind::real:
            read_real(row, text, line_number, read);
            break;
        }
    }
    judge_endurance(read);
    return read;
}

void take_character(month_state& state, int number, std::vector<text_line> lines) {
    // Reads from lines, which are moved into the state only further down; the order must stay so.
    character_read read = read_character(lines);
    state.numbered(number) = std::move(read.rec);
    // Characters are numbered from 1 and this list from 0. at() throws when the list has no such
    // place, so it must be sized before a character is taken.
    character_input& input = state.inputs.characters.at(static_cast<std::size_t>(number - 1));
    input.read = true;
    input.lines = std::move(lines);
    input.problems = std::move(read.problems);
    input.layout = std::move(read.layout);
}

read_outcome read_char_file(month_state& state, int number) {
    std::vector<text_line> lines;
    const read_outcome read = read_text_lines(char_file_name(number), lines, &state.inputs.bytes);
    if (!read) {
        // Clears both the record and its input, so that values from an earlier reading cannot pass
        // for this file's. The outcome goes back to the caller, which tells a missing file from an
        // unreadable one.
        state.numbered(number) = char_rec{};
        state.inputs.characters.at(static_cast<std::size_t>(number - 1)) = character_input{};
        return read;
    }
    take_character(state, number, std::move(lines));
    return read;
}

int chget(month_state& state) {
    for (int k = 1; k <= state.totnum; ++k) {
        const read_outcome read = read_char_file(state, k);
        if (read.what == read_outcome::missing) {
            say(strf("ERROR char%2d.tqf not found\n", k));
            stop_run(exit_missing_file);
        }
        if (!read) {
            complain(strf("ERROR cannot read %s: %s; nothing was written",
                          char_file_name(k).c_str(), read.reason.c_str()));
            stop_run(exit_missing_file);
        }
    }
    // Says that each file could be read, not that its values are good: recorded problems do not
    // hold it back.
    state.inputs.characters_read = true;
    return 0;
}
