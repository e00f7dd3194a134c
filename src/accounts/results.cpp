// The month's totals, applied in one step where the month takes effect on wealth and social
// level, and the results sheet of every character written from them: the month item by item, the
// totals, and the new wealth and social level.
#include "accounts/results.hpp"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/charfile.hpp"
#include "data/records.hpp"
#include "data/rules.hpp"
#include "data/sheet_labels.hpp"

namespace {

struct month_totals {
    std::int64_t money = 0;
    std::int64_t sp = 0;
};

// The totals of the sheet, in a width where no month can overflow them.
month_totals totals_of(month_state& state, int i) {
    const res_rec& r = state.result(i);
    month_totals t;
    t.money = std::int64_t{r.supp_cost} + r.allow + r.rank_cost + r.club_cost + r.horse_cost -
              std::int64_t{r.buy} + r.house_cost + r.mpost_cost + r.cpost_cost + r.title_cost +
              r.miss_cost;
    t.sp = std::int64_t{r.supp_sp} + r.rank_sp + r.club_sp + r.house_sp + r.mpost_sp + r.cpost_sp +
           r.mid_sp + r.miss_sp + r.gam_sp;
    for (std::size_t w = 0; w < 4; ++w) {
        t.money += r.wk_cost[w];
        t.sp += r.wk_sp[w];
    }
    return t;
}

bool fits_int(std::int64_t value) {
    return value >= INT_MIN && value <= INT_MAX;
}

struct file_limit {
    const char* what;
    long long value;
    long long low;
    long long high;
};

// A month whose totals or new wealth leave the range of the files' numbers is refused whole,
// before any sheet is written, rather than wrapping someone's wealth. So is a month that leaves
// a value next month's character file cannot hold: the reader takes wealth from at most six
// characters, the social level from two and endurance from three (a sign counts as one), and
// refuses mentions and expertise beyond its bounds, so such a value would come back garbled.
void check_totals_fit(month_state& state, int i) {
    const month_totals t = totals_of(state, i);
    const char_rec& c = state.character(i);
    const std::int64_t wealth = std::int64_t{c.wealth} + t.money;
    if (!fits_int(t.money) || !fits_int(t.sp) || !fits_int(wealth)) {
        complain(strf("ERROR char%d.res: the month's money total %lld, SP total %lld or new "
                      "wealth %lld is too large to keep; nothing of the month was applied",
                      i + 1, static_cast<long long>(t.money), static_cast<long long>(t.sp),
                      static_cast<long long>(wealth)));
        stop_run(exit_stop);
    }
    const file_limit limits[] = {
        {"wealth", wealth, -99999, 999999},
        {"social level", next_sl(c.sl, t.sp), -9, 99},
        {"endurance", c.endurance, -99, endurance_limit},
        {"mentions in despatches", c.mid, -plain_number_limit, plain_number_limit},
    };
    for (const file_limit& limit : limits) {
        if (limit.value < limit.low || limit.value > limit.high) {
            complain(strf("ERROR char%d.tqf: the month leaves the %s at %lld, which the character "
                          "file cannot hold (%lld..%lld); nothing of the month was applied",
                          i + 1, limit.what, limit.value, limit.low, limit.high));
            stop_run(exit_stop);
        }
    }
    const double expertise = static_cast<double>(c.expertise);
    if (!(expertise >= -expertise_limit && expertise <= expertise_limit)) {
        complain(strf("ERROR char%d.tqf: the month leaves the expertise at %.2f, which the "
                      "character file cannot hold (-%.0f..%.0f); nothing of the month was applied",
                      i + 1, expertise, expertise_limit, expertise_limit));
        stop_run(exit_stop);
    }
}

std::string label(sheet_item item) {
    return sheet_label_of(item);
}

void row_a(text_writer& out, const std::string& label, int money, int sp) {
    out.write(strf("%-50s% 4d        % 3d\n", label.c_str(), money, sp));
}

void money_row(text_writer& out, const std::string& label, int money) {
    out.write(strf("%-50s% 4d\n", label.c_str(), money));
}

} // namespace

