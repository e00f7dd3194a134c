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
#include "base/month_key.hpp"
#include "check/check_run.hpp"
#include "check/diagnostics.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/months.hpp"
#include "data/orders_record.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "history/cast_steps.hpp"
#include "history/month_record.hpp"
#include "orders/apply.hpp"
#include "orders/game_names.hpp"
#include "orders/letter.hpp"
#include "orders/names.hpp"
#include "orders/other_month.hpp"
#include "orders/refusal.hpp"
#include "orders/reply.hpp"

const char* const orders_usage =
    "usage: turn-orders [--reply FILE] [--message-id ID] [--from SENDER] [LETTER]\n"
    "Writes a player's order letter (the file LETTER, or standard input) into the order lines\n"
    "of his character file in the current folder, and prints a reply to mail back: his four\n"
    "weeks as they now stand, in words, and what the check finds wrong; a letter refused for\n"
    "what it says gets a reply saying why. --reply FILE writes the reply into FILE instead.\n"
    "Keys: character, week 1 to week 4, show off (yes or no), spend (crowns), month; quoted\n"
    "text is not read. A letter with a line \"month: APR 1630\" (or the month in its subject\n"
    "line) is for that month: for a month played already it is refused, for a later one it is\n"
    "kept in history/orders.txt and written in when the month before has been played. Every\n"
    "letter taken is recorded there, with --message-id and --from when given. Exit status 0:\n"
    "written, no errors; 1: written, but the check finds errors or cannot be made; 2: refused,\n"
    "nothing changed; 3: written, but the reply file could not be.\n";

