// The letter a player receives for a month: what happened to his character in plain words, then
// his results sheet, his duels as the log tells them, the gossip sheet and the summary list,
// with the cast of the next month.
#pragma once

#include <string>
#include <vector>

#include "letters/duel_log.hpp"
#include "letters/kept_month.hpp"
#include "letters/month_story.hpp"
#include "settings/settings.hpp"

namespace letters {

// The letter of character number `number` (1-based) of the month, with plain line feeds. The
// campaign's name, when set, heads it; the game master's name and address, when set, close it.
// `story` is the month told action by action (tell_month).
std::string make_letter(const kept_month& month, const std::vector<logged_duel>& duels,
                        const month_story& story, int number,
                        const settings::campaign_settings& names = {});

// Whether character number `number` of the month is a player's (the others get no letter).
bool is_player(const kept_month& month, int number);

// The cast as the month's next files hold it.
std::string month_cast(const kept_month& month);

// "PIERRE_DU_VAL" as the summary list writes it: "Pierre Du Val".
std::string readable(const std::string& name);

// The status point total of a results sheet (its footing), if the sheet has one.
bool sheet_status_points(const std::string& sheet, int& points);

// Breaks text into lines of at most `width` characters at blanks; the first line starts with
// `first`, the others with `rest`. A word longer than a line stands alone on its line.
std::string wrap(const std::string& text, const std::string& first, const std::string& rest,
                 std::size_t width = 78);

} // namespace letters
