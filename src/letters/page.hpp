// The campaign page history/index.html: one self-contained HTML file (no script, nothing from
// the network) with the standings after the last month, charts of every character's social
// level and wealth across the kept months, the duels of each month and a small hall of fame.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "data/cast_record.hpp"
#include "letters/kept_month.hpp"
#include "letters/page_drawing.hpp"
#include "letters/page_summary.hpp"

namespace letters {

// The page for the kept months, oldest first, from their summaries. `campaign_name` titles it;
// empty: "The campaign".
// `steps`: history/cast.txt's, which tell who each character is across renumberings and renames.
std::string make_page_from_summaries(const std::vector<month_summary>& months,
                                     const std::string& campaign_name = {},
                                     const std::vector<cast_step>& steps = {});
// The same from the kept months themselves, as read with detail::page.
std::string make_page(const std::vector<kept_month>& months, const std::string& campaign_name = {});

} // namespace letters
