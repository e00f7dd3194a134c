/*
 * Reads the ladies' records from text, puts them in play and writes them back. getladies fetches
 * the file, read_ladies checks it and take_ladies moves the result into the state, from which
 * up_ladies later writes. The text is first cut into words that remember their line, and
 * read_records builds the ladies from those words, so line breaks matter only for the messages.
 * state.ladynum rules both the reading and the writing, so misses must hold that many ladies
 * before up_ladies runs.
 */
#include "data/ladies.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/files.hpp"
#include "data/month_files.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"

namespace {

// A word of the file and the line it stands on.
struct placed_word {
    std::string text;
    int line;
};

std::vector<placed_word> words_of(const std::string& content) {
    std::vector<placed_word> words;
    std::string word;
    int line = 1;
    int word_line = 1;
    for (char c : content) {
        if (is_space(c)) {
            if (!word.empty()) {
                words.push_back({std::move(word), word_line});
                // A moved-from string may hold anything, so it is cleared before the next word is
                // gathered in it.
                word.clear();
            }
        } else {
            if (word.empty()) {
                word_line = line;
            }
            word += c;
        }
        if (c == '\n') {
            ++line;
        }
    }
    if (!word.empty()) {
        words.push_back({std::move(word), word_line});
    }
    return words;
}

int line_count(const std::string& content) {
    int lines = 0;
    for (char c : content) {
        lines += c == '\n' ? 1 : 0;
    }
    // A last line without a newline counts as well: "a\nb" has 2 lines, "a\n" has 1 and an empty
    // text has 0.
    return lines + (!content.empty() && content.back() != '\n' ? 1 : 0);
}

bool holds_nul(const std::string& word) {
    return word.find('\0') != std::string::npos;
}

// A refusal of the reader, recorded with what was read before it.
ladies_read& refuse(ladies_read& read, int line, std::string message) {
    read.problems.push_back({"ladies.tqf", line, std::move(message), severity::error});
    read.refused = true;
    return read;
}

// What stopped the reading of the records: the line and the message, or an empty message.
struct lady_fault {
    int line = 0;
    std::string message;
};

// Reads records from words[at] on until END, the end of the words or `most` records; `at` ends
// on the word after the last record read. A malformed record stops it with the fault.
lady_fault read_records(const std::vector<placed_word>& words, int last_line, int most,
                        std::size_t& at, std::vector<lady_rec>& ladies,
                        std::vector<lady_place>& places) {
    // The limit counts the ladies already in the vector, so a caller passes an empty one to read
    // `most` records.
    while (static_cast<int>(ladies.size()) < most) {
        // END closes the list only where a name is due. Inside a record it is taken as a value:
        // refused in place of a number, accepted as a lover's name.
        if (at >= words.size() || words[at].text == "END") {
            break;
        }
        lady_rec lady;
        const placed_word& name = words[at++];
        lady.lname = name.text;
        if (lady.lname.size() > lady_name_limit) {
            return {name.line, strf("lady's name \"%s\" is longer than %zu characters",
                                    lady.lname.c_str(), lady_name_limit)};
        }
        // The rewritten file would end the name at the NUL, so it would not read back.
        if (holds_nul(lady.lname)) {
            return {name.line, strf("lady's name \"%s...\" holds a NUL byte", lady.lname.c_str())};
        }
        for (const lady_number& value : lady_numbers) {
            // No word is left to point at, so the fault is placed on the last line of the file.
            if (at >= words.size()) {
                return {last_line, strf("the file ends inside the record of %s: her %s and "
                                        "the values after it are missing",
                                        lady.lname.c_str(), value.label)};
            }
            const placed_word& word = words[at++];
            const scanned_int number = scan_int(word.text);
            // The scan must reach the end of the word: "12x" is refused instead of being read as
            // 12 with the rest dropped.
            if (!number.ok || number.end != word.text.size() || !number.in_range) {
                return {word.line, strf("%s's %s \"%s\" is not a whole number", lady.lname.c_str(),
                                        value.label, word.text.c_str())};
            }
            if (number.value < lady_value_low || number.value > lady_value_high) {
                return {word.line,
                        strf("%s's %s %s is outside %d..%d", lady.lname.c_str(), value.label,
                             word.text.c_str(), lady_value_low, lady_value_high)};
            }
            // The table lady_numbers picks the field, so its order is the order of the values in
            // the file. lady_line lists the same four fields by hand, and a change to one needs
            // the same change in the other.
            lady.*value.field = number.value;
        }
        if (at >= words.size()) {
            return {last_line,
                    strf("the file ends before the lover of %s (NONE or a character's name)",
                         lady.lname.c_str())};
        }
        const placed_word& suitor = words[at++];
        lady.suitor = suitor.text;
        if (lady.suitor.size() > suitor_limit) {
            return {suitor.line, strf("%s's lover \"%s\" is longer than %zu characters",
                                      lady.lname.c_str(), lady.suitor.c_str(), suitor_limit)};
        }
        if (holds_nul(lady.suitor)) {
            return {suitor.line, strf("%s's lover \"%s...\" holds a NUL byte", lady.lname.c_str(),
                                      lady.suitor.c_str())};
        }
        // Both lists grow together, and only once the whole record has passed, so places[k]
        // belongs to ladies[k] and a half-read lady is never listed.
        places.push_back({name.line, suitor.line});
        ladies.push_back(std::move(lady));
    }
    return {};
}

} // namespace

