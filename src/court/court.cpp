#include "court/court.hpp"

#include <algorithm>
#include <limits>
#include <string_view>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "base/exit_status.hpp"
#include "data/duel_log_lines.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "duel/duel.hpp"
#include "week/actions.hpp"
#include "week/orders.hpp"

namespace {

// -(courting_cost_per_level x lady_sl x (n + 1)); in double every result that fits an int is exact,
// the rest is taken at the nearest end of int.
int courting_cost(int lady_sl, int effort) {
    const double cost = -static_cast<double>(courting_cost_per_level) *
                        static_cast<double>(lady_sl) * (static_cast<double>(effort) + 1.0);
    if (cost <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (cost >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(cost);
}

} // namespace

int who_else(month_state& state, const std::string& lady_name, int w, int i) {
    for (int k = 0; k < state.character_count(); ++k) {
        if (k != i && courts_lady_named(wk_act(state, k, w), lady_name)) {
            return k;
        }
    }
    return -1;
}

void do_court(month_state& state, int i, int rival, int lady, int effort, int penalty) {
    char_rec& suitor = state.character(i);
    lady_rec& her = state.lady(lady);
    const long long roll = static_cast<long long>(die(courting_die)) + effort - penalty;
    const long long d = static_cast<long long>(her.lady_sl) - suitor.sl;
    // Beyond the table's ends the end value holds: a lady far above him is as easy as one six
    // above, one far below as hard as one six below.
    if (roll < courting_needed(d)) {
        return;
    }
    suitor.mistress = her.lname;
    her.suitor = suitor.name;
    if (rival >= 0 && rival < state.character_count()) {
        state.character(rival).mistress = "NONE";
    }
}

void court(month_state& state, month_files& folder, int& week_cost, int& week_sp, int i, int w,
           const std::string& action) {
    // Without '_' the action names no lady at all; it is passed over rather than ending the
    // month on a slip of the pen.
    if (action.find('_') == std::string::npos) {
        return;
    }
    const std::string name = court_lady(action);
    const int lady = state.find_lady(name);
    if (lady < 0) {
        say(strf("ERROR in char%d.tqf, week#%d illegal mistress\n", i + 1, w));
        stop_run(exit_stop);
    }
    const int effort = court_effort(action).value;
    char_rec& me = state.character(i);

    if (name == me.mistress) {
        // The rest of his week, and whoever looks at it meanwhile, sees practice; the order as
        // read stays.
        me.week_desc[static_cast<std::size_t>(w - 1)] = "PRA";
        practice(state, week_cost, week_sp, i);
        return;
    }

    const lady_rec& her = state.lady(lady);
    int rival = -1;
    if (her.suitor == "NONE") {
        rival = who_else(state, name, w, i);
    } else {
        rival = state.find_character_named(her.suitor);
        if (rival < 0) {
            say(strf("ERROR %s's suitor not found!\n", name.c_str()));
            stop_run(exit_stop);
        }
        if (rival == i) {
            rival = -1;
        }
    }

    if (rival < 0) {
        do_court(state, i, -1, lady, effort, 0);
    } else {
        const std::string rival_order = wk_act(state, rival, w);
        const std::string_view code = std::string_view(rival_order).substr(0, 3);
        if (code == "TDM" || code == "CAM" || code == "COU") {
            write_duel_heading(folder, duel_log_text::doorstep_occasion(name.c_str(), w),
                               "ERROR writing to duels.tqf\n", "a doorstep duel");
            const int before = week_sp;
            do_duel(state, folder, week_sp, i, rival, w);
            if (week_sp > before) {
                do_court(state, i, rival, lady, effort, doorstep_penalty);
            } else {
                bawdy(state, week_cost, week_sp, i);
                return;
            }
        }
    }
    week_cost = courting_cost(her.lady_sl, effort);
}
