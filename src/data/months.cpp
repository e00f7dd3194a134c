/*
 * Turns the record of played months into entries and back, each block vouched for by a hash of its
 * own lines. Reading loads the whole text, hands it line by line to a months_reader and compares
 * the hashes in one go, at the end or when a line is refused. The reader keeps views into the
 * text, so the text has to outlive it. The writing side only builds text, and it must hash exactly
 * what the reader gathers: the month line and the field lines, each with a plain line feed,
 * without comments, blank lines or the end line.
 */
#include "data/months.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"

const char* const months_file = "history/months.txt";

// The first field of the key wins when it is repeated. A missing key and a key written without a
// value both give an empty string, so a caller cannot tell them apart here.
std::string month_entry::value(const std::string& key) const {
    for (const auto& [k, v] : fields) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

std::vector<std::string> month_entry::names(const std::string& key) const {
    std::vector<std::string> list;
    std::istringstream words(value(key));
    std::string word;
    while (words >> word) {
        list.push_back(word);
    }
    return list;
}

// The field alternates names and prints, so k steps over pairs: in "a.txt 01 b.txt 02" it looks
// for the name at words 0 and 2 and answers from words 1 and 3. A name left at the end without its
// print is passed over.
std::string month_entry::kept_print(const std::string& name) const {
    const std::vector<std::string> words = names("prints");
    for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        if (words[k] == name) {
            return words[k + 1];
        }
    }
    return {};
}

std::string month_folder_of(const std::string& id) {
    return "history/" + id;
}

namespace {

// The record's text; false, with why, when it cannot be looked at or read, is cut short, or is no
// regular file (never read through a link: the months it names would be another file's).
// `exists`: false when there is none.
bool months_file_text(std::string& text, bool& exists, std::string& why) {
    const disk::kind k = disk::kind_of(months_file);
    exists = k != disk::kind::none;
    switch (k) {
    case disk::kind::none:
        return true;
    case disk::kind::unknown:
        why = "it cannot be looked at: " + disk::last_error();
        return false;
    case disk::kind::regular:
        break;
    default:
        why = std::string("it is ") + disk::kind_words(k) + ", not the file turn writes";
        return false;
    }
    if (read_outcome outcome = read_text_file(months_file, text); !outcome) {
        why = "it cannot be read: " + outcome.reason;
        return false;
    }
    // A file cut short ends inside a line.
    if (!text.empty() && text.back() != '\n') {
        why = "its last line is cut short";
        return false;
    }
    return true;
}

// The record grows by a block a month and is read by every program: its lines are taken as views
// of the text, and the end lines' fingerprints checked together once the blocks are known, the
// first in the file that fails told as if met in turn.
struct ended_block {
    std::size_t month = 0; // its place in months
    int number = 0;        // its end line
    std::string_view lines;
    std::string joined; // the lines, when they are no stretch of the text
    std::string_view print;
};

// State carried from line to line. While open is true, months.back() is the block being filled. A
// block starts as a plain stretch of the text and falls back to the copy in joined once a comment,
// a blank line or a CR makes the text differ from what was hashed.
struct months_reader {
    std::vector<month_entry>& months;
    std::string& why;
    std::string_view all; // the text
    std::vector<ended_block> ended;
    bool open = false;
    std::size_t block_start = 0; // where the open block's month line begins
    bool stretch = true;         // its lines so far are the text from block_start, as they are
    std::string joined;
    int number = 0; // of the line read

