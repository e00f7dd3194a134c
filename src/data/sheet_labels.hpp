// The item rows of a results sheet charN.res: each row's label (its fixed part; the character's
// rank, club or posts follow some) and whether the row shows money, SP or both, in the order the
// sheet writes them. The sheet is written from this table and the letters read it back by it, so
// the two cannot drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

enum class sheet_item {
    support,
    allowances,
    rank,
    club,
    horses,
    buy,
    house,
    mil_post,
    civil_post,
    title,
    mids,
    mistress,
    gambling,
    week_1,
    week_2,
    week_3,
    week_4,
};

struct sheet_label {
    sheet_item item;
    const char* label;
    bool money; // the row ends with its money, or with its money and then its SP
    bool sp;    // the row ends with its SP
};

inline constexpr std::array<sheet_label, 17> sheet_labels = {{
    {sheet_item::support, "SUPPORT", true, true},
    {sheet_item::allowances, "ALLOWANCES", true, true},
    {sheet_item::rank, "RANK: ", true, true},
    {sheet_item::club, "CLUB: ", true, true},
    {sheet_item::horses, "HORSES", true, false},
    {sheet_item::buy, "BUY", true, false},
    {sheet_item::house, "HOUSE: House level ", true, true},
    {sheet_item::mil_post, "MIL POST: ", true, true},
    {sheet_item::civil_post, "CIVIL POST: ", true, true},
    {sheet_item::title, "TITLE: ", true, false},
    {sheet_item::mids, "M i D's", false, true},
    {sheet_item::mistress, "MISTRESS: ", true, true},
    {sheet_item::gambling, "GAMBLING:", true, true},
    {sheet_item::week_1, "WEEK #1", true, true},
    {sheet_item::week_2, "WEEK #2", true, true},
    {sheet_item::week_3, "WEEK #3", true, true},
    {sheet_item::week_4, "WEEK #4", true, true},
}};

// The label of an item: the table is in the order of the items.
constexpr const char* sheet_label_of(sheet_item item) {
    return sheet_labels[static_cast<std::size_t>(item)].label;
}

// The row of week w (1 to 4).
constexpr sheet_item week_item(std::size_t w) {
    return static_cast<sheet_item>(static_cast<std::size_t>(sheet_item::week_1) + w - 1);
}

// The rule under the last row, above the totals.
inline constexpr std::string_view sheet_total_rule = "----        ----";

// The table stands in the order of the items, so that an item's label is found at its place.
static_assert([] {
    for (std::size_t k = 0; k < sheet_labels.size(); ++k) {
        if (static_cast<std::size_t>(sheet_labels[k].item) != k) {
            return false;
        }
    }
    return true;
}());