std::vector<lady_rec> ladies_listed(const std::string& content) {
    const std::vector<placed_word> words = words_of(content);
    std::size_t at = 0;
    std::vector<lady_rec> ladies;
    std::vector<lady_place> places;
    // The returned fault is dropped, since the ladies before it are the answer here. The largest
    // int as the limit leaves only END, a fault or the end of the words to stop the reading.
    read_records(words, line_count(content), std::numeric_limits<int>::max(), at, ladies, places);
    return ladies;
}

ladies_read read_ladies(const std::string& content, int count) {
    ladies_read read;
    const std::vector<text_line> lines = split_lines(content);
    read.crlf = mostly_crlf(lines);
    // A second mark would be read as the start of the first lady's name, after blanks too; the
    // rewritten file would then start with it.
    const std::vector<placed_word> words = words_of(content);
    if (!words.empty() && words.front().text.starts_with(byte_order_mark)) {
        return refuse(read, words.front().line,
                      "the file starts with a second byte-order mark (it was saved as UTF-8 "
                      "twice); save it again without it");
    }
    const int last_line = line_count(content);
    std::size_t at = 0;
    // The clamp keeps the reading within max_entries. A count outside 0..max_entries can then
    // never equal the number found and is refused below: with -3 no record is read, and 0 differs
    // from -3.
    const lady_fault fault = read_records(words, last_line, std::clamp(count, 0, max_entries), at,
                                          read.ladies, read.places);
    if (!fault.message.empty()) {
        return refuse(read, fault.line, fault.message);
    }
    const int found = static_cast<int>(read.ladies.size());
    if (found != count) {
        const std::string named = strf("line 3 of CTRL.TQF names %d", count);
        const char* ladies = found == 1 ? "lady" : "ladies";
        if (at < words.size()) {
            return refuse(read, words[at].line,
                          strf("END after %d %s, but %s", found, ladies, named.c_str()));
        }
        return refuse(read, last_line,
                      strf("the file ends after %d %s, but %s", found, ladies, named.c_str()));
    }
    // A record typed in before END without raising the count is not in play, and the rewrite
    // drops it.
    if (at < words.size() && words[at].text != "END") {
        // Only the first word after the counted records is named, so one warning stands for
        // everything that follows. The reading still succeeds.
        read.problems.push_back(
            {"ladies.tqf", words[at].line,
             strf("\"%s\": a record after the %d %s that line 3 of CTRL.TQF names is not read, "
                  "and the rewritten file drops it",
                  words[at].text.c_str(), count, count == 1 ? "lady" : "ladies"),
             severity::warning});
    }
    return read;
}

