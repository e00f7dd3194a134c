/*
 * Turns the text of a results sheet back into labelled rows with their money and SP.
 * read_sheet_rows goes down the lines once and offers each to the entries of sheet_labels, where
 * read_row tests the fixed label and number_before takes the numbers off the right end. The first
 * line that fits a row fills it for good. The rule above the totals ends the rows: the line after
 * it gives the two totals, and reading stops there.
 */
#include "letters/sheet_rows.hpp"

#include <charconv>
#include <sstream>
#include <vector>

#include "data/sheet_labels.hpp"

namespace letters {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Takes the number that ends line[0, end) (blanks after it skipped): digits with an optional
// minus sign, which "% 4d" writes straight after a label of 50 characters or more.
std::optional<int> number_before(const std::string& line, std::size_t& end) {
    // `end` moves only when a number is taken, so calls in a row walk leftwards: a line ending in
    // "50  -2" gives -2, then 50, and leaves `end` at the 5.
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
    const auto [stop, error] = std::from_chars(line.data() + at, line.data() + last, value);
    if (error != std::errc() || stop != line.data() + last) {
        return std::nullopt;
    }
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
    // The rightmost number is the SP when a row has both, so the one taken first moves to
    // `second`.
    if (money && sp) {
        second = first;
        first = number_before(line, end);
        if (!first) {
            return false;
        }
    }
    // Refuses digits of the label itself taken for the row's number: a fixed part of 6 characters
    // that ends in a digit, with nothing after it, would leave `end` at 5.
    if (end < fixed.size()) {
        return false;
    }
    std::string label = line.substr(0, end);
    while (!label.empty() && label.back() == ' ') {
        label.pop_back();
    }
    row.present = true;
    // Dropping the blanks can leave the label shorter than a fixed part that ends in one; substr
    // would throw there, so the value is left empty.
    row.value = label.size() > fixed.size() ? label.substr(fixed.size()) : std::string();
    row.label = std::move(label);
    row.money = money ? first : std::nullopt;
    row.sp = money ? second : first;
    return true;
}

sheet_row& row_of(sheet_rows& rows, sheet_item item) {
    switch (item) {
    case sheet_item::support:
        return rows.support;
    case sheet_item::allowances:
        return rows.allowances;
    case sheet_item::rank:
        return rows.rank;
    case sheet_item::club:
        return rows.club;
    case sheet_item::horses:
        return rows.horses;
    case sheet_item::buy:
        return rows.buy;
    case sheet_item::house:
        return rows.house;
    case sheet_item::mil_post:
        return rows.mil_post;
    case sheet_item::civil_post:
        return rows.civil_post;
    case sheet_item::title:
        return rows.title;
    case sheet_item::mids:
        return rows.mids;
    case sheet_item::mistress:
        return rows.mistress;
    case sheet_item::gambling:
        return rows.gambling;
    case sheet_item::week_1:
    case sheet_item::week_2:
    case sheet_item::week_3:
    case sheet_item::week_4:
        break;
    }
    // Relies on the four week items standing one after another in sheet_item: week_3 less week_1
    // is 2, the third week's place.
    return rows.week[static_cast<std::size_t>(item) - static_cast<std::size_t>(sheet_item::week_1)];
}

} // namespace

sheet_rows read_sheet_rows(const std::string& sheet) {
    sheet_rows rows;
    std::istringstream in(sheet);
    bool footing = false;
    for (std::string line; std::getline(in, line);) {
        // number_before skips blanks only, so a carriage return left here would hide the numbers
        // of the line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (footing) {
            std::size_t end = line.size();
            rows.total_sp = number_before(line, end);
            rows.total_money = number_before(line, end);
            // Both totals or neither, so that a single number on the line is not taken for the SP.
            if (!rows.total_sp || !rows.total_money) {
                rows.total_sp.reset();
                rows.total_money.reset();
            }
            break;
        }
        if (line.find(sheet_total_rule) != std::string::npos) {
            footing = true;
            continue;
        }
        for (const sheet_label& row : sheet_labels) {
            // A line that repeats a filled row is refused by read_row and goes on to the labels
            // after it.
            if (read_row(line, row.label, row.money, row.sp, row_of(rows, row.item))) {
                break;
            }
        }
    }
    return rows;
}

} // namespace letters
