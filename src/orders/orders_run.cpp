// The letter is judged before the folder is touched, the folder's lock is held from before the
// character files are read until the reply is out, and the character file is replaced in one
// rename: a refusal leaves every file as it was.
#include "orders/orders_run.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <sstream>

#include "base/console.hpp"
#include "check/check_run.hpp"
#include "check/diagnostics.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "history/month_record.hpp"
#include "orders/apply.hpp"
#include "orders/game_names.hpp"
#include "orders/letter.hpp"
#include "orders/reply.hpp"

const char* const orders_usage =
    "usage: turn-orders [--reply FILE] [LETTER]\n"
    "Writes a player's order letter (the file LETTER, or standard input) into the order lines\n"
    "of his character file in the current folder, and prints a reply to mail back: his four\n"
    "weeks as they now stand, in words, and what the check finds wrong. --reply FILE writes\n"
    "the reply into FILE instead. Exit status 0: written, no errors; 1: written, but the\n"
    "check finds errors or cannot be made; 2: refused, nothing changed; 3: written, but the\n"
    "reply file could not be.\n";

namespace {

struct arguments {
    std::optional<std::string> letter; // empty: standard input
    std::optional<std::string> reply;  // empty: standard output
};

// Says why it refuses; false when the arguments are no call of turn-orders.
bool read_arguments(const std::vector<std::string>& args, arguments& parsed) {
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string& arg = args[n];
        if (arg == "--reply" || arg.rfind("--reply=", 0) == 0) {
            std::string file;
            if (arg == "--reply") {
                if (n + 1 == args.size()) {
                    complain("ERROR turn-orders: --reply needs the name of the reply file");
                    return false;
                }
                file = args[++n];
            } else {
                file = arg.substr(8);
            }
            if (file.empty() || parsed.reply) {
                complain(file.empty() ? "ERROR turn-orders: --reply needs the name of the reply "
                                        "file"
                                      : "ERROR turn-orders: --reply is given twice");
                return false;
            }
            parsed.reply = file;
        } else if (arg.size() > 1 && arg[0] == '-') {
            complain(strf("ERROR turn-orders: unknown option \"%s\"", arg.c_str()));
            return false;
        } else if (parsed.letter) {
            complain(strf("ERROR turn-orders: one letter at a time (\"%s\" and \"%s\" given)",
                          parsed.letter->c_str(), arg.c_str()));
            return false;
        } else if (arg != "-") {
            parsed.letter = arg;
        }
    }
    return true;
}

int refused() {
    complain("NOTE nothing was changed");
    return orders_refused;
}

// The first link on the way to the name, the name itself included, or the first folder on the
// way that is the record's own; empty when there is none.
struct way_verdict {
    std::string link;
    bool history = false;
};

way_verdict walk_to(const std::string& path) {
    way_verdict verdict;
    const bool history_here = disk::kind_of(history_folder) == disk::kind::folder;
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/' && path[end] != '\\') {
            continue;
        }
        const std::string prefix = path.substr(0, end);
        if (prefix.empty() || prefix.back() == '/' || prefix.back() == '\\') {
            continue;
        }
        if (disk::kind_of(prefix) == disk::kind::link) {
            verdict.link = prefix;
            return verdict;
        }
        // "/games/paris/history/x" or "../paris/history/x" from within paris.
        if (history_here && disk::same_file(prefix, history_folder)) {
            verdict.history = true;
            return verdict;
        }
    }
    return verdict;
}

// The reply goes beside the game's files, never over one of them, into history/, through a link
// or over the letter.
bool reply_name_usable(const arguments& args) {
    const std::string& reply = *args.reply;
    const way_verdict way = walk_to(reply);
    if (is_game_name(reply) || way.history) {
        complain(strf("ERROR the reply file %s is a name the game keeps for its own files (its "
                      "game files, sheets and lists, or history/); choose another name",
                      reply.c_str()));
        return false;
    }
    if (!way.link.empty()) {
        complain(way.link == reply
                     ? strf("ERROR the reply file %s is a symbolic link; the reply is written to "
                            "a plain name, never through a link",
                            reply.c_str())
                     : strf("ERROR the reply file %s is reached through the symbolic link %s; the "
                            "reply is written to a plain name, never through a link",
                            reply.c_str(), way.link.c_str()));
        return false;
    }
    const disk::kind k = disk::kind_behind(reply);
    if (k != disk::kind::none && k != disk::kind::regular) {
        complain(strf("ERROR the reply file %s is %s; the reply is written to a regular file",
                      reply.c_str(), disk::kind_words(k)));
        return false;
    }
    if (k == disk::kind::regular && args.letter && disk::same_file(reply, *args.letter)) {
        complain(strf("ERROR the reply file %s is the letter itself; choose another name",
                      reply.c_str()));
        return false;
    }
    return true;
}

