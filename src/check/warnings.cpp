/*
 * Looks through what was read from a campaign folder for entries that are probably not meant, and
 * returns each as a warning with its file and line. character_warnings passes on the reader's
 * warnings for one character and then runs the rules of a table, which all append to the same
 * list; folder_warnings covers the ladies file and character files beyond the count. The rules set
 * the typed lines kept in state.inputs beside the parsed records, so both must be filled first.
 * Orders are taken apart with the same argument readers that the order check uses, and what that
 * check already refuses is mostly left to it.
 */
#include "check/warnings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/ranges.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "week/orders.hpp"

namespace {

// What an action does, for "... so <it> is not played".
const char* action_words(int code) {
    // The code is the index, so these rows must stand in the same order as the action codes in
    // `legal`. TDY and TDM share one wording.
    static const std::array<const char*, 11> words = {
        "the duty",      "the war",
        "the carousing", "the carousing with his mistress",
        "the toadying",  "the toadying",
        "the duel",      "the courting",
        "the gamble",    "the visit to the bawdyhouse",
        "the practice"};
    return code >= 0 && code < static_cast<int>(words.size())
               ? words[static_cast<std::size_t>(code)]
               : "it";
}

// More of one action in a week than a player means: the same code three times or more.
constexpr int most_repeats = 2;

// i counts from 0 and the file names from 1, hence i + 1. The line is the one the reader noted for
// this value in this character's file, so the warning follows the file as it was typed.
problem warning_at(const month_state& state, int i, value_line line, std::string message) {
    return {char_file_name(i + 1),
            state.inputs.character(i).layout.line[static_cast<std::size_t>(line)],
            std::move(message), severity::warning};
}

// Weeks are 1 to 4 here, as in the messages, while the array starts at 0; a w outside that range
// would index past it. The reference points into the state and lives no longer than it does.
const std::string& order_of(const month_state& state, int i, int w) {
    return state.character(i).week_act[static_cast<std::size_t>(w - 1)];
}

// Takes "50" and "-5", but not "-" or "+5". The length is tested before the second character is
// read.
bool starts_number(std::string_view text) {
    return !text.empty() &&
           (is_digit(text[0]) || (text.size() > 1 && text[0] == '-' && is_digit(text[1])));
}

// The action the blank cut from its number: the last of the order, a TDY, TDM or GAM that
// lacks its number while the next word of the line starts with one.
bool number_cut_by_blank(const std::string& order, const std::string& next_word) {
    // An order without actions must be turned away here, because back() on an empty list is
    // undefined.
    const std::vector<std::string> actions = split_actions(order);
    if (actions.empty() || !starts_number(next_word)) {
        return false;
    }
    // Only the last action touches the blank. In "GAM:CAR 50" the last is CAR, so the answer is
    // false and action_warnings reports the bare GAM instead. "GAM20 50" is not cut either, as its
    // stake is already there.
    const std::string& last = actions.back();
    switch (action_code_number(last)) {
    case act_tdy:
    case act_tdm:
        return toady_partners(last).empty();
    case act_gam:
        return !gamble_stake(last).has_value();
    // A DUL without its number is not handled here because the order check refuses it as an error.
    default:
        return false;
    }
}

// "CAR GAM50", "GAM 50": the reader takes the first word of the line, the rest is a comment.
void rest_of_order_line(const month_state& state, int i, std::vector<problem>& found) {
    for (int w = 1; w <= 4; ++w) {
        const std::string& rest =
            state.inputs.character(i).layout.order_rest[static_cast<std::size_t>(w - 1)];
        // Only the first word after the order is judged. In "CAR then GAM50" that word is "then",
        // so the line passes as an order with a comment.
        const std::string next = first_word(rest);
        if (next.empty()) {
            continue;
        }
        const std::string& order = order_of(state, i, w);
        const std::string typed = order + " " + next;
        // This has to come before the test for an action code: a bare number such as "50" is no
        // code and would pass there as a comment.
        if (number_cut_by_blank(order, next)) {
            const std::string last = split_actions(order).back();
            // For the order "CAR:GAM" followed by "50", the message quotes "CAR:GAM 50", says the
            // number must follow GAM directly, and ends with nothing being staked.
            const int code = action_code_number(last);
            found.push_back(warning_at(
                state, i, order_line(w),
                strf("\"%s\": the number must follow %s directly; only \"%s\" is read, so %s",
                     typed.c_str(), last.substr(0, 3).c_str(), order.c_str(),
                     code == act_gam ? "nothing is staked" : "he toadies to nobody")));
            continue;
        }
        // Separators in front are skipped, so "CAR :GAM50" is caught as well as "CAR GAM50". A
        // word made only of separators gives npos, which must not reach substr, as that would
        // throw; it becomes an empty view instead.
        const std::size_t start = next.find_first_not_of(":;,");
        const std::string_view word =
            start == std::string::npos ? std::string_view{} : std::string_view(next).substr(start);
        const int code = action_code_number(word);
        if (code >= 0) {
            found.push_back(warning_at(state, i, order_line(w),
                                       strf("\"%s\": only the first word is read, so %s is not "
                                            "played (actions are joined by ':' without blanks)",
                                            typed.c_str(), action_words(code))));
        }
    }
}

// An action that holds another after ';', ',', '.' or '/': it is one action, the rest unread.
void joined_without_colon(const month_state& state, int i, int w, const std::string& action,
                          std::vector<problem>& found) {
    // p is where a second code could begin: three letters and one separator come before it, so 4
    // is the earliest, and three characters must remain. In "CAR;GAM50" p is 4, the character
    // before it is ';' and "GAM50" begins with a code.
    for (std::size_t p = 4; p + 3 <= action.size(); ++p) {
        const char before = action[p - 1];
        if ((before == ';' || before == ',' || before == '.' || before == '/') &&
            action_code_number(std::string_view(action).substr(p)) >= 0) {
            found.push_back(warning_at(
                state, i, order_line(w),
                strf("\"%s\": '%c' does not separate actions (':' does), so \"%s\" is not played",
                     action.c_str(), before, action.substr(p).c_str())));
            // One warning is enough for an action, because its message already quotes everything
            // from the first unread code to the end.
            return;
        }
    }
}

// Goes through each week's actions in order and warns of arguments that are missing or lead
// nowhere, counting the codes on the way. Repeats can only be judged once the whole week is
// counted, so their warnings come after the others of that week.
void action_warnings(const month_state& state, int i, std::vector<problem>& found) {
    for (int w = 1; w <= 4; ++w) {
        const std::string& order = order_of(state, i, w);
        const std::string next = first_word(
            state.inputs.character(i).layout.order_rest[static_cast<std::size_t>(w - 1)]);
        const bool cut = number_cut_by_blank(order, next);
        const std::vector<std::string> actions = split_actions(order);
        // One counter for each action code, set to zero again for every week. Its size has to
        // match the number of codes, since the code is used as the index.
        std::array<int, 11> times{};
        for (std::size_t a = 0; a < actions.size(); ++a) {
            const std::string& action = actions[a];
            const int code = action_code_number(action);
            // An unknown code is an error of the order check. Skipping it also keeps a negative
            // number from being used as an index below.
            if (code < 0) {
                continue;
            }
            ++times[static_cast<std::size_t>(code)];
            joined_without_colon(state, i, w, action, found);
            // The last action cut from its number is the line's warning already.
            const bool reported = cut && a + 1 == actions.size();
            if ((code == act_tdy || code == act_tdm) && !reported) {
                const std::vector<order_number> partners = toady_partners(action);
                if (partners.empty()) {
                    found.push_back(
                        warning_at(state, i, order_line(w),
                                   strf("\"%s\": no partner's number follows, so he carouses but "
                                        "toadies to nobody",
                                        action.c_str())));
                }
                // Partners are numbered from 1, so the character's own number is i + 1. Each
                // mention counts: naming himself twice in one action gives two warnings.
                for (const order_number& partner : partners) {
                    if (partner.fits && partner.value == i + 1) {
                        found.push_back(warning_at(
                            state, i, order_line(w),
                            strf("\"%s\": he toadies to himself (this is %s); it earns him 1 SP "
                                 "with nobody to keep the appointment",
                                 action.c_str(), char_file_name(i + 1).c_str())));
                    }
                }
            } else if (code == act_dul) {
                // The order check lets DUL0 and a challenge of oneself stand, so they are warned
                // of here. A duel that names no opponent is refused there and gets no warning.
                const std::optional<order_number> opponent = duel_opponent(action);
                if (opponent && opponent->fits && opponent->value == i + 1) {
                    found.push_back(warning_at(
                        state, i, order_line(w),
                        strf("\"%s\": a challenge of himself (this is %s); no duel is fought, "
                             "though the sheets print \"Duel\"",
                             action.c_str(), char_file_name(i + 1).c_str())));
                } else if (opponent && opponent->value == 0) {
                    found.push_back(warning_at(
                        state, i, order_line(w),
                        strf("\"%s\": character 0 is nobody; no duel is fought", action.c_str())));
                }
            } else if (code == act_gam && !reported && !gamble_stake(action)) {
                // The order check lets a GAM without a stake pass as harmless, so this warning is
                // where the game master hears of it.
                found.push_back(warning_at(
                    state, i, order_line(w),
                    strf("\"%s\": no stake follows GAM (a stake is GAM and a number, as GAM50), "
                         "so nothing is staked",
                         action.c_str())));
            }
        }
        // With most_repeats at 2, "CAR:CAR" passes and "CAR:CAR:CAR" is reported as 3 times. TDY
        // and TDM have separate codes and are not added together.
        for (int code = 0; code < static_cast<int>(times.size()); ++code) {
            const int n = times[static_cast<std::size_t>(code)];
            if (n > most_repeats) {
                // The name is printed with its length, because a string_view need not end in a
                // zero byte.
                const act_code& name = legal[static_cast<std::size_t>(code)];
                found.push_back(warning_at(
                    state, i, order_line(w),
                    strf("week %d order \"%s\": %.*s %d times in one week; each one is carried "
                         "out",
                         w, order.c_str(), static_cast<int>(std::string_view(name).size()),
                         std::string_view(name).data(), n)));
            }
        }
    }
}

// Lovers and rivals are found by name: the first character of a name is taken for both.
void shared_name(const month_state& state, int i, std::vector<problem>& found) {
    // The search gives the first holder of the name, so he finds himself and is not warned. If
    // characters 2, 5 and 7 share a name, 5 and 7 are warned and both messages point to 2.
    const int first = state.find_character_named(state.character(i).name);
    if (first >= 0 && first < i) {
        found.push_back(warning_at(
            state, i, line_name,
            strf("name \"%s\" is also the name of %s; ladies name their lovers by name, so a "
                 "lover or rival of this name is always %s",
                 state.character(i).name.c_str(), char_file_name(first + 1).c_str(),
                 char_file_name(first + 1).c_str())));
    }
}

// Who keeps whom is written twice, in his mistress line and in her lover line.
void mistress_and_lover(const month_state& state, int i, std::vector<problem>& found) {
    const char_rec& c = state.character(i);
    if (c.mistress == "NONE") {
        return;
    }
    const int lady = state.find_lady(c.mistress);
    if (lady < 0) {
        return; // an error of the data check
    }
    const lady_rec& her = state.lady(lady);
    // lady_places runs parallel to the ladies, so the index found by name also gives the line of
    // her lover in ladies.tqf.
    const int her_line = state.inputs.lady_places[static_cast<std::size_t>(lady)].suitor_line;
    // The two sides agree only if her lover line holds his name. A lady with no lover and one with
    // another lover get different messages, because what follows in play differs.
    if (her.suitor != c.name) {
        found.push_back(warning_at(
            state, i, line_mistress,
            her.suitor == "NONE"
                ? strf("mistress \"%s\", but her lover line (ladies.tqf:%d) names nobody (NONE); "
                       "he pays her upkeep while any suitor courts her unopposed",
                       c.mistress.c_str(), her_line)
                : strf("mistress \"%s\", but her lover line (ladies.tqf:%d) names %s; he pays "
                       "her upkeep while her rivals meet %s",
                       c.mistress.c_str(), her_line, her.suitor.c_str(), her.suitor.c_str())));
    }
    // Only characters before i are searched, so a pair is reported once, in the file of the later
    // one. If 1, 3 and 4 keep the same lady, 3 and 4 are each told of 1, and the break leaves 3
    // out of the message for 4.
    for (int k = 0; k < i; ++k) {
        if (state.character(k).mistress == c.mistress) {
            found.push_back(warning_at(state, i, line_mistress,
                                       strf("mistress \"%s\" is also the mistress of %s; both pay "
                                            "her upkeep and gain her SP",
                                            c.mistress.c_str(), char_file_name(k + 1).c_str())));
            break;
        }
    }
}

// A character who has been through a month: the folder keeps an archive of his file, or turn
// wrote the file (the example campaign and a folder copied without its archives are played
// campaigns too). A file made from a template or by hand, never yet played, has neither.
bool has_played_a_month(const character_input& input, int i) {
    // An archive of any month in the table is enough, so the file itself is looked at only when
    // none is found.
    for (std::string_view mon : month) {
        const std::string archive =
            strf("char%d.%.*s", i + 1, static_cast<int>(mon.size()), mon.data());
        if (disk::kind_of(archive) != disk::kind::none) {
            return true;
        }
    }
    // Lines are numbered from 1 but stored from 0. A number below 1 or past the end leaves no SL
    // line to read, and the character then counts as new.
    const int sl_line = input.layout.line[static_cast<std::size_t>(line_sl)];
    const std::vector<text_line>& lines = input.lines;
    if (sl_line < 1 || static_cast<std::size_t>(sl_line) > lines.size()) {
        return false;
    }
    std::string_view text = lines[static_cast<std::size_t>(sl_line - 1)].text;
    // Space at the end of the line would keep ends_with from matching the comment.
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    // The comment turn gives the SL line of every file it writes for the next month.
    return text.ends_with(schema_row(line_sl).comment);
}

// A new character's values outside the ranges he may start with.
void starting_ranges(const month_state& state, int i, std::vector<problem>& found) {
    // The ranges apply only to a start. A character with a month behind him may rightly lie
    // outside them, so he is not judged.
    if (has_played_a_month(state.inputs.character(i), i)) {
        return;
    }
    const char_layout& layout = state.inputs.character(i).layout;
    const int endurance_at = layout.line[static_cast<std::size_t>(line_endurance)];
    // A reader's warning carries a line number but not which value it concerns, so the one about
    // endurance is known by standing on the endurance line.
    const bool endurance_warned =
        std::any_of(layout.warnings.begin(), layout.warnings.end(),
                    [endurance_at](const read_problem& read) { return read.line == endurance_at; });
    for (const range_problem& p : new_character_problems(state.character(i))) {
        // An endurance above the maximum is the reader's warning for every character already.
        if (p.line == line_endurance && endurance_warned) {
            continue;
        }
        // Every other value is reported at its own line, with a reminder that nothing is corrected
        // before play.
        found.push_back(
            warning_at(state, i, p.line, p.message + "; the month plays it as written"));
    }
}

// The rows run in this order, which is also the order of the warnings. The size must be raised
// with each new row: too small does not compile, and too large leaves a null pointer that
// character_warnings would call.
const std::array<character_rule, 5> rules = {rest_of_order_line, action_warnings, shared_name,
                                             mistress_and_lover, starting_ranges};

} // namespace

