/*
 * Reads, checks and extends the record of orders, a text file with one entry a line. One function
 * takes a line apart word by word and another puts it together, so the two must agree on the order
 * of the words. A line that does not parse becomes a problem with its number while the reading
 * goes on. Entries are added by writing the whole file anew, the old text kept in front. A month's
 * kept lines are picked out of a parsed record by pointer and then laid over a character file's
 * lines.
 */
#include "data/orders_record.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstddef>

#include "base/console.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/scan.hpp"

const char* const orders_record_file = "history/orders.txt";

namespace {

// A text in double quotes, built by appending (GCC 12 warns falsely of "..." + std::string).
std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

// At most three digits are let through before the sum is made, so it cannot overflow, and a sign
// or a blank is refused. A number out of range is still written to value, which therefore counts
// only after true.
bool small_number(std::string_view word, int low, int high, int& value) {
    if (word.empty() || word.size() > 3 ||
        std::any_of(word.begin(), word.end(), [](char c) { return !is_digit(c); })) {
        return false;
    }
    value = 0;
    for (const char c : word) {
        value = value * 10 + (c - '0');
    }
    return value >= low && value <= high;
}

// "1,2,4": weeks 1..4, each once, in order.
bool weeks_of(std::string_view word, std::vector<int>& weeks) {
    weeks.clear();
    while (!word.empty()) {
        const std::size_t comma = word.find(',');
        int w = 0;
        // Each week must be larger than the one before, which refuses both doubles and a wrong
        // order: "1,2,4" passes, "2,2" and "3,1" do not. An empty piece, as in "1,,2", fails as no
        // number.
        if (!small_number(word.substr(0, comma), 1, 4, w) ||
            (!weeks.empty() && w <= weeks.back())) {
            return false;
        }
        weeks.push_back(w);
        word = comma == std::string_view::npos ? std::string_view() : word.substr(comma + 1);
    }
    return !weeks.empty();
}

// Checks the shape alone: a d in the form stands for a digit and every other character for itself.
// Whether the month or the hour is in range is not looked at.
bool is_time(std::string_view word) {
    // 2026-12-24T16:40:05Z
    static constexpr std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
    if (word.size() != form.size()) {
        return false;
    }
    for (std::size_t k = 0; k < form.size(); ++k) {
        if (form[k] == 'd' ? !is_digit(word[k]) : word[k] != form[k]) {
            return false;
        }
    }
    return true;
}

// A word of the record cannot hold a blank or a control character (C0, DEL, or C1 as UTF-8).
std::string plain(std::string_view text, bool blanks) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A C1 control takes two bytes in UTF-8, 0xc2 and then 0x80 to 0x9f, and becomes a single
        // question mark; the extra step of i passes its second byte. Other bytes from 0x80 up are
        // kept, so accented letters come through.
        const bool c1 = byte == 0xc2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        if (c1) {
            out += '?';
            ++i;
            continue;
        }
        out += byte < 0x20 || byte == 0x7f || (!blanks && text[i] == ' ') ? '?' : text[i];
    }
    return out;
}

// What may follow a received or refused entry: "date SECONDS", "id MESSAGE-ID", "from SENDER".
std::string letter_words(std::string_view rest, orders_entry& entry) {
    // Each of the three parts may be left out, but those present must come in this order. The
    // sender takes the whole rest of the line, blanks included, so nothing can follow it.
    if (rest.starts_with("date ")) {
        next_word(rest);
        const std::string_view seconds = next_word(rest);
        const auto [end, error] =
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), entry.date);
        // from_chars stops at the first character that is no digit and still reports success, so
        // end must be compared with the end of the word: "12x" is refused by that. A number too
        // large for date comes back as an error.
        if (seconds.empty() || error != std::errc() || end != seconds.data() + seconds.size() ||
            entry.date < 0) {
            return quoted(seconds) + " is no date in seconds";
        }
    }
    if (rest.starts_with("id ")) {
        next_word(rest);
        entry.message_id = plain(next_word(rest), false);
    }
    if (rest.starts_with("from ")) {
        next_word(rest);
        entry.sender = plain(rest, true);
        rest = {};
    }
    if (!rest.empty()) {
        return quoted(rest) + " follows the entry; only \"date ...\", \"id ...\" and \"from "
                              "...\" may";
    }
    return {};
}