// A letter is a few lines; anything much larger is the wrong file, and is never read whole.
constexpr std::size_t letter_limit = 1048576;

void refuse_large_letter(const std::string& name) {
    complain(strf("ERROR the letter %s is larger than %zu bytes (1 MiB); a letter of orders is a "
                  "few lines, so this is not one",
                  name.c_str(), letter_limit));
}

bool read_letter_text(const arguments& args, std::istream& standard_input, std::string& text) {
    if (!args.letter) {
        // At most one byte beyond the limit, to see that there is more.
        text.resize(letter_limit + 1);
        standard_input.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(standard_input.gcount()));
        if (standard_input.bad()) {
            complain("ERROR cannot read the letter from standard input");
            return false;
        }
        if (text.size() > letter_limit) {
            refuse_large_letter("on standard input");
            return false;
        }
        return true;
    }
    std::uint64_t size = 0;
    if (disk::size_of(*args.letter, size) && size > letter_limit) {
        refuse_large_letter(*args.letter);
        return false;
    }
    const read_outcome read = read_text_file(*args.letter, text);
    if (read.what == read_outcome::missing) {
        complain(strf("ERROR the letter %s is not found", args.letter->c_str()));
        return false;
    }
    if (!read) {
        complain(
            strf("ERROR cannot read the letter %s: %s", args.letter->c_str(), read.reason.c_str()));
        return false;
    }
    // It grew while it was read.
    if (text.size() > letter_limit) {
        refuse_large_letter(*args.letter);
        return false;
    }
    return true;
}

std::string located(const std::string& file, int line) {
    return line > 0 ? strf("%s:%d:", file.c_str(), line) : file + ":";
}

// "char3.tqf PIERRE_DU_VAL"
std::string who(const roster_entry& entry) {
    return char_file_name(entry.number) + " " + entry.name;
}

const roster_entry& entry_of(const std::vector<roster_entry>& roster, int number) {
    return *std::find_if(roster.begin(), roster.end(),
                         [number](const roster_entry& e) { return e.number == number; });
}

// The character the letter is for; 0 (after saying why) when it names none or more than one.
int named_character(const order_letter& letter, const std::string& letter_file,
                    const std::vector<roster_entry>& roster, const std::vector<std::string>& unread,
                    int characters) {
    int chosen = 0;
    int chosen_line = 0;
    for (const letter_name& name : letter.names) {
        const std::vector<int> named = characters_named(name.text, roster);
        const std::string where = located(letter_file, name.line);
        if (named.empty()) {
            std::string message =
                strf("ERROR %s \"%s\" names no character of this folder (a character's name, "
                     "his file number 1 to %d, or his player's name)",
                     where.c_str(), name.text.c_str(), characters);
            if (!unread.empty()) {
                message += "; not read: " + unread.front();
                if (unread.size() > 1) {
                    message += strf(" and %zu more", unread.size() - 1);
                }
            }
            complain(message);
            return 0;
        }
        if (named.size() > 1) {
            std::string list;
            for (const int number : named) {
                list += (list.empty() ? "" : ", ") + who(entry_of(roster, number));
            }
            complain(strf("ERROR %s \"%s\" names %zu characters: %s; name him by his name or "
                          "his file number",
                          where.c_str(), name.text.c_str(), named.size(), list.c_str()));
            return 0;
        }
        if (chosen != 0 && named.front() != chosen) {
            complain(strf("ERROR %s \"%s\" names %s, but line %d names %s; a letter is for one "
                          "character",
                          where.c_str(), name.text.c_str(),
                          who(entry_of(roster, named.front())).c_str(), chosen_line,
                          who(entry_of(roster, chosen)).c_str()));
            return 0;
        }
        if (chosen == 0) {
            chosen = named.front();
            chosen_line = name.line;
        }
    }
    return chosen;
}

