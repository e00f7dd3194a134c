/*
 * Turns ranks, levels and differences into costs, points and chances, from small tables and the
 * constants of the header. The step tables are searched from the top and the first bound not
 * exceeded wins, so their rows must stay in rising order.
 */
#include "data/rules.hpp"

const std::array<horse_row, 3> horse_costs{{
    {"PRIVATE", 0},
    {"SUBALTERN", 0},
    {"CAPTAIN", -5},
}};

// The match is exact, case included; an unlisted or empty rank costs horse_cost_other_ranks.
int horse_cost_of(std::string_view rank) {
    for (const horse_row& row : horse_costs) {
        if (row.rank == rank) {
            return row.cost;
        }
    }
    return horse_cost_other_ranks;
}

const std::array<std::string_view, 4> quarter_months{"MAR", "JUN", "SEP", "DEC"};

bool is_quarter_month(std::string_view month_name) {
    for (std::string_view name : quarter_months) {
        if (month_name == name) {
            return true;
        }
    }
    return false;
}

// Level 3 with SL 4 gives (15 + 2 - 4) / 2 + 3 = 9, as the division drops the half. A high SL can
// make the result negative.
int house_sp_of(int level, int sl) {
    if (level < 1 || level > house_top_level) {
        return 0;
    }
    // The level is 1..5, so only a social level near the int limits could overflow.
    const long long sp =
        (static_cast<long long>(house_sp_per_level) * level + house_sp_base - sl) / 2 + level;
    return static_cast<int>(sp < INT_MIN ? INT_MIN : sp > INT_MAX ? INT_MAX : sp);
}

long long sl_rise_at(int sl) {
    return static_cast<long long>(sl_rise_per_level) * sl + sl_rise_base;
}

long long sl_fall_below(int sl) {
    return sl;
}

// Moves one level at most. SL 4 rises from 15 points, falls below 4 and stays for 4 to 14.
long long next_sl(int sl, long long sp) {
    if (sp >= sl_rise_at(sl)) {
        return sl + 1LL;
    }
    if (sp < sl_fall_below(sl)) {
        return sl - 1LL;
    }
    return sl;
}

const std::array<toady_step, 5> toady_steps{{
    {3, 1},
    {6, 0},
    {8, -1},
    {10, -2},
    {INT_MAX, -3},
}};

// A d of 7 passes the bounds 3 and 6 and stops at 8, giving -1.
int toady_change(long long d) {
    for (const toady_step& step : toady_steps) {
        if (d <= step.d_up_to) {
            return step.sp;
        }
    }
    return toady_steps.back().sp;
}

// At d = 5 the chance is 50 + 25 = 75, and at 6 it is 65 + 12 = 77, so the slope flattens without
// a jump. The result is not held to 0..100.
long long duel_chance(long long d) {
    if (d > duel_close_range) {
        return duel_far_base_above + duel_far_step * d;
    }
    if (d < -duel_close_range) {
        return duel_far_base_below + duel_far_step * d;
    }
    return duel_even_chance + duel_close_step * d;
}

const std::array<courting_step, 5> courting_steps{{
    {-6, 6},
    {-4, 5},
    {-1, 4},
    {2, 3},
    {INT_MAX, 2},
}};

// Equal levels, d = 0, pass -1 and stop at 2: 3 is needed.
int courting_needed(long long d) {
    for (const courting_step& step : courting_steps) {
        if (d <= step.d_up_to) {
            return step.needed;
        }
    }
    return courting_steps.back().needed;
}
