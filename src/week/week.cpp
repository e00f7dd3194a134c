/*
 * Plays the four weeks of a month for all characters. proc_week() takes every character through
 * one week before the next begins, then runs tot_gam() and do_miss() once for each. get_act()
 * splits a character's order into actions, lets do_week() send each to its handler, and stores the
 * week's summed cost and points with a description. As characters act in index order, the weeks of
 * those before him are already described when a character's turn comes.
 */
#include "week/week.hpp"

#include <algorithm>

#include "accounts/mistress.hpp"
#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "court/court.hpp"
#include "data/records.hpp"
#include "data/saturating.hpp"
#include "data/tables.hpp"
#include "duel/challenge.hpp"
#include "duel/enemy.hpp"
#include "report/gossip.hpp"
#include "week/actions.hpp"
#include "week/orders.hpp"
#include "week/toady.hpp"

namespace {} // namespace

void proc_week(month_state& state, month_files& folder) {
    const int count = state.character_count();
    for (int i = 0; i < count; ++i) {
        // -2 stands for a month without an evening with a mistress. It has to be set before the
        // first week, because the weeks may replace it and do_miss() reads what is left at the
        // end.
        state.result(i).miss_sp = -2;
    }
    for (int w = 1; w <= 4; ++w) {
        say(strf("Processing week #%d\n", w));
        for (int i = 0; i < count; ++i) {
            get_act(state, folder, i, w);
            heal(state, i);
        }
    }
    for (int i = 0; i < count; ++i) {
        tot_gam(state, i);
        do_miss(state, i);
    }
}

void get_act(month_state& state, month_files& folder, int i, int w) {
    char_rec& rec = state.character(i);
    const std::size_t week = static_cast<std::size_t>(w - 1);
    int week_cost = 0;
    int week_sp = 0;
    std::string description;
    // The order as read, even when courting his own mistress makes the week show practice.
    const std::string order = rec.week_act[week];
    for (const std::string& action : split_actions(order)) {
        do_week(state, folder, i, w, action, week_cost, week_sp);
        explain_wk(state, description, action, i);
    }
    res_rec& res = state.result(i);
    // Other characters' duels may already have credited points to this week.
    add_clamped(res.wk_cost[week], week_cost);
    add_clamped(res.wk_sp[week], week_sp);
    // Stored only after the last action, so until then the record keeps its previous description
    // for this week.
    rec.week_desc[week] = std::move(description);
}

void do_week(month_state& state, month_files& folder, int i, int w, std::string action,
             int& week_cost, int& week_sp) {
    const int number = action_code_number(action);
    // A negative number means no action code was recognised, and the run stops rather than skip an
    // order.
    if (number < 0) {
        say(strf("ERROR in do_week() on char%d week%d", i + 1, w));
        stop_run(exit_week);
    }
    const bool carousing =
        number == act_car || number == act_cam || number == act_tdy || number == act_tdm;
    // Points won at a chance meeting count on top of what the carousing itself sets.
    int met = 0;
    if (carousing) {
        enemy_chk(state, folder, met, i, w);
    }
    switch (number) {
    case act_dut:
        duties(week_cost, week_sp);
        break;
    case act_war:
        war(state, week_cost, week_sp, i, w);
        break;
    case act_car:
        car(state, week_cost, week_sp, i);
        break;
    case act_cam:
        carwith(state, week_cost, week_sp, i);
        // 99 tells do_miss() that the evening with his mistress took place, so that her upkeep and
        // points are worked out at month end.
        if (state.character(i).mistress != "NONE") {
            state.result(i).miss_sp = 99;
        }
        break;
    case act_tdy:
        car(state, week_cost, week_sp, i);
        toady(state, week_cost, week_sp, i, w, action);
        break;
    case act_tdm:
        carwith(state, week_cost, week_sp, i);
        toady(state, week_cost, week_sp, i, w, action);
        break;
    case act_dul:
        duel(state, folder, week_sp, i, w, action);
        break;
    case act_cou:
        court(state, folder, week_cost, week_sp, i, w, action);
        break;
    case act_gam:
        gamble(state, week_cost, week_sp, i, action);
        break;
    case act_bwd:
        bawdy(state, week_cost, week_sp, i);
        break;
    case act_pra:
        practice(state, week_cost, week_sp, i);
        break;
    default:
        break;
    }
    if (carousing) {
        add_clamped(week_sp, met);
    }
}
