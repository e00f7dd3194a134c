/*
 * Turns the facts gathered about a letter into the text mailed to the player, in three forms:
 * orders written into his file, orders kept for a later month, and a letter that came too late. It
 * works on the facts alone, reading and writing no file. For written orders, the weeks found wrong
 * are worked out first, and that one list then steers both the table and the closing advice. The
 * forms read the facts differently: a problem's line is matched against the file's order lines for
 * written orders, but is itself a week number for kept ones.
 */
#include "orders/reply.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "data/charfile.hpp"

namespace {

// Takes off spaces only. Rows are padded to a column, so a row with nothing in its last column
// would otherwise end in blanks.
std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

std::string count_words(std::size_t count, const char* one, const char* many) {
    return strf("%zu %s", count, count == 1 ? one : many);
}

} // namespace

// {1} gives "week 1", {1, 3} gives "weeks 1 and 3" and {1, 2, 4} gives "weeks 1, 2 and 4". An
// empty list gives an empty text, so callers with something else to say must test for that first.
std::string weeks_words(const std::vector<int>& weeks) {
    if (weeks.empty()) {
        return {};
    }
    std::string words = weeks.size() == 1 ? "week " : "weeks ";
    for (std::size_t n = 0; n < weeks.size(); ++n) {
        if (n > 0) {
            words += n + 1 == weeks.size() ? " and " : ", ";
        }
        words += std::to_string(weeks[n]);
    }
    return words;
}

// A week is wrong when an error, not a warning, stands on the line of the file that holds its
// order.
std::vector<int> wrong_weeks(const reply_facts& facts) {
    std::vector<int> weeks;
    for (int w = 1; w <= 4; ++w) {
        const int line = facts.order_lines[static_cast<std::size_t>(w - 1)];
        const bool wrong =
            std::any_of(facts.problems.begin(), facts.problems.end(),
                        [line](const reply_problem& p) { return !p.warning && p.line == line; });
        if (line > 0 && wrong) {
            weeks.push_back(w);
        }
    }
    return weeks;
}

// A value is shown when the letter gave it or when it is not 0, so a 0 the player asked for is
// confirmed and an untouched 0 is left out. Used for written and for kept orders alike.
std::string money_lines(const reply_facts& facts) {
    std::string text;
    if (facts.consp_given || facts.consp != 0) {
        text += facts.consp == 1 ? "  show off  yes (conspicuous consumption)\n"
                : facts.consp == 0
                    ? "  show off  no\n"
                    : strf("  show off  %d (line 3 holds neither 1 nor 0)\n", facts.consp);
    }
    if (facts.purchase_given || facts.purchase != 0) {
        text += strf("  spend     %d crown%s", facts.purchase, facts.purchase == 1 ? "" : "s");
        text += facts.purchase_words.empty() ? "\n" : " (" + facts.purchase_words + ")\n";
    }
    return text;
}