// What is wrong with the line as an entry; empty when it is one.
std::string entry_of(std::string_view line, orders_entry& entry) {
    // The words are taken strictly from left to right, each next_word shortening rest. On a
    // refusal the entry may be half filled; parse_orders_record throws it away then.
    std::string_view rest = line;
    const std::string_view what = next_word(rest);
    if (what != "received" && what != "kept" && what != "refused") {
        return quoted(what) + " begins no entry; an entry begins \"received\", \"kept\" or "
                              "\"refused\"";
    }
    entry.what = what == "received" ? orders_entry::kind::received
                 : what == "kept"   ? orders_entry::kind::kept
                                    : orders_entry::kind::refused;
    const std::string_view id = next_word(rest);
    if (!month_key::from_id(id, entry.month)) {
        return quoted(id) + " is no month such as 1630-APR";
    }
    const std::string_view character = next_word(rest);
    // Only a refused letter may have no character, written as "-". Its number is then left as the
    // entry began, and orders_entry_line writes a 0 back as "-".
    const bool nobody = entry.what == orders_entry::kind::refused && character == "-";
    if (!nobody && !small_number(character, 1, max_entries, entry.character)) {
        return strf("no character number 1 to %d after the month", max_entries);
    }
    if (entry.what == orders_entry::kind::refused) {
        const std::string_view at = next_word(rest);
        entry.when = std::string(next_word(rest));
        if (at != "at" || !is_time(entry.when)) {
            return "a refused line gives its time, such as \"at 2026-12-24T16:40:05Z\"";
        }
        entry.refusal = std::string(next_word(rest));
        if (entry.refusal != "letter" && entry.refusal != "late" && entry.refusal != "ahead" &&
            entry.refusal != "later") {
            return "a refused letter is refused for its \"letter\", as \"late\", \"ahead\" or "
                   "for a \"later\" letter";
        }
        return letter_words(rest, entry);
    }
    if (entry.what == orders_entry::kind::kept) {
        const std::string_view source = next_word(rest);
        if (source != "letter" && source != "undo") {
            return "a kept line is from a \"letter\" or kept by \"undo\"";
        }
        entry.by_undo = source == "undo";
        int line_number = 0;
        if (next_word(rest) != "line" ||
            !small_number(next_word(rest), value_line_number(line_consp),
                          value_line_number(line_purchase), line_number)) {
            return "a kept line names its value line, \"line 3\" to \"line 8\"";
        }
        entry.value_line = line_number;
        // The value is the rest of the line and may hold blanks, so a kept line has no date, id or
        // sender after it.
        entry.text = std::string(rest);
        return {};
    }
    if (next_word(rest) != "weeks" || !weeks_of(next_word(rest), entry.weeks)) {
        return "a received line names its weeks, such as \"weeks 1,2,4\"";
    }
    const std::string_view at = next_word(rest);
    entry.when = std::string(next_word(rest));
    if (at != "at" || !is_time(entry.when)) {
        return "a received line gives its time, such as \"at 2026-12-24T16:40:05Z\"";
    }
    const std::string_view state = next_word(rest);
    if (state != "applied" && state != "kept") {
        return "a received letter is \"applied\" or \"kept\"";
    }
    entry.kept_aside = state == "kept";
    return letter_words(rest, entry);
}

} // namespace