// The check's problems of the character's file, as turn-check finds them.
struct character_verdict {
    bool checked = false;
    std::vector<reply_problem> problems;
    std::size_t elsewhere = 0; // problems of the other files of the folder
    std::string cut_short;
};

character_verdict check_character(month_inputs& inputs, int number) {
    character_verdict verdict;
    // The whole folder as turn-check reads it: his orders name the others, and the forecast
    // words them with the others' names and his mistress. The character files are those read
    // already, his own as now written.
    const folder_check result = check_folder(inputs, {number});
    const std::string file = char_file_name(number);
    verdict.checked =
        std::find(result.checked.begin(), result.checked.end(), number) != result.checked.end();
    verdict.cut_short = result.cut_short;
    for (const diagnostic& found : result.problems) {
        verdict.elsewhere += found.file != file ? 1 : 0;
    }
    if (verdict.checked) {
        for (const problem& found : character_problems(inputs, number)) {
            verdict.problems.push_back({diagnostic_text(found), found.line, !is_error(found)});
        }
    }
    return verdict;
}

bool put_out_reply(const arguments& args, const std::string& text) {
    if (!args.reply) {
        say(text);
        console_out().flush();
        return true;
    }
    if (!disk::write_file_durably(*args.reply, disk_text(text))) {
        complain(strf("ERROR the orders are written, but the reply could not be written to %s: "
                      "%s",
                      args.reply->c_str(), disk::last_error().c_str()));
        return false;
    }
    return true;
}

} // namespace