namespace {

// The orders as they now stand, week by week, and the money lines.
std::string orders_table(const reply_facts& facts, const std::vector<int>& wrong) {
    // The text built for the month is a temporary; it lives until the whole strf call is done, so
    // its c_str() may be passed here.
    std::string text =
        strf("Orders of %s (%s, player %s)%s, as they now stand:\n\n", facts.name.c_str(),
             char_file_name(facts.number).c_str(), facts.player.c_str(),
             facts.month.empty() ? "" : (" for " + facts.month).c_str());
    for (int w = 1; w <= 4; ++w) {
        const auto k = static_cast<std::size_t>(w - 1);
        std::string words;
        // Being wrong goes before the forecast. For a week that is not wrong, the last column
        // stays empty when the check could not be made.
        if (std::find(wrong.begin(), wrong.end(), w) != wrong.end()) {
            words = "cannot be played as written, see below";
        } else if (facts.checked) {
            words = facts.forecast[k];
        }
        // The order is padded to 24 characters so that the words line up; a longer order is not
        // cut but pushes its words to the right.
        text += without_trailing_blanks(
                    strf("  week %d  %-24s  %s", w, facts.orders[k].c_str(), words.c_str())) +
                "\n";
    }
    text += money_lines(facts);
    text += "\n";
    return text;
}

// Which weeks the letter gave and which kept their orders; nothing when it gave all four.
std::string given_and_kept(const reply_facts& facts) {
    // With weeks 1 and 3 given, the text is "Your letter gives weeks 1 and 3; weeks 2 and 4 keep
    // the orders they had." A letter with only money lines gives "no week".
    std::vector<int> given;
    std::vector<int> kept;
    for (int w = 1; w <= 4; ++w) {
        (facts.given[static_cast<std::size_t>(w - 1)] ? given : kept).push_back(w);
    }
    std::string text;
    if (!kept.empty()) {
        text +=
            "Your letter gives " + (given.empty() ? std::string("no week") : weeks_words(given));
        text +=
            "; " + weeks_words(kept) +
            (kept.size() == 1 ? " keeps the order it had.\n\n" : " keep the orders they had.\n\n");
    }
    return text;
}

// The check's problems that are warnings (`warnings`) or errors, under their heading.
std::string problem_list(const reply_facts& facts, bool warnings, std::size_t count) {
    // `count` is the caller's tally of the same kind of problem and must agree with the lines
    // listed below it; 0 leaves out the heading as well.
    if (count == 0) {
        return "";
    }
    std::string text = warnings ? "The check has " + count_words(count, "warning", "warnings")
                                : "The check finds " + count_words(count, "error", "errors");
    text += ":\n";
    for (const reply_problem& problem : facts.problems) {
        if (problem.warning == warnings) {
            text += "  " + problem.text + "\n";
        }
    }
    return text;
}

// What is to be done about the errors: the weeks he is to send again, the rest the game
// master's.
std::string errors_ending(const reply_facts& facts, const std::vector<int>& wrong,
                          std::size_t errors) {
    // The errors that are not about a wrong week's order are the game master's to mend.
    std::size_t others = 0;
    for (const reply_problem& problem : facts.problems) {
        // Compared by the file's line, as in wrong_weeks, so an error on a wrong week's line is
        // left to the player and not counted among the others.
        const bool on_wrong_week = std::any_of(wrong.begin(), wrong.end(), [&](int w) {
            return facts.order_lines[static_cast<std::size_t>(w - 1)] == problem.line;
        });
        others += !problem.warning && !on_wrong_week ? 1 : 0;
    }
    // With no wrong week, every error is the game master's, so the total decides between "error"
    // and "errors"; below, only the others are counted.
    if (wrong.empty()) {
        return "Your orders are written into your character file, but the month cannot be "
               "played until the game master mends the " +
               std::string(errors == 1 ? "error" : "errors") + " above.\n";
    }
    const std::string weeks = weeks_words(wrong);
    std::string text = "Your orders are written into your character file as they stand, but " +
                       weeks + (wrong.size() == 1 ? " is" : " are") +
                       " wrong and the month cannot be played until " +
                       (wrong.size() == 1 ? "it is" : "they are") +
                       " mended: send corrected orders for " + weeks + ".\n";
    if (others > 0) {
        text += "The game master will mend the other " +
                std::string(others == 1 ? "error" : "errors") + " in your file.\n";
    }
    return text;
}

} // namespace

