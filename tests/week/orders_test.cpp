// The readers of the weekly orders: how an order splits into actions and where each reader
// finds the numbers and names of an action.
#include <climits>
#include <gtest/gtest.h>
#include <optional>

#include "data/records.hpp"
#include "support/fixture.hpp"
#include "week/orders.hpp"

namespace {

// Drops the fits flag so that a list can be compared with plain ints. A number that doesn't fit is
// reported here, yet its value is still added, since EXPECT_TRUE doesn't leave the function.
std::vector<int> values(const std::vector<order_number>& numbers) {
    std::vector<int> result;
    for (const auto& n : numbers) {
        EXPECT_TRUE(n.fits);
        result.push_back(n.value);
    }
    return result;
}

// Empty pieces are dropped, so a leading, trailing or doubled colon adds no action. Codes aren't
// checked: "X:Y" comes back as two actions.
TEST(Orders, SplitActions) {
    const struct {
        const char* order;
        std::vector<std::string> actions;
    } cases[] = {
        {"DUT", {"DUT"}},
        {"DUT::PRA", {"DUT", "PRA"}},
        {":DUT:", {"DUT"}},
        {":::", {}},
        {"", {}},
        {"CAR:TDY5,12:GAM50", {"CAR", "TDY5,12", "GAM50"}},
        {"COU_MARIE+2:BWD:", {"COU_MARIE+2", "BWD"}},
        {"X:Y", {"X", "Y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(split_actions(c.order), c.actions) << c.order;
    }
}

// The reader skips to the first digit, takes the run of digits, then needs a comma before it looks
// for another digit. In "TDY5X,7" it passes the X to reach the comma and reads 7; in "TDY5,12X3"
// no comma follows the 12, so the 3 is left out.
TEST(Orders, ToadyPartners) {
    const struct {
        const char* action;
        std::vector<int> partners;
    } cases[] = {
        {"TDY5,12", {5, 12}},
        {"TDY5", {5}},
        {"TDY5,", {5}},
        {"TDM7", {7}},
        {"TDY,5", {5}}, // the first digit anywhere starts the first number
        {"TDY", {}},
        {"TDYX", {}},
        {"TDY12,3,45", {12, 3, 45}},
        {"TDY5,,7", {5, 7}}, // after the comma, the next digit starts the next number
        {"TDY5,X7", {5, 7}},
        {"TDY5X,7", {5, 7}}, // the next comma need not follow the digits at once
        {"TDY5 7", {5}},     // no comma: the list ends
        {"TDY5,12X3", {5, 12}},
        {"TDY-5", {5}},
        {"TDY007,08", {7, 8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values(toady_partners(c.action)), c.partners) << c.action;
    }
    // A number too large for an int is held at INT_MAX with fits false, and it doesn't end the
    // list: the 3 after it is still read.
    const std::vector<order_number> huge = toady_partners("TDY99999999999,3");
    ASSERT_EQ(huge.size(), 2u);
    EXPECT_FALSE(huge[0].fits);
    EXPECT_EQ(huge[0].value, INT_MAX);
    EXPECT_TRUE(huge[1].fits);
    EXPECT_EQ(huge[1].value, 3);
}

// The list ends at the first colon, so the dangling comma in "TDY5,:7" doesn't pull in the 7 of
// the next action.
TEST(Orders, PartnersOfTheFirstActionOfAWholeOrder) {
    const struct {
        const char* order;
        std::vector<int> partners;
    } cases[] = {
        {"TDY5,12", {5, 12}},
        {"TDY5,12:CAR", {5, 12}},
        {"TDY5:GAM7,8", {5}},
        {"TDY5,:7", {5}},
        {"TDY:5", {}},
        {"TDM3,4,5:COU_MARIE", {3, 4, 5}},
        {"", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(values(first_action_partners(c.order)), c.partners) << c.order;
    }
}

// The stake starts at the first sign or digit after the code. "GAMX-5" passes the X and gives -5,
// but "GAM-X5" stops at a minus with no digit behind it and gives no stake. A missing stake is
// nullopt, kept apart from the 0 of "GAM0".
TEST(Orders, GambleStake) {
    const struct {
        const char* action;
        std::optional<int> stake;
    } cases[] = {
        {"GAM-50", -50},          {"GAM0", 0},   {"GAM100", 100}, {"GAM", std::nullopt},
        {"GAMX", std::nullopt},   {"GAM+5", 5},  {"GAMX-5", -5},  {"GAM5-3", 5},
        {"GAM-X5", std::nullopt}, {"GAM007", 7}, {"GAM-0", 0},
    };
    for (const auto& c : cases) {
        const std::optional<order_number> stake = gamble_stake(c.action);
        // Both sides must agree on having a number before either is dereferenced, so a mismatch
        // ends the test here.
        ASSERT_EQ(stake.has_value(), c.stake.has_value()) << c.action;
        if (stake) {
            EXPECT_EQ(stake->value, *c.stake) << c.action;
            EXPECT_TRUE(stake->fits) << c.action;
        }
    }
    const std::optional<order_number> high = gamble_stake("GAM99999999999");
    ASSERT_TRUE(high.has_value());
    EXPECT_FALSE(high->fits);
    EXPECT_EQ(high->value, INT_MAX);
    const std::optional<order_number> low = gamble_stake("GAM-99999999999");
    ASSERT_TRUE(low.has_value());
    EXPECT_FALSE(low->fits);
    EXPECT_EQ(low->value, INT_MIN);
}

// Unlike a stake, an opponent's number has no sign: the reader goes to the first digit, so "DUL-3"
// means 3. Whatever follows that number is ignored, as in "DUL12,5".
TEST(Orders, DuelOpponent) {
    const struct {
        const char* action;
        std::optional<int> opponent;
    } cases[] = {
        {"DUL12", 12}, {"DUL1", 1},  {"DUL", std::nullopt}, {"DULX", std::nullopt},
        {"DULX7", 7},  {"DUL-3", 3}, {"DUL007", 7},         {"DUL12,5", 12},
    };
    for (const auto& c : cases) {
        const std::optional<order_number> opponent = duel_opponent(c.action);
        ASSERT_EQ(opponent.has_value(), c.opponent.has_value()) << c.action;
        if (opponent) {
            EXPECT_EQ(opponent->value, *c.opponent) << c.action;
        }
    }
    // This is 2 to the power 32, which would turn into 0 if cut to 32 bits, so the flag has to
    // report it.
    const std::optional<order_number> huge = duel_opponent("DUL4294967296");
    ASSERT_TRUE(huge.has_value());
    EXPECT_FALSE(huge->fits);
}

// The lady is the text between the first underscore and the first plus, and the effort is what
// follows that plus. Each is found without the other, so "COUMARIE+3" has effort 3 but no lady.
// The effort text tells apart two cases that both count as 0: nullopt means no plus, an empty
// string means a plus with nothing after it.
TEST(Orders, CourtingLadyAndEffort) {
    const struct {
        const char* action;
        const char* lady;
        int effort;
        std::optional<std::string> effort_text;
    } cases[] = {
        {"COU_MARIE+2", "MARIE", 2, "2"},
        {"COU_MARIE", "MARIE", 0, std::nullopt},
        {"COU_MARIE+12", "MARIE", 12, "12"},
        {"COU_MARIE+", "MARIE", 0, ""},
        {"COU_MARIE+X", "MARIE", 0, "X"},
        {"COU_MARIE+2+3", "MARIE", 2, "2+3"},
        {"COU_MARIE_ANNE+1", "MARIE_ANNE", 1, "1"},
        {"COU__X", "_X", 0, std::nullopt},
        {"COU_", "", 0, std::nullopt},
        {"COUMARIE", "", 0, std::nullopt},
        {"COUMARIE+3", "", 3, "3"},
        {"COU_+4", "", 4, "4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(court_lady(c.action), c.lady) << c.action;
        const order_number effort = court_effort(c.action);
        EXPECT_EQ(effort.value, c.effort) << c.action;
        EXPECT_TRUE(effort.fits) << c.action;
        EXPECT_EQ(court_effort_text(c.action), c.effort_text) << c.action;
    }
    EXPECT_FALSE(court_effort("COU_MARIE+99999999999").fits);
}

// The week description reads the number directly after the code and the lady's name from the
// fifth character on.
TEST(Orders, ReadersOfTheWeekDescription) {
    // Here the number must stand right at the fourth character, sign included. So "TDY,5" and
    // "DULX7" give nothing, though toady_partners and duel_opponent find 5 and 7 in them.
    const struct {
        const char* action;
        std::optional<int> number;
    } numbers[] = {
        {"TDY5,12", 5},          {"TDM7", 7},           {"DUL12", 12},
        {"GAM-50", -50},         {"GAM+7", 7},          {"GAM0", 0},
        {"TDY,5", std::nullopt}, {"GAM", std::nullopt}, {"DULX7", std::nullopt},
        {"TD", std::nullopt},    {"", std::nullopt},
    };
    for (const auto& c : numbers) {
        const std::optional<order_number> number = number_after_code(c.action);
        ASSERT_EQ(number.has_value(), c.number.has_value()) << c.action;
        if (number) {
            EXPECT_EQ(number->value, *c.number) << c.action;
        }
    }
    // The fourth character is skipped whatever it is, so "COUXMARIE" still names MARIE, and the
    // name ends before a plus.
    const struct {
        const char* action;
        const char* lady;
    } ladies[] = {
        {"COU_MARIE+2", "MARIE"}, {"COU_MARIE", "MARIE"}, {"COU_", ""}, {"COU", ""},
        {"COUXMARIE", "MARIE"},   {"COU_+2", ""},         {"", ""},
    };
    for (const auto& c : ladies) {
        EXPECT_EQ(lady_after_code(c.action), c.lady) << c.action;
    }
}

// Four characters from the fifth on are compared with the lady's name, the way a bounded
// comparison of C strings does it.
TEST(Orders, CourtsLadyNamed) {
    // For MARIE the four characters are MARI, so MARIANNE matches and MARS doesn't. A shorter name
    // brings its end into the comparison: "COU_ANN" ends where ANN does and matches, while
    // "COU_ANN+1" has a plus there and doesn't.
    const struct {
        const char* order;
        const char* lady;
        bool courts;
    } cases[] = {
        {"COU_MARIE", "MARIE", true},
        {"COU_MARIANNE", "MARIE", true},
        {"COU_MARIE", "MARIANNE", true},
        {"COU_MARIE+2", "MARIE", true},
        {"COU_MARIE:PRA", "MARIE", true},
        {"COU_MARS", "MARIE", false},
        {"COU_ANN", "ANN", true},
        {"COU_ANN+1", "ANN", false},
        {"COU_ANNE", "ANN", false},
        {"COU_ANN", "ANNE", false},
        {"COU_AN", "ANN", false},
        {"COU_M", "M", true},
        {"COU_", "MARIE", false},
        {"COU", "MARIE", false},
        {"", "MARIE", false},
        {"CAR", "MARIE", false},
        {"COU_marie", "MARIE", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(courts_lady_named(c.order, c.lady), c.courts) << c.order << " / " << c.lady;
    }
}

// wk_act counts characters from 0 but weeks from 1, so week 2 is week_act[1]. Leading blanks are
// skipped and the word ends at the next blank, so an order without blanks comes back whole, colons
// included.
TEST(Orders, WkActIsTheFirstWordOfTheEntry) {
    test::state_guard guard;
    test::the_month().charlist[0].week_act = {"Toadying with CHAR_3", "CAR:TDY5,12", "",
                                              "  DUT later"};
    EXPECT_EQ(wk_act(test::the_month(), 0, 1), "Toadying");
    EXPECT_EQ(wk_act(test::the_month(), 0, 2), "CAR:TDY5,12");
    EXPECT_EQ(wk_act(test::the_month(), 0, 3), "");
    EXPECT_EQ(wk_act(test::the_month(), 0, 4), "DUT");
    // The text is the caller's own.
    std::string first = wk_act(test::the_month(), 0, 2);
    first[0] = 'X';
    EXPECT_EQ(test::the_month().charlist[0].week_act[1], "CAR:TDY5,12");
    // An index or week that names no entry has no order.
    EXPECT_EQ(wk_act(test::the_month(), -1, 1), "");
    EXPECT_EQ(wk_act(test::the_month(), 50, 1), "");
    EXPECT_EQ(wk_act(test::the_month(), 0, 0), "");
    EXPECT_EQ(wk_act(test::the_month(), 0, 5), "");
}

} // namespace
