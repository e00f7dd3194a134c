/*
 * Checks a character's numbers against a table of starting ranges and words a message for each one
 * outside. The row drives both steps: its value line picks the number from the record and, through
 * the schema, the format, so the value and its limits print alike.
 */
#include "data/ranges.hpp"

#include <cmath>
#include <cstdio>

#include "base/console.hpp"

// The endurance row's 0 is never compared or printed, because up_to_maximum puts strength x
// constitution in its place.
const std::array<start_range, 7> new_character_ranges{{
    {"social level", line_sl, 1, 8},
    {"strength", line_strength, 8, 16},
    {"constitution", line_constitution, 8, 16},
    {"endurance", line_endurance, 1, 0, true},
    {"expertise", line_expertise, 0, 5},
    {"wealth", line_wealth, 0, 1000},
    {"house level", line_house, 0, 2},
}};

namespace {

bool is_real(const start_range& range) {
    return schema_row(range.line).kind == value_kind::real;
}

std::string number_text(const start_range& range, double value) {
    return is_real(range) ? strf("%.2f", value) : strf("%.0f", value);
}

} // namespace

std::string range_text(const start_range& range) {
    const std::string low = number_text(range, range.low);
    if (range.up_to_maximum) {
        return low + "..strength x constitution";
    }
    return low + ".." + number_text(range, range.high);
}

std::vector<range_problem> new_character_problems(const char_rec& rec) {
    std::vector<range_problem> found;
    for (const start_range& range : new_character_ranges) {
        const double value = numeric_value(rec, schema_row(range.line));
        // The product of two file numbers of two characters each cannot overflow a double.
        const double high =
            range.up_to_maximum ? static_cast<double>(rec.strength) * rec.constitution : range.high;
        // A NaN expertise is outside every range.
        if (!(value >= range.low && value <= high)) {
            std::string message =
                strf("%s %s is outside %s for a new character", std::string(range.what).c_str(),
                     number_text(range, value).c_str(), range_text(range).c_str());
            // The range text names only the product, so its number follows: strength 10 and
            // constitution 12 add " (120)".
            if (range.up_to_maximum) {
                message += strf(" (%.0f)", high);
            }
            found.push_back({range.line, message});
        }
    }
    return found;
}
