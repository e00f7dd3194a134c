// The command line around the one intake of letters (orders/intake): the arguments read, the
// letter read within its limit, the outcome printed.
#include "orders/orders_run.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "history/lock.hpp"
#include "orders/game_names.hpp"
#include "orders/intake.hpp"

// Printed to the error stream when read_arguments fails. Option names, keys and exit statuses are
// spelled out here by hand, so a change to read_arguments or to the statuses run_orders returns
// has to be repeated in this text.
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

// Filled once by read_arguments and only read after that. An unset optional, not an empty string,
// is what selects the standard stream.
struct arguments {
    std::optional<std::string> letter; // empty: standard input
    std::optional<std::string> reply;  // empty: standard output
    std::string message_id;            // for the record of orders, when the mail gives one
    std::string sender;
};

// A message id or a sender goes into a line of the record: one line, no control character.
bool record_word_usable(const std::string& option, const std::string& value, bool blanks) {
    // The cast matters where char is signed: the bytes of an accented UTF-8 letter would then be
    // negative, fall below 0x20 and be taken for control characters.
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    // The size counts bytes, so 250 pass and 251 do not. With `blanks` false a space is refused
    // too: "A B" will do for --from but not for --message-id. Tabs and line ends have already been
    // caught as control characters.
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
    // An option that takes a value moves `n` on itself, so the value is not looked at again as an
    // option or a letter.
    for (std::size_t n = 0; n < args.size(); ++n) {
        const std::string& arg = args[n];
        if (arg == "--message-id" || arg == "--from") {
            if (n + 1 == args.size()) {
                complain(strf("ERROR turn-orders: %s needs a value", arg.c_str()));
                return false;
            }
            // Whatever follows is the value, even if it begins with a dash. `arg` still refers to
            // the option, because the reference was bound before `n` moved. A second --message-id
            // or --from replaces the first, while a second --reply is refused.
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
                // "--reply=" is 8 characters long: "--reply=out.txt" leaves "out.txt", and
                // "--reply=" alone leaves an empty name, which is refused below.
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
            // A lone "-" is too short to come here. A letter file whose name begins with a dash
            // has to be given with a path, such as ./-letter.
            complain(strf("ERROR turn-orders: unknown option \"%s\"", arg.c_str()));
            return false;
        } else if (parsed.letter) {
            complain(strf("ERROR turn-orders: one letter at a time (\"%s\" and \"%s\" given)",
                          parsed.letter->c_str(), arg.c_str()));
            return false;
        } else if (arg != "-") {
            // A lone "-" sets nothing, so the letter stays unset and is read from standard input.
            parsed.letter = arg;
        }
    }
    return true;
}

// For runs that stop before take_letter is called, when nothing can have been written yet.
int refused() {
    complain("NOTE nothing was changed");
    return orders_refused;
}

// A letter is a few lines; anything much larger is the wrong file, and is never read whole.
constexpr std::size_t letter_limit = 1048576;

// `name` is set into the middle of a sentence, which is why standard input is passed as "on
// standard input".
void refuse_large_letter(const std::string& name) {
    complain(strf("ERROR the letter %s is larger than %zu bytes (1 MiB); a letter of orders is a "
                  "few lines, so this is not one",
                  name.c_str(), letter_limit));
}

// Fills `text` and returns true, or complains and returns false; after false, `text` may hold part
// of a letter and must not be used. An empty standard input counts as read, with empty text.
bool read_letter_text(const arguments& args, std::istream& standard_input, std::string& text) {
    if (!args.letter) {
        // At most one byte beyond the limit, to see that there is more.
        text.resize(letter_limit + 1);
        // A letter shorter than the buffer sets the stream's eof and fail bits, which is the
        // normal case, so only bad() is taken as an error below. For 300 bytes the buffer starts
        // at 1048577 bytes and is cut to the 300 that gcount() reports.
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
    // Asked before reading, so that a huge file is not loaded. When the size cannot be had, the
    // read below is left to tell the reason.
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

// False only when the --reply file cannot be written. Standard output is flushed so that the reply
// comes out ahead of the complaints that follow it.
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

// A letter not written: the reply to the player first (standard output is flushed before the
// errors), then the game master's lines, the last saying that nothing was changed.
int refuse(const arguments& args, const intake_outcome& outcome) {
    for (const std::string& note : outcome.notes_before) {
        complain(note);
    }
    // A copy, because the closing note is taken off here and printed at the very end, after an
    // error about the reply file if there is one.
    std::vector<std::string> notes = outcome.notes;
    const bool last_note = !notes.empty() && notes.back() == nothing_changed_note;
    if (last_note) {
        notes.pop_back();
    }
    // A refusal that is not about what the letter says may have no reply; then nothing is printed
    // and no reply file is made.
    if (!outcome.by_letter) {
        if (!outcome.reply.empty()) {
            put_out_reply(args, outcome.reply);
        }
    } else if (!args.reply) {
        say(outcome.reply);
        console_out().flush();
    } else if (!disk::write_file_durably(*args.reply, disk_text(outcome.reply))) {
        // Copied at once, since the notes are printed before the reason is used and a later
        // failure could replace it.
        const std::string failure = disk::last_error();
        for (const std::string& note : notes) {
            complain(note);
        }
        // They are printed already; without this the loop below would print them again.
        notes.clear();
        complain(strf("ERROR the reply to the refused letter could not be written to %s: %s",
                      args.reply->c_str(), failure.c_str()));
    }
    for (const std::string& note : notes) {
        complain(note);
    }
    if (last_note) {
        complain(nothing_changed_note);
    }
    // The status stays the same when the reply file fails: orders_reply_lost is for orders that
    // were written.
    return orders_refused;
}

} // namespace

int run_orders(const std::vector<std::string>& args, std::istream& standard_input) {
    arguments parsed;
    if (!read_arguments(args, parsed)) {
        console_err() << orders_usage;
        return orders_refused;
    }
    // Checked before the letter is read or applied, so that an unusable reply name stops the run
    // while nothing has changed.
    if (parsed.reply && !reply_name_usable(*parsed.reply, parsed.letter)) {
        return refused();
    }
    std::string text;
    if (!read_letter_text(parsed, standard_input, text)) {
        return refused();
    }
    intake_request request;
    // `text` is moved from here on; the letter is in the request.
    request.text = std::move(text);
    request.letter_name = parsed.letter ? *parsed.letter : "standard input";
    request.message_id = parsed.message_id;
    request.sender = parsed.sender;
    const intake_outcome outcome = take_letter(request);
    // The lock is held until the reply is out.
    const folder_lock_release release;
    // Only these two kinds count as success, so a kind added to intake_kind is treated as a
    // refusal until it is named here.
    if (outcome.kind != intake_kind::applied && outcome.kind != intake_kind::kept) {
        return refuse(parsed, outcome);
    }
    for (const std::string& note : outcome.notes_before) {
        complain(note);
    }
    const bool reply_out = put_out_reply(parsed, outcome.reply);
    for (const std::string& note : outcome.notes) {
        complain(note);
    }
    // Tested before `wrong`: a letter with errors whose reply file also failed ends with
    // orders_reply_lost, not orders_wrong.
    if (!reply_out) {
        return orders_reply_lost;
    }
    return outcome.wrong ? orders_wrong : orders_written;
}
