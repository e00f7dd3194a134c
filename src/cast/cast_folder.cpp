/*
 * Reads the game folder into one view, finds what forbids changing the cast, and works out new
 * bytes for the control, ladies and character files without writing them. read_view comes first:
 * the checks and ladies_with_lover work on the view it fills, and a position in it matches a
 * character's number only when it reported no refusal. The functions that edit bytes share one
 * path: raw_lines splits a file as it stands on disk, single values are replaced inside their
 * lines, and joined_lines puts the lines together again behind the byte-order mark.
 */
#include "cast/cast_folder.hpp"

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "data/tables.hpp"
#include "history/proof.hpp"

namespace cast {

namespace {

// The three bytes of the UTF-8 mark; left in place they would count as text at the start of the
// first line.
const std::string byte_order_mark = "\xEF\xBB\xBF";

// The lines of a file's bytes as they stand on disk (a byte-order mark apart), to write back
// with every line end as it was.
std::vector<text_line> raw_lines(const std::string& bytes, std::string& mark) {
    // compare looks at no more bytes than there are, so a file shorter than the mark is simply
    // unmarked.
    const bool marked = bytes.compare(0, byte_order_mark.size(), byte_order_mark) == 0;
    // Without a mark this is empty, so callers can put it before the joined lines in either case.
    mark = marked ? byte_order_mark : std::string();
    return split_lines(std::string_view(bytes).substr(mark.size()));
}

// A line whose value, at its start after blanks, becomes `value`; the comment after it keeps its
// column when the new value is no longer than the old one and blanks follow it.
std::string with_value(const std::string& line, int value) {
    std::size_t start = line.find_first_not_of(" \t");
    // A blank line has no value to replace and no comment to keep: the number alone becomes the
    // line.
    if (start == std::string::npos) {
        return std::to_string(value);
    }
    std::size_t end = start;
    if (end < line.size() && (line[end] == '-' || line[end] == '+')) {
        ++end;
    }
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
        ++end;
    }
    // Turning "12 men" into 3 gives "3  men", padded by one blank. Turning "3   men" into 12 gives
    // "12  men", one blank swallowed. In both, "men" stays in its column.
    std::string number = std::to_string(value);
    const std::size_t old_width = end - start;
    // At the end of a line there is nothing to keep in column, so no blanks are added there.
    if (number.size() < old_width && end < line.size()) {
        number.append(old_width - number.size(), ' ');
    }
    std::size_t rest = end;
    // A longer value takes the blanks after it, one of them left.
    while (number.size() > old_width + (rest - end) && rest + 1 < line.size() &&
           line[rest] == ' ' && line[rest + 1] == ' ') {
        ++rest;
    }
    return line.substr(0, start) + number + line.substr(rest);
}

} // namespace

// Reasons are gathered rather than stopping at the first, so one run can name several faulty
// files. Only a control file that is unreadable or faulty ends the reading early.
void read_view(folder_view& view, std::vector<std::string>& refusals) {
    view = folder_view{};
    if (!disk::read_bytes("CTRL.TQF", view.control_bytes)) {
        refusals.push_back("CTRL.TQF is missing or cannot be read; this is no campaign's folder");
        return;
    }
    const control_read control = read_control(split_lines(text_as_read(view.control_bytes)));
    for (const control_fault& fault : control.faults) {
        refusals.push_back(problem_text(fault.found) + " (run turn-check)");
    }
    // The counts decide how many character files and ladies to read, so nothing further is read
    // from a faulty control file.
    if (!control.faults.empty()) {
        return;
    }
    view.control = control.values;
    for (int k = 1; k <= view.control.totnum; ++k) {
        std::vector<text_line> lines;
        const read_outcome outcome = read_text_lines(char_file_name(k), lines);
        if (!outcome) {
            refusals.push_back(char_file_name(k) +
                               (outcome.what == read_outcome::missing
                                    ? " is missing, but CTRL.TQF counts " +
                                          std::to_string(view.control.totnum) + " characters"
                                    : " cannot be read: " + outcome.reason));
            // A skipped file adds no record, so later characters sit one place too low in the
            // view; the refusal just added tells the caller not to use it.
            continue;
        }
        character_read read = read_character(lines);
        for (const read_problem& p : read.problems) {
            refusals.push_back(char_file_name(k) + ":" + std::to_string(p.line) + ": " + p.what +
                               " (run turn-check)");
        }
        // A record with problems is still added, which keeps the characters after it at their
        // number minus one.
        view.characters.push_back(std::move(read.rec));
    }
    if (!disk::read_bytes("ladies.tqf", view.ladies_bytes)) {
        refusals.push_back("ladies.tqf is missing or cannot be read");
    } else {
        view.ladies = read_ladies(text_as_read(view.ladies_bytes), view.control.ladynum);
        for (const problem& p : view.ladies.problems) {
            // Warnings about the ladies do not forbid a change; only errors do.
            if (is_error(p)) {
                refusals.push_back(problem_text(p) + " (run turn-check)");
            }
        }
    }
    std::vector<month_entry> months;
    std::string why;
    if (!read_months(months, why)) {
        refusals.push_back(std::string(months_file) + " is not as turn writes it: " + why);
    }
    view.last_month = months.empty() ? "none" : months.back().id;
}

