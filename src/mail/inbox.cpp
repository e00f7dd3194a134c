#include "mail/inbox.hpp"

#include <algorithm>
#include <sstream>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "mail/compose.hpp"
#include "mail/message.hpp"
#include "orders/apply.hpp"
#include "orders/letter.hpp"
#include "orders/orders_run.hpp"
#include "orders/reply.hpp"

namespace mail {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// What a letter asks besides its orders, and its password; the password's line and the
// request's line are blanked in `text` (kept as empty lines, so the line numbers of the
// answer are those of his letter) and the password never reaches a file.
struct letter_parts {
    std::string text;
    std::string password;
    bool has_password = false;
    std::string request; // "resend", "status" or empty
};

letter_parts split_letter(const std::string& body, const std::string& subject) {
    letter_parts parts;
    std::size_t start = 0;
    while (start < body.size()) {
        std::size_t end = body.find('\n', start);
        const bool last = end == std::string::npos;
        end = last ? body.size() : end;
        std::string line = body.substr(start, end - start);
        start = end + 1;
        std::string bare = line;
        bool quoted = false;
        while (!bare.empty() &&
               (bare.front() == '>' || bare.front() == ' ' || bare.front() == '\t')) {
            quoted = quoted || bare.front() == '>';
            bare.erase(0, 1);
        }
        bare = trimmed(bare);
        const std::string key = lower(bare.substr(0, 9));
        if (key == "password:") {
            const std::string value = trimmed(bare.substr(9));
            // Quoted text is never his letter: only his own password line counts.
            if (!quoted && !parts.has_password) {
                parts.password = value;
                parts.has_password = true;
            }
            line.clear();
        } else if (!quoted && (lower(bare) == "resend" || lower(bare) == "status")) {
            parts.request = parts.request.empty() ? lower(bare) : parts.request;
            line.clear();
        }
        parts.text += line + (last ? "" : "\n");
    }
    const std::string s = lower(trimmed(subject));
    if (parts.request.empty() && (s == "resend" || s == "status")) {
        parts.request = s;
    }
    return parts;
}

struct folder_characters {
    std::vector<roster_entry> entries;
    int pcnum = 0;
    int totnum = 0;
    std::string unread; // a file that is there but cannot be read, and why
};

folder_characters read_characters() {
    folder_characters found;
    std::vector<text_line> control_lines;
    if (const read_outcome read = read_text_lines("CTRL.TQF", control_lines); !read) {
        if (read.what == read_outcome::refused) {
            found.unread = "cannot read CTRL.TQF: " + read.reason;
        }
        return found;
    }
    const control_values counts = read_control(control_lines).values;
    if (counts.pcnum < 0 || counts.totnum < 1 || counts.totnum > max_entries) {
        return found;
    }
    found.pcnum = counts.pcnum;
    found.totnum = counts.totnum;
    month_inputs inputs;
    for (int k = 1; k <= counts.totnum; ++k) {
        if (const read_outcome read = read_char_file(k, inputs); read) {
            const char_rec& rec = charlist[static_cast<std::size_t>(k - 1)];
            found.entries.push_back({k, rec.name, rec.player});
        } else if (read.what == read_outcome::refused) {
            found.unread = "cannot read " + char_file_name(k) + ": " + read.reason;
            break;
        }
    }
    return found;
}

std::string name_of(const folder_characters& c, int number) {
    for (const roster_entry& e : c.entries) {
        if (e.number == number) {
            return e.name;
        }
    }
    return {};
}

std::string month_words(const std::string& id) {
    month_key key;
    return month_key::from_id(id, key) ? key.words() : id;
}

// The answer: queued in the outbox unless the sender had his share of answers this hour.
void answer(run_state& run, const incoming& in, const std::vector<std::string>& to, int character,
            const std::string& character_name, const std::string& what, const std::string& body) {
    const long answered =
        run.record.count_since(run.now - 3600, "out", address_key(in.from), "queued reply");
    std::string why;
    if (answered >= run.settings.replies_per_hour) {
        run.record.log(
            {run.now, "out", "-", address_key(in.from), character, current_month(),
             strf("not answered: %ld answers to this address in the last hour", answered)},
            why);
        return;
    }
    outgoing m;
    m.to = to;
    m.subject = subject_of(run.settings, month_words(current_month()), character_name, what);
    m.body = body;
    m.in_reply_to = in.message_id;
    m.kind = "reply";
    std::string file;
    std::string id;
    if (run.dry_run) {
        std::string bytes;
        if (build_message(run.settings, m, run.now, bytes, id, why)) {
            say("would send " + m.subject + " to " + to.front() + "\n");
        }
        return;
    }
    // An answer queued already by a run cut short before it recorded the message.
    const std::string key = fingerprint(in.message_id);
    if (queued_before(key)) {
        return;
    }
    if (!queue_message(run.settings, m, run.now, file, id, why, key)) {
        complain("ERROR " + why);
        run.failed = true;
        return;
    }
    // Counted per address the answer is for: the sender's.
    run.record.log({run.now, "out", id, address_key(in.from), character, current_month(),
                    "queued reply: " + what},
                   why);
}

std::string status_text(int number, const std::string& name) {
    month_inputs inputs;
    if (!read_char_file(number, inputs)) {
        return "Your character file cannot be read just now; the game master is told.\n";
    }
    const char_rec& rec = charlist[static_cast<std::size_t>(number - 1)];
    std::string text =
        strf("Your orders as they stand for %s (%s %s):\n\n", month_words(current_month()).c_str(),
             char_file_name(number).c_str(), name.c_str());
    for (std::size_t w = 0; w < 4; ++w) {
        text += strf("  week %zu  %s\n", w + 1, rec.week_act[w].c_str());
    }
    return text;
}

// His letter of the last month played, empty when none is kept; false, with the reason, when
// the record of months or the letter is there but cannot be read.
bool last_letter(int number, std::string& text, std::string& why) {
    text.clear();
    std::vector<month_entry> months;
    if (!read_months(months, why)) {
        why = std::string("cannot read ") + months_file + ": " + why;
        return false;
    }
    if (months.empty()) {
        return true;
    }
    const std::string file =
        month_folder_of(months.back().id) + "/letters/char" + std::to_string(number) + ".txt";
    const disk::kind k = disk::kind_of(file);
    if (k != disk::kind::none && (k != disk::kind::regular || !disk::read_bytes(file, text))) {
        why = "cannot read " + file + ": " + reason_of(k);
        return false;
    }
    return true;
}

enum class outcome { handled, later };

outcome handle(run_state& run, const incoming& in, const folder_characters& folder) {
    std::string why;
    const std::string month = current_month();
    const std::string from = address_key(in.from);
    auto log_in = [&](int character, const std::string& verdict) {
        run.record.log({run.now, "in", in.message_id, from, character, month, verdict}, why);
        say("  " + in.message_id + " from " + from + ": " + verdict + "\n");
    };
    if (in.html_only) {
        log_in(0, "answered: HTML only");
        answer(run, in, {in.from}, 0, "", "plain text, please",
               "Your letter came as HTML only. Please send your orders again as plain text\n"
               "(in most mail programs: Format, Plain Text), with your password: line.\n");
        return outcome::handled;
    }
    const letter_parts parts = split_letter(in.text, in.subject);
    const order_letter letter = read_letter(parts.text);
    std::vector<int> named;
    for (const letter_name& n : letter.names) {
        for (const int k : characters_named(n.text, folder.entries)) {
            if (std::find(named.begin(), named.end(), k) == named.end()) {
                named.push_back(k);
            }
        }
    }
    if (named.size() != 1) {
        log_in(0, named.empty() ? "answered: names no character" : "answered: names several");
        answer(run, in, {in.from}, 0, "", "which character?",
               "Your letter does not name one character of this campaign. A letter needs a\n"
               "line \"character: NAME\" (his name, his file number or your name) and your\n"
               "line \"password: ...\". Nothing was changed.\n");
        return outcome::handled;
    }
    const int number = named.front();
    const std::string name = name_of(folder, number);
    const roster_line* line = run.players.find(number);
    if (line == nullptr || line->hash.empty()) {
        log_in(number, "refused: no password set");
        answer(run, in, {in.from}, number, name, "not on the roster",
               "This character takes no orders by mail yet: ask the game master for a\n"
               "password. Nothing was changed.\n");
        return outcome::handled;
    }
    const long wrong = run.record.count_since(run.now - 3600, "in", number, "refused: wrong");
    if (wrong >= run.settings.wrong_passwords_per_hour) {
        log_in(number, "refused: wrong passwords, too many this hour; not checked");
        answer(run, in, {in.from}, number, name, "too many wrong passwords",
               "Too many letters with a wrong password came for this character in the last\n"
               "hour; this one was not even checked. Nothing was changed. Try again later.\n");
        return outcome::handled;
    }
    if (!parts.has_password || !password_matches(line->hash, parts.password)) {
        log_in(number, parts.has_password ? "refused: wrong password"
                                          : "refused: wrong password "
                                            "(none given)");
        answer(run, in, {in.from}, number, name, "wrong password",
               parts.has_password
                   ? "The password of your letter is not this character's. Nothing was changed.\n"
                   : "Your letter has no line \"password: ...\". Nothing was changed.\n");
        return outcome::handled;
    }
    // The right password: the answer goes to the roster's addresses too when he wrote from
    // another one, so that he learns of it.
    std::vector<std::string> to = {in.from};
    if (std::find_if(line->addresses.begin(), line->addresses.end(), [&](const std::string& a) {
            return address_key(a) == from;
        }) == line->addresses.end()) {
        to.insert(to.end(), line->addresses.begin(), line->addresses.end());
    }
    if (parts.request == "status") {
        log_in(number, "answered: status");
        answer(run, in, to, number, name, "status", status_text(number, name));
        return outcome::handled;
    }
    if (parts.request == "resend") {
        std::string text;
        if (std::string unread; !last_letter(number, text, unread)) {
            complain("ERROR " + unread);
            run.failed = true;
            log_in(number, "answered: resend, the letter cannot be read");
            answer(run, in, to, number, name, "your letter again",
                   "Your last letter cannot be read just now; the game master is told.\n");
            return outcome::handled;
        }
        log_in(number, text.empty() ? "answered: resend, no letter kept" : "answered: resend");
        answer(run, in, to, number, name, "your letter again",
               text.empty() ? std::string("No letter of yours is kept yet.\n") : text);
        return outcome::handled;
    }
    // The letter goes to turn-orders' own intake, its console caught for the answer.
    if (run.dry_run) {
        log_in(number, "would apply");
        return outcome::handled;
    }
    {
        std::string busy;
        if (!take_folder_lock(busy)) {
            complain("NOTE " + busy + "; the rest of the mail waits for the next run");
            return outcome::later;
        }
        release_folder_lock();
    }
    // The weeks a letter written later gave already stay as that letter gave them.
    std::vector<int> kept;
    std::vector<int> dropped;
    const std::string letter_text =
        run.weeks.without_older(parts.text, number, in.date, kept, dropped);
    const std::string later_note =
        dropped.empty()
            ? std::string()
            : "Your " + weeks_words(dropped) + (dropped.size() == 1 ? " was" : " were") +
                  " given by a letter you wrote after this one, which counts.\n";
    if (kept.empty() && !dropped.empty()) {
        log_in(number, "not applied: a later letter gave its weeks");
        answer(run, in, to, number, name, "a later letter counts",
               later_note + "Nothing was changed.\n");
        return outcome::handled;
    }
    std::ostringstream out;
    std::ostringstream err;
    std::istringstream letter_in(letter_text);
    // The record of orders keeps the message's id (in its angle brackets) and sender with the
    // letter, when they fit its line (one word of an id, no control character, as turn-orders
    // takes them); a message whose id cannot be kept there is applied all the same.
    auto fits_record = [](const std::string& value, bool blanks) {
        return !value.empty() && value.size() <= 250 &&
               std::none_of(value.begin(), value.end(), [&](char c) {
                   return static_cast<unsigned char>(c) < 0x20 || c == 0x7f ||
                          (!blanks && c == ' ');
               });
    };
    std::vector<std::string> args;
    if (const std::string id = "<" + in.message_id + ">"; fits_record(id, false)) {
        args.insert(args.end(), {"--message-id", id});
    }
    if (fits_record(in.from, true)) {
        args.insert(args.end(), {"--from", in.from});
    }
    set_console(&out, &err);
    const int status = run_orders(args, letter_in);
    set_console(nullptr, nullptr);
    const std::string errors = err.str();
    if (status == orders_refused && (errors.find(" is held)") != std::string::npos ||
                                     errors.find("was cut short") != std::string::npos)) {
        complain("NOTE the folder is busy or a month was cut short; the rest of the mail waits "
                 "for the next run");
        return outcome::later;
    }
    std::string body;
    if (status == orders_refused) {
        body = "Your letter could not be applied; nothing was changed:\n\n";
    }
    body += out.str();
    std::istringstream lines(errors);
    std::string text;
    std::string notes;
    while (std::getline(lines, text)) {
        if (text.starts_with("ERROR ")) {
            text.erase(0, 6);
        } else if (text.starts_with("NOTE ")) {
            text.erase(0, 5);
        }
        if (text.starts_with("standard input:")) {
            text.replace(0, 15, "your letter:");
        }
        notes += "  " + text + "\n";
    }
    if (!notes.empty()) {
        body += (body.empty() ? "" : "\n") + notes;
    }
    if (status != orders_refused && !run.weeks.record(number, kept, in.date, why)) {
        complain("ERROR " + why);
        run.failed = true;
    }
    if (!later_note.empty()) {
        body = later_note + "\n" + body;
    }
    log_in(number, status == orders_refused ? "refused: turn-orders" : "applied");
    answer(run, in, to, number, name, status == orders_refused ? "refused" : "orders received",
           body);
    return outcome::handled;
}

} // namespace

