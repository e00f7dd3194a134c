// The items of a month that do not depend on the orders: support, allowance, rank pay, club,
// posts, mentions in despatches, house, horses, purchases and title.
#include "accounts/monthly.hpp"

#include <array>
#include <cstddef>
#include <string_view>

#include "accounts/house.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "data/tables.hpp"

namespace {

// Read-only access to the character, for the items that only look values up; do_mid takes the
// writable record from the state instead.
const char_rec& who(month_state& state, int i) {
    return state.character(i);
}

struct regimental_rank {
    std::string_view rank;
    const std::array<rank_pay, 10>* table;
};

// Each table has ten rows, one per regimental standing from 1 to 10. Ranks from BRIG_GEN upwards
// are absent because do_rank adds two amounts for them.
const std::array<regimental_rank, 6> regimental_ranks{{
    {"PRIVATE", &private_pay},
    {"SUBALTERN", &subaltern},
    {"CAPTAIN", &captain},
    {"MAJOR", &major},
    {"LT_COLONEL", &lt_col},
    {"COLONEL", &colonel},
}};

} // namespace

// Run this once a month: do_mid moves the mentions window on, so a second call would age the
// mentions twice. The do_ functions write straight into the result record through references.
void init_proc(month_state& state) {
    for (int i = 0; i < state.totnum && i < max_entries; ++i) {
        const char_rec& c = who(state, i);
        res_rec& r = state.result(i);
        do_supp(state, r.supp_cost, r.supp_sp, i);
        r.allow = c.allowance;
        do_rank(state, r.rank_cost, r.rank_sp, i);
        do_club(state, r.club_cost, r.club_sp, i);
        do_mpost(state, r.mpost_cost, r.mpost_sp, i);
        do_cpost(state, r.cpost_cost, r.cpost_sp, i);
        do_mid(state, r.mid_sp, i);
        do_house(state, r.house_cost, r.house_sp, i);
        do_horse(state, r.horse_cost, i);
        // Kept positive, unlike the support cost and club dues; the month's totals subtract it and
        // the sheet prints it negated.
        r.buy = c.purchase;
        do_title(state, r.title_cost, i);
    }
}

void do_supp(month_state& state, int& supp_cost, int& supp_sp, int i) {
    const char_rec& c = who(state, i);
    const support_rate& rate = c.consp == 1 ? support_conspicuous : support_plain;
    // Expenses are stored as negative amounts, so that the totals can simply add them. The cost
    // grows with the social level, while the status points are flat.
    supp_cost = -rate.cost_per_sl * c.sl;
    supp_sp = rate.sp;
}

// Writes the outputs only when a pay rule applies. For an unknown rank, or a rank that needs a row
// where the regiment has none, they keep the values the caller passed in.
void do_rank(month_state& state, int& rank_cost, int& rank_sp, int i) {
    const char_rec& c = who(state, i);
    const rgt_rec* regiment = find_regiment_by_abbrev(c.regt);
    // Regiments of standing 0 have no row: up to the brigadier-general their ranks draw nothing.
    const int standing = regiment == nullptr ? 0 : regiment->standing;
    const bool has_row = standing >= 1 && standing <= 10;
    // Standing 3 reads row 2. The 0 used without a row is only a valid index, as has_row guards
    // each read through it.
    const auto row = static_cast<std::size_t>(has_row ? standing - 1 : 0);

    for (const regimental_rank& entry : regimental_ranks) {
        if (c.rank == entry.rank) {
            if (has_row) {
                rank_cost = (*entry.table)[row].pay;
                rank_sp = (*entry.table)[row].sp;
            }
            return;
        }
    }
    if (c.rank == "BRIG_GEN") {
        if (has_row) {
            // A brigadier-general draws a colonel's pay for his regiment's standing plus the
            // brigadier's own; the higher ranks add two fixed amounts and need no regiment.
            rank_cost = colonel[row].pay + brigadier.pay;
            rank_sp = colonel[row].sp + brigadier.sp;
        }
    } else if (c.rank == "LT_GENERAL") {
        rank_cost = brigadier.pay + lt_gen.pay;
        rank_sp = brigadier.sp + lt_gen.sp;
    } else if (c.rank == "GENERAL") {
        rank_cost = lt_gen.pay + general.pay;
        rank_sp = lt_gen.sp + general.sp;
    } else if (c.rank == "FLD_MARSHAL") {
        rank_cost = general.pay + f_marshal.pay;
        rank_sp = general.sp + f_marshal.sp;
    }
}

void do_club(month_state& state, int& club_cost, int& club_sp, int i) {
    const club_rec* club = find_club(who(state, i).club);
    club_cost = club == nullptr ? 0 : -club->dues;
    club_sp = club == nullptr ? 0 : club->sp;
}

void do_mpost(month_state& state, int& mpost_cost, int& mpost_sp, int i) {
    // The post pays whoever holds it; its rank column is not consulted.
    const mpost_rec* post = find_mpost_by_post(who(state, i).mil_post);
    mpost_cost = post == nullptr ? 0 : post->pay;
    mpost_sp = post == nullptr ? 0 : post->sp;
}

void do_cpost(month_state& state, int& cpost_cost, int& cpost_sp, int i) {
    const cpost_rec* post = find_cpost(who(state, i).civ_post);
    cpost_cost = post == nullptr ? 0 : post->pay;
    cpost_sp = post == nullptr ? 0 : post->sp;
}

// The points are summed before the window moves. With mid 2, mid1 6, mid2 0 and mid3 6, mid_sp is
// 14; afterwards mid is 4, mid3 0, mid2 6 and mid1 0.
void do_mid(month_state& state, int& mid_sp, int i) {
    char_rec& c = state.character(i);
    mid_sp = c.mid + c.mid1 + c.mid2 + c.mid3;
    // Mentions leaving the three-month window become lasting ones; six at once count double.
    if (c.mid3 == 6) {
        c.mid += 2;
    } else if (c.mid3 > 0) {
        c.mid += 1;
    }
    // Oldest first: moving mid1 before mid2 had been copied would overwrite a month's mentions.
    c.mid3 = c.mid2;
    c.mid2 = c.mid1;
    c.mid1 = 0;
}

void do_horse(month_state& state, int& horse_cost, int i) {
    horse_cost = horse_cost_of(who(state, i).rank);
}

void do_title(month_state& state, int& title_cost, int i) {
    const title_rec* title = find_title(who(state, i).title);
    title_cost = title == nullptr ? 0 : title->income;
}
