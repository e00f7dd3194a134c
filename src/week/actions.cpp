/*
 * Carries out the actions a character performs alone, and changes his records in the month state.
 * Each action reports through week_cost, where spending is negative, and some through week_sp.
 * duties, war and car set both values outright, while practice, bawdy and gamble add to what is
 * there, so a setting action run later would wipe out an earlier one's cost. gamble gathers the
 * month's stakes in the result record, and tot_gam turns them into the club's share afterwards.
 */
#include "week/actions.hpp"

#include <algorithm>

#include "base/dice.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "data/saturating.hpp"
#include "data/tables.hpp"
#include "week/orders.hpp"

namespace {

char_rec& who(month_state& state, int i) {
    return state.character(i);
}
res_rec& accounts(month_state& state, int i) {
    return state.result(i);
}

} // namespace

void duties(int& week_cost, int& week_sp) {
    week_cost = 0;
    week_sp = 0;
}

void war(month_state& state, int& week_cost, int& week_sp, int i, int /*w*/) {
    week_cost = 0;
    week_sp = 0;
    // A week at war counts like a night out for the mistress's month-end reckoning.
    if (accounts(state, i).miss_sp == mistress_missed_sp) {
        accounts(state, i).miss_sp = 0;
    }
}

void car(month_state& state, int& week_cost, int& week_sp, int i) {
    // Widened before the sign is changed, since negating the lowest int would overflow.
    week_cost = clamp_to_int(-static_cast<long long>(who(state, i).sl));
    week_sp = carousing_sp;
}

void carwith(month_state& state, int& week_cost, int& week_sp, int i) {
    const lady_rec* lady = nullptr;
    // The count is held within the table, so a wrong ladynum cannot lead the search outside it.
    const int ladies = std::clamp(state.ladynum, 0, max_entries);
    for (int k = 0; k < ladies; ++k) {
        if (state.lady(k).lname == who(state, i).mistress) {
            lady = &state.lady(k);
            break;
        }
    }
    // car sets week_cost, so the lady's part must be added after it: an sl of 7 and a lady_sl of 5
    // give -12. Without a matching lady only the -7 stands.
    car(state, week_cost, week_sp, i);
    if (lady != nullptr) {
        add_clamped(week_cost, -static_cast<long long>(lady->lady_sl));
    }
}

void practice(month_state& state, int& week_cost, int& /*week_sp*/, int i) {
    // Regiments keep their own fencing masters; a civilian pays for his lessons.
    if (who(state, i).regt == "NONE") {
        add_clamped(week_cost, -static_cast<long long>(who(state, i).sl));
    }
    who(state, i).expertise += practice_gain;
}

void bawdy(month_state& state, int& week_cost, int& week_sp, int i) {
    char_rec& rec = who(state, i);
    add_clamped(week_cost, -static_cast<long long>(bawdy_cost_per_sl) * rec.sl);
    add_clamped(week_sp, bawdy_sp);
    if (accounts(state, i).miss_sp == mistress_missed_sp) {
        accounts(state, i).miss_sp = 0;
    }
    // A mishap charges the evening a second time and leaves p percent of the endurance, rounded
    // down: 50 with a p of 45 becomes 22. The second die is rolled only then.
    if (die(bawdy_die) == bawdy_mishap_roll) {
        add_clamped(week_cost, -static_cast<long long>(bawdy_cost_per_sl) * rec.sl);
        const int p = die(100);
        rec.endurance = clamp_to_int(static_cast<long long>(rec.endurance) * p / 100);
    }
}

void gamble(month_state& state, int& week_cost, int& /*week_sp*/, int i,
            const std::string& action) {
    const std::optional<order_number> stake = gamble_stake(action);
    if (!stake) {
        // Nothing to wager: no game is played.
        return;
    }
    const long long s = stake->value;
    // Both dice are rolled only once a stake is known. The higher second die wins; a tie costs
    // half the stake, so 5 loses 2, and the point as well.
    const int a = die(gamble_die);
    const int b = die(gamble_die);
    res_rec& res = accounts(state, i);
    if (a > b) {
        add_clamped(week_cost, -s);
        add_clamped(res.gam_sp, -gamble_sp);
    } else if (a < b) {
        add_clamped(week_cost, s);
        add_clamped(res.gam_sp, gamble_sp);
    } else {
        add_clamped(week_cost, -(s / 2));
        add_clamped(res.gam_sp, -gamble_sp);
    }
    // The full stake counts whatever the outcome, for tot_gam to share out.
    add_clamped(res.gam_stakes, s);
}

void heal(month_state& state, int i) {
    char_rec& rec = who(state, i);
    // With strength 6 and constitution 5 the cap is 30: an endurance of 20 rises to 25, one of 28
    // stops at 30.
    const long long recovered = static_cast<long long>(rec.endurance) + rec.constitution;
    const long long cap = static_cast<long long>(rec.strength) * rec.constitution;
    rec.endurance = clamp_to_int(std::min(recovered, cap));
}

void tot_gam(month_state& state, int i) {
    const club_rec* club = find_club(who(state, i).club);
    // Without a club (divisor 0) the month's stakes earn no share; each game's point stands.
    if (club == nullptr || club->gam_div == 0) {
        return;
    }
    res_rec& res = accounts(state, i);
    // Whole division: stakes of 250 with a divisor of 100 add 2. The stakes are not cleared, so
    // this must run once a month, after the last game.
    add_clamped(res.gam_sp, res.gam_stakes / club->gam_div);
}
