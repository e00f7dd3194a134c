/*
 * Reckons what a week's actions cost or bring, and works back from the money on the sheet to how
 * the dice fell. week_money() gives the sum for one choice of readings; fix_readings() runs it for
 * every choice and keeps what the fitting ones share. Games still open after that can be settled
 * by open_games_won() from the gambling row's SP. Money spent is negative throughout.
 */
#include "letters/week_money.hpp"

#include <algorithm>

#include "data/saturating.hpp"

#include "data/tables.hpp"
#include "letters/action_words.hpp"
#include "week/orders.hpp"

namespace letters {

namespace {

// More readings of a week than this are not tried: the week is told by its sum alone.
constexpr long long most_readings = 6561;

long long lady_sl(const std::vector<lady_rec>& ladies, const std::string& name) {
    // A lady who is not in the list counts as level 0, so she adds nothing to the cost.
    const lady_rec* lady = lady_named(ladies, name);
    return lady == nullptr ? 0 : lady->lady_sl;
}

} // namespace

bool is_carousing(int code) {
    return code == act_car || code == act_cam || code == act_tdy || code == act_tdm;
}

// Must name the same actions for which week_money() assigns `cost` instead of adding to it; a
// change in one needs the same change in the other.
bool sets_afresh_after(const std::vector<told_action>& list, std::size_t k) {
    for (std::size_t n = k + 1; n < list.size(); ++n) {
        const told_action& a = list[n];
        if (a.code == act_dut || a.code == act_war || is_carousing(a.code) ||
            (a.code == act_cou && !a.own_mistress && !a.lost_doorstep)) {
            return true;
        }
    }
    return false;
}

long long courting_cost(long long lady_sl, long long effort) {
    // In double, so that no product of file values can overflow; kept within the int limits as
    // the week keeps its money.
    const double cost = -3.0 * static_cast<double>(lady_sl) * (static_cast<double>(effort) + 1.0);
    // Clamped before the cast, since a double outside the integer's range has no defined
    // conversion. Level 8 with effort 2 gives -3 x 8 x 3 = -72.
    return static_cast<long long>(
        std::clamp(cost, static_cast<double>(int_min), static_cast<double>(int_max)));
}

long long week_money(const std::vector<told_action>& list, long long s, bool no_regiment,
                     const std::vector<lady_rec>& ladies, const std::vector<int>& pick) {
    long long cost = 0;
    // The order of the actions counts, for some assign the cost and drop what came before. At
    // level 6 a lost GAM50 followed by CAR leaves -6, while CAR followed by the lost gamble leaves
    // -56. `pick` needs an entry for each action.
    for (std::size_t k = 0; k < list.size(); ++k) {
        const told_action& a = list[k];
        switch (a.code) {
        case act_dut:
        case act_war:
            cost = 0;
            break;
        case act_car:
        case act_tdy:
            cost = -s;
            break;
        case act_cam:
        case act_tdm:
            cost = -s - lady_sl(ladies, a.mistress);
            break;
        case act_cou:
            if (a.own_mistress) {
                cost -= no_regiment ? s : 0;
            } else if (a.lost_doorstep) {
                cost -= (pick[k] == unlucky ? 4 : 2) * s;
            } else {
                cost =
                    courting_cost(lady_sl(ladies, court_lady(a.text)), court_effort(a.text).value);
            }
            break;
        case act_gam: {
            const auto stake = gamble_stake(a.text);
            const long long st = stake ? stake->value : 0;
            // An even game costs half the stake in whole crowns: 12 for a stake of 25.
            cost += pick[k] == won ? st : (pick[k] == even ? -(st / 2) : -st);
            break;
        }
        case act_bwd:
            cost -= (pick[k] == unlucky ? 4 : 2) * s;
            break;
        case act_pra:
            cost -= no_regiment ? s : 0;
            break;
        default:
            break;
        }
    }
    return cost;
}

bool fix_readings(std::vector<told_action>& list, long long sl, bool no_regiment,
                  const std::vector<lady_rec>& ladies, const std::optional<int>& sheet_money) {
    long long count = 1;
    for (const told_action& a : list) {
        // Checked after each factor, so the product stays small. Eight gambles make 3^8 = 6561 and
        // are still tried; one more action with dice is too many.
        count *= a.readings;
        if (count > most_readings) {
            return false;
        }
    }
    if (!sheet_money) {
        return false;
    }
    std::vector<int> pick(list.size(), 0);
    std::vector<std::optional<int>> agreed(list.size());
    std::vector<bool> differ(list.size(), false);
    bool any = false;
    for (long long n = 0; n < count; ++n) {
        long long rest = n;
        for (std::size_t k = 0; k < list.size(); ++k) {
            // `n` is read as a number with one digit per action, the first action lowest. With 3
            // and 2 readings, n = 4 gives the picks 1 and 1.
            pick[k] = static_cast<int>(rest % list[k].readings);
            rest /= list[k].readings;
        }
        if (week_money(list, sl, no_regiment, ladies, pick) != *sheet_money) {
            continue;
        }
        any = true;
        for (std::size_t k = 0; k < list.size(); ++k) {
            // Comparing with the last fitting pick is enough, because `differ` stays set once two
            // have differed.
            if (agreed[k] && *agreed[k] != pick[k]) {
                differ[k] = true;
            }
            agreed[k] = pick[k];
        }
    }
    if (!any) {
        return false;
    }
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Two GAM50 and a sheet sum of 0 fit as won and lost or as lost and won, so both stay open
        // though the result is true. A gamble before an action that sets the money afresh stays
        // open too, as each of its readings fits.
        if (!differ[k]) {
            list[k].fixed = agreed[k];
        }
    }
    return true;
}

std::optional<bool>
open_games_won(const std::vector<std::pair<long long, std::optional<int>>>& games, int divisor,
               const std::optional<int>& row_sp) {
    long long stakes = 0;
    long long known = 0;
    long long open = 0;
    for (const auto& [stake, fixed] : games) {
        stakes += stake;
        if (fixed) {
            known += *fixed == won ? 1 : -1;
        } else {
            ++open;
        }
    }
    // With no open game the sum below could come to 0 and pass for "all lost".
    if (!row_sp || open == 0) {
        return std::nullopt;
    }
    const long long share = divisor > 0 ? stakes / divisor : 0;
    // If w of the open games were won they give w - (open - w) points, so adding `open` leaves 2w.
    // Stakes of 50 and 100 with divisor 50 share 3 points: with both open, a row of 5 gives 4 (all
    // won), 1 gives 0 (none won), and 3 gives 2, which does not tell which one.
    const long long twice = *row_sp - share - known + open;
    if (twice == 0) {
        return false;
    }
    if (twice == 2 * open) {
        return true;
    }
    return std::nullopt;
}

} // namespace letters
