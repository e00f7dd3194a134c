// The campaign page history/index.html: one self-contained HTML file (no script, nothing from
// the network) with the standings after the last month, charts of every character's social
// level and wealth across the kept months, the duels of each month and a small hall of fame.
#pragma once

#include <string>
#include <vector>

#include "letters/kept_month.hpp"

namespace letters {

// The page for the kept months, oldest first, as read with detail::page. `campaign_name` titles
// it; empty: "The campaign".
std::string make_page(const std::vector<kept_month>& months, const std::string& campaign_name = {});

// Text from the game master's files made safe inside HTML.
std::string html_escape(const std::string& text);

} // namespace letters
