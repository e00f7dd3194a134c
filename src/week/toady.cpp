/*
 * Works out the points a character gains or loses by toadying in a week, and picks the partner an
 * order toadies to. toady() reads the partner numbers from the action and hands each legal one to
 * tdy_chk() as a zero-based index. There points are added only when the partner's own text for
 * that week is a toadying one that names the character in return.
 */
#include "week/toady.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "data/saturating.hpp"
#include "week/actions.hpp"
#include "week/orders.hpp"

namespace {

// Orders count characters from 1, so 0 is refused too; a number that did not fit was saturated and
// is no longer the one written.
bool is_character_number(month_state& state, const order_number& n) {
    return n.fits && n.value >= 1 && n.value <= state.character_count();
}

int sl_of(month_state& state, int index) {
    return state.character(index).sl;
}

} // namespace

void toady(month_state& state, int& week_cost, int& week_sp, int i, int w,
           const std::string& action) {
    for (const order_number& partner : toady_partners(action)) {
        if (!is_character_number(state, partner)) {
            say(strf("Illegal toady partner for char%d\n", i + 1));
            stop_run(exit_stop);
        }
        tdy_chk(state, partner.value - 1, i, w, week_cost, week_sp);
    }
}

void tdy_chk(month_state& state, int k, int i, int w, int& /*week_cost*/, int& week_sp) {
    if (k < 0 || k >= state.character_count() || w < 1 || w > 4) {
        return;
    }
    // The partner's order if his turn is still to come, his week description if it is over.
    const std::string& partner_text = week_seen(state.character(k), w);
    if (partner_text.find("TDY") == std::string::npos &&
        partner_text.find("TDM") == std::string::npos) {
        return;
    }
    // A plain text search: TDY12 names both 1 and 2.
    if (partner_text.find(std::to_string(i + 1)) == std::string::npos) {
        return;
    }
    const long long own = sl_of(state, i);
    const long long other = sl_of(state, k);
    if (own < other) {
        add_clamped(week_sp, other - own);
        return;
    }
    // Equal levels come here with a difference of 0. A higher partner has already given the full
    // gap: SL 3 beside SL 7 adds 4.
    add_clamped(week_sp, toady_change(own - other));
}

// A sole partner is returned whatever his SL, but in a longer list only an SL above 0 can win.
int who_toady(month_state& state, const std::string& order) {
    const std::vector<order_number> listed = first_action_partners(order);
    if (listed.size() == 1) {
        return is_character_number(state, listed.front()) ? listed.front().value - 1 : -1;
    }
    int best = -1;
    for (const order_number& n : listed) {
        if (!is_character_number(state, n)) {
            continue;
        }
        const int index = n.value - 1;
        // Strictly higher, so among equal SLs the one listed first stays.
        if (sl_of(state, index) > 0 && (best < 0 || sl_of(state, index) > sl_of(state, best))) {
            best = index;
        }
    }
    return best;
}