std::vector<std::string> typed_orders(const folder_view& view) {
    std::vector<std::string> found;
    for (std::size_t k = 0; k < view.characters.size(); ++k) {
        const char_rec& c = view.characters[k];
        std::string what;
        for (std::size_t w = 0; w < c.week_act.size(); ++w) {
            // DUT is the value of a week without a typed order; anything else counts as one. With
            // weeks 1 and 3 changed, the text reads "week 1 reads ..., week 3 reads ...".
            if (c.week_act[w] != "DUT") {
                what += strf("%sweek %zu reads %s", what.empty() ? "" : ", ", w + 1,
                             c.week_act[w].c_str());
            }
        }
        if (c.consp != 0 || c.purchase != 0) {
            what += std::string(what.empty() ? "" : ", ") +
                    "conspicuous consumption or purchases are set";
        }
        if (!what.empty()) {
            found.push_back(char_file_name(static_cast<int>(k) + 1) + ": " + what);
        }
    }
    return found;
}

std::vector<std::string> lover_problems(const folder_view& view) {
    std::vector<std::string> found;
    for (std::size_t k = 0; k < view.ladies.ladies.size(); ++k) {
        const lady_rec& lady = view.ladies.ladies[k];
        // The match is exact, letter case included; a lady with the lover NONE needs no character.
        bool known = lady.suitor == "NONE";
        for (const char_rec& c : view.characters) {
            known = known || c.name == lady.suitor;
        }
        if (!known) {
            const int line = k < view.ladies.places.size() ? view.ladies.places[k].suitor_line : 0;
            found.push_back(strf("ladies.tqf:%d: %s's lover \"%s\" is no character's name; write "
                                 "NONE or the name of her lover",
                                 line, lady.lname.c_str(), lady.suitor.c_str()));
        }
    }
    return found;
}

// Tries the character file, the results sheet and one archive name for each entry of the month
// table, so other files with the same stem are not listed.
std::vector<std::string> files_of_number(int number) {
    std::vector<std::string> names{char_file_name(number), strf("char%d.res", number)};
    for (const std::string_view mon : month) {
        names.push_back(strf("char%d.", number) + std::string(mon));
    }
    std::vector<std::string> there;
    for (const std::string& name : names) {
        // A failed look-up is no missing file: it stops (proof::cannot_prove).
        if (proof::kind_at(name, proof::cast_voice) != disk::kind::none) {
            there.push_back(name);
        }
    }
    return there;
}

// Only the length of the old stem is used, so the file must be one of number `from`: "char12.MAY"
// from 12 to 3 loses its first seven characters and gets "char3." instead.
std::string renumbered(const std::string& file, int from, int to) {
    const std::string old_stem = strf("char%d.", from);
    return strf("char%d.", to) + file.substr(old_stem.size());
}

