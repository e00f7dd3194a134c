#include "duel/enemy.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/duel_log_lines.hpp"
#include "data/records.hpp"
#include "data/tables.hpp"
#include "duel/duel.hpp"
#include "week/orders.hpp"
#include "week/toady.hpp"

namespace {

bool begins_with(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

} // namespace

void enemy_chk(month_state& state, month_files& folder, int& sp, int i, int w) {
    const char_rec& me = state.character(i);
    if (find_regiment_by_abbrev(me.regt) == nullptr) {
        say("ERROR in enemy_chk illegal regt\n");
        stop_run(exit_week);
    }
    const std::string_view enemy = enemy_abbrev(me.regt);
    if (enemy == "NONE") {
        return;
    }
    const int count = std::min(state.totnum, max_entries);
    for (int j = i + 1; j < count; ++j) {
        const char_rec& other = state.character(j);
        if (other.regt != enemy) {
            continue;
        }
        const std::string order = wk_act(state, j, w);
        bool meets = false;
        if (begins_with(order, "CA")) {
            // Read afresh: an earlier courting of his own mistress may have made it "PRA".
            meets = me.club == other.club && begins_with(wk_act(state, i, w), "CA");
        } else if (begins_with(order, "TD")) {
            // The enemy is met at the club of the one he toadies to, whoever that is, and the
            // enemy himself is the opponent (never the acting character).
            const int k = who_toady(state, order);
            meets = k >= 0 && k < count && me.club == state.character(k).club;
        }
        if (meets) {
            write_duel_heading(folder, duel_log_text::enemies_occasion(w),
                               "ERROR writing to duels.tqf", "an enemy meeting");
            do_duel(state, folder, sp, i, j, w);
        }
    }
}
