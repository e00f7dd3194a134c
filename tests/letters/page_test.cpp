// The campaign page read back: the charts draw a rise as a rise and a fall as a fall, the
// standings order men of one social level by wealth, and the hall of fame shows the three best
// of each honour (all of them when there are fewer).
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/console.hpp"
#include "letters/page.hpp"
#include "support/fixture.hpp"

namespace {

struct man {
    const char* name;
    int sl;
    int wealth;
};

// A kept month whose characters, numbered from 1 in the order given, stand as `men` after it.
letters::kept_month month_of(const std::string& id, const std::vector<man>& men,
                             const std::string& log = "") {
    letters::kept_month month;
    EXPECT_TRUE(month_key::from_id(id, month.id)) << id;
    for (std::size_t k = 0; k < men.size(); ++k) {
        letters::kept_character c;
        c.number = static_cast<int>(k) + 1;
        c.after = test::sample_character(men[k].name);
        c.after.player = std::string("PLAYER_") + men[k].name;
        c.after.sl = men[k].sl;
        c.after.wealth = men[k].wealth;
        c.has_after = true;
        month.characters.push_back(c);
    }
    month.log = log;
    return month;
}

// A duel of the log that `loser` yields to `winner`.
std::string duel(const std::string& winner, const std::string& loser) {
    return "--------======== NEW DUEL ========--------\n"
           "--------======== WEEK #1 ========--------\n\n" +
           strf("%-12s has a 50%% chance to hit/parry\n", winner.c_str()) +
           strf("%-12s has a 50%% chance to hit/parry\n\n\n", loser.c_str()) +
           strf("%-12s has yielded\n", loser.c_str());
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The texts of the cells of each row of a table, headers included.
std::vector<std::vector<std::string>> rows(const std::string& table) {
    std::vector<std::vector<std::string>> found;
    for (std::size_t row = table.find("<tr>"); row != std::string::npos;
         row = table.find("<tr>", row + 4)) {
        const std::string line = table.substr(row, table.find("</tr>", row) - row);
        std::vector<std::string> cells;
        for (std::size_t open = line.find("<t", 1); open != std::string::npos;
             open = line.find("<t", open + 1)) {
            const std::size_t start = line.find('>', open) + 1;
            cells.push_back(line.substr(start, line.find("</t", start) - start));
        }
        found.push_back(cells);
    }
    return found;
}

// The characters of the standings, first to last.
std::vector<std::string> standings(const std::string& page) {
    std::vector<std::string> names;
    const auto table = rows(between(page, "<table id=\"standings\">", "</table>"));
    for (std::size_t k = 1; k < table.size(); ++k) { // after the heading
        names.push_back(table[k].at(2));             // after the place and the number
    }
    return names;
}

// Each honour of the hall of fame with its rows: "place name value".
std::map<std::string, std::vector<std::string>> hall_of_fame(const std::string& page) {
    std::map<std::string, std::vector<std::string>> honours;
    const auto table = rows(between(page, "<table id=\"hall-of-fame\">", "</table>"));
    std::string honour;
    for (std::size_t k = 1; k < table.size(); ++k) {
        std::vector<std::string> cells = table[k];
        if (cells.size() == 6 || cells.size() == 2) {
            honour = cells.front();
            cells.erase(cells.begin());
        }
        honours[honour].push_back(cells.size() < 4 ? cells.front()
                                                   : cells[0] + " " + cells[1] + " " + cells[3]);
    }
    return honours;
}

// The points of each character's line in a chart, in the order of their numbers.
std::vector<std::vector<std::pair<double, double>>> chart_lines(const std::string& page,
                                                                const std::string& id) {
    const std::string chart = between(page, "<svg id=\"" + id + "\"", "</svg>");
    std::vector<std::vector<std::pair<double, double>>> lines;
    for (std::size_t at = chart.find("<polyline"); at != std::string::npos;
         at = chart.find("<polyline", at + 1)) {
        const std::size_t start = chart.find("points=\"", at) + 8;
        std::istringstream points(chart.substr(start, chart.find('"', start) - start));
        std::vector<std::pair<double, double>> line;
        double x = 0;
        double y = 0;
        char comma = 0;
        while (points >> x >> comma >> y) {
            line.emplace_back(x, y);
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(CampaignPage, ChartsDrawARiseRisingAndAFallFalling) {
    // Anne rises in SL and wealth, Blaise falls in both, Cyril stays.
    const std::string page = letters::make_page(
        {month_of("1633-JAN", {{"ANNE", 3, 100}, {"BLAISE", 6, 900}, {"CYRIL", 4, 400}}),
         month_of("1633-FEB", {{"ANNE", 5, 300}, {"BLAISE", 4, 200}, {"CYRIL", 4, 400}})});
    for (const char* id : {"sl-chart", "wealth-chart"}) {
        SCOPED_TRACE(id);
        const auto lines = chart_lines(page, id);
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& line : lines) {
            ASSERT_EQ(line.size(), 2u);
            EXPECT_LT(line[0].first, line[1].first) << "the later month to the right";
        }
        // On screen a higher value is nearer the top: a smaller y.
        EXPECT_LT(lines[0][1].second, lines[0][0].second) << "Anne rose";
        EXPECT_GT(lines[1][1].second, lines[1][0].second) << "Blaise fell";
        EXPECT_EQ(lines[2][1].second, lines[2][0].second) << "Cyril stayed";
        // And one value stands as high as another of its size: Blaise's fall ends below
        // Anne's rise in SL (4 < 5) and in wealth (200 < 300).
        EXPECT_GT(lines[1][1].second, lines[0][1].second);
    }
}

TEST(CampaignPage, StandingsPutTheRicherFirstAmongEqualSocialLevels) {
    const std::vector<std::pair<std::vector<man>, std::vector<std::string>>> cases = {
        {{{"POOR", 5, 100}, {"RICH", 5, 900}, {"HIGH", 7, 10}}, {"High", "Rich", "Poor"}},
        {{{"RICH", 5, 900}, {"POOR", 5, 100}, {"HIGH", 7, 10}}, {"High", "Rich", "Poor"}},
        {{{"HIGH", 7, 10}, {"POOR", 5, 100}, {"RICH", 5, 900}}, {"High", "Rich", "Poor"}},
        // Equal in both: the order of their files.
        {{{"FIRST", 5, 100}, {"SECOND", 5, 100}}, {"First", "Second"}},
        {{{"SECOND", 5, 100}, {"FIRST", 5, 100}}, {"Second", "First"}},
    };
    for (const auto& [men, order] : cases) {
        EXPECT_EQ(standings(letters::make_page({month_of("1633-JAN", men)})), order)
            << men.front().name;
    }
}

TEST(CampaignPage, TheHallOfFameShowsTheThreeBestOfEachHonour) {
    // Five men over two months; the best SL and fortune of each, whenever he had it. Anne wins
    // three duels, Blaise two, Cyril and Denis one each (Cyril first).
    const std::string january = duel("ANNE", "BLAISE") + duel("ANNE", "CYRIL") +
                                duel("BLAISE", "DENIS") + duel("CYRIL", "ANNE") +
                                duel("BLAISE", "EMILE") + duel("DENIS", "EMILE");
    const std::string page = letters::make_page({month_of("1633-JAN",
                                                          {{"ANNE", 9, 100},
                                                           {"BLAISE", 3, 800},
                                                           {"CYRIL", 5, 300},
                                                           {"DENIS", 7, 50},
                                                           {"EMILE", 2, 600}},
                                                          january),
                                                 month_of("1633-FEB",
                                                          {{"ANNE", 8, 200},
                                                           {"BLAISE", 4, 100},
                                                           {"CYRIL", 6, 900},
                                                           {"DENIS", 7, 700},
                                                           {"EMILE", 1, 650}},
                                                          duel("ANNE", "DENIS"))});
    EXPECT_EQ(hall_of_fame(page),
              (std::map<std::string, std::vector<std::string>>{
                  {"Highest social level reached", {"1 Anne 9", "2 Denis 7", "3 Cyril 6"}},
                  {"Most duels won", {"1 Anne 3", "2 Blaise 2", "3 Cyril 1"}},
                  {"Richest", {"1 Cyril 900", "2 Blaise 800", "3 Denis 700"}}}));
}

TEST(CampaignPage, TheHallOfFameShowsFewerWhenThereAreFewer) {
    const std::string two = letters::make_page(
        {month_of("1633-JAN", {{"ANNE", 4, 100}, {"BLAISE", 6, 50}}, duel("ANNE", "BLAISE"))});
    EXPECT_EQ(hall_of_fame(two), (std::map<std::string, std::vector<std::string>>{
                                     {"Highest social level reached", {"1 Blaise 6", "2 Anne 4"}},
                                     {"Most duels won", {"1 Anne 1"}},
                                     {"Richest", {"1 Anne 100", "2 Blaise 50"}}}));
    const std::string one = letters::make_page({month_of("1633-JAN", {{"ANNE", 4, 100}})});
    EXPECT_EQ(hall_of_fame(one), (std::map<std::string, std::vector<std::string>>{
                                     {"Highest social level reached", {"1 Anne 4"}},
                                     {"Most duels won", {"no duel fought yet"}},
                                     {"Richest", {"1 Anne 100"}}}));
}

} // namespace
