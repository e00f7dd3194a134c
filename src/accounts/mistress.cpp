// The month-end mistress item: what keeping her costs (or brings, when she outranks him) and
// the status points she brings, earned only by an evening with her during the month.
#include "accounts/mistress.hpp"

#include <cstddef>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"

namespace {

// The mistress states the week loop leaves in miss_sp.
constexpr int no_evening = mistress_missed_sp;
constexpr int caroused_with_her = 99;

} // namespace

void do_miss(month_state& state, int i) {
    const char_rec& c = state.character(i);
    res_rec& r = state.result(i);

    const int found = state.find_lady(c.mistress);
    const lady_rec* lady = found < 0 ? nullptr : &state.lady(found);
    if (lady == nullptr && c.mistress != "NONE") {
        say(strf("Error in char%d's mistress NOT FOUND\n", i + 1));
        stop_run(exit_stop);
    }

    if (r.miss_sp == no_evening) {
        r.miss_cost = 0;
        return;
    }
    if (r.miss_sp != caroused_with_her) {
        // State 0: the bawdyhouse or a week at war excuses the missing evening.
        r.miss_sp = 0;
        r.miss_cost = 0;
        return;
    }
    r.miss_sp = 0;
    r.miss_cost = 0;
    // He caroused with her but lost her to a rival later in the month.
    if (c.mistress == "NONE" || lady == nullptr) {
        return;
    }
    const int L = lady->lady_sl;
    const int SL = c.sl;
    if (lady->no_upkeep != 1) {
        r.miss_cost = L > SL ? L - SL : -mistress_upkeep_per_level * L;
    }
    r.miss_sp = L > SL ? L - SL + mistress_base_sp : mistress_base_sp;
    if (lady->extra_sp == 1) {
        r.miss_sp += mistress_extra_sp;
    }
}
