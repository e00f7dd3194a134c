/*
 * Keeps the mail's records as plain text lines, one record to a line, and supplies the file
 * helpers they rest on. journal::open loads the handled message ids and the log into memory; from
 * then on lookups and counts are answered from memory, while mark_seen and log add to memory first
 * and then append to the file, except in a dry run. open therefore has to come before the
 * questions, or earlier runs are not counted. Failures come back as false with the reason in
 * `why`.
 */
#include "mail/journal.hpp"

#include <algorithm>
#include <ctime>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "history/record.hpp"

namespace mail {

const char* const mail_folder = "history/mail";
const char* const log_file = "history/mail/log.txt";
const char* const seen_file = "history/mail/seen.txt";
const char* const queued_file = "history/mail/letters.txt";

namespace {

// Empty fields are kept, so "a\t\tb" gives three fields and an empty line gives one; journal::open
// relies on this count to tell a whole log line.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break; // a line cut short by a crash is no line
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// "2026-12-24T16:43:40Z" back to seconds; 0 when it is none.
std::int64_t time_of(const std::string& text) {
    std::tm parts{};
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ", &parts.tm_year, &parts.tm_mon,
                    &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec) != 6) {
        return 0;
    }
    // std::tm counts years from 1900 and months from 0, so 2026-12 becomes 126 and 11. timegm
    // reads the parts as UTC, matching the gmtime_r of time_text.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&parts));
}

// Tabs and line ends in a field would break the line; they become blanks.
std::string field(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Without the cast, a platform with signed char would see the bytes of UTF-8 letters as
        // negative, below 0x20, and blank them.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            c = ' ';
        }
    }
    return out.empty() ? "-" : out;
}

} // namespace

// For `none` and `regular` the kind itself was no obstacle, so the reason is the error of the step
// that failed after it. Call this before another disk call can replace that error.
std::string reason_of(disk::kind k) {
    switch (k) {
    case disk::kind::none:
    case disk::kind::regular:
        return disk::last_error();
    case disk::kind::unknown:
        return "it cannot be looked at: " + disk::last_error();
    default:
        return std::string("it is ") + disk::kind_words(k);
    }
}

// Blanks separate the five words, so no part may hold one, and read_sent_line refuses the line if
// `play` or `print` is empty.
std::string sent_line(const sent_letter& s) {
    return s.month + " " + std::to_string(s.number) + " " + s.kind + " " + s.play + " " + s.print;
}