int month_order(const month_key& a, const month_key& b) {
    // Puts both months on one scale, year times 12 plus the place in the table. With MAR at place
    // 2 and DEC at place 11, 1633-MAR is 19598 and 1632-DEC is 19595, so the first against the
    // second gives 1. A name missing from the table counts as one place past its last.
    const auto index = [](const month_key& m) {
        const auto at = std::find(month_abbreviations.begin(), month_abbreviations.end(), m.mon);
        return static_cast<long>(m.year) * 12 + (at - month_abbreviations.begin());
    };
    const long d = index(a) - index(b);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

orders_record parse_orders_record(std::string_view text) {
    orders_record record;
    const std::vector<text_line> lines = split_lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& row = lines[n].text;
        if (row.empty() || row.front() == '#') {
            continue;
        }
        orders_entry entry;
        const std::string why = entry_of(row, entry);
        const int number = static_cast<int>(n) + 1;
        if (!why.empty()) {
            record.problems.push_back({orders_record_file, number, why, severity::error});
            continue;
        }
        entry.file_line = number;
        record.entries.push_back(std::move(entry));
    }
    return record;
}

bool orders_record_exists() {
    return disk::kind_behind(orders_record_file) != disk::kind::none;
}

// Empty when the record can be used, which includes a missing one. The words leave out the file's
// name: add_to_orders_record puts it in front, and the problem made by read_orders_record carries
// it in its own field.
std::string unfit_record() {
    const disk::kind k = disk::kind_of(orders_record_file);
    if (k == disk::kind::none || k == disk::kind::regular) {
        return {};
    }
    if (k == disk::kind::unknown) {
        return "cannot be looked at: " + disk::last_error();
    }
    return std::string("is ") + disk::kind_words(k) +
           ", not a file; the record of orders is never read or written through a link";
}

orders_record read_orders_record() {
    if (const std::string unfit = unfit_record(); !unfit.empty()) {
        orders_record record;
        record.problems.push_back({orders_record_file, 0, unfit, severity::error});
        return record;
    }
    std::string text;
    const read_outcome read = read_text_file(orders_record_file, text);
    if (read.what == read_outcome::missing) {
        return {};
    }
    if (!read) {
        orders_record record;
        record.problems.push_back(
            {orders_record_file, 0, "cannot be read: " + read.reason, severity::error});
        return record;
    }
    return parse_orders_record(text);
}

std::string orders_entry_line(const orders_entry& entry) {
    const bool refused = entry.what == orders_entry::kind::refused;
    std::string line =
        (entry.what == orders_entry::kind::received ? "received "
         : refused                                  ? "refused "
                                                    : "kept ") +
        entry.month.id() + " " +
        (refused && entry.character == 0 ? std::string("-") : std::to_string(entry.character));
    if (entry.what == orders_entry::kind::kept) {
        // A line feed in the text becomes a question mark in plain; left in, it would split the
        // entry into two lines.
        return line + (entry.by_undo ? " undo" : " letter") + " line " +
               std::to_string(entry.value_line) + " " + plain(entry.text, true);
    }
    if (refused) {
        line += " at " + entry.when + " " + entry.refusal;
    } else {
        std::string weeks;
        for (const int w : entry.weeks) {
            if (!weeks.empty()) {
                weeks += ',';
            }
            weeks += std::to_string(w);
        }
        line += " weeks " + weeks + " at " + entry.when + (entry.kept_aside ? " kept" : " applied");
    }
    if (entry.date > 0) {
        line += " date " + std::to_string(entry.date);
    }
    if (!entry.message_id.empty()) {
        line += " id " + plain(entry.message_id, false);
    }
    if (!entry.sender.empty()) {
        line += " from " + plain(entry.sender, true);
    }
    return line;
}

