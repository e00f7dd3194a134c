// The welcome letter of a new character: his values in words, the cast, how to write orders and
// where they go. It goes out at the end of the month he first appears in, beside that month's
// letters, and turn-report makes it again on request.
#pragma once

#include <string>
#include <vector>

#include "letters/kept_month.hpp"
#include "settings/settings.hpp"

namespace letters {

// The welcome letter of character number `number` as he stands for the month after `month`.
std::string make_welcome(const kept_month& month, int number,
                         const settings::campaign_settings& names = {});

// The numbers of the month's player characters who first appear in it: all of them in the first
// kept month (`known` null), else those whose name is not among `known`, the names of the month
// before.
std::vector<int> newcomers(const kept_month& month, const std::vector<std::string>* known);

// history/<id>/letters/welcomeK.txt
std::string welcome_path(const month_id& id, int number);

} // namespace letters