// Takes the five words of sent_line and two shorter forms: "1633-MAR 7" is a letter and "1633-MAR
// 7 welcome" a welcome, both with `play` and `print` left empty. `s` is untouched when the line is
// refused.
bool read_sent_line(const std::string& line, sent_letter& s) {
    std::vector<std::string> words;
    // `<=` lets a blank at the end yield an empty last word, so "1633-MAR " is refused for its
    // empty number.
    for (std::size_t start = 0; start <= line.size();) {
        const std::size_t blank = std::min(line.find(' ', start), line.size());
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    const bool old = words.size() == 2 || (words.size() == 3 && words[2] == "welcome");
    const bool now = words.size() == 5 && (words[2] == "letter" || words[2] == "welcome") &&
                     !words[3].empty() && !words[4].empty();
    // At most three characters, all digits: std::stoi can then neither throw nor overflow.
    if ((!old && !now) || words[0].empty() || words[1].empty() || words[1].size() > 3 ||
        words[1].find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    s = {words[0], std::stoi(words[1]), words.size() == 2 ? "letter" : words[2],
         now ? words[3] : std::string(), now ? words[4] : std::string()};
    return true;
}

std::string time_text(std::int64_t time) {
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Seven fields, the number journal::open demands. A character of 0 or less is written "-" and read
// back as 0.
std::string log_line(const log_entry& e) {
    return time_text(e.time) + "\t" + field(e.direction) + "\t" + field(e.message_id) + "\t" +
           field(e.address) + "\t" + (e.character > 0 ? std::to_string(e.character) : "-") + "\t" +
           field(e.month) + "\t" + field(e.verdict);
}

// The parent comes first, since the mail folder is made inside it.
bool make_mail_folder(std::string& why) {
    const disk::kind history = disk::kind_of(history_folder);
    if (history == disk::kind::unknown ||
        (history == disk::kind::none && !disk::make_folder(history_folder))) {
        why = std::string("cannot make ") + history_folder + ": " + reason_of(history);
        return false;
    }
    const disk::kind k = disk::kind_of(mail_folder);
    if (k == disk::kind::folder) {
        return true;
    }
    if (k != disk::kind::none || !disk::make_folder(mail_folder)) {
        why = std::string("cannot make ") + mail_folder + ": " + reason_of(k);
        return false;
    }
    return true;
}

bool move_file(const std::string& from, const std::string& to) {
    // When both names already lead to the same file, removing the old name completes the move.
    if (disk::kind_of(to) == disk::kind::regular && disk::same_file(from, to)) {
        return disk::remove_file(from);
    }
    return disk::rename_no_replace(from, to);
}

bool append_line(const std::string& file, const std::string& line, std::string& why) {
    disk::file out;
    const bool opened = disk::kind_of(file) == disk::kind::none ? out.create_new(file, 0600)
                                                                : out.open_append(file);
    // The sync comes before success is reported, because take_in marks a message handled in its
    // mailbox on the strength of this line.
    if (!opened || !out.write_all(line + "\n") || !out.sync() || !out.close()) {
        why = "cannot write " + file + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool journal::open(std::string& why) {
    for (const char* file : {seen_file, log_file}) {
        const disk::kind k = disk::kind_of(file);
        if (k == disk::kind::none) {
            continue;
        }
        std::string text;
        if (k != disk::kind::regular || !disk::read_bytes(file, text)) {
            why = std::string("cannot read ") + file + ": " + reason_of(k);
            return false;
        }
        for (const std::string& line : lines_of(text)) {
            // Comparing pointers is enough here: the loop walks these very constants.
            if (file == seen_file) {
                seen_.insert(line);
                continue;
            }
            const std::vector<std::string> f = fields_of(line);
            if (f.size() != 7) {
                continue;
            }
            log_entry e;
            e.time = time_of(f[0]);
            e.direction = f[1];
            e.message_id = f[2];
            e.address = f[3];
            // More than six characters counts as no character, which keeps std::atoi within range.
            e.character = f[4] == "-" || f[4].size() > 6 ? 0 : std::atoi(f[4].c_str());
            e.month = f[5];
            e.verdict = f[6];
            entries_.push_back(e);
        }
    }
    return true;
}

bool journal::seen(const std::string& message_id) const {
    return seen_.count(message_id) > 0;
}

// The id counts as seen for the rest of the run even if the append fails; on that failure take_in
// stops and leaves the message unmarked in its mailbox.
bool journal::mark_seen(const std::string& message_id, std::string& why) {
    seen_.insert(message_id);
    return dry_run || append_line(seen_file, message_id, why);
}

bool journal::log(const log_entry& e, std::string& why) {
    entries_.push_back(e);
    return dry_run || append_line(log_file, log_line(e), why);
}

// `since` itself is included, and entries logged during this run count too. The verdict is matched
// by its start: "queued reply" finds "queued reply: status" but not "queued copy of a reply:
// status", so copies to the roster do not use up the sender's hourly share.
long journal::count_since(std::int64_t since, const std::string& direction,
                          const std::string& address, const std::string& verdict_start) const {
    long count = 0;
    for (const log_entry& e : entries_) {
        count += e.time >= since && e.direction == direction && e.address == address &&
                         e.verdict.starts_with(verdict_start)
                     ? 1
                     : 0;
    }
    return count;
}

long journal::count_since(std::int64_t since, const std::string& direction, int character,
                          const std::string& verdict_start) const {
    long count = 0;
    for (const log_entry& e : entries_) {
        count += e.time >= since && e.direction == direction && e.character == character &&
                         e.verdict.starts_with(verdict_start)
                     ? 1
                     : 0;
    }
    return count;
}

} // namespace mail
