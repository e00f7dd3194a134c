/*
 * Turns a kept month into the small summary the page draws, writes that as lines of text closed by
 * a fingerprint, and reads such text back. Reading has two stages: the fingerprint must match the
 * body before read_whole_summary parses it, and the parser's helpers advance one shared
 * line_reader, so they must take lines in the order summary_text writes them. The row and duel
 * helpers in `lines` also serve the file that holds several months at once, so changing what they
 * write changes both layouts and needs both version lines raised. A refused text leaves its reason
 * in `why`.
 */
#include "letters/page_summary.hpp"

#include <string_view>

#include "data/months.hpp"
#include "letters/summary_lines.hpp"

namespace letters {

namespace {

using namespace lines;

// These words are part of the file layout: cause_of knows no others, so renaming one makes
// summaries already written unreadable. A value outside the enum also ends up as "challenge".
const char* cause_word(logged_duel::cause why) {
    switch (why) {
    case logged_duel::cause::enemies:
        return "enemies";
    case logged_duel::cause::doorstep:
        return "doorstep";
    case logged_duel::cause::challenge:
        break;
    }
    return "challenge";
}

// Inverts cause_word by trying each cause, so the two cannot disagree on spelling. A new cause has
// to join this list too, or its duels are written but refused on reading. `why` is left alone when
// no word matches.
bool cause_of(std::string_view word, logged_duel::cause& why) {
    for (const logged_duel::cause c : {logged_duel::cause::challenge, logged_duel::cause::enemies,
                                       logged_duel::cause::doorstep}) {
        if (word == cause_word(c)) {
            why = c;
            return true;
        }
    }
    return false;
}

// Raised whenever the summary's layout changes: a summary of another version is made again.
const std::string version_line = "campaign page summary 2";

bool read_character(line_reader& in, page_character& c, bool standings) {
    std::string_view line = in.next();
    line.remove_prefix(std::string_view("character ").size()); // the caller saw the key
    if (!row_numbers(line, c)) {
        return false;
    }
    in.skip();
    if (!in.value("name", c.name) || !in.value("player", c.player)) {
        return false;
    }
    // A "before" row has no standings lines, so reading on would swallow the next row or duel.
    if (!c.after) {
        return true;
    }
    // Unwanted standings are still stepped over, because the next row starts after them; the three
    // fields stay empty.
    if (!standings) {
        return in.skip_value("regt") && in.skip_value("rank") && in.skip_value("mistress");
    }
    return in.value("regt", c.regt) && in.value("rank", c.rank) && in.value("mistress", c.mistress);
}

// What read_summary reads once the text is known to be whole.
bool read_whole_summary(std::string_view body, const month_id& id, const std::string& source,
                        month_summary& summary, std::string& why, bool standings = true);

} // namespace

namespace lines {

// Takes the numbers off the front of its own copy of the view, so "17 5 1200 after" gives number
// 17, sl 5, wealth 1200 and `after` true. Any other last word, or text behind it, refuses the row,
// and `c` may then be partly filled.
bool row_numbers(std::string_view line, page_character& c) {
    if (!take_int(line, c.number) || !take_int(line, c.sl) || !take_int(line, c.wealth)) {
        return false;
    }
    const std::string_view when = next_word(line);
    if ((when != "after" && when != "before") || !line.empty()) {
        return false;
    }
    c.after = when == "after";
    return true;
}

// `key` brings its own trailing space: "same " with 17, 5 and 1200 gives "same 17 5 1200 after".
void append_row(std::string& text, const char* key, const page_character& c) {
    text += key;
    text += std::to_string(c.number);
    text += ' ';
    text += std::to_string(c.sl);
    text += ' ';
    text += std::to_string(c.wealth);
    text += c.after ? " after\n" : " before\n";
}

bool read_duel(line_reader& in, page_duel& d) {
    std::string_view line = in.next();
    line.remove_prefix(std::string_view("duel ").size()); // the caller saw the key
    if (!take_int(line, d.week) || !cause_of(next_word(line), d.why) || !line.empty()) {
        return false;
    }
    in.skip();
    // The lady's line exists for doorstep duels alone, just as append_duel writes it; expecting it
    // elsewhere would refuse a good duel.
    if (d.why == logged_duel::cause::doorstep && !in.value("lady", d.lady)) {
        return false;
    }
    if (!in.value("a", d.a) || !in.value("b", d.b)) {
        return false;
    }
    // A missing winner line is no failure: it leaves `winner` empty, which is the case where
    // append_duel leaves the line out.
    return !in.starts("winner") || in.value("winner", d.winner);
}

void append_duel(std::string& text, const page_duel& d) {
    text += "duel ";
    text += std::to_string(d.week);
    text += ' ';
    text += cause_word(d.why);
    text += '\n';
    if (d.why == logged_duel::cause::doorstep) {
        text += "lady " + escaped(d.lady) + "\n";
    }
    text += "a " + escaped(d.a) + "\nb " + escaped(d.b) + "\n";
    if (!d.winner.empty()) {
        text += "winner " + escaped(d.winner) + "\n";
    }
}

} // namespace lines

bool read_summary(const std::string& text, const month_id& id, const std::string& source,
                  month_summary& summary, std::string& why) {
    // Cleared first, so nothing of an earlier read survives; after a refusal the summary may still
    // hold the rows read before it.
    summary = month_summary{};
    summary.id = id;
    std::string_view body;
    std::string_view print;
    if (!end_line_of(text, body, print) ||
        print !=
            (body.find('\r') == std::string_view::npos ? fingerprint(body) : body_print(body))) {
        why = "it is cut short or not as it was made";
        return false;
    }
    return read_whole_summary(body, id, source, summary, why);
}

// `ids` and `sources` must be at least as long as `texts`, index for index. A refused text gets
// its own reason and false without stopping the others. Months before `standings_from` come
// without standings: with five texts and a value of 4, only the last has them.
std::vector<bool> read_summaries(const std::vector<std::string>& texts,
                                 const std::vector<month_id>& ids,
                                 const std::vector<std::string>& sources,
                                 std::vector<month_summary>& summaries,
                                 std::vector<std::string>& whys, std::size_t standings_from) {
    const std::size_t n = texts.size();
    summaries.assign(n, month_summary{});
    whys.assign(n, std::string());
    std::vector<bool> read(n, false);
    std::vector<std::string_view> bodies(n);
    std::vector<std::string_view> prints(n);
    std::vector<bool> ended(n, false);
    // The summaries' fingerprints taken side by side; a body with CR LF line ends on its own.
    std::vector<std::string_view> plain;
    // Leads from a place in `plain` back to its text: if text 1 of three holds a '\r', this is {0,
    // 2} and the second print belongs to text 2.
    std::vector<std::size_t> plain_of;
    for (std::size_t k = 0; k < n; ++k) {
        summaries[k].id = ids[k];
        ended[k] = end_line_of(texts[k], bodies[k], prints[k]);
        if (ended[k] && bodies[k].find('\r') == std::string_view::npos) {
            plain.push_back(bodies[k]);
            plain_of.push_back(k);
        }
    }
    const std::vector<std::string> plain_prints = fingerprints(plain);
    std::vector<std::string> made(n);
    for (std::size_t j = 0; j < plain_of.size(); ++j) {
        made[plain_of[j]] = plain_prints[j];
    }
    for (std::size_t k = 0; k < n; ++k) {
        // Still empty here means the body was left out of the joint run because of a '\r'.
        if (ended[k] && made[k].empty()) {
            made[k] = body_print(bodies[k]);
        }
        // `ended` has to be asked as well: a text without an end line has an empty `made`, which
        // an empty print would match.
        if (!ended[k] || prints[k] != made[k]) {
            whys[k] = "it is cut short or not as it was made";
            continue;
        }
        read[k] = read_whole_summary(bodies[k], ids[k], sources[k], summaries[k], whys[k],
                                     k >= standings_from);
    }
    return read;
}

month_summary summarize(const kept_month& month) {
    return summarize(month, read_duels(month.log));
}

// Characters with neither an after nor a before record are dropped, so a row's place here can
// differ from its place in `month.characters`.
month_summary summarize(const kept_month& month, const std::vector<logged_duel>& duels) {
    month_summary summary;
    summary.id = month.id;
    summary.players = month.players;
    for (const kept_character& c : month.characters) {
        if (!c.has_after && !c.has_before) {
            continue;
        }
        const char_rec& rec = c.has_after ? c.after : c.before;
        // Filled by position, so this list must follow the order of page_character's members.
        page_character drawn{c.number,    rec.name, rec.player, rec.sl, rec.wealth,
                             c.has_after, "",       "",         ""};
        // Standings are copied for "after" rows only, the same rows for which summary_text writes
        // them.
        if (c.has_after) {
            drawn.regt = rec.regt;
            drawn.rank = rec.rank;
            drawn.mistress = rec.mistress;
        }
        summary.characters.push_back(std::move(drawn));
    }
    for (const logged_duel& d : duels) {
        // The lady is kept only where append_duel would write her, so a fresh summary and one read
        // back agree.
        summary.duels.push_back({d.week, d.why,
                                 d.why == logged_duel::cause::doorstep ? d.lady : std::string(),
                                 d.a, d.b, d.winner()});
    }
    return summary;
}

std::string summary_path(const month_id& id) {
    return month_folder_name(id) + "/page.txt";
}

std::string summary_text(const month_summary& summary, const std::string& source) {
    std::string text = version_line + "\nmonth " + summary.id.id() + "\nsource " + source +
                       "\nplayers " + std::to_string(summary.players) + "\n";
    for (const page_character& c : summary.characters) {
        append_row(text, "character ", c);
        text += "name " + escaped(c.name) + "\nplayer " + escaped(c.player) + "\n";
        if (c.after) {
            text += "regt " + escaped(c.regt) + "\nrank " + escaped(c.rank) + "\nmistress " +
                    escaped(c.mistress) + "\n";
        }
    }
    for (const page_duel& d : summary.duels) {
        append_duel(text, d);
    }
    // The fingerprint covers everything before "end ", version line included, so that is the body
    // a reader must check.
    return text + "end " + fingerprint(text) + "\n";
}

namespace {

bool read_whole_summary(std::string_view body, const month_id& id, const std::string& source,
                        month_summary& summary, std::string& why, bool standings) {
    line_reader in(body);
    std::string value;
    // Asking done() first keeps an empty body from being asked for a line.
    if (in.done() || in.next() != version_line) {
        why = "it is of another version";
        return false;
    }
    in.skip();
    if (!in.value("month", value) || value != id.id()) {
        why = "it is of another month";
        return false;
    }
    if (!in.value("source", value) || value != source) {
        why = "it is of another play of the month";
        return false;
    }
    if (!in.value("players", value) || !whole_int(value, summary.players) || summary.players < -1) {
        why = "it tells no count of players";
        return false;
    }
    // Only a hint for the allocation; the rows are not checked against it. The test keeps -1,
    // which is accepted above, from becoming a huge size.
    if (summary.players > 0) {
        summary.characters.reserve(static_cast<std::size_t>(summary.players));
    }
    while (in.starts("character")) {
        page_character& c = summary.characters.emplace_back();
        if (!read_character(in, c, standings)) {
            // The row was added before it was read, so the half-filled one is taken off again; `c`
            // must not be used after this.
            summary.characters.pop_back();
            why = "it holds a character it cannot tell";
            return false;
        }
    }
    while (in.starts("duel")) {
        if (!read_duel(in, summary.duels.emplace_back())) {
            summary.duels.pop_back();
            why = "it holds a duel it cannot tell";
            return false;
        }
    }
    // Catches unknown lines and wrong order alike: a character after the first duel stops both
    // loops and ends here.
    if (!in.done()) {
        why = "it holds a line it cannot tell";
        return false;
    }
    return true;
}

} // namespace

} // namespace letters
