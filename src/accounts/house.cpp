// A house costs money every month, brings status points that shrink as the owner rises, and in
// the quarter months brings in a random return.
#include "accounts/house.hpp"

#include <cstddef>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "base/exit_status.hpp"
#include "data/charfile.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"

void do_house(month_state& state, int& house_cost, int& house_sp, int i) {
    const char_rec& c = state.character(i);
    const int h = c.house;
    if (h == 0) {
        house_cost = 0;
        house_sp = 0;
        return;
    }
    // The reader refuses larger levels; beyond them the upkeep would not fit an int.
    if (h < -house_limit || h > house_limit) {
        complain(strf("ERROR %s: house level %d is outside -%d..%d", char_file_name(i + 1).c_str(),
                      h, house_limit, house_limit));
        stop_run(exit_stop);
    }
    house_cost = -powa(2, h);
    if (h >= 1 && h <= house_top_level) {
        house_sp = house_sp_of(h, c.sl);
    }
    if (is_quarter_month(state.game_month)) {
        const int rolls = powa(h, 2);
        for (int k = 0; k < rolls; ++k) {
            house_cost += die(house_die);
        }
    }
}
