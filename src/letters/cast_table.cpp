/*
 * Lays the characters out as a plain text table under a short note on how orders name them. All
 * cells are gathered as text first, heading row included, because a column's width is known only
 * once its longest cell has been seen; a second pass then writes the lines.
 */
#include "letters/cast_table.hpp"

#include <algorithm>
#include <array>

#include "letters/action_words.hpp"
#include "settings/settings.hpp"

namespace letters {

namespace {

constexpr std::size_t columns = 7;

std::string shown(const std::string& value) {
    return value == "NONE" || value.empty() ? std::string("-") : plain(value);
}

// Text that already fills the width comes back unchanged; the test also keeps the unsigned
// subtraction from wrapping.
std::string padded(const std::string& text, std::size_t width) {
    const std::size_t length = settings::text_length(text);
    return text + std::string(length < width ? width - length : 0, ' ');
}

} // namespace

std::string cast_table(const std::vector<char_rec>& characters, int players) {
    std::string text = "Orders name characters by these numbers: TDY6 toadies to number 6, DUL6\n"
                       "challenges number 6.\n\n";
    std::vector<std::array<std::string, columns>> rows;
    rows.push_back({"No.", "Name", "Player", "Regiment", "Rank", "Club", "Mistress"});
    for (std::size_t k = 0; k < characters.size(); ++k) {
        const char_rec& c = characters[k];
        // With players at 2, k 0 and 1 are players' men and number 3 is the first non-player.
        const bool player = players < 0 || k < static_cast<std::size_t>(players);
        rows.push_back(
            {std::to_string(k + 1), plain(c.name),
             player ? (c.player.empty() ? std::string("-") : c.player) : std::string("non-player"),
             c.regt == "NONE" ? std::string("-") : c.regt, shown(c.rank), shown(c.club),
             shown(c.mistress)});
    }
    // The heading row counts too, so no cell is longer than its width and the subtraction for the
    // number column cannot wrap.
    std::array<std::size_t, columns> width{};
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < columns; ++c) {
            width[c] = std::max(width[c], settings::text_length(row[c]));
        }
    }
    for (const auto& row : rows) {
        // The number stands right-aligned, as a column of figures.
        std::string line =
            "  " + std::string(width[0] - settings::text_length(row[0]), ' ') + row[0];
        for (std::size_t c = 1; c < columns; ++c) {
            // The last column is left unpadded, so that lines do not end in filler blanks.
            line += "  " + (c + 1 == columns ? row[c] : padded(row[c], width[c]));
        }
        text += line + "\n";
    }
    return text;
}

} // namespace letters
