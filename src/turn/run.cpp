#include "turn/run.hpp"

#include "accounts/monthly.hpp"
#include "accounts/results.hpp"
#include "base/console.hpp"
#include "base/dice.hpp"
#include "base/exit_status.hpp"
#include "base/month_key.hpp"
#include "check/data_check.hpp"
#include "check/diagnostics.hpp"
#include "check/order_check.hpp"
#include "data/calendar.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/month_files.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/months.hpp"
#include "data/records.hpp"
#include "history/archives.hpp"
#include "history/kept_orders.hpp"
#include "history/month_record.hpp"
#include "report/gossip.hpp"
#include "report/summary.hpp"
#include "report/update.hpp"
#include "week/week.hpp"

// This month's archive names: free, or last year's kept month (taken out of the way, returned
// here), or a month played already, which stops the run.
std::vector<std::string> check_not_processed(const month_state& state) {
    const archive_verdict verdict =
        judge_month_archives(state.game_month, state.game_year, state.totnum);
    switch (verdict.what) {
    case archive_verdict::free:
        return {};
    case archive_verdict::earlier_year:
        complain("NOTE " + archive_verdict_text(verdict, state.game_month, state.game_year));
        return verdict.names;
    default:
        complain("ERROR " + archive_verdict_text(verdict, state.game_month, state.game_year) +
                 "; nothing was read or written");
        stop_run(exit_stop);
    }
}

// A month earlier than one played already this year: the game master moved CTRL.TQF back (or
// forgot the year at New Year), and the month would be played out of its order.
void refuse_month_out_of_order(const month_state& state) {
    std::vector<month_entry> months;
    if (!read_months(months)) {
        return; // the commit judges a record it cannot read
    }
    for (const problem& found :
         calendar_problems(month_key{state.game_month, state.game_year}, months)) {
        if (is_error(found)) {
            complain("ERROR " + problem_text(found) + "; nothing was read or written");
            stop_run(exit_control);
        }
    }
}

// What turn-check warns of, shown before the month: it changes nothing of the month.
void note_warnings(const month_state& state) {
    for (const problem& found : month_warnings(state)) {
        complain("NOTE " + problem_text(found));
    }
}

// Every name the month writes, the archives included.
std::vector<std::string> month_outputs(const month_state& state) {
    std::vector<std::string> names{"duels.tqf", strf("gossip.%s", state.game_month.c_str()),
                                   strf("%s.LIS", state.game_month.c_str()),
                                   strf("ladies.%s", state.game_month.c_str())};
    for (int k = 1; k <= state.totnum; ++k) {
        names.push_back(strf("char%d.res", k));
        names.push_back(strf("char%d.upd", k));
        names.push_back(strf("char%d.%s", k, state.game_month.c_str()));
    }
    return names;
}

namespace {
// The month names its staged folder only while the folder lives.
struct staged_in {
    month_state& state;
    staged_in(month_state& s, month_files& folder) : state(s) { state.staged = &folder; }
    ~staged_in() { state.staged = nullptr; }
    staged_in(const staged_in&) = delete;
    staged_in& operator=(const staged_in&) = delete;
};
} // namespace

int run_turn() {
    // The month this run plays: made here, handed to every stage.
    month_state state;
    return run_turn(state);
}

int run_turn(month_state& state) {
    month_folder folder;
    // What the readers found, for the checks, next month's files and the copies kept.
    month_inputs& inputs = state.inputs;
    try {
        get_control(state);
        folder.open();
        refuse_month_out_of_order(state);
        refuse_unsafe_outputs(month_outputs(state));
        refuse_linked_inputs(state.totnum);
        const std::vector<std::string> last_year = check_not_processed(state);
        const month_key played{state.game_month, state.game_year};
        const orders_record orders = usable_kept_orders(played);

        say("Getting ladies\n");
        if (getladies(state) != 0) {
            say("ERROR in reading ladies.tqf prog stopped\n");
            stop_run(exit_stop);
        }
        say("Got Ladies, getting characters\n");
        if (chget(state) != 0) {
            say("ERROR in reading charlist, prog stopped\n");
            stop_run(exit_stop);
        }
        say("Got characters, parsing data\n");
        const int order_errors = parse(state);
        say("parsed weekly actions, parsing ranks etc.\n");
        const int data_errors = parse_dat(state);
        say("parsed data, starting initial processing\n");
        if (order_errors != 0 || data_errors != 0) {
            say("ERROR checking char#.tqf, prog stopped\n");
            stop_run(exit_stop);
        }
        note_warnings(state);

        seed_dice(month_seed(state));

        // From here the month is staged: nothing reaches the folder until it is all done.
        staged_folder month(last_year);
        const staged_in named(state, month);

        init_proc(state);
        say("done init proc, starting proc week\n");
        proc_week(state, month);
        say("done proc week, attempting to dump results\n");
        apply_month_totals(state);
        dump_results(state, month);
        make_gossip(state, month);
        say("dumped results, attempting\t character updates \n");
        update(state, month);
        say("updates completed, attempting to update ladies\n");
        up_ladies(state, month);
        say("ladies updated, writing character summary list\n");
        summary(state, month, state.game_month);
        tidy_up(state, month, state.game_month);
        write_kept_orders(month, played, state.totnum, orders);
        // The month, then the players' letters and the page made from it; those never undo it.
        folder.commit({.staged = month,
                       .month = state.game_month,
                       .year = state.game_year,
                       .characters = state.totnum,
                       .ladies = state.ladynum,
                       .aside = last_year,
                       .inputs = inputs.bytes});
        say("all done !!!, Hit any key to exit\n");
        console_out().flush();
        return exit_ok;
    } catch (const run_stop& stop) {
        console_out().flush();
        return stop.status;
    }
}
