/*
 * Checks that die turns one draw from 0 to 32767 into a roll from 1 to n with the exact spread of
 * the rules, and that the portable generator and powa give known values. The die tests push their
 * draws into the guard's queue, so the rolls depend on no generator and can be compared draw by
 * draw.
 */
#include <array>
#include <gtest/gtest.h>

#include "base/dice.hpp"
#include "support/fixture.hpp"

namespace {

// The count of draws giving each result must match the table of the rules, and the results
// must climb in steps of one from 1 to n.
TEST(Dice, EveryDrawOfDie4And6And100) {
    struct expected {
        int n;
        std::vector<int> counts; // empty: only the ends are checked
        std::vector<int> first_draws;
    };
    // The two end results come up about half as often as the others. The figures fit rounding draw
    // * (n - 1) / 32767 to the nearest whole number and adding 1: for n = 6, draw 3276 gives
    // 0.4999 and so 1, draw 3277 gives 0.50005 and so 2.
    const std::array<expected, 3> cases{{
        {4, {5462, 10922, 10922, 5462}, {0, 5462, 16384, 27306}},
        {6, {3277, 6554, 6553, 6553, 6554, 3277}, {0, 3277, 9831, 16384, 22937, 29491}},
        {100, {}, {}},
    }};
    for (const auto& c : cases) {
        test::state_guard guard;
        std::vector<int> counts(static_cast<std::size_t>(c.n) + 1, 0);
        // -1 marks a result not yet seen, since 0 is itself a valid draw. Slot 0 stays unused so
        // that a roll can be the index.
        std::vector<int> first(static_cast<std::size_t>(c.n) + 1, -1);
        int previous = 1;
        for (int r = 0; r <= 32767; ++r) {
            guard.draws.push(r);
            const int roll = die(c.n);
            ASSERT_GE(roll, 1);
            ASSERT_LE(roll, c.n);
            ASSERT_TRUE(roll == previous || roll == previous + 1) << "draw " << r;
            previous = roll;
            if (first[static_cast<std::size_t>(roll)] < 0) {
                first[static_cast<std::size_t>(roll)] = r;
            }
            ++counts[static_cast<std::size_t>(roll)];
        }
        EXPECT_EQ(previous, c.n);
        for (std::size_t k = 0; k < c.counts.size(); ++k) {
            EXPECT_EQ(counts[k + 1], c.counts[k]) << "die(" << c.n << ") result " << k + 1;
            EXPECT_EQ(first[k + 1], c.first_draws[k]) << "die(" << c.n << ") result " << k + 1;
        }
        if (c.n == 100) {
            EXPECT_EQ(counts[1], 166);
            EXPECT_EQ(counts[100], 166);
            EXPECT_EQ(first[2], 166);
            EXPECT_EQ(first[3], 497);
            EXPECT_EQ(first[4], 828);
            EXPECT_EQ(first[100], 32602);
            int of_330 = 0;
            for (int k = 2; k <= 99; ++k) {
                EXPECT_TRUE(counts[static_cast<std::size_t>(k)] == 331 ||
                            counts[static_cast<std::size_t>(k)] == 330);
                of_330 += counts[static_cast<std::size_t>(k)] == 330 ? 1 : 0;
            }
            // The 98 middle results share 32768 - 2 * 166 = 32436 draws; at 331 each they would
            // need 32438, so exactly two get 330.
            EXPECT_EQ(of_330, 2);
        }
    }
}

TEST(Dice, InjectedDrawsAtTheEdges) {
    const struct {
        int n;
        int draw;
        int roll;
    } cases[] = {{6, 3276, 1},  {6, 3277, 2},  {6, 29490, 5}, {6, 29491, 6},
                 {6, 32767, 6}, {100, 165, 1}, {100, 166, 2}, {100, 32602, 100},
                 {1, 0, 1},     {1, 32767, 1}, {4, 0, 1},     {4, 32767, 4}};
    for (const auto& c : cases) {
        test::state_guard guard;
        guard.draws.push(c.draw);
        EXPECT_EQ(die(c.n), c.roll) << "die(" << c.n << ") with draw " << c.draw;
        // Holds even for a die of one side, whose result is fixed: it still uses up its draw,
        // which keeps the later rolls in step.
        EXPECT_EQ(guard.draws.left(), 0u) << "one roll, one draw";
    }
}

TEST(Dice, PortableGeneratorFirstValues) {
    // The C standard's example generator, seeded with 1 and with 12345.
    portable_generator g;
    g.seed(1);
    EXPECT_EQ(g.draw(), 16838);
    EXPECT_EQ(g.draw(), 5758);
    EXPECT_EQ(g.draw(), 10113);
    g.seed(12345);
    EXPECT_EQ(g.draw(), 21468);
    EXPECT_EQ(g.draw(), 9988);
    g.seed(0);
    EXPECT_EQ(g.draw(), 0);
    // From seed 0 the first step leaves the state at 12345, so this draw equals the first one
    // after seed(12345).
    EXPECT_EQ(g.draw(), 21468);
}

TEST(Dice, Powa) {
    EXPECT_EQ(powa(2, 0), 1);
    EXPECT_EQ(powa(2, 3), 8);
    EXPECT_EQ(powa(3, 2), 9);
    // A negative exponent gives 1, the same as exponent 0, not a fraction.
    EXPECT_EQ(powa(5, -1), 1);
    EXPECT_EQ(powa(2, 30), 1 << 30);
    EXPECT_EQ(powa(-3, 2), 9);
}

} // namespace
