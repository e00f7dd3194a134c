// The game's rules of thumb: every fixed amount, rate and step that the handlers use beside the
// tables of tables.hpp, kept in one place so that the players' rulebook prints the very numbers
// the month is played with.
#pragma once

#include <array>
#include <climits>
#include <string_view>

// Support: money per SL, and the SP of the month.
struct support_rate {
    int cost_per_sl;
    int sp;
};
constexpr support_rate support_plain{2, 0};
constexpr support_rate support_conspicuous{3, 1};

// Horses, by rank: what the month costs (an expense, shown negative).
struct horse_row {
    std::string_view rank;
    int cost;
};
extern const std::array<horse_row, 3> horse_costs;
constexpr int horse_cost_other_ranks = -11;
int horse_cost_of(std::string_view rank);

// House: upkeep 2 to the power of the level; SP (house_sp_per_level x h + house_sp_base - SL) / 2
// + h for levels 1..house_top_level; in the quarter months level x level dice of house_die.
constexpr int house_top_level = 5;
constexpr int house_sp_per_level = 5;
constexpr int house_sp_base = 2;
constexpr int house_die = 6;
extern const std::array<std::string_view, 4> quarter_months;
bool is_quarter_month(std::string_view month_name);
int house_sp_of(int level, int sl);

// Mistress at the month's end: the state of a month without an evening with her, her upkeep
// per level of hers, and the SP she brings.
constexpr int mistress_missed_sp = -2;
constexpr int mistress_upkeep_per_level = 3;
constexpr int mistress_base_sp = 1;
constexpr int mistress_extra_sp = 1;

// Social level: it rises when the month's SP reach sl_rise_per_level x SL + sl_rise_base and
// falls when they stay below SL.
constexpr int sl_rise_per_level = 3;
constexpr int sl_rise_base = 3;
long long sl_rise_at(int sl);
long long sl_fall_below(int sl);
long long next_sl(int sl, long long sp);

// Everyday actions.
constexpr int carousing_sp = 1;
constexpr int bawdy_cost_per_sl = 2;
constexpr int bawdy_sp = 1;
constexpr int bawdy_die = 6;
constexpr int bawdy_mishap_roll = 6; // on this roll the night costs twice and takes endurance
constexpr float practice_gain = 0.25f;
constexpr int gamble_die = 6;
constexpr int gamble_sp = 1; // won or lost with each game

// Toadying: SP by how far the toady stands above his partner (d = own SL - partner's SL >= 0);
// below his partner he gains the whole difference.
struct toady_step {
    int d_up_to;
    int sp;
};
extern const std::array<toady_step, 5> toady_steps;
int toady_change(long long d);

// Duels: A's chance to hit and parry by d = A's whole expertise - B's; B's is the rest of 100.
constexpr int duel_even_chance = 50;
constexpr int duel_close_range = 5; // |d| up to this: duel_close_step per level
constexpr int duel_close_step = 5;
constexpr int duel_far_step = 2;
constexpr int duel_far_base_above = 65;
constexpr int duel_far_base_below = 35;
long long duel_chance(long long d);
constexpr int duel_hit_die = 100;
constexpr int duel_damage_die = 4;    // damage is this die times the attacker's strength
constexpr int duel_yield_divisor = 4; // a fighter yields at a quarter of his maximum endurance
constexpr int duel_points_enemy = 5;
constexpr int duel_points_ordinary = 2;
constexpr int duel_points_fresh = 1; // the winner began the duel not above his maximum
constexpr float duel_expertise_gain = 1.0f;

// Courting: the number needed on courting_die by d = the lady's SL - the suitor's SL; beyond
// the ends of the table its end values hold.
struct courting_step {
    int d_up_to;
    int needed;
};
extern const std::array<courting_step, 5> courting_steps;
constexpr int courting_die = 6;
constexpr int courting_cost_per_level = 3; // x the lady's SL x (effort + 1)
constexpr int doorstep_penalty = 1;
int courting_needed(long long d);