std::string current_month() {
    std::vector<text_line> lines;
    if (!read_text_lines("CTRL.TQF", lines)) {
        return {};
    }
    const control_values v = read_control(lines).values;
    month_key key{v.month, v.year};
    month_key checked;
    return month_key::from_id(key.id(), checked) ? key.id() : std::string();
}

int player_count() {
    std::vector<text_line> lines;
    if (!read_text_lines("CTRL.TQF", lines)) {
        return 0;
    }
    const control_values v = read_control(lines).values;
    return v.pcnum > 0 && v.pcnum <= max_entries ? v.pcnum : 0;
}

std::string character_name(int number) {
    month_inputs inputs;
    if (number < 1 || number > max_entries || !read_char_file(number, inputs)) {
        return {};
    }
    return charlist[static_cast<std::size_t>(number - 1)].name;
}

void take_in(run_state& run, std::vector<inbox_item>& items) {
    struct taken {
        inbox_item* item;
        incoming in;
    };
    std::vector<taken> parsed;
    std::string why;
    for (inbox_item& item : items) {
        incoming in;
        if (item.too_large) {
            in.why = "it is larger than " + std::to_string(run.settings.message_limit) + " bytes";
        } else {
            in = parse_message(item.bytes, run.settings);
        }
        if (!in.parsed) {
            say("  " + item.name + (run.dry_run ? ": would be moved aside: " : ": moved aside: ") +
                in.why + "\n");
            if (!run.dry_run) {
                run.record.log({run.now, "in", "-", address_key(in.from), 0, current_month(),
                                "moved aside (" + item.name + "): " + in.why},
                               why);
                if (!item.aside(why)) {
                    complain("ERROR cannot move " + item.name + " aside: " + why);
                    run.failed = true;
                }
            }
            continue;
        }
        parsed.push_back({&item, std::move(in)});
    }
    // A player's letters for a month count in the order he wrote them, the last one winning.
    std::stable_sort(parsed.begin(), parsed.end(),
                     [](const taken& a, const taken& b) { return a.in.date < b.in.date; });
    const folder_characters folder = read_characters();
    // A character whose file cannot be read now is no stranger: his letter would be answered
    // as naming no one, and lost.
    if (!folder.unread.empty() && !parsed.empty()) {
        complain("ERROR " + folder.unread + "; the mail waits for the next run");
        run.failed = true;
        return;
    }
    for (taken& t : parsed) {
        const incoming& in = t.in;
        if (run.record.seen(in.message_id)) {
            say("  " + in.message_id + ": handled already\n");
            if (!run.dry_run && !t.item->done(why)) {
                complain("ERROR cannot mark " + t.item->name + " handled: " + why);
                run.failed = true;
            }
            continue;
        }
        if (!in.automatic.empty()) {
            run.record.log({run.now, "in", in.message_id, address_key(in.from), 0, current_month(),
                            "not answered: " + in.automatic},
                           why);
            say("  " + in.message_id + ": not answered: " + in.automatic + "\n");
        } else if (handle(run, in, folder) == outcome::later) {
            return;
        }
        if (run.dry_run) {
            continue;
        }
        if (!run.record.mark_seen(in.message_id, why)) {
            complain("ERROR " + why + "; the rest of the mail waits for the next run");
            run.failed = true;
            return;
        }
        if (!t.item->done(why)) {
            complain("ERROR cannot mark " + t.item->name + " handled: " + why);
            run.failed = true;
        }
    }
}