    const ended_block* first_mismatch() const;
    bool mismatch_told();
    // An ended block whose print fails stands earlier in the file than the line being refused, so
    // it is told instead. The result is false either way, which lets callers return it directly.
    bool refuse(const std::string& what) {
        if (!mismatch_told()) {
            why = "line " + std::to_string(number) + ": " + what;
        }
        return false;
    }
    bool begin_month(std::string_view rest, std::string_view line, std::size_t line_start,
                     bool crlf);
    void end_month(std::string_view rest, std::size_t line_start);
    bool read_line(std::string_view line, std::size_t line_start, bool crlf);
};

// The blocks in ended are in file order, so the first difference found is the earliest in the
// file. The pointer leads into ended and holds only while that vector is unchanged.
const ended_block* months_reader::first_mismatch() const {
    std::vector<std::string_view> blocks;
    for (const ended_block& b : ended) {
        blocks.push_back(b.joined.empty() ? b.lines : std::string_view(b.joined));
    }
    const std::vector<std::string> prints = fingerprints(blocks);
    for (std::size_t k = 0; k < ended.size(); ++k) {
        if (ended[k].print != prints[k]) {
            return &ended[k];
        }
    }
    return nullptr;
}

bool months_reader::mismatch_told() {
    const ended_block* bad = first_mismatch();
    if (bad == nullptr) {
        return false;
    }
    months.resize(bad->month + 1);
    why = "line " + std::to_string(bad->number) + ": the end line of " + months[bad->month].id +
          " does not match its lines";
    return true;
}

bool months_reader::begin_month(std::string_view rest, std::string_view line,
                                std::size_t line_start, bool crlf) {
    if (open) {
        return refuse("a month begins before the one before it ends");
    }
    // The id becomes a folder name in month_folder_of, so a separator or a dot name would lead to
    // another folder. A blank is refused too, as in "month 1633-MAR x", where rest is everything
    // after the first blank.
    if (rest.empty() || rest.find_first_of("/\\ ") != std::string_view::npos || rest == "." ||
        rest == "..") {
        return refuse("no month such as 1633-MAR");
    }
    months.push_back({std::string(rest), {}});
    open = true;
    block_start = line_start;
    stretch = !crlf;
    joined.clear();
    if (crlf) {
        joined = std::string(line) + "\n";
    }
    return true;
}

void months_reader::end_month(std::string_view rest, std::size_t line_start) {
    // Blocks of earlier versions end without a fingerprint.
    if (!rest.empty()) {
        ended_block b;
        b.month = months.size() - 1;
        b.number = number;
        b.print = rest;
        if (stretch) {
            b.lines = all.substr(block_start, line_start - block_start);
        } else {
            b.joined = std::move(joined);
        }
        ended.push_back(std::move(b));
    }
    open = false;
}

bool months_reader::read_line(std::string_view line, std::size_t line_start, bool crlf) {
    ++number;
    if (line.empty() || line[0] == '#') {
        // Not part of the block's fingerprint.
        if (open && stretch) {
            // The lines gathered so far are copied without this one, and later fields are appended
            // to the copy. Were the view kept, it would take in the comment and the print would
            // fail.
            joined = std::string(all.substr(block_start, line_start - block_start));
            stretch = false;
        }
        return true;
    }
    // Only the first blank splits the line: "prints a.txt 01" gives the key "prints" and the rest
    // "a.txt 01". Without a blank the key is the whole line and rest is empty.
    const auto blank = line.find(' ');
    const std::string_view key = line.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (key == "month") {
        return begin_month(rest, line, line_start, crlf);
    }
    if (key == "end") {
        if (!open) {
            return refuse("an end without a month");
        }
        end_month(rest, line_start);
        return true;
    }
    if (!open) {
        return refuse("a line outside a month");
    }
    months.back().fields.emplace_back(std::string(key), std::string(rest));
    // The copy stops before this line, which the step below then adds without its CR; in the other
    // order the line would be lost.
    if (stretch && crlf) {
        joined = std::string(all.substr(block_start, line_start - block_start));
        stretch = false;
    }
    if (!stretch) {
        joined += line;
        joined += '\n';
    }
    return true;
}

} // namespace

// A missing file is a success with no months. After a failure the vector may still hold the months
// read up to that point, so the result must be looked at first.
bool read_months(std::vector<month_entry>& months, std::string& why) {
    months.clear();
    std::string text;
    bool exists = false;
    if (!months_file_text(text, exists, why)) {
        return false;
    }
    if (!exists) {
        return true;
    }
    months_reader reader{months, why, text, {}, false, 0, true, {}, 0};
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t line_start = at;
        // A line feed is always found, since months_file_text refuses a text that does not end in
        // one; line_end + 1 therefore never wraps round to 0.
        const std::size_t line_end = text.find('\n', at);
        at = line_end + 1;
        std::string_view line = reader.all.substr(line_start, line_end - line_start);
        const bool crlf = line.ends_with('\r');
        if (crlf) {
            line.remove_suffix(1);
        }
        if (!reader.read_line(line, line_start, crlf)) {
            return false;
        }
    }
    if (reader.mismatch_told()) {
        return false;
    }
    if (reader.open) {
        why = "the block of " + months.back().id + " has no end: it was cut short";
        return false;
    }
    return true;
}

