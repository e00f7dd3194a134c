// A house costs money every month, brings status points that shrink as the owner rises, and in
// the quarter months brings in a random return.
#include "accounts/house.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "data/charfile.hpp"
#include "data/records.hpp"
#include "turn/console.hpp"
#include "turn/dice.hpp"

namespace {

bool is_quarter_month() {
    constexpr std::array<std::string_view, 4> quarters{"MAR", "JUN", "SEP", "DEC"};
    for (std::string_view name : quarters) {
        if (game_month == name) {
            return true;
        }
    }
    return false;
}

} // namespace

void do_house(int& house_cost, int& house_sp, int i) {
    const char_rec& c = charlist[static_cast<std::size_t>(i)];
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
        stop_run(-1);
    }
    house_cost = -powa(2, h);
    if (h >= 1 && h <= 5) {
        house_sp = (5 * h + 2 - c.sl) / 2 + h;
    }
    if (is_quarter_month()) {
        const int rolls = powa(h, 2);
        for (int k = 0; k < rolls; ++k) {
            house_cost += die(6);
        }
    }
}