std::vector<inbox_item> maildir_items(const std::string& maildir, const mail_settings& s,
                                      std::string& why) {
    std::vector<inbox_item> items;
    const std::string fresh = maildir + "/new";
    for (const std::string& folder : {fresh, maildir + "/cur"}) {
        if (const disk::kind k = disk::kind_behind(folder); k == disk::kind::unknown) {
            why = "cannot look at " + folder + ": " + disk::last_error();
            return items;
        } else if (k != disk::kind::folder) {
            why = "the Maildir " + maildir + " has no new/ and cur/ folders";
            return items;
        }
    }
    std::vector<std::string> names = disk::names_in(fresh);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = fresh + "/" + name;
        if (name.starts_with(".")) {
            continue;
        }
        // A message that cannot be looked at or read is never taken for one that is gone (nor
        // for one too large): it and the rest wait for the next run, and the run says so.
        const disk::kind k = disk::kind_of(path);
        if (k == disk::kind::unknown) {
            why = "cannot look at " + path + ": " + disk::last_error();
            break;
        }
        if (k != disk::kind::regular) {
            continue;
        }
        inbox_item item;
        item.name = "new/" + name;
        std::uint64_t size = 0;
        const bool sized = disk::size_of(path, size);
        if (sized && size > s.message_limit) {
            item.too_large = true;
        } else if (!sized || !disk::read_bytes(path, item.bytes)) {
            const std::string error = disk::last_error();
            if (disk::kind_of(path) == disk::kind::none) {
                continue; // gone meanwhile
            }
            why = (sized ? "cannot read " : "cannot look at ") + path + ": " + error;
            break;
        }
        // Handled: into cur/ with the flag Seen, as a mail program would.
        const std::string flagged = name.find(":2,") == std::string::npos ? name + ":2,S" : name;
        item.done = [path, target = maildir + "/cur/" + flagged](std::string& w) {
            if (!move_file(path, target)) {
                w = disk::last_error();
                return false;
            }
            return true;
        };
        item.aside = [path, folder = maildir + "/aside", name](std::string& w) {
            if (disk::kind_of(folder) == disk::kind::none && !disk::make_folder(folder)) {
                w = disk::last_error();
                return false;
            }
            if (!move_file(path, folder + "/" + name)) {
                w = disk::last_error();
                return false;
            }
            return true;
        };
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace mail
