/*
 * Decides what becomes of a letter for a month other than the one in play: a past month is
 * refused, one more than twelve months ahead is refused as a likely slip, and one in between is
 * kept in the record of orders. On the keeping path the helpers fill the record's entries and the
 * facts of the reply side by side, so that the player is told what is recorded. The entries are
 * added in a single call, the received entry first, and the reply is composed only after that has
 * succeeded. The character's file comes in as lines and is not written here.
 */
#include "orders/other_month.hpp"

#include <cstddef>

#include "base/console.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/tables.hpp"
#include "orders/reply.hpp"
#include "week/orders.hpp"

namespace {

// A kept month lies at most a year ahead: a later one is a mistyped year.
constexpr int months_ahead_limit = 12;

// A value line kept for character `number` in the letter's month: turn writes it in when the
// month before it has been played.
orders_entry kept_line(const month_key& month, int number, value_line at, const std::string& text) {
    // The time, message id and sender are not set here; they are carried by the received entry
    // that leads the batch.
    orders_entry line;
    line.what = orders_entry::kind::kept;
    line.month = month;
    line.character = number;
    line.value_line = value_line_number(at);
    line.text = text;
    return line;
}

// The weeks the letter gives, kept as lines of the record and told in the reply's facts.
void keep_weeks(const week_orders& orders, const orders_entry& received, int number,
                reply_facts& facts, std::vector<orders_entry>& entries) {
    for (int w = 1; w <= 4; ++w) {
        const auto k = static_cast<std::size_t>(w - 1);
        // A week the letter leaves out gets no line, and its `given` stays unset, by which
        // kept_reply_text tells the player what that week will hold.
        if (!orders[k]) {
            continue;
        }
        facts.given[k] = true;
        facts.orders[k] = *orders[k];
        // The rest is judged when the orders are in his file; a wrong code is plain already.
        for (const std::string& action : split_actions(*orders[k])) {
            if (action_code_number(action) < 0) {
                // The problem's line is the week number here, not a line of the character file,
                // and kept_reply_text relies on that. Each wrong action adds its own problem, so
                // one week can appear more than once.
                facts.problems.push_back(
                    {strf("week %d: action \"%s\" does not begin with an action code (DUT, WAR, "
                          "CAR, CAM, TDY, TDM, DUL, COU, GAM, BWD or PRA)",
                          w, action.c_str()),
                     w, false});
            }
        }
        // Kept even when an action was found wrong: the player is told, and a later letter can
        // replace the week.
        entries.push_back(
            kept_line(received.month, number, order_line(w), order_line_text(*orders[k], w)));
    }
}

// Show off and spend are value lines like the weeks: kept with them, or they would be lost.
void keep_values(const order_letter& letter, const orders_entry& received, int number,
                 reply_facts& facts, std::vector<orders_entry>& entries) {
    // The `given` flags make money_lines print the value even when it is 0, so a plain "show off:
    // no" is still confirmed.
    if (letter.show_off) {
        facts.consp = letter.show_off->consp;
        facts.consp_given = true;
        entries.push_back(
            kept_line(received.month, number, line_consp, consp_line_text(letter.show_off->consp)));
    }
    if (letter.spend) {
        facts.purchase = letter.spend->amount;
        facts.purchase_words = letter.spend->words;
        facts.purchase_given = true;
        entries.push_back(kept_line(received.month, number, line_purchase,
                                    purchase_line_text(letter.spend->amount, letter.spend->words)));
    }
}

} // namespace

// Weeks are listed by number from 1: orders in slots 0 and 2 give weeks 1 and 3.
orders_entry received_entry(const month_key& month, int number, const week_orders& orders,
                            bool kept, const std::string& message_id, const std::string& sender) {
    orders_entry entry;
    entry.what = orders_entry::kind::received;
    entry.month = month;
    entry.character = number;
    for (int w = 1; w <= 4; ++w) {
        if (orders[static_cast<std::size_t>(w - 1)]) {
            entry.weeks.push_back(w);
        }
    }
    entry.when = utc_now_text();
    entry.kept_aside = kept;
    entry.message_id = message_id;
    entry.sender = sender;
    return entry;
}

// Each return sets exactly one of late, ahead, unrecorded and kept, and adds one line to `notes`.
// The month must differ from `in_play`: an equal one passes both tests below and would be kept
// aside.
other_month letter_for_other_month(const std::string& where, const roster_entry& who_for,
                                   const std::vector<text_line>& lines, const week_orders& orders,
                                   const order_letter& letter, const month_key& in_play,
                                   const orders_entry& received, bool write_record,
                                   std::vector<std::string>& notes) {
    other_month verdict;
    reply_facts facts;
    facts.number = who_for.number;
    facts.name = who_for.name;
    facts.player = who_for.player;
    facts.month = received.month.words();
    if (month_order(received.month, in_play) < 0) {
        // The late reply shows the orders his file holds, not those of the letter, so the file's
        // lines are read only on this path.
        const char_rec rec = read_character(lines).rec;
        for (std::size_t k = 0; k < 4; ++k) {
            facts.orders[k] = rec.week_act[k];
        }
        notes.push_back(strf("ERROR %s the letter is for %s, but CTRL.TQF is at %s: that month is "
                             "played already, so the letter is not applied",
                             where.c_str(), facts.month.c_str(), in_play.words().c_str()));
        verdict.late = true;
        verdict.reply = late_reply_text(facts, in_play.words());
        return verdict;
    }
    // Twelve steps from APR 1630 reach APR 1631: a letter for that month is still kept, and one
    // for MAY 1631 is refused.
    month_key limit = in_play;
    for (int m = 0; m < months_ahead_limit; ++m) {
        limit = limit.next();
    }
    if (month_order(received.month, limit) > 0) {
        notes.push_back(
            strf("ERROR %s the letter is for %s, more than a year after %s in CTRL.TQF; "
                 "is the year mistyped?",
                 where.c_str(), facts.month.c_str(), in_play.words().c_str()));
        verdict.ahead = true;
        verdict.player_text =
            strf("Your letter is for %s, more than a year after %s, the month being played now; "
                 "is the year mistyped? Nothing was changed: please send it again with the month "
                 "it is for.\n",
                 facts.month.c_str(), in_play.words().c_str());
        return verdict;
    }
    std::vector<orders_entry> entries{received};
    // Run even when `write_record` is false, because the reply needs the facts these two fill in.
    keep_weeks(orders, received, who_for.number, facts, entries);
    keep_values(letter, received, who_for.number, facts, entries);
    std::string why;
    // A failure returns before any reply is made, so the player is not promised orders that were
    // not recorded.
    if (write_record && !add_to_orders_record(entries, why)) {
        notes.push_back("ERROR " + why);
        verdict.unrecorded = true;
        return verdict;
    }
    notes.push_back(
        strf("NOTE the letter's orders for %s %s are kept in %s; turn writes them in when "
             "the month before %s has been played",
             char_file_name(who_for.number).c_str(), facts.month.c_str(), orders_record_file,
             received.month.words().c_str()));
    verdict.kept = true;
    verdict.wrong = !facts.problems.empty();
    verdict.reply = kept_reply_text(facts, in_play.words());
    return verdict;
}
