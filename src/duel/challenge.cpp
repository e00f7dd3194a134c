#include "duel/challenge.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/records.hpp"
#include "data/tables.hpp"
#include "duel/duel.hpp"
#include "week/orders.hpp"

namespace {

// True when one of the actions of the order is a duel action naming file number n.
bool names_in_duel_action(const std::string& order, int n) {
    for (const std::string& action : split_actions(order)) {
        if (action_code_number(action) != act_dul) {
            continue;
        }
        const std::optional<order_number> named = duel_opponent(action);
        if (named && named->fits && named->value == n) {
            return true;
        }
    }
    return false;
}

} // namespace

void duel(month_state& state, month_files& folder, int& week_sp, int i, int w,
          const std::string& action) {
    const std::optional<order_number> opponent = duel_opponent(action);
    if (!opponent) {
        say(strf("ERROR duel opponent not found for char%d.tqf\n", i + 1));
        stop_run(exit_stop);
    }
    // A number too long for int saturates, and is then beyond every character as it should be.
    const long long n = opponent->value;
    if (n - 1 >= state.totnum || n - 1 >= max_entries) {
        say(strf("Illegal duelling opponent for char%d\n", i + 1));
        stop_run(exit_stop);
    }
    const int j = static_cast<int>(n - 1);
    // A pair of challenges is fought once, from the lower-numbered side.
    if (j <= i) {
        return;
    }
    if (!names_in_duel_action(week_seen(state.character(j), w), i + 1)) {
        say(strf("char%d.tqf in week %d opponent fails to turn up!", i + 1, w));
        return;
    }
    do_duel(state, folder, week_sp, i, j, w);
}