bool read_months(std::vector<month_entry>& months) {
    std::string why;
    return read_months(months, why);
}

std::string month_block(const month_entry& entry) {
    std::string text = "month " + entry.id + "\n";
    for (const auto& [key, value] : entry.fields) {
        text += key + (value.empty() ? "" : " " + value) + "\n";
    }
    return text + "end " + fingerprint(text) + "\n";
}

std::string months_text(const std::vector<month_entry>& months) {
    std::string text = "# The months played in this folder, oldest first. turn writes this file\n"
                       "# and turn-undo reads it; each month's files are kept in the folder of\n"
                       "# its name beside this file.\n";
    for (const auto& entry : months) {
        text += month_block(entry);
    }
    return text;
}

void running_fingerprint::add(std::string_view text) {
    for (const char c : text) {
        // The cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // extended with ones and flip the upper bits of the hash.
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
}

std::string running_fingerprint::text() const {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

std::string fingerprint(std::string_view text) {
    running_fingerprint print;
    print.add(text);
    return print.text();
}

std::vector<std::string> fingerprints(const std::vector<std::string_view>& texts) {
    // Longest first, eight at a time: the eight hashes run over their common length together,
    // then each over what is left of its own text.
    std::vector<std::size_t> order(texts.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        order[k] = k;
    }
    // Sorting places instead of texts lets each print go back to the place of its text. Longest
    // first also makes the last of a group its shortest, and that length is common to the whole
    // group.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return texts[a].size() > texts[b].size();
    });
    std::vector<std::string> prints(texts.size());
    constexpr std::size_t lanes = 8;
    for (std::size_t first = 0; first < order.size(); first += lanes) {
        const std::size_t count = std::min(lanes, order.size() - first);
        running_fingerprint lane[lanes];
        const unsigned char* bytes[lanes] = {};
        for (std::size_t k = 0; k < count; ++k) {
            bytes[k] = reinterpret_cast<const unsigned char*>(texts[order[first + k]].data());
        }
        const std::size_t common = texts[order[first + count - 1]].size();
        // Only a full group takes the parallel loop. With 11 texts the first 8 in the sorted order
        // go through it and the last 3 are hashed one by one from their first byte.
        if (count == lanes) {
            // Eight locals, so that the hashes stay in registers.
            std::uint64_t h0 = lane[0].hash, h1 = h0, h2 = h0, h3 = h0, h4 = h0, h5 = h0, h6 = h0,
                          h7 = h0;
            constexpr std::uint64_t prime = 1099511628211ULL;
            for (std::size_t at = 0; at < common; ++at) {
                h0 = (h0 ^ bytes[0][at]) * prime;
                h1 = (h1 ^ bytes[1][at]) * prime;
                h2 = (h2 ^ bytes[2][at]) * prime;
                h3 = (h3 ^ bytes[3][at]) * prime;
                h4 = (h4 ^ bytes[4][at]) * prime;
                h5 = (h5 ^ bytes[5][at]) * prime;
                h6 = (h6 ^ bytes[6][at]) * prime;
                h7 = (h7 ^ bytes[7][at]) * prime;
            }
            const std::uint64_t hashes[lanes] = {h0, h1, h2, h3, h4, h5, h6, h7};
            for (std::size_t k = 0; k < lanes; ++k) {
                lane[k].hash = hashes[k];
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            const std::string_view text = texts[order[first + k]];
            // In a full group the first common bytes are already in the hash. With a shortest text
            // of 120 bytes, one of 300 adds its last 180 here and the shortest adds nothing.
            lane[k].add(text.substr(count == lanes ? common : 0));
            prints[order[first + k]] = lane[k].text();
        }
    }
    return prints;
}