namespace {

struct arguments {
    std::optional<std::string> letter; // empty: standard input
    std::optional<std::string> reply;  // empty: standard output
    std::string message_id;            // for the record of orders, when the mail gives one
    std::string sender;
};

// A message id or a sender goes into a line of the record: one line, no control character.
bool record_word_usable(const std::string& option, const std::string& value, bool blanks) {
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (value.empty() || value.size() > 250 || control ||
        (!blanks && value.find(' ') != std::string::npos)) {
        complain(strf("ERROR turn-orders: %s needs %s of at most 250 characters without control "
                      "characters",
                      option.c_str(), blanks ? "a text" : "one word"));
        return false;
    }
    return true;
}

// Says why it refuses; false when the arguments are no call of turn-orders.
bool read_arguments(const std::vector<std::string>& args, arguments& parsed) {
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string& arg = args[n];
        if (arg == "--message-id" || arg == "--from") {
            if (n + 1 == args.size()) {
                complain(strf("ERROR turn-orders: %s needs a value", arg.c_str()));
                return false;
            }
            const std::string& value = args[++n];
            if (!record_word_usable(arg, value, arg == "--from")) {
                return false;
            }
            (arg == "--from" ? parsed.sender : parsed.message_id) = value;
        } else if (arg == "--reply" || arg.rfind("--reply=", 0) == 0) {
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
        complain(
            disk::kind_behind(*args.letter) == disk::kind::folder
                ? strf("ERROR the letter %s is a folder, not a file of text", args.letter->c_str())
                : strf("ERROR the letter %s is not found", args.letter->c_str()));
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

// The check's problems of the character's file, as turn-check finds them.
struct character_verdict {
    bool checked = false;
    std::vector<reply_problem> problems;
    std::size_t elsewhere = 0; // problems of the other files of the folder
    std::string cut_short;
    // The record of months, read before the writing, failed the check's reading of it: the
    // check could not tell the month, so it is no check.
    bool record_unread = false;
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
        if (found.file == months_file) {
            verdict.record_unread = true;
        } else {
            verdict.elsewhere += found.file != file ? 1 : 0;
        }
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

// Refuses the letter for what it says: the reply to the player first (standard output is
// flushed before the errors), then the game master's ERROR lines.
int refuse_letter(const arguments& args, const letter_refusal& refusal) {
    const std::string text = refusal_text(refusal.for_player);
    bool reply_lost = false;
    if (!args.reply) {
        say(text);
        console_out().flush();
    } else {
        reply_lost = !disk::write_file_durably(*args.reply, disk_text(text));
    }
    for (const std::string& error : refusal.errors) {
        complain(error);
    }
    if (reply_lost) {
        complain(strf("ERROR the reply to the refused letter could not be written to %s: %s",
                      args.reply->c_str(), disk::last_error().c_str()));
    }
    return refused();
}

// Whether the record of months lists the month.
bool played_already(const month_key& month, const std::vector<month_entry>& months) {
    return std::any_of(months.begin(), months.end(),
                       [&](const month_entry& m) { return m.id == month.id(); });
}

} // namespace

int run_orders(const std::vector<std::string>& args, std::istream& standard_input) {
    arguments parsed;
    if (!read_arguments(args, parsed)) {
        console_err() << orders_usage;
        return orders_refused;
    }
    if (parsed.reply && !reply_name_usable(*parsed.reply, parsed.letter)) {
        return refused();
    }
    std::string text;
    if (!read_letter_text(parsed, standard_input, text)) {
        return refused();
    }
    const std::string letter_name = parsed.letter ? *parsed.letter : "standard input";
    const order_letter letter = read_letter(text);
    if (!letter.problems.empty()) {
        letter_refusal refusal;
        for (const letter_problem& problem : letter.problems) {
            refusal.errors.push_back("ERROR " + located(letter_name, problem.line) + " " +
                                     printable(problem.message));
        }
        refusal.for_player = letter.problems;
        return refuse_letter(parsed, refusal);
    }

    // From here on the folder is ours until the process ends.
    std::string why;
    if (!take_folder_lock(why)) {
        complain("ERROR " + why);
        return refused();
    }
    const std::string cut_short = interrupted_month();
    if (cut_short == unreadable_record_mark) {
        complain(strf("ERROR %s, the record of the run under way, cannot be read or is not whole "
                      "(unreadable record); run turn-check, which says more, then apply the "
                      "letter",
                      month_record_file));
        return refused();
    }
    if (!cut_short.empty()) {
        complain(strf("ERROR %s says the month %s was cut short in this folder; run turn "
                      "first, which puts the folder back, then apply the letter",
                      month_record_file, cut_short.c_str()));
        return refused();
    }
    if (cast_step_pending()) {
        complain("ERROR a change of the cast by turn-cast was cut short in this folder; run "
                 "turn-cast list first, which puts the folder back, then apply the letter");
        return refused();
    }

    if (const std::string unfit = unfit_record(); !unfit.empty()) {
        complain(std::string("ERROR ") + orders_record_file + " " + unfit);
        return refused();
    }
    // The letter's month is told from the record of months: one that cannot be read is refused
    // before anything is written.
    std::vector<month_entry> months;
    if (!read_months(months, why)) {
        complain(std::string("ERROR ") + months_file + " cannot be used (" + why +
                 "), so the letter's month cannot be told; mend it (turn-check says how), then "
                 "apply the letter");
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
    std::string unreadable; // the first file that stands but cannot be read
    for (int k = 1; k <= characters; ++k) {
        const std::string file = char_file_name(k);
        const read_outcome read = read_char_file(k, inputs);
        if (!read) {
            unread.push_back(file + (read.what == read_outcome::missing
                                         ? " (not found)"
                                         : " (" + read.reason + ")"));
            if (read.what != read_outcome::missing && unreadable.empty()) {
                unreadable = file + ": " + read.reason;
            }
            continue;
        }
        const char_rec& rec = charlist[static_cast<std::size_t>(k - 1)];
        roster.push_back({k, rec.name, rec.player});
    }
    inputs.characters_read = true;

    letter_refusal refusal;
    std::string name_note;
    const int number =
        named_character(letter, letter_name, roster, unread, characters, refusal, name_note);
    if (number == 0) {
        return refuse_letter(parsed, refusal);
    }
    // His orders name the others and the reply words them with the others' names: a file that
    // cannot be read would make the check, and the reply, wrong.
    if (!unreadable.empty()) {
        complain("ERROR cannot read " + unreadable +
                 "; the letter's orders are checked against every character file, so mend it "
                 "(turn-check says how), then apply the letter");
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

    month_key in_play;
    in_play.mon = counts.month;
    in_play.year = counts.year;
    // Only a month the record can name again: a control file with a bad month records nothing.
    month_key named_again;
    const bool month_known =
        is_month(counts.month) && counts.year > 0 && month_key::from_id(in_play.id(), named_again);
    if (month_known && played_already(in_play, months)) {
        complain(strf("ERROR CTRL.TQF is at %s, which has been played in this folder already (%s "
                      "lists it), so the letter's month cannot be told; set CTRL.TQF to the month "
                      "to be played next, then apply the letter",
                      in_play.words().c_str(), months_file));
        return refused();
    }
    month_key wanted = in_play;
    if (letter.month) {
        wanted = letter.month->month;
        if (!month_known) {
            complain("ERROR CTRL.TQF names no month and year the letter's " + wanted.words() +
                     " can be compared with; turn-check says what is wrong");
            return refused();
        }
    }
    const orders_entry received = received_entry(wanted, number, orders, !(wanted == in_play),
                                                 parsed.message_id, parsed.sender);
    if (!(wanted == in_play)) {
        const roster_entry& entry = entry_of(roster, number);
        const other_month verdict =
            letter_for_other_month(located(letter_name, letter.month->line), entry, lines, orders,
                                   letter, in_play, received);
        if (!verdict.kept) {
            if (verdict.reply) {
                put_out_reply(parsed, *verdict.reply);
            }
            return refused();
        }
        release_folder_lock();
        if (!put_out_reply(parsed, *verdict.reply)) {
            return orders_reply_lost;
        }
        return verdict.wrong ? orders_wrong : orders_written;
    }
    std::string content;
    if (!with_lines(lines, letter_changes(letter), content, why)) {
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

    const bool recorded = !month_known || add_to_orders_record({received}, why);
    if (!month_known) {
        complain("NOTE the letter is not recorded in " + std::string(orders_record_file) +
                 ": CTRL.TQF names no month to record it for");
    } else if (!recorded) {
        complain("ERROR " + file + " holds the letter's orders, but " + why +
                 "; turn-check will not count the letter as received");
    }

    reply_facts facts;
    facts.number = number;
    facts.month = month_known ? in_play.words() : std::string();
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
        facts.consp = rec.consp;
        facts.purchase = rec.purchase;
        facts.consp_given = letter.show_off.has_value();
        facts.purchase_given = letter.spend.has_value();
        facts.purchase_words = letter.spend ? letter.spend->words : std::string();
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
    if (!name_note.empty()) {
        complain(name_note);
    }
    const std::size_t errors =
        static_cast<std::size_t>(std::count_if(facts.problems.begin(), facts.problems.end(),
                                               [](const reply_problem& p) { return !p.warning; }));
    if (verdict.record_unread) {
        complain(strf("NOTE %s is written with the letter's orders, but the check after it could "
                      "not read %s; run turn-check",
                      file.c_str(), months_file));
    } else if (!verdict.checked) {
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
    return errors > 0 || !verdict.checked || !recorded || verdict.record_unread ? orders_wrong
                                                                                : orders_written;
}
