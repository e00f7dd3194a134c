/*
 * Builds the text of a player's letter from a kept month, its logged duels and the story told of
 * it. make_letter gathers one character's data in a context, then goes week by week through the
 * told lines, the duels he fought and the challenges he left unanswered, and ends the news with
 * his mistress, his accounts and his standing. The cast, the kept sheets and the log's own text
 * follow unwrapped, each under a heading made by section. Names are compared as the files write
 * them and made readable only for the words on the page.
 */
#include "letters/letter.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "base/console.hpp"
#include "letters/accounts_told.hpp"
#include "letters/cast_table.hpp"
#include "report/summary.hpp"
#include "week/orders.hpp"

namespace letters {

namespace {

// Its length is also the width on which centred places the heading, so the two change together.
const std::string rule(70, '=');
// Holds two words together on one line of the letter; written as a blank.
constexpr char no_break = '\x01';

// Holds references into the month, so it must not outlive the call of make_letter that fills it.
// `name` is the form to compare with the log and the records; `readable` is only for printing.
struct context {
    const kept_month& month;
    const kept_character& me;
    std::string name;     // his name as the files write it
    std::string readable; // as people read it
};

// The readable name of whoever bears `name` in the files (a character or a lady).
std::string who(const std::string& name) {
    return readable(name);
}

// The pointer leads into `ladies` and holds only as long as that vector is unchanged; null when no
// lady bears exactly this name.
const lady_rec* lady_named(const std::vector<lady_rec>& ladies, const std::string& name) {
    for (const auto& lady : ladies) {
        if (lady.lname == name) {
            return &lady;
        }
    }
    return nullptr;
}

// The numbers the duel actions of an order name.
std::vector<int> challenged(const std::string& order) {
    std::vector<int> numbers;
    for (const std::string& action : split_actions(order)) {
        if (action.substr(0, 3) != "DUL") {
            continue;
        }
        // An action without a number, or with one that does not fit, adds nothing to the list.
        const auto n = duel_opponent(action);
        if (n && n->fits) {
            numbers.push_back(n->value);
        }
    }
    return numbers;
}

bool names(const std::vector<int>& numbers, int number) {
    for (int n : numbers) {
        if (n == number) {
            return true;
        }
    }
    return false;
}

// Joins the wounds as a sentence does: three of them read "A, B and C", two "A and B". The mark
// between number and "pts" keeps wrap from parting them at a line's end. The callers ask only when
// there is at least one wound.
std::string wound_list(const std::vector<const wound*>& wounds) {
    std::string text;
    for (std::size_t k = 0; k < wounds.size(); ++k) {
        if (k > 0) {
            text += k + 1 == wounds.size() ? " and " : ", ";
        }
        text += strf("%d%cpts in the %s", wounds[k]->damage, no_break, wounds[k]->where.c_str());
    }
    return text;
}

// Tells one duel from his side, whichever fighter the log put first: the cause, who yielded, the
// wounds both ways, the endurance left and the points won. `out` must be the outcome of this same
// duel, with its a and b as in `d`.
std::string duel_lines(const context& c, const logged_duel& d, const duel_outcome& out) {
    const std::string& other_name = d.opponent_of(c.name);
    const std::string other = who(other_name);
    std::string text = strf("Week %d: you fought %s", d.week, other.c_str());
    switch (d.why) {
    case logged_duel::cause::challenge:
        text += ", a challenge you had both given.";
        break;
    case logged_duel::cause::enemies:
        text += ", whose regiment is the enemy of yours, when you met in society.";
        break;
    case logged_duel::cause::doorstep:
        text += strf(" on %s's doorstep, as rivals for her favour.", who(d.lady).c_str());
        break;
    }
    // An empty loser means the log names none; that must not count as a win, or the points line
    // below could appear for an undecided duel.
    const bool won = !d.loser.empty() && d.loser != c.name;
    if (d.loser.empty()) {
        text += " The log does not tell how it ended.";
    } else {
        const std::string yielded = won ? other : std::string("You");
        const std::string when = d.rounds == 0   ? std::string(" before a blow was struck")
                                 : d.rounds == 1 ? std::string(" after 1 round")
                                                 : strf(" after %d rounds", d.rounds);
        text += " " + yielded + " yielded" + when + ": " + (won ? "you won." : other + " won.");
    }
    std::vector<const wound*> taken;
    std::vector<const wound*> given;
    for (const wound& w : d.wounds) {
        // Wounds are sorted by who received them, compared with the names as the log writes them.
        if (w.defender == c.name) {
            taken.push_back(&w);
        } else if (w.defender == other_name) {
            given.push_back(&w);
        }
    }
    text +=
        taken.empty() ? " You were not wounded." : " You were wounded: " + wound_list(taken) + ".";
    text += given.empty() ? " You did not wound " + other + "."
                          : " You wounded " + other + ": " + wound_list(given) + ".";
    // The outcome is kept by the fighters' places in the log, so his own value is end_b when he
    // was the second fighter.
    const bool first = d.a == c.name;
    const std::optional<int>& mine = first ? out.end_a : out.end_b;
    const std::optional<int>& his = first ? out.end_b : out.end_a;
    // Either endurance may be unknown on its own, so each of the four cases has its sentence and
    // no number is made up.
    if (mine && his) {
        text += strf(" Endurance after the duel: yours %d, %s's %d.", *mine, other.c_str(), *his);
    } else if (mine) {
        text += strf(" Endurance after the duel: yours %d; %s's the kept files do not tell.", *mine,
                     other.c_str());
    } else if (his) {
        text += strf(" Endurance after the duel: %s's %d; yours the kept files do not tell.",
                     other.c_str(), *his);
    } else {
        text += " The kept files do not tell the endurance after it.";
    }
    if (won && out.points) {
        text += strf(" The win brought you %d%cSP and 1 of expertise.", *out.points, no_break);
    }
    return wrap(text, "", "        ");
}

// Challenges to him in week w that he did not answer (his own are told with his week).
std::string challenge_lines(const context& c, int w) {
    std::string text;
    const std::string& order = c.me.before.week_act[static_cast<std::size_t>(w - 1)];
    // A challenge given by both sides is a duel and is told by duel_lines; only a challenge that
    // his own order of the week did not return belongs here.
    const std::vector<int> mine = challenged(order);
    for (const kept_character& other : c.month.characters) {
        if (other.number == c.me.number || !other.has_before) {
            continue;
        }
        const std::string& his = other.before.week_act[static_cast<std::size_t>(w - 1)];
        if (names(challenged(his), c.me.number) && !names(mine, other.number)) {
            text += wrap(strf("Week %d: %s challenged you; you did not answer.", w,
                              who(other.before.name).c_str()),
                         "", "        ");
        }
    }
    return text;
}

// Compares the mistress he had with the one he has after the month. Unchanged gives one sentence,
// or nothing when both are NONE. A change from one lady to another gives two: the new one won,
// then the old one lost.
std::string lady_lines(const context& c) {
    const std::string& before = c.me.before.mistress;
    const std::string& after = c.me.after.mistress;
    std::string text;
    if (before == after) {
        if (after != "NONE") {
            text = strf("Your mistress %s stays with you.", who(after).c_str());
        }
        return text.empty() ? text : wrap(text, "", "        ");
    }
    if (after != "NONE") {
        text = strf("You won the favour of %s: she is your mistress now.", who(after).c_str());
    }
    if (before != "NONE") {
        if (!text.empty()) {
            text += " ";
        }
        const lady_rec* lady = lady_named(c.month.ladies_after, before);
        // Another man is named only when her record after the month gives a suitor who is neither
        // NONE nor himself; otherwise the sentence just ends.
        const bool taken = lady != nullptr && lady->suitor != "NONE" && lady->suitor != c.name;
        text += after != "NONE" ? strf("%s is no longer your mistress", who(before).c_str())
                                : strf("You lost %s", who(before).c_str());
        text += taken ? strf(": she is %s's now.", who(lady->suitor).c_str()) : std::string(".");
    }
    return wrap(text, "", "        ");
}

std::string money_and_standing(const context& c) {
    const char_rec& was = c.me.before;
    const char_rec& is = c.me.after;
    std::string text;
    // Widened before subtracting, so that two fortunes far apart cannot overflow the difference.
    const long long change = static_cast<long long>(is.wealth) - was.wealth;
    text += wrap(strf("Wealth: %d before the month, %d after (%s%lld).", was.wealth, is.wealth,
                      change > 0 ? "+" : "", change),
                 "", "        ");
    int points = 0;
    // The total is read off his sheet's footing; without a sheet or a readable footing the
    // sentence stops at the social level.
    const bool have_points = c.me.has_sheet && sheet_status_points(c.me.sheet, points);
    std::string sl = strf("Social level: %d before the month, %d after", was.sl, is.sl);
    sl += have_points ? strf("; this month's status points: %d.", points) : std::string(".");
    text += wrap(sl, "", "        ");
    // Next month's sheet: SP of at least 3 x SL + 3 raise it, fewer than SL lower it.
    const long long s = is.sl;
    // With a social level of 5 this is 18: 18 points or more raise it to 6, 5 to 17 keep it, fewer
    // than 5 lower it to 4.
    const long long raise = 3 * s + 3;
    std::string next;
    // From -2 downwards the raising bound is no higher than the level itself (-2 gives -3), so
    // there is no range that keeps the level and the sentence leaves it out.
    if (raise <= s) {
        next = strf("Next month: %lld status points or more raise your social level to %lld; "
                    "fewer lower it to %lld.",
                    raise, s + 1, s - 1);
    } else {
        next = strf("Next month: %lld status points or more raise your social level to %lld; "
                    "%lld to %lld keep it at %lld; fewer than %lld lower it to %lld.",
                    raise, s + 1, s, raise - 1, s, s, s - 1);
    }
    text += wrap(next, "", "        ");
    return text;
}

std::string section(const std::string& title, const std::string& content) {
    std::string text = "\n" + rule + "\n" + title + "\n" + rule + "\n\n";
    text += content;
    // Content cut off without a line feed would run into the next section's rule; empty content
    // gets no extra line.
    if (!content.empty() && content.back() != '\n') {
        text += "\n";
    }
    return text;
}

// A line of the heading, centred on the width of the rules.
std::string centred(const std::string& line) {
    const std::size_t length = settings::text_length(line);
    // The test comes before the subtraction because the sizes are unsigned: a line longer than the
    // rule gets no padding instead of a huge one. A length of 10 gives 30 blanks.
    const std::size_t pad = length < rule.size() ? (rule.size() - length) / 2 : 0;
    return std::string(pad, ' ') + line + "\n";
}

// Where the orders go: the game master's name and his address, each line of it indented.
std::string closing(const settings::campaign_settings& names) {
    const std::string& master = names.master_name;
    const std::string& address = names.master_address;
    if (master.empty() && address.empty()) {
        return {};
    }
    std::string text = "\n" + rule + "\n";
    text +=
        master.empty() ? "Orders to:\n" : "Orders to " + master + (address.empty() ? ".\n" : ":\n");
    // A master without an address gets a full stop and this loop adds nothing; an address without
    // a master still stands under "Orders to:".
    std::istringstream lines(address);
    for (std::string line; std::getline(lines, line);) {
        text += "    " + line + "\n";
    }
    return text;
}

} // namespace

std::string readable(const std::string& name) {
    // trim works in place, so it gets a copy and the caller keeps the name as the files write it.
    std::string text = name;
    trim(text);
    return text;
}

bool sheet_status_points(const std::string& sheet, int& points) {
    // The first such pair of dashes marks the footing; the totals stand on the line right below
    // it, money first and status points second.
    const std::size_t dashes = sheet.find("----        ----");
    if (dashes == std::string::npos) {
        return false;
    }
    const std::size_t start = sheet.find('\n', dashes);
    if (start == std::string::npos) {
        return false;
    }
    const std::size_t end = sheet.find('\n', start + 1);
    // When the totals are the last line and have no line feed, `end` is npos and the count is
    // huge; substr then simply takes the rest of the sheet.
    std::istringstream totals(sheet.substr(start + 1, end - start - 1));
    std::string money;
    std::string sp;
    if (!(totals >> money >> sp)) {
        return false;
    }
    // The whole word must be a number that fits an int. A word such as "12x" gives false although
    // `points` has been set to 12, so use `points` only when this returns true.
    const auto [last, error] = std::from_chars(sp.data(), sp.data() + sp.size(), points);
    return error == std::errc() && last == sp.data() + sp.size();
}

// Splits at white space, so line feeds and runs of blanks in `text` become single blanks. Text
// without a word gives an empty string, without even the `first` prefix. Each line given back ends
// in a line feed.
std::string wrap(const std::string& text, const std::string& first, const std::string& rest,
                 std::size_t width) {
    std::istringstream words(text);
    std::string word;
    std::string out;
    std::string line = first;
    bool line_has_word = false;
    while (words >> word) {
        // The blank before the word counts too. A line that holds only its prefix is never broken,
        // which is how a word that is too long gets placed at all instead of leaving an empty line
        // behind.
        if (line_has_word && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = rest;
            line_has_word = false;
        }
        // Only now, after the splitting and measuring, does the mark become a blank; done earlier,
        // the two words could be parted. The length stays the same.
        std::replace(word.begin(), word.end(), no_break, ' ');
        line += (line_has_word ? " " : "") + word;
        line_has_word = true;
    }
    if (line_has_word) {
        out += line + "\n";
    }
    return out;
}

std::string month_cast(const kept_month& month) {
    std::vector<char_rec> cast;
    for (const kept_character& k : month.characters) {
        // A character without a record for the next month stands as he was before this one, so the
        // cast keeps its numbering.
        cast.push_back(k.has_after ? k.after : k.before);
    }
    return cast_table(cast, month.players);
}

// Without a readable control file the count is -1 and each character is taken for a player's: a
// letter too many rather than one missing.
bool is_player(const kept_month& month, int number) {
    return month.players < 0 || number <= month.players;
}

std::string make_letter(const kept_month& month, const std::vector<logged_duel>& duels,
                        const month_story& story, int number,
                        const settings::campaign_settings& names) {
    // Numbers start at 1, places at 0. A number outside the month makes at() throw.
    const kept_character& me = month.characters.at(static_cast<std::size_t>(number - 1));
    const context c{month, me, me.before.name, readable(me.before.name)};
    const std::string when = month_words(month.id);

    std::string text;
    if (!names.campaign_name.empty()) {
        text += centred(names.campaign_name);
    }
    text += centred(when) + "\n";
    text += "Player:     " + me.before.player + "\n";
    text += "Character:  " + c.readable + " (" + c.name + "), " + readable(me.before.rank) +
            ", regiment " + me.before.regt + "\n";
    text += strf("Number:     %d (orders name you so: TDY%d, DUL%d)\n", number, number, number);

    std::string news;
    const auto& weeks = story.weeks.at(static_cast<std::size_t>(number - 1));
    for (int w = 1; w <= 4; ++w) {
        const std::vector<std::string>& lines = weeks[static_cast<std::size_t>(w - 1)];
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // The first line of a week is its heading and stands at the margin; the sentences
            // under it are indented.
            news += k == 0 ? wrap(lines[k], "", "    ") : wrap(lines[k], "    ", "        ");
        }
        for (std::size_t k = 0; k < duels.size(); ++k) {
            const logged_duel& d = duels[k];
            if (d.week == w && d.fought_by(c.name)) {
                // Story and log run side by side by index. A duel the story has no outcome for is
                // told with everything unknown.
                news += duel_lines(c, d, k < story.duels.size() ? story.duels[k] : duel_outcome{});
            }
        }
        news += challenge_lines(c, w);
    }
    news += lady_lines(c);
    const std::vector<std::string> accounts = account_lines(month, number);
    if (!accounts.empty()) {
        news += "Your money and status points, row by row of your results sheet:\n";
        for (const std::string& line : accounts) {
            news += wrap(line, "    ", "        ");
        }
    }
    news += money_and_standing(c);
    text += section("THIS MONTH, " + when, news);
    text +=
        section("THE CAST, as it stands for " + month_words(month.id.next()), month_cast(month));

    text += section("YOUR RESULTS SHEET, " + when, me.has_sheet ? me.sheet : "(not kept)\n");
    std::string mine;
    for (const logged_duel& d : duels) {
        if (d.fought_by(c.name)) {
            // Here the log's own words are copied for the whole month, without the wrapping and
            // rewording of the news above.
            mine += d.text;
        }
    }
    text += section("YOUR DUELS, " + when + ", as the duel log tells them",
                    mine.empty() ? std::string("(no duels)\n") : mine);
    text += section("THE GOSSIP SHEET, " + when, month.gossip);
    text += section("THE SUMMARY LIST, " + when, month.summary);
    text += closing(names);
    return text;
}

} // namespace letters
