/*
 * Holds the table that says, for each value line of a character file, how its value is read, which
 * field of char_rec it fills and what next month's file puts there, with the small functions that
 * apply a row to a record. The accessors follow the row's member pointer, so that readers and
 * writers can loop over the rows without naming a field. next_month_line chooses its text by the
 * row's `next` and then by its `kind`. Nothing here keeps state: the table is constant and the
 * record comes from the caller.
 */
#include "data/char_schema.hpp"

#include "base/console.hpp"

namespace {

using k = value_kind;
using n = next_month;

constexpr int plain = plain_number_limit;

} // namespace

// schema_row indexes this array by the enum value, so the order of the rows must be that of
// value_line; a row out of place would send a value to another field and still compile. A row sets
// the one member pointer its kind needs, an order row sets `week` instead. A number row without
// `width` must give `low` and `high`, since both default to 0 and would let only 0 through.
const std::array<value_line_row, char_value_lines> char_schema{{
    {.line = line_player,
     .label = "player",
     .kind = k::word,
     .width = 29,
     .word = &char_rec::player},
    {.line = line_name, .label = "name", .kind = k::word, .width = 29, .word = &char_rec::name},
    {.line = line_consp,
     .label = "conspicuous consumption",
     .kind = k::number,
     .low = -plain,
     .high = plain,
     .number = &char_rec::consp,
     .next = n::reset,
     .reset_to = "0",
     .comment = ":Conspicious consumption [1/0]"},
    {.line = line_week1,
     .label = "week 1 order",
     .kind = k::order,
     .width = order_length_limit,
     .week = 1,
     .next = n::reset,
     .reset_to = "DUT",
     .comment = ": week#1 actions"},
    {.line = line_week2,
     .label = "week 2 order",
     .kind = k::order,
     .width = order_length_limit,
     .week = 2,
     .next = n::reset,
     .reset_to = "DUT",
     .comment = ": week#2 actions"},
    {.line = line_week3,
     .label = "week 3 order",
     .kind = k::order,
     .width = order_length_limit,
     .week = 3,
     .next = n::reset,
     .reset_to = "DUT",
     .comment = ": week#3 actions"},
    {.line = line_week4,
     .label = "week 4 order",
     .kind = k::order,
     .width = order_length_limit,
     .week = 4,
     .next = n::reset,
     .reset_to = "DUT",
     .comment = ": week#4 actions"},
    {.line = line_purchase,
     .label = "purchase",
     .kind = k::number,
     .width = 5,
     .number = &char_rec::purchase,
     .next = n::reset,
     .reset_to = "0",
     .comment = ":Purchase .. out of pocket etc"},
    {.line = line_line9,
     .label = "line 9 value",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::line9},
    {.line = line_sl,
     .label = "social level",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::sl,
     .next = n::current,
     .comment = ":Current SL"},
    {.line = line_regt, .label = "regiment", .kind = k::word, .width = 39, .word = &char_rec::regt},
    {.line = line_rank, .label = "rank", .kind = k::word, .width = 19, .word = &char_rec::rank},
    {.line = line_strength,
     .label = "strength",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::strength},
    {.line = line_constitution,
     .label = "constitution",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::constitution},
    {.line = line_endurance,
     .label = "endurance",
     .kind = k::number,
     .width = 3,
     .number = &char_rec::endurance,
     .next = n::current,
     .comment = ":Current endurance <= strength x constitution"},
    {.line = line_line16,
     .label = "line 16 value",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::line16},
    {.line = line_line17,
     .label = "line 17 value",
     .kind = k::number,
     .width = 2,
     .number = &char_rec::line17},
    {.line = line_expertise,
     .label = "expertise",
     .kind = k::real,
     .real = &char_rec::expertise,
     .next = n::current,
     .comment = ":Current expertise"},
    {.line = line_allowance,
     .label = "allowance",
     .kind = k::number,
     .width = 3,
     .number = &char_rec::allowance},
    {.line = line_wealth,
     .label = "wealth",
     .kind = k::number,
     .width = 6,
     .number = &char_rec::wealth,
     .next = n::current,
     .comment = ":Current wealth"},
    {.line = line_mistress,
     .label = "mistress",
     .kind = k::word,
     .width = 31,
     .word = &char_rec::mistress,
     .next = n::current,
     .comment = ":Mistress"},
    {.line = line_house,
     .label = "house level",
     .kind = k::number,
     .low = -house_limit,
     .high = house_limit,
     .number = &char_rec::house},
    {.line = line_mil_post,
     .label = "military post",
     .kind = k::word,
     .width = 29,
     .word = &char_rec::mil_post},
    {.line = line_civ_post,
     .label = "civil post",
     .kind = k::word,
     .width = 29,
     .word = &char_rec::civ_post},
    {.line = line_mid,
     .label = "mentions in despatches",
     .kind = k::number,
     .low = -plain,
     .high = plain,
     .number = &char_rec::mid,
     .next = n::current,
     .comment = ":Mention in despatches"},
    {.line = line_mid1,
     .label = "mentions of last month",
     .kind = k::number,
     .low = -plain,
     .high = plain,
     .number = &char_rec::mid1,
     .next = n::current,
     .comment = ":MiD's last month"},
    {.line = line_mid2,
     .label = "mentions of two months ago",
     .kind = k::number,
     .low = -plain,
     .high = plain,
     .number = &char_rec::mid2,
     .next = n::current,
     .comment = ":MiD's 2 months ago "},
    {.line = line_mid3,
     .label = "mentions of three months ago",
     .kind = k::number,
     .low = -plain,
     .high = plain,
     .number = &char_rec::mid3,
     .next = n::current,
     .comment = ":MiD's 3 months ago"},
    {.line = line_club, .label = "club", .kind = k::word, .width = 19, .word = &char_rec::club},
    {.line = line_title, .label = "title", .kind = k::word, .width = 19, .word = &char_rec::title},
}};

