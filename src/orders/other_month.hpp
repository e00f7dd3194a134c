// A letter for another month than the one CTRL.TQF is at: refused when that month is played
// already, kept aside in the record of orders for a later one, and every letter taken recorded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/files.hpp"
#include "data/orders_record.hpp"
#include "orders/apply.hpp"

// The record's line of a letter taken for `month`: the weeks it gives, the time now.
orders_entry received_entry(const month_key& month, int number, const week_orders& orders,
                            bool kept, const std::string& message_id, const std::string& sender);

struct other_month {
    bool kept = false;                // kept aside and recorded; otherwise refused
    bool wrong = false;               // kept, but an action is plainly wrong (the reply says so)
    std::optional<std::string> reply; // the reply to send, when there is one
    bool late = false;                // refused: the month is played already
    bool ahead = false;               // refused: more than a year ahead
    bool unrecorded = false;          // refused: the record could not be written
    std::string player_text;          // the player's words where there is no reply
};

// Judges a letter whose month (`received.month`, named at `where`) is not `in_play`; his file's
// `lines` give the orders that stand for a late letter. `letter` gives show off and spend, kept
// beside the weeks. Says why in `notes` (ERROR and NOTE lines). `write_record` false: the letter
// is recorded already (a run cut short took it), so it is not recorded again.
other_month letter_for_other_month(const std::string& where, const roster_entry& who_for,
                                   const std::vector<text_line>& lines, const week_orders& orders,
                                   const order_letter& letter, const month_key& in_play,
                                   const orders_entry& received, bool write_record,
                                   std::vector<std::string>& notes);