void apply_month_totals(month_state& state) {
    for (int i = 0; i < state.totnum && i < max_entries; ++i) {
        check_totals_fit(state, i);
    }
    for (int i = 0; i < state.totnum && i < max_entries; ++i) {
        char_rec& c = state.character(i);
        res_rec& r = state.result(i);
        const month_totals t = totals_of(state, i);
        r.tot_cost = static_cast<int>(t.money);
        r.tot_sp = static_cast<int>(t.sp);
        c.wealth += r.tot_cost;
        c.sl = static_cast<int>(next_sl(c.sl, r.tot_sp));
    }
}

void dump_results(month_state& state, month_files& folder) {
    for (int i = 0; i < state.totnum && i < max_entries; ++i) {
        const std::string name = strf("char%d.res", i + 1);
        text_writer out;
        if (!out.open(folder, name)) {
            say(strf("ERROR cannot create char%d.res \n", i + 1));
            stop_run(exit_missing_file);
        }
        write_results(state, i, out);
        if (!out.close()) {
            say(strf("ERROR cannot create char%d.res \n", i + 1));
            complain(strf("ERROR writing %s failed (disk full or folder gone?); the sheet is "
                          "incomplete",
                          name.c_str()));
            stop_run(exit_missing_file);
        }
    }
}

void write_results(month_state& state, int i, text_writer& out) {
    const char_rec& c = state.character(i);
    const res_rec& r = state.result(i);

    out.write(strf("%33s  %d\n", state.game_month.c_str(), state.game_year));
    out.write("\n");
    out.write(strf("%-20s%s\n", "PLAYER'S NAME ", c.player.c_str()));
    out.write(strf("%-20s%s\n", "CHARACTER", c.name.c_str()));
    out.write(strf("%-20s%s\n", "REGIMENT", c.regt.c_str()));
    out.write("\n");
    out.write("\n");
    out.write(strf("%-50sCOST's       SP's\n", " "));
    out.write("\n");

    row_a(out, label(sheet_item::support), r.supp_cost, r.supp_sp);
    out.write(strf("%-50s% 4d          0\n", label(sheet_item::allowances).c_str(), c.allowance));
    row_a(out, label(sheet_item::rank) + c.rank, r.rank_cost, r.rank_sp);
    row_a(out, label(sheet_item::club) + c.club, r.club_cost, r.club_sp);
    money_row(out, label(sheet_item::horses), r.horse_cost);
    // The purchases are shown as the expense they are.
    money_row(out, label(sheet_item::buy), -r.buy);
    row_a(out, label(sheet_item::house) + std::to_string(c.house), r.house_cost, r.house_sp);
    row_a(out, label(sheet_item::mil_post) + c.mil_post, r.mpost_cost, r.mpost_sp);
    out.write(strf("%-50s% 4d        % 3d \n", (label(sheet_item::civil_post) + c.civ_post).c_str(),
                   r.cpost_cost, r.cpost_sp));
    money_row(out, label(sheet_item::title) + c.title, r.title_cost);
    out.write(strf("%-50s            % 3d\n", label(sheet_item::mids).c_str(), r.mid_sp));
    row_a(out, label(sheet_item::mistress) + c.mistress, r.miss_cost, r.miss_sp);
    // Money won and lost at the tables is already in the week rows.
    row_a(out, label(sheet_item::gambling), 0, r.gam_sp);
    for (std::size_t w = 0; w < 4; ++w) {
        row_a(out, label(week_item(w + 1)) + week_seen(c, static_cast<int>(w) + 1), r.wk_cost[w],
              r.wk_sp[w]);
    }

    out.write("\n");
    out.write(strf("%50s%s\n", " ", std::string(sheet_total_rule).c_str()));
    out.write(strf("%50s% 4d        % 3d\n", " ", r.tot_cost, r.tot_sp));
    out.write("\n");
    out.write("NOTES.\n");
    out.write("\n\n");
    out.write(strf("Current Wealth\t      = %d\n\n", c.wealth));
    out.write(strf("Current Social Level = %2d\n\n", c.sl));
    out.write(strf("Current Expertise    = %4.2f\n\n", static_cast<double>(c.expertise)));
    out.write(strf("Current Endurance    = %3d\n\n", c.endurance));
}
