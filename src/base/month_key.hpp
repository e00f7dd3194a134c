// A game month, as the program names it in two ways: "MAR 1633" on the console and in the record
// of the month under way, "1633-MAR" for the folder that keeps it under history/. Both spellings
// are made and read here only.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The twelve months as the control file names them, January first.
inline constexpr std::array<std::string_view, 12> month_abbreviations{
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

struct month_key {
    std::string mon; // "MAR"
    int year = 0;

    std::string id() const;    // "1633-MAR"
    std::string words() const; // "MAR 1633"
    // The month after: "1634-JAN" after "1633-DEC".
    month_key next() const;

    // Only the forms above, a year of at most six digits and a month of the twelve: anything
    // else is refused, so that an id never reaches outside history/.
    static bool from_id(std::string_view text, month_key& key);
    static bool from_words(std::string_view text, month_key& key);

    bool operator==(const month_key&) const = default;
};