bool add_to_orders_record(const std::vector<orders_entry>& entries, std::string& why) {
    if (const std::string unfit = unfit_record(); !unfit.empty()) {
        why = std::string(orders_record_file) + " " + unfit;
        return false;
    }
    std::string text;
    const read_outcome read = read_text_file(orders_record_file, text);
    if (!read && read.what != read_outcome::missing) {
        why = std::string("cannot read ") + orders_record_file + ": " + read.reason;
        return false;
    }
    if (read.what == read_outcome::missing) {
        text = "# Orders received and kept aside, oldest first (turn-orders, turn-undo).\n";
    } else if (!text.empty() && text.back() != '\n') {
        // Without this the first new entry would run on from the last old line and spoil both.
        text += '\n';
    }
    for (const orders_entry& entry : entries) {
        text += orders_entry_line(entry) + "\n";
    }
    if (!disk::write_file_durably(orders_record_file, disk_text(text))) {
        why = std::string("cannot write ") + orders_record_file + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool recorded_already(const orders_record& record, const std::string& message_id) {
    // An empty id never matches, since entries without an id hold an empty one too and unrelated
    // letters would pass for the same. Refused entries count as recorded just as received ones do.
    return !message_id.empty() &&
           std::any_of(record.entries.begin(), record.entries.end(),
                       [&](const orders_entry& e) { return e.message_id == message_id; });
}

std::string utc_now_text() {
    using namespace std::chrono;
    // Rounded down to whole seconds, then split at midnight: day gives the date, and now - day the
    // hours, minutes and seconds since. The result has the form is_time asks for.
    const auto now = floor<seconds>(system_clock::now());
    const auto day = floor<days>(now);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{now - day};
    return strf("%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
}

std::string when_words(const std::string& when) {
    // "2026-12-24T16:40:05Z" becomes "2026-12-24 16:40 UTC": ten characters of date, then five
    // from place 11, past the T. A text of another form is handed back unchanged.
    return is_time(when) ? when.substr(0, 10) + " " + when.substr(11, 5) + " UTC" : when;
}

kept_lines kept_for(const orders_record& record, const month_key& month) {
    kept_lines kept;
    for (const orders_entry& entry : record.entries) {
        if (entry.what == orders_entry::kind::kept && entry.month == month) {
            // A later entry for the same character and line takes the place of an earlier one, so
            // the last in the file wins. The result points into record.entries, so the record must
            // outlive it and stay unchanged.
            kept[entry.character][entry.value_line] = &entry;
        }
    }
    return kept;
}

std::vector<std::string> kept_clashes(const orders_record& record, const month_key& month) {
    std::vector<std::string> clashes;
    // The latest undo entry met so far for each character and value line. As the entries are
    // walked in file order, only a letter after the undo is compared with it; a letter before it
    // raises nothing.
    std::map<std::pair<int, int>, const orders_entry*> undone;
    for (const orders_entry& entry : record.entries) {
        if (entry.what != orders_entry::kind::kept || !(entry.month == month)) {
            continue;
        }
        const auto key = std::make_pair(entry.character, entry.value_line);
        if (entry.by_undo) {
            undone[key] = &entry;
            continue;
        }
        const auto found = undone.find(key);
        if (found != undone.end() && found->second->text != entry.text) {
            clashes.push_back(strf(
                "%s value line %d for %s: turn-undo kept \"%s\" (%s:%d) and a letter since gives "
                "\"%s\" (%s:%d)",
                char_file_name(entry.character).c_str(), entry.value_line, month.words().c_str(),
                found->second->text.c_str(), orders_record_file, found->second->file_line,
                entry.text.c_str(), orders_record_file, entry.file_line));
        }
    }
    return clashes;
}

// Replaces texts in place and leaves the number of lines as it is. The map runs by rising number,
// so when a value line is missing those with lower numbers have already been replaced; after false
// the lines are only partly changed.
bool with_kept_lines(std::vector<text_line>& lines, const std::map<int, const orders_entry*>& kept,
                     std::string& why) {
    const std::vector<int> positions = value_line_positions(lines);
    for (const auto& [number, entry] : kept) {
        const int at = positions[static_cast<std::size_t>(number - 1)];
        if (at < 0) {
            why = strf("the file has no value line %d", number);
            return false;
        }
        lines[static_cast<std::size_t>(at)].text = entry->text;
    }
    return true;
}
