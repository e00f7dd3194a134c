// Money, points and endurance are 32-bit ints. A sum that would pass the int limits is kept at
// the nearer limit instead of wrapping, wherever the week, the duels and the accounts add up.
#pragma once

#include <algorithm>
#include <limits>

constexpr long long int_min = std::numeric_limits<int>::min();
constexpr long long int_max = std::numeric_limits<int>::max();

// The value, or the nearer int limit.
constexpr int clamp_to_int(long long value) {
    return static_cast<int>(std::clamp(value, int_min, int_max));
}

// target + amount, kept within the int limits. An amount beyond the whole width of int takes
// any target to the same limit, so it is narrowed first and the sum cannot overflow.
constexpr void add_clamped(int& target, long long amount) {
    const long long width = int_max - int_min;
    target = clamp_to_int(static_cast<long long>(target) + std::clamp(amount, -width, width));
}