void take_ladies(month_state& state, ladies_read read) {
    month_inputs& inputs = state.inputs;
    // The places are wiped first, so entries past the ladies read hold defaults. The entries of
    // misses past them are not touched and keep what they held.
    inputs.lady_places.fill(lady_place{});
    for (std::size_t k = 0; k < read.ladies.size(); ++k) {
        inputs.lady_places[k] = read.places[k];
        state.misses.at(k) = std::move(read.ladies[k]);
    }
    inputs.ladies_problems = std::move(read.problems);
    inputs.ladies_crlf = read.crlf;
}

int getladies(month_state& state) {
    std::string content;
    const read_outcome read = read_text_file("ladies.tqf", content, &state.inputs.bytes);
    if (read.what == read_outcome::missing) {
        say("ERROR ladies.tqf not found\n");
        stop_run(exit_missing_file);
    }
    if (!read) {
        complain(
            strf("ERROR cannot read ladies.tqf: %s; nothing was written", read.reason.c_str()));
        stop_run(exit_missing_file);
    }
    ladies_read ladies = read_ladies(content, state.ladynum);
    const bool refused = ladies.refused;
    // The result is taken in even when it was refused: the ladies before the fault come into play,
    // and the loop below finds the errors in state.inputs. Warnings stay there without being
    // printed here.
    take_ladies(state, std::move(ladies));
    if (refused) {
        for (const problem& found : state.inputs.ladies_problems) {
            if (found.level == severity::error) {
                complain("ERROR " + problem_text(found));
            }
        }
        return -1;
    }
    return 0;
}

std::string lady_line(const month_state& state, int index) {
    const lady_rec& lady = state.lady(index);
    // A value within lady_value_low..lady_value_high takes at most four characters, so a width of
    // five leaves a blank before it and the words stay apart on reading. The lover comes last, so
    // a name longer than 25 characters pushes no other value aside.
    return strf("%-25s%5d%5d%5d%5d    %-25s\n", lady.lname.c_str(), lady.lady_sl, lady.no_upkeep,
                lady.col4, lady.extra_sp, lady.suitor.c_str());
}

void up_ladies(const month_state& state, month_files& folder) {
    const month_inputs& inputs = state.inputs;
    const std::string backup = strf("ladies.%s", state.game_month.c_str());
    // The rename comes first: it keeps the old records and frees the name for the new file. It
    // never overwrites, so a backup name that is already taken stops the run before anything is
    // written here.
    if (!folder.rename_no_replace("ladies.tqf", backup)) {
        say("ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
        stop_run(exit_stop);
    }
    text_writer out;
    if (!out.open(folder, "ladies.tqf")) {
        say("ERROR writing updated ladies.tqf\n");
        stop_run(exit_stop);
    }
    const auto written = [&inputs](std::string line) {
        if (inputs.ladies_crlf) {
            // The line passed in must end in LF, because its last character is overwritten:
            // "END\n" becomes "END\r" and then "END\r\n".
            line.back() = '\r';
            line += '\n';
        }
        return line;
    };
    for (int k = 0; k < state.ladynum; ++k) {
        out.write(written(lady_line(state, k)));
    }
    out.write(written("END\n"));
    // The writer gathers the lines in memory and hands them to the folder only in close, so a
    // failed write shows up here and not in the loop above.
    if (!out.close()) {
        // A truncated file must not stand in for the ladies: the backup is the good copy.
        folder.discard("ladies.tqf");
        say("ERROR writing updated ladies.tqf\n");
        complain(strf("ERROR writing ladies.tqf failed; last month's ladies are kept in %s",
                      backup.c_str()));
        stop_run(exit_stop);
    }
}
