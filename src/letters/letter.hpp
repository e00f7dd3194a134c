// The letter a player receives for a month: what happened to his character in plain words, then
// his results sheet, his duels as the log tells them, the gossip sheet and the summary list.
#pragma once

#include <string>
#include <vector>

#include "letters/duel_log.hpp"
#include "letters/kept_month.hpp"
#include "settings/settings.hpp"

namespace letters {

// The letter of character number `number` (1-based) of the month, with plain line feeds. The
// campaign's name, when set, heads it; the game master's name and address, when set, close it.
std::string make_letter(const kept_month& month, const std::vector<logged_duel>& duels, int number,
                        const settings::campaign_settings& names = {});

// "PIERRE_DU_VAL" as the summary list writes it: "Pierre Du Val".
std::string readable(const std::string& name);

// The status point total of a results sheet (its footing), if the sheet has one.
bool sheet_status_points(const std::string& sheet, int& points);

// Breaks text into lines of at most `width` characters at blanks; the first line starts with
// `first`, the others with `rest`. A word longer than a line stands alone on its line.
std::string wrap(const std::string& text, const std::string& first, const std::string& rest,
                 std::size_t width = 78);

} // namespace letters