std::string with_counts(const std::string& control_bytes, int pcnum, int npcnum) {
    std::string mark;
    std::vector<text_line> lines = raw_lines(control_bytes, mark);
    // The control file's first two lines: the players, then the non-player characters.
    const std::size_t players_at = 0;
    const std::size_t others_at = players_at + 1;
    // With fewer than two lines there is no place for both counts, and the bytes come back as they
    // were.
    if (lines.size() > others_at) {
        lines[players_at].text = with_value(lines[players_at].text, pcnum);
        lines[others_at].text = with_value(lines[others_at].text, npcnum);
    }
    return mark + joined_lines(lines);
}

// Ladies are chosen by the lover in the view, but the edit is made in the raw lines of the same
// bytes, so the recorded line numbers must fit both. The view itself is not changed.
std::string ladies_with_lover(const folder_view& view, const std::string& name,
                              const std::string& lover) {
    std::string mark;
    std::vector<text_line> lines = raw_lines(view.ladies_bytes, mark);
    for (std::size_t k = 0; k < view.ladies.ladies.size() && k < view.ladies.places.size(); ++k) {
        if (view.ladies.ladies[k].suitor != name) {
            continue;
        }
        // suitor_line counts from 1, the vector from 0; a number outside the file leaves that
        // lady's record alone.
        const int at = view.ladies.places[k].suitor_line;
        if (at < 1 || static_cast<std::size_t>(at) > lines.size()) {
            continue;
        }
        std::string& text = lines[static_cast<std::size_t>(at) - 1].text;
        // Her lover is the last word of her record on that line.
        std::size_t end = text.find_last_not_of(" \t");
        // Searches from the right and accepts whole words only: "Jean" is not found inside
        // "Jeannot", and the same word earlier in the line is left alone.
        for (std::size_t from = text.size(); from > 0;) {
            const std::size_t found = text.rfind(name, from - 1);
            if (found == std::string::npos) {
                break;
            }
            const bool starts = found == 0 || text[found - 1] == ' ' || text[found - 1] == '\t';
            const std::size_t after = found + name.size();
            const bool ends = after == text.size() || text[after] == ' ' || text[after] == '\t';
            if (starts && ends && (end == std::string::npos || after <= end + 1)) {
                // The blanks after her lover keep the record's columns where they can.
                std::size_t taken = name.size();
                std::string put = lover;
                // NONE in place of a six-letter name gets two blanks, so what follows stays in its
                // column.
                if (put.size() < taken && after < text.size()) {
                    put.append(taken - put.size(), ' ');
                }
                // A longer name uses up blanks behind the old one. Six letters over NONE with
                // three blanks after it take two of them and shift nothing; with two blanks only
                // one is taken, and the rest moves right by one.
                while (put.size() > taken && found + taken < text.size() &&
                       text[found + taken] == ' ') {
                    ++taken;
                    if (found + taken < text.size() && text[found + taken] != ' ') {
                        --taken; // one blank stays before what follows
                        break;
                    }
                }
                text.replace(found, taken, put);
                break;
            }
            // The next search starts left of this match, so the loop moves towards the start of
            // the line and ends.
            from = found;
        }
    }
    return mark + joined_lines(lines);
}

} // namespace cast

namespace cast {

std::string with_name(const std::string& file_bytes, const std::string& name) {
    std::string mark;
    std::vector<text_line> lines = raw_lines(file_bytes, mark);
    const std::vector<int> at = value_line_positions(lines);
    const int position = at[static_cast<std::size_t>(line_name)];
    // A negative position means the file has no name line; the empty result tells the caller so.
    if (position < 0) {
        return {};
    }
    std::string& text = lines[static_cast<std::size_t>(position)].text;
    const std::size_t start = text.find_first_not_of(" \t");
    const std::size_t end = text.find_first_of(" \t", start);
    // Unlike the counts and the lovers, the name is not fitted to its old width: whatever follows
    // moves with its length.
    text = text.substr(0, start) + name + (end == std::string::npos ? "" : text.substr(end));
    return mark + joined_lines(lines);
}

} // namespace cast
