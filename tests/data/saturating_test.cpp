// Sums of money and points stop at the int limits instead of wrapping, for any amount.
#include <gtest/gtest.h>

#include <climits>

#include "data/saturating.hpp"

namespace {

TEST(Saturating, SumsStopAtTheIntLimits) {
    const struct {
        int target;
        long long amount;
        int sum;
    } rows[] = {
        {5, -7, -2},
        {INT_MAX - 1, 1, INT_MAX},
        {INT_MAX - 1, 2, INT_MAX},
        {INT_MIN + 1, -1, INT_MIN},
        {INT_MIN + 1, -2, INT_MIN},
        {INT_MAX, INT_MIN, -1},
        // An amount beyond the width of int: INT_MIN + 2^32 is above INT_MAX.
        {INT_MIN, 1LL << 32, INT_MAX},
        {INT_MIN, (1LL << 32) - 1, INT_MAX},
        {INT_MAX, -(1LL << 32), INT_MIN},
        {INT_MAX, -(1LL << 32) + 1, INT_MIN},
        // Amounts whose plain sum would not even fit a long long.
        {1, LLONG_MAX, INT_MAX},
        {-1, LLONG_MIN, INT_MIN},
        {INT_MIN, LLONG_MAX, INT_MAX},
        {INT_MAX, LLONG_MIN, INT_MIN},
    };
    for (const auto& row : rows) {
        int target = row.target;
        add_clamped(target, row.amount);
        EXPECT_EQ(target, row.sum) << row.target << " + " << row.amount;
    }
}

TEST(Saturating, ValuesBeyondIntAreTakenAtTheNearerLimit) {
    EXPECT_EQ(clamp_to_int(0), 0);
    EXPECT_EQ(clamp_to_int(-123), -123);
    EXPECT_EQ(clamp_to_int(INT_MAX), INT_MAX);
    EXPECT_EQ(clamp_to_int(INT_MAX + 1LL), INT_MAX);
    EXPECT_EQ(clamp_to_int(INT_MIN), INT_MIN);
    EXPECT_EQ(clamp_to_int(INT_MIN - 1LL), INT_MIN);
    EXPECT_EQ(clamp_to_int(LLONG_MAX), INT_MAX);
    EXPECT_EQ(clamp_to_int(LLONG_MIN), INT_MIN);
}

} // namespace
