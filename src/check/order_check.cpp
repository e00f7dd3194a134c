// The order check reads every argument with the same readers as the handlers, so that an
// order the handlers would stop on in the middle of the month is refused before any die is
// rolled or any duel is logged.
#include "check/order_check.hpp"

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/console.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "week/orders.hpp"

namespace {

// Larger stakes and efforts could overflow a week's money.
constexpr int stake_limit = 999999;
constexpr int effort_limit = 9999;

std::string characters_there_are(const month_state& state) {
    return state.totnum == 1 ? std::string("there is 1") : strf("there are %d", state.totnum);
}

// A character number that a handler would refuse; "" when it names a character (0 and the
// acting character himself are allowed only where `zero_allowed`).
std::string bad_character_number(const month_state& state, const order_number& number,
                                 bool zero_allowed) {
    if (!number.fits) {
        return "names a character number too large to read";
    }
    if (number.value == 0 && !zero_allowed) {
        return "names character 0, but characters are numbered from 1";
    }
    if (number.value > state.totnum) {
        return strf("names character %d, but %s", number.value,
                    characters_there_are(state).c_str());
    }
    return {};
}

const lady_rec* loaded_lady(const month_state& state, const std::string& name) {
    const int k = state.find_lady(name);
    return k < 0 ? nullptr : &state.lady(k);
}

bool is_character_name(const month_state& state, const std::string& name) {
    return state.find_character_named(name) >= 0;
}

// The reasons found for one action (its position and text are filled in by the caller).
using reasons_of = std::vector<order_problem>;

void add(reasons_of& reasons, std::string reason, bool quotes_argument) {
    reasons.push_back({0, {}, std::move(reason), quotes_argument});
}

void check_number(const month_state& state, const order_number& number, bool zero_allowed,
                  reasons_of& reasons) {
    std::string reason = bad_character_number(state, number, zero_allowed);
    if (!reason.empty()) {
        // A number too large to read is not quoted back.
        add(reasons, std::move(reason), number.fits);
    }
}

void check_toady(const month_state& state, std::string_view action, reasons_of& reasons) {
    for (const order_number& partner : toady_partners(action)) {
        check_number(state, partner, false, reasons);
    }
}

void check_duel(const month_state& state, std::string_view action, reasons_of& reasons) {
    const std::optional<order_number> opponent = duel_opponent(action);
    if (!opponent) {
        add(reasons, "names no opponent (a duel is DUL and the opponent's number)", false);
        return;
    }
    // DUL0 and a duel with oneself are refused quietly by the handler, so they may stand.
    check_number(state, *opponent, true, reasons);
}

void check_court(const month_state& state, std::string_view action, reasons_of& reasons) {
    const std::string name = court_lady(action);
    if (name.empty()) {
        add(reasons, "names no lady (courting is COU_ followed by her name)", false);
    } else if (const lady_rec* lady = loaded_lady(state, name); lady == nullptr) {
        add(reasons,
            strf("courts %s, who is not among the %d ladies of ladies.tqf", name.c_str(),
                 state.ladynum),
            true);
    } else if (lady->suitor != "NONE" && !is_character_name(state, lady->suitor)) {
        add(reasons,
            strf("courts %s, whose suitor %s in ladies.tqf is no character's name", name.c_str(),
                 lady->suitor.c_str()),
            true);
    }

    const std::optional<std::string> effort = court_effort_text(action);
    if (!effort) {
        return;
    }
    bool digits_only = !effort->empty();
    long long value = 0;
    for (char c : *effort) {
        if (!is_digit(c)) {
            digits_only = false;
            break;
        }
        if (value <= effort_limit) {
            value = value * 10 + (c - '0');
        }
    }
    if (!digits_only) {
        add(reasons,
            strf("has the effort \"%s\" after '+', which is not a plain number", effort->c_str()),
            true);
    } else if (value > effort_limit) {
        add(reasons,
            strf("has the effort %s, above the largest effort %d", effort->c_str(), effort_limit),
            true);
    }
}

void check_gamble(std::string_view action, reasons_of& reasons) {
    // Without a readable stake the gamble does nothing, which is harmless.
    const std::optional<order_number> stake = gamble_stake(action);
    if (!stake) {
        return;
    }
    if (!stake->fits) {
        add(reasons,
            strf("stakes a sum too large to read, outside -%d..%d", stake_limit, stake_limit),
            false);
    } else if (stake->value < -stake_limit || stake->value > stake_limit) {
        add(reasons, strf("stakes %d, outside -%d..%d", stake->value, stake_limit, stake_limit),
            true);
    }
}

// What is wrong with one action; empty when the week loop can carry it out.
std::vector<order_problem> action_problems(const month_state& state, std::string_view action) {
    reasons_of reasons;
    switch (action_code_number(action)) {
    case act_tdy:
    case act_tdm:
        check_toady(state, action, reasons);
        break;
    case act_dul:
        check_duel(state, action, reasons);
        break;
    case act_cou:
        check_court(state, action, reasons);
        break;
    case act_gam:
        check_gamble(action, reasons);
        break;
    case -1:
        add(reasons,
            "does not begin with an action code (DUT, WAR, CAR, CAM, TDY, TDM, DUL, COU, "
            "GAM, BWD or PRA)",
            false);
        break;
    default:
        break;
    }
    return reasons;
}

} // namespace

std::vector<order_problem> order_problems(const month_state& state, std::string_view order) {
    std::vector<order_problem> problems;
    int position = 0;
    for (const std::string& action : split_actions(order)) {
        for (order_problem& problem : action_problems(state, action)) {
            problem.position = position;
            problem.action = action;
            problems.push_back(std::move(problem));
        }
        ++position;
    }
    return problems;
}

int parse(const month_state& state) {
    int errors = 0;
    for (int i = 0; i < state.character_count(); ++i) {
        const char_rec& c = state.character(i);
        for (int w = 1; w <= 4; ++w) {
            // strnchk works on its own copy; the order stays as it is for the week loop.
            if (strnchk(state, c.week_act[static_cast<std::size_t>(w - 1)], i, w) == -1) {
                ++errors;
            }
        }
    }
    return errors;
}

int strnchk(const month_state& state, std::string order, int i, int w) {
    const std::vector<order_problem> problems = order_problems(state, order);
    if (problems.empty()) {
        return 0;
    }
    // One line per bad action, its reasons joined.
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < problems.size(); ++k) {
        const order_problem& problem = problems[k];
        if (k > 0 && problems[k - 1].position == problem.position) {
            lines.back() += "; " + problem.reason;
        } else {
            lines.push_back(
                strf("ERROR char%d.tqf week %d: action \"%s\" ", i + 1, w, problem.action.c_str()) +
                problem.reason);
        }
    }
    say(strf("ERRORS found in char#%2d  week#%1d\n", i + 1, w));
    for (const std::string& line : lines) {
        complain(line);
    }
    return -1;
}