// The span refers to the static table, so it stays valid after the call.
std::span<const character_rule> character_rules() {
    return rules;
}

// The list follows the rules, not the lines of the file, so a later entry may point to an earlier
// line.
std::vector<problem> character_warnings(const month_state& state, int i) {
    std::vector<problem> found;
    const std::string file = char_file_name(i + 1);
    // What the reader noted has a line and a text but no file name, so the name is added here.
    for (const read_problem& read : state.inputs.character(i).layout.warnings) {
        found.push_back({file, read.line, read.what, severity::warning});
    }
    for (character_rule rule : character_rules()) {
        rule(state, i, found);
    }
    return found;
}

std::vector<problem> folder_warnings(const month_state& state, bool counts_as_meant) {
    std::vector<problem> found;
    for (const problem& read : state.inputs.ladies_problems) {
        // Problems of the ladies file at error level are not passed on by this function.
        if (read.level == severity::warning && counts_as_meant) {
            found.push_back(read);
        }
    }
    for (int k = 0; k < state.lady_count(); ++k) {
        const lady_rec& lady = state.lady(k);
        // NONE is let through before the search because it means no lover. The warning comes even
        // if nobody courts the lady this month; an order that does court her is refused by the
        // order check.
        if (lady.suitor != "NONE" && state.find_character_named(lady.suitor) < 0) {
            found.push_back({"ladies.tqf",
                             state.inputs.lady_places[static_cast<std::size_t>(k)].suitor_line,
                             strf("%s's lover \"%s\" is no character's name (nor NONE); a "
                                  "character who courts her stops the month",
                                  lady.lname.c_str(), lady.suitor.c_str()),
                             severity::warning});
        }
    }
    // A file typed in without raising the count is not read.
    for (int k = state.character_count() + 1; counts_as_meant && k <= max_entries; ++k) {
        // With 12 characters the search starts at number 13. A gap does not end it, so the file of
        // 15 is reported even if 13 and 14 do not exist; numbers above max_entries are not looked
        // for.
        if (disk::kind_of(char_file_name(k)) != disk::kind::none) {
            found.push_back({char_file_name(k), 0,
                             strf("CTRL.TQF names %d character%s, so this file is not read and "
                                  "plays no part in the month",
                                  state.totnum, state.totnum == 1 ? "" : "s"),
                             severity::warning});
        }
    }
    return found;
}
