/*
 * Takes the text of a player's weekly order apart: into actions at the colons, and each action
 * into the numbers and lady's name it carries. Nothing here changes the month; wk_act reads an
 * order from the state, and the other functions work on the text they are given. Numbers come back
 * as order_number, whose range flag lets the caller judge one that does not fit. A missing number
 * is an empty optional or list, except in court_effort, which gives a default value.
 */
#include "week/orders.hpp"

#include "data/records.hpp"
#include "data/scan.hpp"

namespace {

// The scan's ok flag is dropped here, so a caller that may have met no number must test it first.
order_number to_order_number(const scanned_int& number) {
    return {number.value, number.in_range};
}

// Unsigned digits starting at pos (which holds a digit).
order_number digits_at(std::string_view text, std::size_t pos, std::size_t& end) {
    // The text is cut where the digits stop, and end tells the caller where to go on reading.
    std::size_t stop = pos;
    while (stop < text.size() && is_digit(text[stop])) {
        ++stop;
    }
    end = stop;
    return to_order_number(scan_int_at(text.substr(0, stop), pos));
}

std::size_t find_digit(std::string_view text, std::size_t from) {
    for (std::size_t k = from; k < text.size(); ++k) {
        if (is_digit(text[k])) {
            return k;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::vector<std::string> split_actions(std::string_view order) {
    std::vector<std::string> actions;
    std::size_t start = 0;
    // Empty pieces are dropped, so A::B gives two actions and an empty order none. The last piece
    // sets start past the size, which ends the loop.
    while (start <= order.size()) {
        std::size_t end = order.find(':', start);
        if (end == std::string_view::npos) {
            end = order.size();
        }
        if (end > start) {
            actions.emplace_back(order.substr(start, end - start));
        }
        start = end + 1;
    }
    return actions;
}

std::string wk_act(month_state& state, int i, int w) {
    // A number taken from an order may name no character; it has no order to show.
    if (i < 0 || i >= max_entries || w < 1 || w > 4) {
        return {};
    }
    // Only the first word of the week's text is the order; what follows it is left out.
    return first_word(week_seen(state.character(i), w));
}

std::vector<order_number> toady_partners(std::string_view action) {
    std::vector<order_number> partners;
    std::size_t at = find_digit(action, 0);
    while (at != std::string_view::npos) {
        std::size_t end = at;
        partners.push_back(digits_at(action, at, end));
        // Whatever stands between a number and the next comma is skipped: T12 7,3 gives 12 and 3.
        const std::size_t comma = action.find(',', end);
        if (comma == std::string_view::npos) {
            break;
        }
        at = find_digit(action, comma + 1);
    }
    return partners;
}

std::vector<order_number> first_action_partners(std::string_view order) {
    // Without a colon find gives npos and substr takes the whole order.
    return toady_partners(order.substr(0, order.find(':')));
}

std::optional<order_number> gamble_stake(std::string_view action) {
    // A minus sign is accepted as the start here, unlike in duel_opponent, which begins at the
    // first digit and so reads D-12 as 12.
    const std::size_t at = action.find_first_of("-0123456789");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const scanned_int number = scan_int_at(action, at);
    if (!number.ok) {
        return std::nullopt;
    }
    return to_order_number(number);
}

std::optional<order_number> duel_opponent(std::string_view action) {
    const std::size_t at = find_digit(action, 0);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t end = at;
    return digits_at(action, at, end);
}

std::string court_lady(std::string_view action) {
    const std::size_t underscore = action.find('_');
    if (underscore == std::string_view::npos) {
        return {};
    }
    // The name runs from the first underscore to the next plus, or to the end: C_Anne+5 gives
    // Anne.
    std::string_view name = action.substr(underscore + 1);
    return std::string(name.substr(0, name.find('+')));
}

std::optional<std::string> court_effort_text(std::string_view action) {
    const std::size_t plus = action.find('+');
    if (plus == std::string_view::npos) {
        return std::nullopt;
    }
    // A plus with nothing after it gives an empty text, not an empty optional, so the two cases
    // can be told apart.
    return std::string(action.substr(plus + 1));
}

order_number court_effort(std::string_view action) {
    // No plus and no readable number both give the same default value; court_effort_text shows
    // which it was.
    const std::size_t plus = action.find('+');
    if (plus == std::string_view::npos) {
        return {};
    }
    const scanned_int number = scan_int_at(action, plus + 1);
    if (!number.ok) {
        return {};
    }
    return to_order_number(number);
}

std::optional<order_number> number_after_code(std::string_view action) {
    // The number starts at the fourth character, as in ABC7. The size test also keeps substr from
    // throwing on a shorter text.
    if (action.size() <= 3) {
        return std::nullopt;
    }
    const scanned_int number = scan_int(action.substr(3));
    if (!number.ok) {
        return std::nullopt;
    }
    return to_order_number(number);
}

std::string lady_after_code(std::string_view action) {
    if (action.size() <= 4) {
        return {};
    }
    // Goes by position, not by the underscore as court_lady does: four characters are skipped, so
    // ABC_Anne+2 gives Anne.
    std::string_view name = action.substr(4);
    return std::string(name.substr(0, name.find('+')));
}

bool courts_lady_named(std::string_view order, std::string_view lady_name) {
    if (order.size() <= 4) {
        return false;
    }
    const std::string_view rest = order.substr(4);
    // A bounded comparison of four characters, stopping early where either text ends.
    for (std::size_t k = 0; k < 4; ++k) {
        // An ended text reads as a null character, so An differs from Anne at the third character,
        // while Annette and Annemarie agree in all four and match.
        const char a = k < rest.size() ? rest[k] : '\0';
        const char b = k < lady_name.size() ? lady_name[k] : '\0';
        if (a != b) {
            return false;
        }
        // Both texts ended together here, since a equals b.
        if (a == '\0') {
            return true;
        }
    }
    return true;
}