// The table and the weeks given come first in either case. When the check could not be made, the
// text ends there, without a list of problems or a verdict.
std::string reply_text(const reply_facts& facts) {
    const std::vector<int> wrong = wrong_weeks(facts);
    std::string text = orders_table(facts, wrong) + given_and_kept(facts);
    if (!facts.checked) {
        return text + "The orders are written into your character file, but the game's files "
                      "cannot be checked just now; the game master will check them before the "
                      "month is played.\n";
    }
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const reply_problem& problem : facts.problems) {
        ++(problem.warning ? warnings : errors);
    }
    text += problem_list(facts, false, errors) + problem_list(facts, true, warnings);
    // The blank line parts the lists from the closing words; without a list, the table has already
    // left one.
    if (errors + warnings > 0) {
        text += "\n";
    }
    if (errors == 0) {
        return text + (warnings == 0 ? "The orders pass the check.\n"
                                     : "The orders pass the check; the warnings above are worth "
                                       "a look.\n");
    }
    return text + errors_ending(facts, wrong, errors);
}

// `now` is the month in play and facts.month the one the letter is for. The vector `kept` holds
// the weeks the letter does not give, which go into the sentence on what the new file will hold.
std::string kept_reply_text(const reply_facts& facts, const std::string& now) {
    std::string text =
        strf("Orders of %s (%s, player %s) for %s, kept for that month:\n\n", facts.name.c_str(),
             char_file_name(facts.number).c_str(), facts.player.c_str(), facts.month.c_str());
    std::vector<int> kept;
    for (int w = 1; w <= 4; ++w) {
        const auto k = static_cast<std::size_t>(w - 1);
        if (facts.given[k]) {
            text +=
                without_trailing_blanks(strf("  week %d  %s", w, facts.orders[k].c_str())) + "\n";
        } else {
            kept.push_back(w);
        }
    }
    text += money_lines(facts);
    text += "\n";
    text += "The month being played now is " + now +
            ", so your character file does not hold the "
            "orders of " +
            facts.month +
            " yet. The game master keeps them aside and they are "
            "written into your file when the month before " +
            facts.month + " has been played";
    text += kept.empty() ? ".\n"
                         : "; " + weeks_words(kept) + " will hold the order the new file gives " +
                               (kept.size() == 1 ? "it" : "them") + " (regimental duties).\n";
    // Only the action codes have been looked at by now, so having no problems here promises no
    // more than a check later on.
    if (facts.problems.empty()) {
        return text + "They are checked when they are written in; a later letter for " +
               facts.month + " replaces the weeks it gives.\n";
    }
    std::vector<int> wrong;
    text += "\nThese cannot be played as written:\n";
    for (const reply_problem& problem : facts.problems) {
        text += "  " + problem.text + "\n";
        // A week with two wrong actions has two problems but is to be named once in the request
        // below. The weeks come out in rising order because keep_weeks adds the problems week by
        // week.
        if (std::find(wrong.begin(), wrong.end(), problem.line) == wrong.end()) {
            wrong.push_back(problem.line);
        }
    }
    return text + "\nSend corrected orders for " + weeks_words(wrong) +
           " with the line \"month: " + facts.month + "\"; a later letter for " + facts.month +
           " replaces the weeks it gives.\n";
}

// The orders shown are those of the character file, put into the facts by letter_for_other_month,
// and all four weeks are listed whatever the letter gave.
std::string late_reply_text(const reply_facts& facts, const std::string& now) {
    std::string text = strf("Your letter for %s (%s, player %s) is for %s, which has been played "
                            "already.\n\n",
                            facts.name.c_str(), char_file_name(facts.number).c_str(),
                            facts.player.c_str(), facts.month.c_str());
    text += "Nothing was changed: a month once played is not played again for a late letter. "
            "The month being played now is " +
            now +
            ", and the game master plays it with the "
            "orders your character file holds:\n\n";
    for (int w = 1; w <= 4; ++w) {
        text += without_trailing_blanks(strf(
                    "  week %d  %s", w, facts.orders[static_cast<std::size_t>(w - 1)].c_str())) +
                "\n";
    }
    // The month line is spelled with the words of the month in play, so that a player who copies
    // it into his next letter has it read for that month.
    text += "\nIf you want your letter's orders for " + now +
            ", send them again with the line "
            "\"month: " +
            now + "\".\n";
    return text;
}