// An order row has no member pointer, so its week picks the field: week 3 gives week_act[2]. The
// row must be of kind word or order, because in a number or real row `word` is null and must not
// be followed.
std::string& word_of(char_rec& rec, const value_line_row& row) {
    if (row.kind == value_kind::order) {
        return rec.week_act[static_cast<std::size_t>(row.week - 1)];
    }
    return rec.*row.word;
}

// The same choice for a record that may only be read, as next_month_line has it. Both overloads
// must pick the same field, or a value would be read into one and written out from another.
const std::string& word_of(const char_rec& rec, const value_line_row& row) {
    if (row.kind == value_kind::order) {
        return rec.week_act[static_cast<std::size_t>(row.week - 1)];
    }
    return rec.*row.word;
}

// Gives a reference so that read_character can store through it. Only number rows set `number`; a
// real row keeps its value behind `real`, so the kind must be checked before the call.
int& number_of(char_rec& rec, const value_line_row& row) {
    return rec.*row.number;
}

int number_of(const char_rec& rec, const value_line_row& row) {
    return rec.*row.number;
}

// Takes every kind but real through `number`, so a word or order row must not be passed: its
// pointer is null. The int of a number row becomes a double in the conditional.
double numeric_value(const char_rec& rec, const value_line_row& row) {
    return row.kind == value_kind::real ? static_cast<double>(rec.*row.real) : rec.*row.number;
}

// Pads the value to 24 columns and puts the comment right behind: a wealth of 1250 gives "1250",
// 20 blanks, ":Current wealth" and `end`. The empty text of a copied line cannot be confused with
// a written one, which has at least those 24 characters.
std::string next_month_line(const char_rec& rec, value_line v, const char* end) {
    const value_line_row& row = schema_row(v);
    std::string value;
    switch (row.next) {
    case next_month::copied:
        return {};
    case next_month::reset:
        // The record is not looked at here: whatever was ordered for week 2, its line starts again
        // as "DUT".
        value = row.reset_to;
        break;
    case next_month::current:
        switch (row.kind) {
        case value_kind::number:
            value = strf("%d", number_of(rec, row));
            break;
        case value_kind::real:
            // Only two decimals reach the file, so an expertise of 3.14159 is carried on as 3.14.
            value = strf("%.2f", static_cast<double>(rec.*row.real));
            break;
        case value_kind::word:
        case value_kind::order:
            // Written as text: a value ends at a NUL, as every file turn writes ends it.
            value = word_of(rec, row).c_str();
            break;
        }
        break;
    }
    return strf("%-*s%s%s", value_column_width, value.c_str(), row.comment, end);
}

// Pads to 23 columns and adds a blank of its own, so a short order such as "DUT" has its comment
// where next_month_line puts it, and an order of 39 characters still gets its blank. `w` must be
// 1..4: order_line merely adds it to line_week1, and 5 would fetch the comment of the purchase
// line.
std::string typed_order_line(const std::string& order, int w) {
    return strf("%-*s %s", value_column_width - 1, order.c_str(),
                schema_row(order_line(w)).comment);
}
