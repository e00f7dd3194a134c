/*
 * Works out, for the month the state stands at, which characters have orders on record, and puts
 * the result into words. orders_for_month must run first: it joins the month state, the orders
 * record and the list of standing characters into one orders_in, and missing_orders and
 * orders_listing work from that alone. Both leave the decision of who lacks orders to
 * character_orders::missing(), so the warnings and the count in the listing follow the same rule.
 */
#include "check/orders_in.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/records.hpp"

namespace {

// Joins the numbers as they would be spoken: {1} gives "week 1", {1, 2} gives "weeks 1 and 2", {1,
// 2, 4} gives "weeks 1, 2 and 4".
std::string weeks_of(const std::vector<int>& weeks) {
    std::string words = weeks.size() == 1 ? "week " : "weeks ";
    for (std::size_t n = 0; n < weeks.size(); ++n) {
        if (n > 0) {
            words += n + 1 == weeks.size() ? " and " : ", ";
        }
        words += std::to_string(weeks[n]);
    }
    return words;
}

} // namespace

orders_in orders_for_month(const month_state& state, const std::vector<int>& standing) {
    orders_in in;
    in.month.mon = state.game_month;
    in.month.year = state.game_year;
    const orders_record record = read_orders_record();
    in.problems = record.problems;
    // Clashes are looked for among the orders kept for the coming month, not this one, and go in
    // as errors after the record's own problems.
    for (const std::string& clash : kept_clashes(record, in.month.next())) {
        in.problems.push_back({orders_record_file, 0,
                               clash + "; delete the line that is not meant, or turn refuses "
                                       "the month",
                               severity::error});
    }
    // k is a character's number, counted from 1, not an index. The second bound ends the loop at
    // max_entries even if totnum is larger.
    for (int k = 1; k <= state.totnum && k <= max_entries; ++k) {
        character_orders c;
        c.number = k;
        c.name = state.numbered(k).name;
        c.player = k <= state.pcnum;
        c.standing = std::find(standing.begin(), standing.end(), k) != standing.end();
        // Letters keep the order of the record. A repeat is looked for only among the letters this
        // character already has. Entries without an id are all kept, since empty ids would
        // otherwise match one another.
        for (const orders_entry& entry : record.entries) {
            // A letter recorded twice (by a mail run cut short before the intake knew its
            // id) is one letter.
            const bool again =
                !entry.message_id.empty() &&
                std::any_of(c.letters.begin(), c.letters.end(), [&](const orders_entry& e) {
                    return e.message_id == entry.message_id;
                });
            if (entry.what == orders_entry::kind::received && entry.character == k &&
                entry.month == in.month && !again) {
                c.letters.push_back(entry);
            }
        }
        in.characters.push_back(std::move(c));
    }
    // Kept orders stay apart from the letters, so they do not make a character count as heard from
    // this month.
    in.kept_next = kept_for(record, in.month.next());
    return in;
}

// A number in `only` that belongs to no character is passed over silently.
std::vector<problem> missing_orders(const orders_in& in, const std::vector<int>& only) {
    std::vector<problem> warnings;
    for (const character_orders& c : in.characters) {
        const bool judged =
            only.empty() || std::find(only.begin(), only.end(), c.number) != only.end();
        if (c.missing() && judged) {
            warnings.push_back(
                {char_file_name(c.number), 0,
                 strf("no letter of orders received for %s (%s); he plays the orders his file "
                      "holds. If he is on standing orders, list him in campaign.toml: [orders] "
                      "standing = [%d]",
                      in.month.words().c_str(), c.name.c_str(), c.number),
                 severity::warning});
        }
    }
    return warnings;
}

// Letters are named before standing orders, and a character with both is told of both. Only one
// with neither is worded by whether he is a player.
std::string orders_words(const character_orders& c) {
    if (!c.letters.empty()) {
        std::string words = c.letters.size() == 1 ? "letter of " : "letters of ";
        for (std::size_t n = 0; n < c.letters.size(); ++n) {
            if (n > 0) {
                words += n + 1 == c.letters.size() ? " and " : ", ";
            }
            const orders_entry& letter = c.letters[n];
            words += when_words(letter.when) + " (" + weeks_of(letter.weeks) + ")";
            if (!letter.sender.empty()) {
                words += " from " + letter.sender;
            }
        }
        return words + (c.standing ? "; on standing orders too" : "");
    }
    if (c.standing) {
        return "standing orders";
    }
    return c.player ? "no orders received" : "non-player character, orders by the game master";
}

std::string orders_listing(const orders_in& in) {
    std::string text = "orders for " + in.month.words() + ":\n";
    std::size_t missing = 0;
    for (const character_orders& c : in.characters) {
        text += "  " + char_file_name(c.number) + " " + c.name + ": " + orders_words(c) + "\n";
        missing += c.missing() ? 1 : 0;
    }
    if (!in.kept_next.empty()) {
        std::string kept;
        for (const auto& [number, lines] : in.kept_next) {
            kept += (kept.empty() ? "" : ", ") + char_file_name(number);
        }
        text += "kept for " + in.month.next().words() + ": " + kept + "\n";
    }
    // Standing and non-player characters are not counted as missing, so "every character's orders
    // are in" can follow rows that show no letter.
    text += missing == 0
                ? std::string("every character's orders are in\n")
                : strf("%zu character%s without orders\n", missing, missing == 1 ? "" : "s");
    return text;
}
