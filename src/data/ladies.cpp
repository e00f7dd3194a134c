#include "data/ladies.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/files.hpp"
#include "data/month_files.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"

namespace {

// Whether ladies.tqf came with CRLF line ends: its rewrite keeps them.
bool ladies_crlf = false;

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
    return lines + (!content.empty() && content.back() != '\n' ? 1 : 0);
}

bool holds_nul(const std::string& word) {
    return word.find('\0') != std::string::npos;
}

// Whether the reader names its refusal on standard error (turn does; turn-check reports it).
bool name_refusal = true;

// A refusal of the reader: recorded, named on standard error, and -1 for the driver.
int refuse(int line, std::string message) {
    ladies_problems.push_back({"ladies.tqf", line, std::move(message), severity::error});
    if (name_refusal) {
        complain("ERROR " + problem_text(ladies_problems.back()));
    }
    return -1;
}

} // namespace

std::vector<problem> ladies_problems;
std::array<lady_place, max_entries> lady_places;

namespace {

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
    while (static_cast<int>(ladies.size()) < most) {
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
            if (at >= words.size()) {
                return {last_line, strf("the file ends inside the record of %s: her %s and "
                                        "the values after it are missing",
                                        lady.lname.c_str(), value.label)};
            }
            const placed_word& word = words[at++];
            const scanned_int number = scan_int(word.text);
            if (!number.ok || number.end != word.text.size() || !number.in_range) {
                return {word.line, strf("%s's %s \"%s\" is not a whole number", lady.lname.c_str(),
                                        value.label, word.text.c_str())};
            }
            if (number.value < lady_value_low || number.value > lady_value_high) {
                return {word.line,
                        strf("%s's %s %s is outside %d..%d", lady.lname.c_str(), value.label,
                             word.text.c_str(), lady_value_low, lady_value_high)};
            }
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
    read_records(words, line_count(content), std::numeric_limits<int>::max(), at, ladies, places);
    return ladies;
}

int read_ladies(const std::string& content, bool say_refusal) {
    name_refusal = say_refusal;
    ladies_problems.clear();
    lady_places.fill(lady_place{});
    const std::vector<placed_word> words = words_of(content);
    const int last_line = line_count(content);
    std::size_t at = 0;
    std::vector<lady_rec> ladies;
    std::vector<lady_place> places;
    const lady_fault fault =
        read_records(words, last_line, std::min(ladynum, max_entries), at, ladies, places);
    // The ladies before a malformed record are in play as read so far.
    for (std::size_t k = 0; k < ladies.size(); ++k) {
        lady_places[k] = places[k];
        misses[k] = std::move(ladies[k]);
    }
    if (!fault.message.empty()) {
        return refuse(fault.line, fault.message);
    }
    const int count = static_cast<int>(ladies.size());
    if (count != ladynum) {
        const std::string named = strf("line 3 of CTRL.TQF names %d", ladynum);
        const char* ladies = count == 1 ? "lady" : "ladies";
        if (at < words.size()) {
            return refuse(words[at].line,
                          strf("END after %d %s, but %s", count, ladies, named.c_str()));
        }
        return refuse(last_line,
                      strf("the file ends after %d %s, but %s", count, ladies, named.c_str()));
    }
    // A record typed in before END without raising the count is not in play, and the rewrite
    // drops it.
    if (at < words.size() && words[at].text != "END") {
        ladies_problems.push_back(
            {"ladies.tqf", words[at].line,
             strf("\"%s\": a record after the %d %s that line 3 of CTRL.TQF names is not read, "
                  "and the rewritten file drops it",
                  words[at].text.c_str(), ladynum, ladynum == 1 ? "lady" : "ladies"),
             severity::warning});
    }
    return 0;
}

int getladies() {
    std::string content;
    const read_outcome read = read_text_file("ladies.tqf", content);
    if (read.what == read_outcome::missing) {
        say("ERROR ladies.tqf not found\n");
        stop_run(exit_missing_file);
    }
    if (!read) {
        complain(
            strf("ERROR cannot read ladies.tqf: %s; nothing was written", read.reason.c_str()));
        stop_run(exit_missing_file);
    }
    const std::vector<text_line> lines = split_lines(content);
    ladies_crlf = !lines.empty() && lines.front().crlf;
    return read_ladies(content);
}

std::string lady_line(int index) {
    const lady_rec& lady = misses[static_cast<std::size_t>(index)];
    return strf("%-25s%5d%5d%5d%5d    %-25s\n", lady.lname.c_str(), lady.lady_sl, lady.no_upkeep,
                lady.col4, lady.extra_sp, lady.suitor.c_str());
}

void up_ladies(month_files& folder) {
    const std::string backup = strf("ladies.%s", game_month.c_str());
    if (!folder.rename_no_replace("ladies.tqf", backup)) {
        say("ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
        stop_run(exit_stop);
    }
    text_writer out;
    if (!out.open(folder, "ladies.tqf")) {
        say("ERROR writing updated ladies.tqf\n");
        stop_run(exit_stop);
    }
    const auto written = [](std::string line) {
        if (ladies_crlf) {
            line.back() = '\r';
            line += '\n';
        }
        return line;
    };
    for (int k = 0; k < ladynum; ++k) {
        out.write(written(lady_line(k)));
    }
    out.write(written("END\n"));
    if (!out.close()) {
        // A truncated file must not stand in for the ladies: the backup is the good copy.
        folder.discard("ladies.tqf");
        say("ERROR writing updated ladies.tqf\n");
        complain(strf("ERROR writing ladies.tqf failed; last month's ladies are kept in %s",
                      backup.c_str()));
        stop_run(exit_stop);
    }
}
