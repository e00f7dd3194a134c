// The item rows of a results sheet read back: what each row is, its money and its points, as the
// sheet prints them. The letters tell the month from these numbers rather than reckon them again.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace letters {

struct sheet_row {
    bool present = false;
    std::string label; // the row's text, its fixed part included ("RANK: CAPTAIN")
    std::string value; // the label's part after the fixed part ("CAPTAIN", a week's words)
    std::optional<int> money;
    std::optional<int> sp;
};

struct sheet_rows {
    sheet_row support, allowances, rank, club, horses, buy, house, mil_post, civil_post, title,
        mids, mistress, gambling;
    std::array<sheet_row, 4> week; // week w at w - 1
    std::optional<int> total_money;
    std::optional<int> total_sp;
};

// Reads the rows of a sheet written as the results sheet is written; rows it cannot read stay
// absent.
sheet_rows read_sheet_rows(const std::string& sheet);

} // namespace letters
