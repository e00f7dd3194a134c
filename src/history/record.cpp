/*
 * Turns the record of a month in progress into lines of text and back, and keeps that text in one
 * file under history/. Writing builds the whole text, closes it with a fingerprint of its own
 * lines and hands it to the durable file write. Reading looks at what stands at the name first,
 * then parses line by line into the caller's record and checks the result as a whole. Writer and
 * reader must change together, since the reader refuses whatever the writer would not have
 * produced.
 */
#include "history/record.hpp"

#include <algorithm>
#include <cstdint>
#include <sstream>

#include "base/month_key.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "data/tables.hpp"
#include "history/work.hpp"

const char* const history_folder = "history";
const char* const month_record_file = "history/month.txt";

// Both slashes are refused whatever the platform, so a name that passes stays directly in the
// folder it is joined to.
bool plain_name(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
           name != "..";
}

// A path below history/ of plain names only: nothing that reaches out of it.
namespace {

bool history_path(const std::string& path) {
    if (!path.starts_with("history/")) {
        return false;
    }
    std::size_t start = 0;
    // The bound is <= so that an empty last part is still tested: "history/" has 8 characters,
    // start becomes 8, the part is empty and the path is refused. "history/a//b" fails the same
    // way at its empty middle part.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!plain_name(part)) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

// The form fingerprint gives: exactly 16 digits, lower case only.
bool is_print(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The order of both lists must follow the enumerators: word_of uses the enum value as index, and
// the readers cast the index found back to the enum.
const char* const state_words[] = {"committing", "complete", "undoing"};
const char* const verb_words[] = {"create", "replace", "place", "aside", "move"};

const char* word_of(record_state state) {
    return state_words[static_cast<int>(state)];
}

const char* word_of(step_verb verb) {
    return verb_words[static_cast<int>(verb)];
}

} // namespace

// The steps are written in the order of r.steps and read back in that same order. The end line
// covers everything above it, the # lines and the time included.
std::string record_text(const month_record& r) {
    std::string text = "# What turn is doing in this folder. If it is cut short, the next turn\n"
                       "# (or turn-undo) reads this and puts the folder back as it was, or\n"
                       "# finishes taking a month back.\n";
    text += "month " + r.month + "\n";
    text += "written " + history_work::now_text() + "\n";
    text += std::string("state ") + word_of(r.state) + "\n";
    if (!r.keep.empty()) {
        text += "keep " + r.keep + "\n";
    }
    if (r.state == record_state::undoing) {
        text += "phase " + std::to_string(r.phase) + "\n";
    }
    // "none" keeps a file that did not exist apart from an empty one, whose length is 0.
    text += r.log_existed ? "log-length " + std::to_string(r.log_length) + "\n"
                          : std::string("log-length none\n");
    text += r.months_existed ? "months-length " + std::to_string(r.months_length) + "\n"
                             : std::string("months-length none\n");
    // Only a move may carry a second name: read_list_line takes one name for the other verbs, and
    // parse_record would then refuse the leftover word.
    for (const auto& s : r.steps) {
        text +=
            std::string(word_of(s.verb)) + " " + s.name + (s.to.empty() ? "" : " " + s.to) + "\n";
    }
    if (r.reports_pending) {
        text += "reports pending\n";
    }
    for (const auto& report : r.reports) {
        text += "report " + report.path + " " + report.print + "\n";
    }
    return text + "end " + fingerprint(text) + "\n";
}

namespace {

// Reads the rest of a length line: "none" clears existed and leaves length as it was, while a
// number sets both.
bool parse_length(std::istringstream& words, bool& existed, std::uint64_t& length) {
    std::string value;
    words >> value;
    if (value == "none") {
        existed = false;
        return true;
    }
    // At most 18 digits always fit 64 bits, so std::stoull below cannot throw. The digits-only
    // test also keeps out a sign.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
        value.size() > 18) {
        return false;
    }
    existed = true;
    length = std::stoull(value);
    return true;
}

// A line of the month's values (month, state, kept month, phase, the lengths) read into r: the
// refusal, empty when the line is as turn writes it. `known`: the key is one of them.
std::string read_value_line(const std::string& key, std::istringstream& words, month_record& r,
                            bool& have_state, bool& known) {
    known = true;
    if (key == "month") {
        std::string mon;
        std::string year;
        words >> mon >> year;
        month_key month;
        if (!month_key::from_words(mon + " " + year, month)) {
            return "no month such as MAR 1633";
        }
        r.month = month.words();
    } else if (key == "state") {
        std::string word;
        words >> word;
        const auto found = std::find_if(std::begin(state_words), std::end(state_words),
                                        [&](const char* w) { return word == w; });
        if (found == std::end(state_words)) {
            return "no state turn writes";
        }
        r.state = static_cast<record_state>(found - std::begin(state_words));
        have_state = true;
    } else if (key == "keep") {
        // Only the form of the name is tested here; whether it fits the month waits for
        // record_whole, when all the lines have been read.
        words >> r.keep;
        if (!plain_name(r.keep)) {
            return "the kept month is no plain name";
        }
    } else if (key == "phase") {
        std::string value;
        words >> value;
        // One or two digits, so 0 to 99, which std::stoi takes without overflow.
        if (value.empty() || value.size() > 2 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            return "no phase number";
        }
        r.phase = std::stoi(value);
    } else if (key == "log-length" || key == "months-length") {
        const bool log = key == "log-length";
        if (!parse_length(words, log ? r.log_existed : r.months_existed,
                          log ? r.log_length : r.months_length)) {
            return "no length";
        }
    } else {
        // An empty answer with known false is no success: it tells parse_record to try
        // read_list_line next.
        known = false;
    }
    return {};
}

// A step or a report line read into r, as read_value_line reads the others.
std::string read_list_line(const std::string& key, std::istringstream& words, month_record& r,
                           bool& known) {
    known = true;
    if (const auto verb = std::find_if(std::begin(verb_words), std::end(verb_words),
                                       [&](const char* w) { return key == w; });
        verb != std::end(verb_words)) {
        // The position in verb_words is the verb: "place" is at index 2 and becomes the enumerator
        // of value 2.
        record_step s{static_cast<step_verb>(verb - std::begin(verb_words)), {}, {}};
        words >> s.name;
        if (s.verb == step_verb::move) {
            words >> s.to;
        }
        // Names of the game folder only: a record that reaches elsewhere is not ours.
        if (!plain_name(s.name) || (s.verb == step_verb::move && !plain_name(s.to))) {
            return "a name that is not of the game folder";
        }
        r.steps.push_back(s);
    } else if (key == "reports") {
        std::string value;
        words >> value;
        if (value != "pending") {
            return "unknown reports line";
        }
        r.reports_pending = true;
    } else if (key == "report") {
        record_report report;
        words >> report.path >> report.print;
        // A missing fingerprint leaves print empty and is refused here too, as its size is not 16.
        if (!history_path(report.path) || !is_print(report.print)) {
            return "a report that is not under history/";
        }
        r.reports.push_back(report);
    } else {
        known = false;
    }
    return {};
}

// What a record read whole must hold: a state, an end line unless complete, and a kept month of
// its month.
bool record_whole(const month_record& r, bool have_state, bool ended, std::string& why) {
    if (!have_state) {
        why = "it names no state";
        return false;
    }
    // A record of an earlier version has no end line; only a complete one (nothing left to do)
    // is taken without it.
    if (!ended && r.state != record_state::complete) {
        why = "it has no end line: it was cut short";
        return false;
    }
    month_key month;
    // The comparison needs a keep line and a month that can be parsed; without either it is passed
    // over.
    if (!r.keep.empty() && month_key::from_words(r.month, month) && r.keep != month.id()) {
        why = "the kept month " + r.keep + " is not the month " + r.month;
        return false;
    }
    return true;
}

// Reads a record as record_text writes it, and nothing else: a line cut short, a key it does not
// know, a name that reaches out of the folder or a missing or wrong end line refuse it whole.
bool parse_record(const std::string& raw, month_record& r, std::string& why) {
    bool have_state = false;
    bool ended = false;
    std::string before; // the lines before the current one, with plain line feeds
    int number = 0;
    auto refuse = [&](const std::string& what) {
        why = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    for (const text_line& read : split_lines(raw)) {
        ++number;
        const std::string& line = read.text;
        // Taken before the current line is added, because the end line's fingerprint covers the
        // lines above it and not itself.
        const std::string text_before = before;
        before += line + "\n";
        // Tested before blank and # lines are skipped, so even one of those after the end line
        // refuses the record.
        if (ended) {
            return refuse("text after the end line");
        }
        // Skipped for their meaning only: they are already in before, so a changed # line makes
        // the end line fail.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        // The time serves a human reader and is not kept in r. Leaving here also passes by the
        // check for extra words below.
        if (key == "written") {
            continue;
        }
        if (key == "end") {
            std::string print;
            words >> print;
            if (print != fingerprint(text_before)) {
                return refuse("the end line does not match the lines before it");
            }
            ended = true;
        } else {
            bool known = false;
            std::string fault = read_value_line(key, words, r, have_state, known);
            if (!known) {
                fault = read_list_line(key, words, r, known);
            }
            if (!known) {
                fault = "unknown key \"" + key + "\"";
            }
            if (!fault.empty()) {
                return refuse(fault);
            }
        }
        // Each reader takes just the words its key needs, so a word still left is an error: "state
        // undoing now" is refused for "now".
        if (std::string extra; words >> extra) {
            return refuse("more than turn writes on the line");
        }
    }
    return record_whole(r, have_state, ended, why);
}

} // namespace

// The fingerprint is taken inside record_text, before disk_text is applied, which is why
// parse_record rebuilds the lines with plain line feeds.
bool write_record(const month_record& r) {
    return disk::write_file_durably(month_record_file, disk_text(record_text(r)));
}

// Three outcomes: true with present false means there is no record, true with present true means r
// holds it, and false means something is there, or may be, that cannot be used, with the reason in
// why.
bool read_record(month_record& r, bool& present, std::string& why) {
    present = false;
    switch (disk::kind_of(month_record_file)) {
    case disk::kind::none:
        return true;
    case disk::kind::regular:
        break;
    case disk::kind::unknown:
        // A failed look-up counts as present, so that a caller does not take it for a folder with
        // no record and go on.
        present = true;
        why = "it cannot be looked at: " + disk::last_error();
        return false;
    // Whatever else stands at the name, such as a folder, is refused without being opened.
    default:
        present = true;
        why = std::string("it is ") + disk::kind_words(disk::kind_of(month_record_file));
        return false;
    }
    present = true;
    std::string text;
    if (!disk::read_bytes(month_record_file, text)) {
        why = "it cannot be read: " + disk::last_error();
        return false;
    }
    return parse_record(text, r, why);
}

// For callers that do not need the reason. The result must still be checked, as present is true
// for a refused record too.
bool read_record(month_record& r, bool& present) {
    std::string why;
    return read_record(r, present, why);
}
