// What must hold after every month of a campaign, shared by the campaign tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "data/records.hpp"

namespace campaign {

// One results sheet as a game master reads it.
struct sheet_row {
    std::string label;
    int money = 0;
    int sp = 0;
};
struct results_sheet {
    std::string heading;
    std::vector<sheet_row> rows;
    int total_money = 0;
    int total_sp = 0;
    int wealth = 0;
    int sl = 0;
    std::string expertise;
    int endurance = 0;
    bool complete = false;
};

// Parses a sheet; a line that does not read as its row records a failure of the test.
results_sheet parse_sheet(const std::string& text);

// Every field of a record, one per line, expertise with the two decimals the files keep.
std::string describe(const char_rec& rec);
std::string describe(const lady_rec& lady);

// The records of the character files of a folder as the reader takes them.
std::vector<char_rec> read_characters(const std::filesystem::path& dir, int count);

// The next month's record as the update must write it: this month's record with duties as every
// week's order and no conspicuous consumption or purchases.
char_rec next_month_record(const char_rec& rec);

} // namespace campaign
