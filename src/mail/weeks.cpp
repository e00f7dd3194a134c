/*
 * Keeps the date of the newest letter behind each week's order and takes outdated weeks out of a
 * letter that comes late. open comes first: it sets the folder state the other two methods file
 * dates under, and loads the dates already recorded. without_older then filters a letter's text,
 * and record notes the weeks given to it.
 */
#include "mail/weeks.hpp"

#include <algorithm>
#include <sstream>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "mail/journal.hpp"
#include "orders/letter.hpp"

namespace mail {

const char* const weeks_file = "history/mail/weeks.txt";

bool week_dates::open(std::string& why) {
    std::vector<month_entry> months;
    // Each letter's weeks are kept under the month they are for: without the record of months
    // the weeks would be kept under none and a later letter's lost.
    if (std::string unread; !read_months(months, unread)) {
        why = std::string("cannot read ") + months_file + ": " + unread;
        return false;
    }
    state_ = months.empty() ? "-" : months.back().id;
    const disk::kind k = disk::kind_of(weeks_file);
    if (k == disk::kind::none) {
        return true;
    }
    std::string text;
    if (k != disk::kind::regular || !disk::read_bytes(weeks_file, text)) {
        why = std::string("cannot read ") + weeks_file + ": " + reason_of(k);
        return false;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string state;
        int character = 0;
        int week = 0;
        long long date = 0;
        // A line lacking one of the four fields is passed over without an error.
        if (words >> state >> character >> week >> date) {
            auto& at = dates_[{state, character, week}];
            // A new key starts at 0 and the largest date wins, whatever the order of the lines:
            // 500 then 300 leaves 500.
            at = std::max<std::int64_t>(at, date);
        }
    }
    return true;
}

std::string week_dates::without_older(const std::string& text, int character, std::int64_t date,
                                      std::vector<int>& kept, std::vector<int>& dropped) const {
    const order_letter letter = read_letter(text);
    std::vector<int> blank_lines;
    for (int w = 1; w <= 4; ++w) {
        const auto& order = letter.week[static_cast<std::size_t>(w - 1)];
        if (!order) {
            continue;
        }
        const auto it = dates_.find({state_, character, w});
        // Strictly later: with 500 recorded, a letter dated 400 loses the week but one dated 500
        // keeps it, so a letter already recorded can be run again.
        if (it != dates_.end() && it->second > date) {
            dropped.push_back(w);
            blank_lines.push_back(order->line);
        } else {
            kept.push_back(w);
        }
    }
    if (blank_lines.empty()) {
        return text;
    }
    std::string out;
    int line = 1;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (std::find(blank_lines.begin(), blank_lines.end(), line) == blank_lines.end()) {
            out += text.substr(start, stop - start);
        }
        if (end == std::string::npos) {
            break;
        }
        out += '\n';
        start = end + 1;
        ++line;
    }
    return out;
}

bool week_dates::record(int character, const std::vector<int>& weeks, std::int64_t date,
                        std::string& why) {
    for (const int w : weeks) {
        auto& at = dates_[{state_, character, w}];
        // Memory is updated before the file, and in a dry run too, so the next letter is judged
        // against it. When an append fails, the weeks before it are already in the file.
        at = std::max(at, date);
        if (!dry_run && !append_line(weeks_file,
                                     state_ + " " + std::to_string(character) + " " +
                                         std::to_string(w) + " " + std::to_string(date),
                                     why)) {
            return false;
        }
    }
    return true;
}

} // namespace mail
