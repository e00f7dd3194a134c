// Weekly orders: the first word of the input (at most 200 bytes) is character 1's order in a
// small fixed game of 10 characters and 8 ladies. The order check must answer in its own words
// and leave the orders alone; every order reader must read what the order syntax says.
#pragma once

#include <array>

#include "fuzz/harness.hpp"

#include "check/order_check.hpp"
#include "data/records.hpp"
#include "week/orders.hpp"

namespace turn_fuzz {

// Plants one fuzzed order in a fixed game and compares what the program's order check and order
// readers make of it with separate readers written here from the order syntax. Both entry points
// cut the order from the input, build the game, and collect broken properties in a findings object
// whose first message, or an empty text, is the result. One judges the order in two weeks, runs
// the whole-game check, compares the game with copies taken beforehand, then tries the readers on
// the order and its actions. The other asks whether the verdict agrees with the list of known
// codes.
constexpr std::size_t longest_fuzzed_order = 200;

// The first word of the input, as the character file reader takes an order.
inline std::string order_of(std::string_view input) {
    // The word holds no white space, but it may hold NUL or other odd bytes, and blank input gives
    // an empty order. The comparison of wk_act with the bare order further down relies on there
    // being no white space.
    std::string order = c_word(input);
    if (order.size() > longest_fuzzed_order) {
        order.resize(longest_fuzzed_order);
    }
    return order;
}

// The orders of characters 2 to 10, weeks 1 to 4: only codes without arguments, so that any
// order check passes them.
inline const std::string& fixed_order(std::size_t k, std::size_t w) {
    static const std::string orders[4] = {"DUT", "CAR:PRA", "WAR", "BWD:DUT"};
    // The sum shifts the pattern by one for each character, so character 2 (k = 1) gets CAR:PRA,
    // WAR, BWD:DUT and DUT in weeks 1 to 4.
    return orders[(k + w) % 4];
}

inline void set_up_game(month_state& state, const std::string& order) {
    state = month_state{};
    // The counts must agree with the tables below: 7 + 3 = 10 filled characters and 8 filled
    // ladies. The checks loop up to totnum and ladynum, so a larger count would reach records that
    // were not set up here.
    state.pcnum = 7;
    state.npcnum = 3;
    state.totnum = 10;
    state.ladynum = 8;
    state.game_month = "MAR";
    state.game_year = 1632;
    static const char* const names[10] = {
        "PIERRE_DU_VAL", "HENRI_DE_BRISSAC", "LOUIS_FONTAINE", "ETIENNE_MARCEAU", "JACQUES_LEBLANC",
        "ANTOINE_ROUX",  "NICOLAS_GARNIER",  "FRANCOIS_PETIT", "GUILLAUME_DUPRE", "CHARLES_MOREAU"};
    for (std::size_t k = 0; k < 10; ++k) {
        char_rec& rec = state.charlist[k];
        rec.player = std::string("PLAYER_") + static_cast<char>('A' + k);
        rec.name = names[k];
        for (std::size_t w = 0; w < 4; ++w) {
            rec.week_act[w] = fixed_order(k, w);
        }
        rec.sl = static_cast<int>(3 + k);
        rec.regt = k % 2 == 0 ? "KM" : "RFG";
        rec.rank = "CAPTAIN";
        rec.club = "HUNTERS";
        rec.strength = 12;
        rec.constitution = 10;
        rec.endurance = 120;
        rec.expertise = 4.5f;
        rec.allowance = 20;
        rec.wealth = 400 + static_cast<int>(k) * 25;
        rec.mistress = "NONE";
        rec.mil_post = "NONE";
        rec.civ_post = "NONE";
        rec.title = "NONE";
    }
    // Indexes 0 and 2 are weeks 1 and 3. This has to follow the loop, which would otherwise put
    // DUT and WAR back. Character 1 keeps CAR:PRA in week 2 and BWD:DUT in week 4.
    state.charlist[0].week_act[0] = order;
    state.charlist[0].week_act[2] = order;
    static const struct {
        const char* name;
        int sl;
        int no_upkeep;
        int col4;
        int extra_sp;
        const char* suitor;
    } ladies[8] = {{"MARIE", 8, 0, 0, 0, "PIERRE_DU_VAL"},
                   {"ISABELLE", 11, 0, 2, 1, "HENRI_DE_BRISSAC"},
                   {"CATHERINE", 15, 0, 1, 0, "LOUIS_FONTAINE"},
                   {"JEANNE", 13, 1, 0, 1, "ETIENNE_MARCEAU"},
                   {"MARIANNE", 6, 0, 0, 0, "NONE"},
                   {"ANNE", 3, 0, 0, 0, "NONE"},
                   {"LOUISE", 9, 0, 3, 1, "NONE"},
                   {"GABRIELLE", 17, 1, 0, 0, "NONE"}};
    for (std::size_t k = 0; k < 8; ++k) {
        state.misses[k] = {ladies[k].name, ladies[k].sl,       ladies[k].no_upkeep,
                           ladies[k].col4, ladies[k].extra_sp, ladies[k].suitor};
    }
    // Completes the pair with MARIE, whose suitor is character 1's name. It must come after the
    // loop that sets each mistress to NONE, and check_orders later compares against this same
    // text.
    state.charlist[0].mistress = "MARIE";
}

// The readers as the order syntax states them, written without the program's scanner.

inline std::vector<std::string> rule_actions(std::string_view order) {
    std::vector<std::string> actions;
    std::string piece;
    for (char c : order) {
        if (c == ':') {
            // Empty pieces are dropped, so ":DUT::WAR:" gives DUT and WAR, while an empty order or
            // one of colons alone gives no actions.
            if (!piece.empty()) {
                actions.push_back(piece);
            }
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last action has no colon after it to push it.
    if (!piece.empty()) {
        actions.push_back(piece);
    }
    return actions;
}

// Digits from pos on, unsigned.
inline c_number rule_digits(std::string_view text, std::size_t pos) {
    std::string digits;
    while (pos < text.size() && c_digit(text[pos])) {
        digits += text[pos++];
    }
    // The dereference needs at least one digit at pos, which both callers make sure of first. The
    // end in the result counts from the start of the copied digits, not of the text, so callers
    // must not use it as a position in the action.
    return *c_number_at(digits, 0);
}

// Takes the first digit run, then the first digit run after each following comma. "TDY3,12" gives
// 3 and 12, "TDY3x4,5" gives 3 and 5, and "TDY3," gives just 3.
inline std::vector<c_number> rule_partners(std::string_view action) {
    std::vector<c_number> partners;
    std::size_t at = 0;
    while (at < action.size() && !c_digit(action[at])) {
        ++at;
    }
    while (at < action.size()) {
        c_number number = rule_digits(action, at);
        std::size_t after = at;
        while (after < action.size() && c_digit(action[after])) {
            ++after;
        }
        partners.push_back(number);
        std::size_t comma = after;
        while (comma < action.size() && action[comma] != ',') {
            ++comma;
        }
        // Without another comma the list is over, even if more digits follow the number just read.
        if (comma >= action.size()) {
            break;
        }
        at = comma + 1;
        while (at < action.size() && !c_digit(action[at])) {
            ++at;
        }
    }
    return partners;
}

// The first minus sign or digit settles the answer. "GAM-50" gives -50, but "GAM-x5" gives none,
// because the minus has no digit right after it and the search does not go on to the 5.
inline std::optional<c_number> rule_stake(std::string_view action) {
    for (std::size_t k = 0; k < action.size(); ++k) {
        if (action[k] == '-' || c_digit(action[k])) {
            return c_number_at(action, k);
        }
    }
    return std::nullopt;
}

// Unlike the stake, a minus sign is passed over like any other character, so "DUL-4" names
// opponent 4.
inline std::optional<c_number> rule_opponent(std::string_view action) {
    for (std::size_t k = 0; k < action.size(); ++k) {
        if (c_digit(action[k])) {
            return rule_digits(action, k);
        }
    }
    return std::nullopt;
}

inline std::string up_to_plus(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (c == '+') {
            break;
        }
        name += c;
    }
    return name;
}

// The name starts after the first underscore, and a plus before that has no effect. "COU_ANNE_X+2"
// gives "ANNE_X"; no underscore and nothing after it both give an empty name.
inline std::string rule_lady(std::string_view action) {
    for (std::size_t k = 0; k < action.size(); ++k) {
        if (action[k] == '_') {
            return up_to_plus(action.substr(k + 1));
        }
    }
    return {};
}

// Gives the position of the plus itself, 9 in "COU_MARIE+3", so the effort starts one further on.
inline std::optional<std::size_t> first_plus(std::string_view action) {
    for (std::size_t k = 0; k < action.size(); ++k) {
        if (action[k] == '+') {
            return k;
        }
    }
    return std::nullopt;
}

// strncmp(order + 4, name, 4) == 0 on C strings: both texts end at their first NUL.
inline bool rule_courts(std::string_view order, std::string_view name) {
    // An order this short matches no name. Without the guard the empty name would equal the empty
    // rest of a four-character order.
    if (order.size() <= 4) {
        return false;
    }
    std::string rest(order.substr(4));
    std::string lady(name);
    rest = rest.substr(0, rest.find('\0'));
    lady = lady.substr(0, lady.find('\0'));
    // Four characters decide, so "COU_MARIANNE" also courts MARIE. A name shorter than four must
    // match up to its end: "ANN" does not match "COU_ANNE".
    return rest.substr(0, 4) == lady.substr(0, 4);
}

// Comparing fits as well tells a number that was cut down to the int limit from one written
// exactly at that limit.
inline bool same_number(const order_number& got, const c_number& want) {
    return got.value == want.value && got.fits == want.fits;
}

inline std::string number_text(const order_number& n) {
    return std::to_string(n.value) + (n.fits ? "" : " (saturated)");
}

// Takes any text, whatever its code, since the readers are compared on syntax alone. A court
// reader is therefore also tried on a duel order, and on a whole order with its colons.
inline void check_action_readers(findings& f, const std::string& action) {
    const std::string where = " of " + shown(action);

    const std::vector<order_number> partners = toady_partners(action);
    const std::vector<c_number> want_partners = rule_partners(action);
    bool same = partners.size() == want_partners.size();
    // Starting from the size comparison keeps the index inside both lists when their lengths
    // differ.
    for (std::size_t k = 0; same && k < partners.size(); ++k) {
        same = same_number(partners[k], want_partners[k]);
    }
    TURN_FUZZ_EXPECT(f, same,
                     "toady_partners" + where + " gives " + std::to_string(partners.size()) +
                         " numbers, the rules " + std::to_string(want_partners.size()));

    const auto stake = gamble_stake(action);
    const auto want_stake = rule_stake(action);
    TURN_FUZZ_EXPECT(f,
                     stake.has_value() == want_stake.has_value() &&
                         (!stake || same_number(*stake, *want_stake)),
                     "gamble_stake" + where + " gives " + (stake ? number_text(*stake) : "none"));

    const auto opponent = duel_opponent(action);
    const auto want_opponent = rule_opponent(action);
    TURN_FUZZ_EXPECT(f,
                     opponent.has_value() == want_opponent.has_value() &&
                         (!opponent || same_number(*opponent, *want_opponent)),
                     "duel_opponent" + where + " gives " +
                         (opponent ? number_text(*opponent) : "none"));

    const std::string lady = court_lady(action);
    TURN_FUZZ_EXPECT(f, lady == rule_lady(action), "court_lady" + where + " gives " + shown(lady));

    const auto plus = first_plus(action);
    const auto effort_text = court_effort_text(action);
    TURN_FUZZ_EXPECT(f,
                     effort_text.has_value() == plus.has_value() &&
                         (!plus || *effort_text == action.substr(*plus + 1)),
                     "court_effort_text" + where + " gives " +
                         (effort_text ? shown(*effort_text) : std::string("none")));
    const order_number effort = court_effort(action);
    // No plus, or a plus without a number after it as in "COU_MARIE+x", leaves this empty, and the
    // effort must then be a plain 0 that fits.
    const auto want_effort = plus ? c_number_at(action, *plus + 1) : std::nullopt;
    TURN_FUZZ_EXPECT(
        f, want_effort ? same_number(effort, *want_effort) : effort.value == 0 && effort.fits,
        "court_effort" + where + " gives " + number_text(effort));

    const auto after_code = number_after_code(action);
    // The number must start right at the fourth character, with a sign allowed: "TDM12" gives 12
    // and "TDM_12" gives none.
    const auto want_after = action.size() > 3 ? c_number_at(action, 3) : std::nullopt;
    TURN_FUZZ_EXPECT(f,
                     after_code.has_value() == want_after.has_value() &&
                         (!after_code || same_number(*after_code, *want_after)),
                     "number_after_code" + where + " gives " +
                         (after_code ? number_text(*after_code) : "none"));

    const std::string named = lady_after_code(action);
    // Skips four characters whatever the fourth is, while rule_lady looks for an underscore:
    // "COU-ANNE+2" gives ANNE here and nothing there. The length test also keeps substr from
    // throwing on shorter texts.
    const std::string want_named = action.size() > 4 ? up_to_plus(action.substr(4)) : "";
    TURN_FUZZ_EXPECT(f, named == want_named, "lady_after_code" + where + " gives " + shown(named));
}

// What the order check says about the order as character 1's order of week 1, and that it
// leaves the game as it was.
struct order_verdict {
    // 0 when the order passes, -1 when it is refused.
    int result = 0;
    std::string out;
};

// Here i counts characters from 0 while w counts weeks from 1, so the expected message prints i +
// 1 but w unchanged.
inline order_verdict order_check_verdict(const month_state& state, findings& f,
                                         const std::string& order, int i, int w) {
    console_capture console;
    order_verdict verdict;
    try {
        verdict.result = strnchk(state, order, i, w);
    } catch (const run_stop& stop) {
        // The result stays 0 after a stop, but this failure is recorded first and so hides any
        // that follow from it.
        f.fail("strnchk stopped the run with status " + std::to_string(stop.status));
    }
    verdict.out = console.out.str();
    const std::string err = console.err.str();
    const std::string message = strf("ERRORS found in char#%2d  week#%1d\n", i + 1, w);
    TURN_FUZZ_EXPECT(f, verdict.result == 0 || verdict.result == -1,
                     "strnchk returned " + std::to_string(verdict.result));
    // A passed order must print nothing, and a refused one exactly this single line.
    TURN_FUZZ_EXPECT(f, verdict.result == 0 ? verdict.out.empty() : verdict.out == message,
                     "strnchk returned " + std::to_string(verdict.result) + " and printed " +
                         shown(verdict.out));
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\n', start);
        // Each line on standard error must begin with ERROR and end in a line feed. Such lines are
        // accepted whatever the result was.
        TURN_FUZZ_EXPECT(f, end != std::string::npos && err.compare(start, 5, "ERROR") == 0,
                         "strnchk wrote to standard error what is not an ERROR line: " +
                             shown(err));
        // An unfinished last line ends the loop here, as there is no line feed to step past.
        start = end == std::string::npos ? err.size() : end + 1;
    }
    return verdict;
}

inline std::string check_orders(std::string_view input) {
    findings f;
    const std::string order = order_of(input);
    month_state state;
    set_up_game(state, order);
    std::vector<std::array<std::string, 4>> orders_before;
    for (int k = 0; k < state.totnum; ++k) {
        orders_before.push_back(state.character(k).week_act);
    }
    std::vector<std::string> ladies_before;
    for (int k = 0; k < state.ladynum; ++k) {
        ladies_before.push_back(state.lady(k).lname + " " + state.lady(k).suitor);
    }

    // Character 1 has the order in weeks 1 and 3 (a check may well judge an order by whose
    // and which week it is, so each verdict is taken on its own).
    const order_verdict week1 = order_check_verdict(state, f, order, 0, 1);
    const order_verdict week3 = order_check_verdict(state, f, order, 0, 3);
    // Stays -1 if parse stops, which can never equal the expected count of 0 to 2.
    int counted = -1;
    std::string parse_out;
    {
        console_capture console;
        try {
            counted = parse(state);
        } catch (const run_stop& stop) {
            f.fail("parse stopped the run with status " + std::to_string(stop.status));
        }
        parse_out = console.out.str();
    }
    // The fixed orders are expected to add nothing, so the total comes from the two weeks that
    // hold the fuzzed order.
    const int want_count = (week1.result == -1 ? 1 : 0) + (week3.result == -1 ? 1 : 0);
    TURN_FUZZ_EXPECT(f, counted == want_count,
                     "parse counted " + std::to_string(counted) +
                         " orders in error, strnchk finds " + std::to_string(want_count));
    // The messages must come in week order, with nothing from the other characters or weeks around
    // them.
    TURN_FUZZ_EXPECT(f, parse_out == week1.out + week3.out, "parse printed " + shown(parse_out));
    bool unchanged = state.charlist[0].mistress == "MARIE";
    for (std::size_t k = 0; k < ladies_before.size(); ++k) {
        unchanged =
            unchanged && state.misses[k].lname + " " + state.misses[k].suitor == ladies_before[k];
    }
    for (std::size_t k = 0; k < orders_before.size(); ++k) {
        unchanged = unchanged && state.charlist[k].week_act == orders_before[k];
    }
    TURN_FUZZ_EXPECT(f, unchanged, "the order check changed the game");

    const std::vector<std::string> actions = split_actions(order);
    TURN_FUZZ_EXPECT(f, actions == rule_actions(order),
                     "split_actions cuts " + shown(order) + " otherwise");
    for (int i = 0; i < state.totnum; ++i) {
        for (int w = 1; w <= 4; ++w) {
            const std::string& entry = state.character(i).week_act[static_cast<std::size_t>(w - 1)];
            TURN_FUZZ_EXPECT(f, wk_act(state, i, w) == c_word(entry),
                             "wk_act(" + std::to_string(i) + ", " + std::to_string(w) + ") gives " +
                                 shown(wk_act(state, i, w)));
        }
    }
    TURN_FUZZ_EXPECT(f, wk_act(state, 0, 1) == order, "wk_act of the order is not the order");

    check_action_readers(f, order);
    for (const std::string& action : actions) {
        check_action_readers(f, action);
    }

    const std::vector<order_number> leading = first_action_partners(order);
    // The text ends at the first colon, or at the end of the order if it has none. "TDY2,3:TDY4"
    // gives 2 and 3, while ":TDY4" gives none, because the empty piece before the colon counts
    // here although the action list drops it.
    const std::vector<c_number> want_leading =
        rule_partners(order.substr(0, std::min(order.size(), order.find(':'))));
    bool same = leading.size() == want_leading.size();
    for (std::size_t k = 0; same && k < leading.size(); ++k) {
        same = same_number(leading[k], want_leading[k]);
    }
    TURN_FUZZ_EXPECT(f, same,
                     "first_action_partners of " + shown(order) + " gives " +
                         std::to_string(leading.size()) + " numbers, the rules " +
                         std::to_string(want_leading.size()));

    std::vector<std::string> names;
    for (int k = 0; k < state.ladynum; ++k) {
        names.push_back(state.lady(k).lname);
    }
    // Names that are empty or shorter than the four compared characters, and MARI, the start
    // shared by MARIE and MARIANNE.
    for (const char* probe : {"", "A", "AN", "ANN", "MARI"}) {
        names.emplace_back(probe);
    }
    // The order's own text from the fifth character on must match, which gives a true case even
    // when no lady is named.
    names.push_back(order.size() > 4 ? order.substr(4) : order);
    for (const std::string& name : names) {
        TURN_FUZZ_EXPECT(f, courts_lady_named(order, name) == rule_courts(order, name),
                         "courts_lady_named(" + shown(order) + ", " + shown(name) + ") is " +
                             (courts_lady_named(order, name) ? "true" : "false"));
    }
    return f.first();
}

// The order check's verdict against the rules of the codes: an action that does not start with
// one of the eleven codes makes the order wrong; an order of codes without arguments, within
// the length a character file can hold, is right whatever follows each code.
inline std::string check_order_verdict(std::string_view input) {
    findings f;
    const std::string order = order_of(input);
    month_state state;
    set_up_game(state, order);
    static const char* const codes[11] = {"DUT", "WAR", "CAR", "CAM", "TDY", "TDM",
                                          "DUL", "COU", "GAM", "BWD", "PRA"};
    static const char* const plain[6] = {"DUT", "WAR", "CAR", "CAM", "BWD", "PRA"};
    bool bad_code = false;
    // An order without actions keeps these starting values and is therefore expected to pass.
    bool all_plain = true;
    for (const std::string& action : rule_actions(order)) {
        bool known = false;
        bool without_arguments = false;
        for (const char* code : codes) {
            // The comparison uses the first three characters exactly: "DUTY" counts as DUT, while
            // "DU" and "dut" are unknown.
            known = known || action.compare(0, 3, code) == 0;
        }
        for (const char* code : plain) {
            without_arguments = without_arguments || action.compare(0, 3, code) == 0;
        }
        bad_code = bad_code || !known;
        all_plain = all_plain && without_arguments;
    }
    const order_verdict verdict = order_check_verdict(state, f, order, 0, 1);
    if (bad_code) {
        TURN_FUZZ_EXPECT(f, verdict.result == -1,
                         "strnchk passes " + shown(order) + ", which has an action without a code");
    } else if (all_plain && order.size() <= 39) {
        // Orders with codes that take arguments, or longer than 39 characters, get no expected
        // result here; for them only the general checks on the verdict and its messages apply.
        TURN_FUZZ_EXPECT(f, verdict.result == 0,
                         "strnchk refuses " + shown(order) + ", made of codes without arguments");
    }
    return f.first();
}

} // namespace turn_fuzz