int run_orders(const std::vector<std::string>& args, std::istream& standard_input) {
    arguments parsed;
    if (!read_arguments(args, parsed)) {
        console_err() << orders_usage;
        return orders_refused;
    }
    if (parsed.reply && !reply_name_usable(parsed)) {
        return refused();
    }
    std::string text;
    if (!read_letter_text(parsed, standard_input, text)) {
        return refused();
    }
    const std::string letter_name = parsed.letter ? *parsed.letter : "standard input";
    const order_letter letter = read_letter(text);
    if (!letter.problems.empty()) {
        for (const letter_problem& problem : letter.problems) {
            complain("ERROR " + located(letter_name, problem.line) + " " + problem.message);
        }
        return refused();
    }

    // From here on the folder is ours until the process ends.
    std::string why;
    if (!take_folder_lock(why)) {
        complain("ERROR " + why);
        return refused();
    }
    const std::string cut_short = interrupted_month();
    if (!cut_short.empty()) {
        complain(strf("ERROR %s says the month %s was cut short in this folder; run turn "
                      "first, which puts the folder back, then apply the letter",
                      month_record_file, cut_short.c_str()));
        return refused();
    }

    // Read once: the check after the writing judges these lines, as it does the character files.
    month_inputs inputs;
    const read_outcome control = read_text_lines("CTRL.TQF", inputs.control_lines, &inputs.bytes);
    if (!control) {
        complain(control.what == read_outcome::missing
                     ? std::string("ERROR CTRL.TQF not found; run turn-orders in the game's "
                                   "folder")
                     : "ERROR cannot read CTRL.TQF: " + control.reason);
        return refused();
    }
    inputs.control_file_read = true;
    const control_values counts = read_control(inputs.control_lines).values;
    const int characters = counts.totnum;
    if (counts.pcnum < 0 || counts.npcnum < 0 || characters < 1 || characters > max_entries) {
        complain("ERROR CTRL.TQF names no usable number of characters; turn-check says what "
                 "is wrong");
        return refused();
    }

    // Each character file is read once: the check after the writing judges these.
    std::vector<roster_entry> roster;
    std::vector<std::string> unread;
    for (int k = 1; k <= characters; ++k) {
        const std::string file = char_file_name(k);
        const read_outcome read = read_char_file(k, inputs);
        if (!read) {
            unread.push_back(file + (read.what == read_outcome::missing
                                         ? " (not found)"
                                         : " (" + read.reason + ")"));
            continue;
        }
        const char_rec& rec = charlist[static_cast<std::size_t>(k - 1)];
        roster.push_back({k, rec.name, rec.player});
    }
    inputs.characters_read = true;

    const int number = named_character(letter, letter_name, roster, unread, characters);
    if (number == 0) {
        return refused();
    }
    const std::string file = char_file_name(number);
    const disk::kind kind = disk::kind_of(file);
    if (kind != disk::kind::regular) {
        complain(strf("ERROR %s is %s; turn-orders writes only regular files of the game folder",
                      file.c_str(), disk::kind_words(kind)));
        return refused();
    }

    week_orders orders;
    for (std::size_t k = 0; k < 4; ++k) {
        if (letter.week[k]) {
            orders[k] = letter.week[k]->order;
        }
    }
    const std::vector<text_line> lines = inputs.character(number - 1).lines;
    std::string content;
    if (!with_orders(lines, orders, content, why)) {
        complain("ERROR " + file + ": " + why + "; mend the file (turn-check says how)");
        return refused();
    }
    std::string before;
    for (const text_line& line : lines) {
        before += line.text + (line.has_end ? "\n" : "");
    }
    if (content != before) {
        if (disk::write_file_durably(file, disk_text(content), "history/" + file + ".new")) {
            // His file now, as a reader sees it.
            take_character(number, split_lines(text_as_read(disk_text(content))), inputs);
        } else {
            const std::string failure = disk::last_error();
            std::string now;
            read_text_file(file, now);
            if (now == before) {
                complain(strf("ERROR cannot write %s: %s", file.c_str(), failure.c_str()));
                return refused();
            }
            // Only the folder's sync failed: the new file is in place but may not survive a
            // crash.
            complain(strf("ERROR %s holds the new orders, but the folder could not be synced "
                          "(%s); check the disk before the month",
                          file.c_str(), failure.c_str()));
            take_character(number, split_lines(now), inputs);
        }
    }

    reply_facts facts;
    facts.number = number;
    {
        const std::vector<text_line> now = split_lines(content);
        const char_rec rec = read_character(now).rec;
        const std::vector<int> positions = value_line_positions(now);
        facts.name = rec.name;
        facts.player = rec.player;
        for (std::size_t k = 0; k < 4; ++k) {
            facts.orders[k] = rec.week_act[k];
            facts.given[k] = orders[k].has_value();
            const int at = positions[static_cast<std::size_t>(order_line(static_cast<int>(k) + 1))];
            facts.order_lines[k] = at < 0 ? 0 : at + 1;
        }
    }
    const character_verdict verdict = check_character(inputs, number);
    facts.checked = verdict.checked;
    facts.problems = verdict.problems;
    if (verdict.checked) {
        for (int w = 1; w <= 4; ++w) {
            facts.forecast[static_cast<std::size_t>(w - 1)] = week_forecast(number - 1, w);
        }
    }

    const bool reply_out = put_out_reply(parsed, reply_text(facts));
    const std::size_t errors =
        static_cast<std::size_t>(std::count_if(facts.problems.begin(), facts.problems.end(),
                                               [](const reply_problem& p) { return !p.warning; }));
    if (!verdict.checked) {
        complain(strf("NOTE %s is written, but the folder cannot be checked now (%s); run "
                      "turn-check",
                      file.c_str(), verdict.cut_short.c_str()));
    } else if (errors > 0) {
        complain(strf("NOTE %s is written as the letter gives it, but the check finds %s in it",
                      file.c_str(), strf("%zu error%s", errors, errors == 1 ? "" : "s").c_str()));
    }
    if (verdict.elsewhere > 0) {
        complain(strf("NOTE the check finds %zu problem%s in other files of the folder; run "
                      "turn-check",
                      verdict.elsewhere, verdict.elsewhere == 1 ? "" : "s"));
    }
    release_folder_lock();
    if (!reply_out) {
        return orders_reply_lost;
    }
    return errors > 0 || !verdict.checked ? orders_wrong : orders_written;
}
