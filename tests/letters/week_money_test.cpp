// What a week's money on the results sheet tells of its dice, and what the gambling row tells
// of the games the week's money does not keep.
#include <gtest/gtest.h>

#include "data/tables.hpp"
#include "letters/action_words.hpp"
#include "letters/week_money.hpp"

namespace {

using letters::told_action;

std::vector<told_action> week(std::initializer_list<const char*> texts) {
    std::vector<told_action> list;
    for (const char* text : texts) {
        told_action a;
        a.text = text;
        a.code = action_code_number(text);
        a.readings = a.code == act_gam ? 3 : a.code == act_bwd ? 2 : 1;
        a.mistress = "NONE";
        list.push_back(a);
    }
    return list;
}

struct money_case {
    const char* what;
    std::vector<const char*> order;
    int sheet_money;
    bool fits;
    std::vector<std::optional<int>> fixed; // per action
};

TEST(WeekMoney, TheSheetsMoneyFixesTheDiceWhereOnlyOneReadingFits) {
    using namespace letters;
    const std::optional<int> open;
    const money_case cases[] = {
        {"a gamble lost after carousing", {"CAR", "GAM100"}, -105, true, {0, lost}},
        {"a gamble won", {"CAR", "GAM100"}, 95, true, {0, won}},
        {"an even throw loses half", {"CAR", "GAM100"}, -55, true, {0, even}},
        {"a sum no reading gives", {"CAR", "GAM100"}, -4, false, {open, open}},
        {"two games told only together", {"GAM50", "GAM50"}, -75, true, {open, open}},
        {"two games both lost", {"GAM50", "GAM50"}, -100, true, {lost, lost}},
        {"a game whose money duties set aside", {"GAM30", "DUT"}, 0, true, {open, 0}},
        {"an ordinary night", {"BWD"}, -10, true, {ordinary}},
        {"an unlucky night", {"BWD"}, -20, true, {unlucky}},
        {"nothing staked", {"GAM0"}, 0, true, {open}},
    };
    for (const money_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<told_action> list;
        for (const char* text : c.order) {
            list.push_back(week({text}).front());
        }
        EXPECT_EQ(fix_readings(list, 5, false, {}, c.sheet_money), c.fits);
        ASSERT_EQ(list.size(), c.fixed.size());
        for (std::size_t k = 0; k < list.size(); ++k) {
            if (list[k].readings > 1) {
                EXPECT_EQ(list[k].fixed, c.fixed[k]) << c.order[k];
            }
        }
    }
}

TEST(WeekMoney, TheGamblingRowSettlesGamesTheWeekDidNotKeep) {
    using letters::open_games_won;
    using letters::won;
    const std::optional<int> open;
    // One open game of 30 at a club of divisor 200 (no share): the row is its point alone.
    EXPECT_EQ(open_games_won({{30, open}}, 200, 1), true);
    EXPECT_EQ(open_games_won({{30, open}}, 200, -1), false);
    // A share of the stakes counts: 600 staked at divisor 300 adds 2.
    EXPECT_EQ(open_games_won({{600, open}}, 300, 3), true);
    EXPECT_EQ(open_games_won({{600, open}}, 300, 1), false);
    // A game the week fixed counts as known; two open games split one up, one down: untold.
    EXPECT_EQ(open_games_won({{10, won}, {10, open}}, 0, 2), true);
    EXPECT_EQ(open_games_won({{10, open}, {10, open}}, 0, 0), std::nullopt);
    // Without a row, or without an open game, nothing to settle.
    EXPECT_EQ(open_games_won({{10, open}}, 0, std::nullopt), std::nullopt);
    EXPECT_EQ(open_games_won({{10, won}}, 0, 1), std::nullopt);
}

TEST(WeekMoney, CourtingsCostStaysWithinTheIntLimits) {
    EXPECT_EQ(letters::courting_cost(5, 2), -45);
    EXPECT_EQ(letters::courting_cost(2147483647, 2147483647), -2147483648LL);
    EXPECT_EQ(letters::courting_cost(-2147483647, 2147483647), 2147483647LL);
}

} // namespace
