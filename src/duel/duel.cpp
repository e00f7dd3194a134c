#include "duel/duel.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "base/exit_status.hpp"
#include "data/duel_log_lines.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "data/saturating.hpp"
#include "data/tables.hpp"

namespace {

// The whole part of an expertise, truncated toward zero. A value the file reader let through
// beyond the range of int (or not a number at all) is taken at the nearest end, NaN as 0.
long long whole_part(float expertise) {
    const double value = static_cast<double>(expertise);
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(int_min)) {
        return int_min;
    }
    if (value >= static_cast<double>(int_max)) {
        return int_max;
    }
    return static_cast<long long>(std::trunc(value));
}

// A's chance to hit and to parry. The chance is not clipped to 0..100 (107 simply always hits),
// only kept far enough inside int that B's chance, 100 minus A's, fits as well.
int chance_of_a(float expertise_a, float expertise_b) {
    const long long d = whole_part(expertise_a) - whole_part(expertise_b);
    long long chance = duel_chance(d);
    constexpr long long bound = 1'000'000'000;
    if (chance > bound) {
        chance = bound;
    }
    if (chance < -bound) {
        chance = -bound;
    }
    return static_cast<int>(chance);
}

bool is_enemy_duel(const char_rec& a, const char_rec& b) {
    const std::string_view enemy = enemy_abbrev(a.regt);
    return enemy != "NONE" && b.regt == enemy;
}

// The log of one duel; every line is left out when the file could not be opened.
struct duel_log {
    text_writer file;
    void put(const std::string& text) {
        if (file.is_open()) {
            file.write(text);
        }
    }
};

// One blow of x on y; the dice are rolled attack, parry, damage, as far as the blow goes.
void blow(char_rec& x, int chance_x, char_rec& y, int chance_y, duel_log& log) {
    const int attack = die(duel_hit_die);
    if (attack > chance_x) {
        log.put(strf("%-12s misses %-12s\n", x.name.c_str(), y.name.c_str()));
        return;
    }
    log.put(strf("%-12s", x.name.c_str()) + std::string(duel_log_text::hit_mark));
    const int parry = die(duel_hit_die);
    if (parry <= attack && parry <= chance_y) {
        log.put(strf("but %-12s has parried \n", y.name.c_str()));
        return;
    }
    const long long damage = static_cast<long long>(die(duel_damage_die)) * x.strength;
    y.endurance = clamp_to_int(static_cast<long long>(y.endurance) - damage);
    log.put(std::string(duel_log_text::damage_head) + std::to_string(damage) +
            std::string(duel_log_text::damage_mark) + strf("%-12s", y.name.c_str()) +
            std::string(duel_log_text::owner_mark));
    if (log.file.is_open()) {
        where_damage(attack, log.file);
    }
}

} // namespace

void where_damage(int roll, text_writer& log) {
    if (roll % 11 == 0) {
        log.write(" head!\n");
        return;
    }
    switch (roll % 10) {
    case 1:
        log.write(" left leg\n");
        break;
    case 2:
        log.write(" right leg\n");
        break;
    case 3:
    case 4:
        log.write(" abdomen\n");
        break;
    case 5:
    case 6:
        log.write(" chest\n");
        break;
    case 7:
    case 8:
        log.write(" left arm\n");
        break;
    default: // 9 or 0 (a roll is never negative)
        log.write(" right arm\n");
        break;
    }
}

void write_duel_heading(month_files& folder, const std::string& occasion,
                        std::string_view console_error, std::string_view heading) {
    text_writer log;
    if (!log.open(folder, "duels.tqf", true)) {
        say(std::string(console_error));
        stop_run(exit_stop);
    }
    log.write(std::string(duel_log_text::heading_rule) + "\n");
    log.write(occasion);
    if (!log.close()) {
        say(std::string(console_error));
        complain("ERROR the heading of " + std::string(heading) +
                 " could not be written to duels.tqf");
        stop_run(exit_stop);
    }
}

void do_duel(month_state& state, month_files& folder, int& sp_a, int a, int b, int w) {
    char_rec& fighter_a = state.character(a);
    char_rec& fighter_b = state.character(b);

    duel_log log;
    if (!log.file.open(folder, "duels.tqf", true)) {
        say("ERROR cannot open duels.tqf, continuing\n");
    }

    const int chance_a = chance_of_a(fighter_a.expertise, fighter_b.expertise);
    const int chance_b = 100 - chance_a;
    log.put(std::string(duel_log_text::new_duel) + "\n");
    log.put(duel_log_text::week_line(w));
    log.put(strf("%-12s has a %d%%", fighter_a.name.c_str(), chance_a) +
            std::string(duel_log_text::chance_tail) + "\n");
    log.put(strf("%-12s has a %d%%", fighter_b.name.c_str(), chance_b) +
            std::string(duel_log_text::chance_tail) + "\n");
    log.put("\n\n");

    const bool enemies = is_enemy_duel(fighter_a, fighter_b);

    const long long start_a = fighter_a.endurance;
    const long long start_b = fighter_b.endurance;
    const long long max_a = static_cast<long long>(fighter_a.strength) * fighter_a.constitution;
    const long long max_b = static_cast<long long>(fighter_b.strength) * fighter_b.constitution;
    const long long threshold_a = max_a / duel_yield_divisor;
    const long long threshold_b = max_b / duel_yield_divisor;

    // Fighters who cannot hurt each other would fight for ever; the round limit ends such a
    // duel and endurance decides it as usual.
    int round = 0;
    while (round < duel_round_limit && fighter_a.endurance > threshold_a &&
           fighter_b.endurance > threshold_b) {
        ++round;
        log.put(std::string(duel_log_text::round_head) + strf("%3d\n", round));
        blow(fighter_a, chance_a, fighter_b, chance_b, log);
        blow(fighter_b, chance_b, fighter_a, chance_a, log);
        log.put(std::string(duel_log_text::round_end_head) +
                strf("%-3d, %-12s ", round, fighter_a.name.c_str()) +
                std::string(duel_log_text::endurance_mark) +
                strf("%-3d : %-12s ", fighter_a.endurance, fighter_b.name.c_str()) +
                std::string(duel_log_text::endurance_mark) + strf("%d\n", fighter_b.endurance));
        log.put("\n");
    }

    const bool a_wins = fighter_a.endurance > fighter_b.endurance;
    char_rec& winner = a_wins ? fighter_a : fighter_b;
    const char_rec& loser = a_wins ? fighter_b : fighter_a;
    const long long winner_start = a_wins ? start_a : start_b;
    const long long winner_max = a_wins ? max_a : max_b;

    int points = enemies ? duel_points_enemy : duel_points_ordinary;
    if (winner_start <= winner_max) {
        points += duel_points_fresh;
    }
    if (a_wins) {
        add_clamped(sp_a, points);
    } else if (w >= 1 && w <= 4) {
        add_clamped(state.result(b).wk_sp[static_cast<std::size_t>(w - 1)], points);
    }
    winner.expertise += duel_expertise_gain;

    log.put(strf("%-12s", loser.name.c_str()) + std::string(duel_log_text::yielded_tail) + "\n");
    if (log.file.is_open() && !log.file.close()) {
        complain("ERROR writing the duel log duels.tqf failed; the duel still counts");
    }
}
