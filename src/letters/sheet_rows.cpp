/*
 * Turns the text of a results sheet back into numbers, line by line. Each line above the ruled
 * line is offered to a chain of rows; the row whose fixed words open the line takes the numbers
 * from its right end and keeps the rest as its label. A row is filled once, so the first line that
 * fits it wins. The line after the ruled line gives the totals and ends the reading.
 */
#include "letters/sheet_rows.hpp"

#include <charconv>
#include <sstream>
#include <vector>

namespace letters {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes the number that ends line[0, end) (blanks after it skipped): digits with an optional
// minus sign, which "% 4d" writes straight after a label of 50 characters or more.
std::optional<int> number_before(const std::string& line, std::size_t& end) {
    std::size_t at = end;
    while (at > 0 && line[at - 1] == ' ') {
        --at;
    }
    const std::size_t last = at;
    while (at > 0 && is_digit(line[at - 1])) {
        --at;
    }
    if (at == last) {
        return std::nullopt;
    }
    if (at > 0 && line[at - 1] == '-') {
        --at;
    }
    int value = 0;
    // A number too big for an int is an error here, so the row is refused instead of holding a
    // wrong amount.
    const auto [stop, error] = std::from_chars(line.data() + at, line.data() + last, value);
    if (error != std::errc() || stop != line.data() + last) {
        return std::nullopt;
    }
    // Moved only on success, so that a second call goes on leftwards: "SUPPORT  -12    3" gives 3,
    // then -12.
    end = at;
    return value;
}

// A row whose label starts with `fixed`, with money, SP or both at its end.
bool read_row(const std::string& line, const std::string& fixed, bool money, bool sp,
              sheet_row& row) {
    if (row.present || line.compare(0, fixed.size(), fixed) != 0) {
        return false;
    }
    std::size_t end = line.size();
    std::optional<int> second;
    std::optional<int> first = number_before(line, end);
    if (!first) {
        return false;
    }
    // SP stands last and the money before it, so what was read first is the SP.
    if (money && sp) {
        second = first;
        first = number_before(line, end);
        if (!first) {
            return false;
        }
    }
    // The number must not come out of the fixed words: "WEEK #1     5" has one number, and the
    // second reading takes the 1 of "#1".
    if (end < fixed.size()) {
        return false;
    }
    std::string label = line.substr(0, end);
    while (!label.empty() && label.back() == ' ') {
        label.pop_back();
    }
    row.present = true;
    // The blank that ends "RANK: " is trimmed off an empty row, leaving the label shorter than
    // `fixed`; substr() would then throw.
    row.value = label.size() > fixed.size() ? label.substr(fixed.size()) : std::string();
    row.label = std::move(label);
    row.money = money ? first : std::nullopt;
    row.sp = money ? second : first;
    return true;
}

} // namespace

sheet_rows read_sheet_rows(const std::string& sheet) {
    sheet_rows rows;
    std::istringstream in(sheet);
    bool footing = false;
    for (std::string line; std::getline(in, line);) {
        // A carriage return left at the end would hide the last number.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (footing) {
            std::size_t end = line.size();
            rows.total_sp = number_before(line, end);
            rows.total_money = number_before(line, end);
            // Totals are kept as a pair or not at all.
            if (!rows.total_sp || !rows.total_money) {
                rows.total_sp.reset();
                rows.total_money.reset();
            }
            break;
        }
        if (line.find("----        ----") != std::string::npos) {
            footing = true;
            continue;
        }
        // The || stops at the first row that takes the line; a line no row takes is passed over.
        read_row(line, "SUPPORT", true, true, rows.support) ||
            read_row(line, "ALLOWANCES", true, true, rows.allowances) ||
            read_row(line, "RANK: ", true, true, rows.rank) ||
            read_row(line, "CLUB: ", true, true, rows.club) ||
            read_row(line, "HORSES", true, false, rows.horses) ||
            read_row(line, "BUY", true, false, rows.buy) ||
            read_row(line, "HOUSE: House level ", true, true, rows.house) ||
            read_row(line, "MIL POST: ", true, true, rows.mil_post) ||
            read_row(line, "CIVIL POST: ", true, true, rows.civil_post) ||
            read_row(line, "TITLE: ", true, false, rows.title) ||
            read_row(line, "M i D's", false, true, rows.mids) ||
            read_row(line, "MISTRESS: ", true, true, rows.mistress) ||
            read_row(line, "GAMBLING:", true, true, rows.gambling) ||
            read_row(line, "WEEK #1", true, true, rows.week[0]) ||
            read_row(line, "WEEK #2", true, true, rows.week[1]) ||
            read_row(line, "WEEK #3", true, true, rows.week[2]) ||
            read_row(line, "WEEK #4", true, true, rows.week[3]);
    }
    return rows;
}

} // namespace letters
