// Finding a character by a part of his name, and the nearest names for one that is none.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/names.hpp"

namespace {

TEST(edit_distance, CountsEachSlipOnce) {
    const struct {
        const char* a;
        const char* b;
        std::size_t distance;
    } cases[] = {
        {"", "", 0},
        {"PIERRE", "PIERRE", 0},
        {"PIERE", "PIERRE", 1},   // a letter left out
        {"PIERRRE", "PIERRE", 1}, // one put in
        {"PIARRE", "PIERRE", 1},  // one changed
        {"PEIRRE", "PIERRE", 1},  // two swapped
        {"", "ABC", 3},
        {"ABC", "", 3},
        {"GASTN", "GASTON_LEBLANC", 9},
        {"ETIENNE", "ETEINNE", 1},
        {"CA", "ABC", 3}, // a swap is not undone by a second edit of the same letters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " / " << c.a;
    }
}

const std::vector<roster_entry> roster = {
    {1, "PIERRE_DU_VAL", "JEAN"}, {2, "PIERRE_LEGRAND", "MARC"},    {3, "ETIENNE_DE_BRAS", "LUC"},
    {4, "JO_DE_LUZ", "JEAN"},     {5, "ANNE_MARIE_DUBOIS", "PAUL"},
};

TEST(match_name, FindsByPartAndSuggestsTheNearest) {
    const struct {
        const char* text;
        std::vector<int> named;
        std::vector<int> by_part;
        std::vector<int> nearest;
    } cases[] = {
        {"PIERRE_DU_VAL", {1}, {}, {}},
        {"jean", {1, 4}, {}, {}}, // his player's name: both of his characters
        {"4", {4}, {}, {}},
        {"etienne", {}, {3}, {}}, // a first name
        {"eti", {}, {3}, {}},     // a prefix of three letters
        {"et", {}, {}, {}},       // too short, and no word
        {"jo", {}, {4}, {}},      // a whole first name of two letters
        {"de bras", {}, {3}, {}}, // from a later word on
        {"de", {}, {3, 4}, {}},   // a word of two names
        {"pierre", {}, {1, 2}, {}},
        {"marie dubois", {}, {5}, {}},
        {"etiene", {}, {}, {3}},
        {"Peirre", {}, {}, {1, 2}},
        {"PIERRE_DU_VALL", {}, {}, {1}},
        {"PHILIPPE", {}, {}, {}},
        {"", {}, {}, {}},
    };
    for (const auto& c : cases) {
        const name_match match = match_name(c.text, roster);
        EXPECT_EQ(match.named, c.named) << c.text;
        EXPECT_EQ(match.by_part, c.by_part) << c.text;
        EXPECT_EQ(match.nearest, c.nearest) << c.text;
    }
}

TEST(match_name, SuggestsAFewAtMostNearestFirst) {
    std::vector<roster_entry> many;
    for (int k = 1; k <= 6; ++k) {
        many.push_back({k, "LOUIS_" + std::string(1, static_cast<char>('A' + k)), "P"});
    }
    many.push_back({7, "LOUIZ", "P"});
    // LOUIZ is one slip from LOUIS, each LOUIS_X one (their first word): LOUIZ is not nearer,
    // so the first three in file order are shown.
    EXPECT_EQ(match_name("LOUIS_Z", many).nearest, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(match_name("LOUIT", many).nearest, (std::vector<int>{1, 2, 3}));
    // A text far longer than any name is compared with none.
    EXPECT_TRUE(match_name(std::string(200, 'L'), many).nearest.empty());
}

} // namespace
