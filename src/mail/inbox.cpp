#include "mail/inbox.hpp"

#include <algorithm>
#include <array>
#include <sstream>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "mail/compose.hpp"
#include "mail/message.hpp"
#include "orders/intake.hpp"

namespace mail {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 names pass unchanged.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// An id that from_id refuses is given back unchanged.
std::string month_words(const std::string& id) {
    month_key key;
    return month_key::from_id(id, key) ? key.words() : id;
}

// One message of an answer queued, known by `key` in the outbox so that a run cut short never
// queues it twice; logged as `verdict` for the address it is counted against.
void queue_answer(run_state& run, const incoming& in, const std::string& month,
                  const std::vector<std::string>& to, int character, const std::string& subject,
                  const std::string& body, const std::string& key, const std::string& counted,
                  const std::string& verdict) {
    outgoing m;
    m.to = to;
    m.subject = subject;
    m.body = body;
    m.in_reply_to = in.message_id;
    m.kind = "reply";
    std::string why;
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
    if (queued_before(key)) {
        return;
    }
    if (!queue_message(run.settings, m, run.now, file, id, why, key)) {
        complain("ERROR " + why);
        run.failed = true;
        return;
    }
    run.record.log({run.now, "out", id, counted, character, month, verdict}, why);
}

// The answer: queued in the outbox unless the sender had his share of answers this hour. `to`
// is the sender, then the roster's addresses of the character when the sender is none of them:
// they get the answer in a message of their own, so that a stranger never learns them.
void answer(run_state& run, const incoming& in, const std::string& month,
            const std::vector<std::string>& to, int character, const std::string& character_name,
            const std::string& what, const std::string& body) {
    const long answered =
        run.record.count_since(run.now - 3600, "out", address_key(in.from), "queued reply");
    std::string why;
    if (answered >= run.settings.replies_per_hour) {
        run.record.log(
            {run.now, "out", "-", address_key(in.from), character, month,
             strf("not answered: %ld answers to this address in the last hour", answered)},
            why);
        return;
    }
    const std::string subject = subject_of(run.settings, month_words(month), character_name, what);
    // Counted per address the answer is for: the sender's.
    queue_answer(run, in, month, {to.front()}, character, subject, body, fingerprint(in.message_id),
                 address_key(in.from), "queued reply: " + what);
    if (to.size() > 1) {
        const std::vector<std::string> roster(to.begin() + 1, to.end());
        std::string owners;
        for (const std::string& a : roster) {
            owners += (owners.empty() ? "" : ",") + address_key(a);
        }
        queue_answer(run, in, month, roster, character, subject,
                     "A letter about your character came from " + address_key(in.from) +
                         ", an address the game master does not have for you. This is the "
                         "answer it got:\n\n" +
                         body,
                     fingerprint(in.message_id + " roster"), owners,
                     "queued copy of a reply: " + what);
    }
}

std::string status_text(const std::string& month, int number, const std::string& name,
                        const std::array<std::string, 4>& orders) {
    std::string text =
        strf("Your orders as they stand for %s (%s %s):\n\n", month_words(month).c_str(),
             char_file_name(number).c_str(), name.c_str());
    for (std::size_t w = 0; w < 4; ++w) {
        text += strf("  week %zu  %s\n", w + 1, orders[w].c_str());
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

// `handled` covers refusals too: the message is finished with. `later` means that the game folder
// was busy; take_in then stops without marking the message.
enum class outcome { handled, later };

// A subject our own answer gave, as a reply keeps it ("Re: The Siege — MAR 1632 — ..."): its
// month is the month of our answer, not one the player names.
bool our_subject(const mail_settings& settings, const std::string& subject) {
    std::string_view rest = subject;
    for (;;) {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
            rest.remove_prefix(1);
        }
        const std::string head = lower(std::string(rest.substr(0, 4)));
        if (head.starts_with("re:") || head.starts_with("fw:") || head.starts_with("aw:")) {
            rest.remove_prefix(3);
        } else if (head == "fwd:") {
            rest.remove_prefix(4);
        } else {
            break;
        }
    }
    // "The Siege — MAR 1632 — ...": the campaign's name and the month, as only ours are made.
    const std::string ours = subject_of(settings, "", "", "");
    return rest.starts_with(ours.substr(0, ours.size() - 2) + " \xE2\x80\x94 ");
}

bool is_roster_address(const roster_line* line, const std::string& from) {
    return line != nullptr &&
           std::any_of(line->addresses.begin(), line->addresses.end(),
                       [&](const std::string& a) { return address_key(a) == from; });
}

// Wrong passwords this hour that keep a letter from being checked: from this address, and for
// this character from any address not on his roster line. The roster's own addresses are
// always checked, so a stranger cannot keep the player out.
std::string guessing(const run_state& run, const std::string& from, int number,
                     const roster_line* line) {
    long by_address = 0;
    long by_strangers = 0;
    for (const log_entry& e : run.record.entries()) {
        if (e.time < run.now - 3600 || e.direction != "in" ||
            !e.verdict.starts_with("refused: wrong")) {
            continue;
        }
        by_address += e.address == from ? 1 : 0;
        by_strangers += e.character == number && !is_roster_address(line, e.address) ? 1 : 0;
    }
    const long limit = run.settings.wrong_passwords_per_hour;
    if (by_address >= limit) {
        return strf("%ld letters refused for wrong passwords from this address in the last hour",
                    by_address);
    }
    if (by_strangers >= limit) {
        return strf(
            "%ld letters refused for wrong passwords for this character from addresses not on "
            "the roster in the last hour",
            by_strangers);
    }
    return {};
}

// One letter being handled: the month it is logged for, who hears the answer, and what the gate
// decided, for the log and the answer.
struct handling {
    run_state& run;
    const incoming& in;
    const std::string from;
    // The month in play as the intake reads it; before it (and when it cannot tell), as
    // CTRL.TQF gives it now.
    std::string month;
    std::string why;
    std::string gate_verdict;
    std::string gate_what;
    bool answered = true;
    std::vector<std::string> to;

    handling(run_state& r, const incoming& i) : run(r), in(i), from(address_key(i.from)) {}
    void log_in(int character, const std::string& verdict) {
        run.record.log({run.now, "in", in.message_id, from, character, month, verdict}, why);
        say("  " + in.message_id + " from " + from + ": " + verdict + "\n");
    }
    void reply(int number, const std::string& name, const std::string& what,
               const std::string& body) {
        answer(run, in, month, to, number, name, what, body);
    }
    intake_request letter_request();
    intake_gate gate(int number, const order_letter& letter);
    void answer_request(const intake_outcome& taken);
    void answer_letter(const intake_outcome& taken);
};

intake_request handling::letter_request() {
    intake_request request;
    request.text = in.text;
    request.letter_name = "<" + in.message_id + ">";
    request.message_id = request.letter_name;
    request.sender = in.from;
    request.date = in.date;
    request.subject = our_subject(run.settings, in.subject) ? std::string() : in.subject;
    request.requests = true;
    request.look_only = run.dry_run;
    request.gate = [this](int number, const order_letter& letter) { return gate(number, letter); };
    return request;
}

// The password check, asked once the letter names its character.
intake_gate handling::gate(int number, const order_letter& letter) {
    const roster_line* line = run.players.find(number);
    const std::string who = strf("char%d.tqf", number);
    if (line == nullptr || line->hash.empty()) {
        gate_verdict = "refused: no password set";
        gate_what = "not on the roster";
        return {false, "This character takes no orders by mail yet: ask the game master for a\n"
                       "password. Nothing was changed.\n"};
    }
    const bool own = is_roster_address(line, from);
    if (!own) {
        if (const std::string many = guessing(run, from, number, line); !many.empty()) {
            gate_verdict = "refused: wrong passwords, too many this hour; not checked";
            answered = false;
            complain("NOTE " + in.message_id + " from " + from + " for " + who +
                     " is not checked and not answered: " + many +
                     " (the roster's own addresses are still checked)");
            return {false, ""};
        }
    }
    if (!letter.password || !password_matches(line->hash, *letter.password)) {
        gate_verdict =
            letter.password ? "refused: wrong password" : "refused: wrong password (none given)";
        gate_what = "wrong password";
        if (!own) {
            complain("NOTE " + in.message_id + " from " + from + ", an address not on the " +
                     "roster for " + who + ", gives " +
                     (letter.password ? "a wrong password" : "no password"));
        }
        return {false, letter.password ? "The password of your letter is not this "
                                         "character's. Nothing was changed.\n"
                                       : "Your letter has no line \"password: ...\". Nothing "
                                         "was changed.\n"};
    }
    // A dry run stops here, but for a letter the intake refuses for what it says.
    if (run.dry_run && letter.request.empty() && letter.problems.empty()) {
        gate_verdict = "would apply";
        answered = false;
        return {false, ""};
    }
    return {true, ""};
}

// A letter that asks for his orders as they stand or for his last letter again.
void handling::answer_request(const intake_outcome& taken) {
    const int number = taken.character;
    const std::string& name = taken.name;
    if (taken.request == "status") {
        log_in(number, "answered: status");
        reply(number, name, "status", status_text(month, number, name, taken.orders_now));
        return;
    }
    std::string text;
    if (std::string unread; !last_letter(number, text, unread)) {
        complain("ERROR " + unread);
        run.failed = true;
        log_in(number, "answered: resend, the letter cannot be read");
        reply(number, name, "your letter again",
              "Your last letter cannot be read just now; the game master is told.\n");
        return;
    }
    log_in(number, text.empty() ? "answered: resend, no letter kept" : "answered: resend");
    reply(number, name, "your letter again",
          text.empty() ? std::string("No letter of yours is kept yet.\n") : text);
}

// A letter of orders: applied, kept for a later month or refused.
void handling::answer_letter(const intake_outcome& taken) {
    const int number = taken.character;
    const std::string& name = taken.name;
    if (taken.kind == intake_kind::applied || taken.kind == intake_kind::kept) {
        // A record the intake could not write is the game master's to mend; the player's letter
        // is taken all the same.
        for (const std::string& note : taken.notes_before) {
            if (note.starts_with("ERROR ")) {
                complain(note);
                run.failed = true;
            }
        }
    }
    if (taken.kind == intake_kind::applied) {
        log_in(number, "applied");
        reply(number, name, "orders received", taken.reply);
    } else if (taken.kind == intake_kind::kept) {
        log_in(number, "kept for " + taken.month->id());
        reply(number, name, "orders kept", taken.reply);
    } else if (taken.kind == intake_kind::fault) {
        complain("NOTE " + in.message_id + " from " + from + " is not applied: " + taken.problem);
        log_in(number, "refused: the folder");
        reply(number, name, "refused",
              "Your letter could not be applied; nothing was changed:\n\n"
              "The game's files cannot take orders just now; the game master is told. Please "
              "send your letter again later.\n");
    } else if (!taken.later_weeks.empty()) {
        log_in(number, "not applied: a later letter gave its weeks");
        reply(number, name, "a later letter counts", taken.reply);
    } else {
        log_in(number, taken.refusal == "late"    ? "refused: late"
                       : taken.refusal == "ahead" ? "refused: more than a year ahead"
                                                  : "refused: the letter");
        reply(number, name, "refused",
              "Your letter could not be applied; nothing was changed:\n\n" +
                  (taken.reply.empty() ? taken.player_text : taken.reply));
    }
}

outcome handle(run_state& run, const incoming& in) {
    handling one(run, in);
    if (in.html_only) {
        one.month = current_month();
        one.log_in(0, "answered: HTML only");
        answer(run, in, one.month, {in.from}, 0, "", "plain text, please",
               "Your letter came as HTML only. Please send your orders again as plain text\n"
               "(in most mail programs: Format, Plain Text), with your password: line.\n");
        return outcome::handled;
    }
    const intake_outcome taken = take_letter(one.letter_request());
    const folder_lock_release release;
    one.month = taken.in_play ? taken.in_play->id() : current_month();
    const int number = taken.character;
    // A file that cannot be read may hold the character the letter names: the letter waits.
    if (taken.kind == intake_kind::busy || taken.kind == intake_kind::unread) {
        const bool unread = taken.kind == intake_kind::unread;
        complain(unread
                     ? "ERROR " + taken.problem + "; the mail waits for the next run"
                     : "NOTE " + taken.problem + "; the rest of the mail waits for the next run");
        run.failed = run.failed || unread;
        return outcome::later;
    }
    // Once the character is named, the roster's addresses hear of every answer about him from
    // another address, so that a player learns of a stranger's letter.
    one.to = {in.from};
    if (const roster_line* line = run.players.find(number);
        line != nullptr && !is_roster_address(line, one.from)) {
        one.to.insert(one.to.end(), line->addresses.begin(), line->addresses.end());
    }
    if (taken.by_gate) {
        one.log_in(number, one.gate_verdict);
        if (one.answered) {
            one.reply(number, taken.name, one.gate_what, taken.reply);
        }
    } else if (taken.kind == intake_kind::asked) {
        one.answer_request(taken);
    } else {
        one.answer_letter(taken);
    }
    return outcome::handled;
}

} // namespace

// The id goes through from_id as a check, so a control file with an impossible month gives an
// empty string, just as an unreadable one does.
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

// Zero stands for an unreadable control file as well as for a count out of range.
int player_count() {
    std::vector<text_line> lines;
    if (!read_text_lines("CTRL.TQF", lines)) {
        return 0;
    }
    const control_values v = read_control(lines).values;
    return v.pcnum > 0 && v.pcnum <= max_entries ? v.pcnum : 0;
}

std::string character_name(int number) {
    // A month of its own: taking a name reads one file and changes no other month.
    month_state state;
    if (number < 1 || number > max_entries || !read_char_file(state, number)) {
        return {};
    }
    return state.numbered(number).name;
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
                // Its Message-ID, when it has one, tells which message it was.
                run.record.log({run.now, "in", in.message_id, address_key(in.from), 0,
                                current_month(), "moved aside (" + item.name + "): " + in.why},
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
    for (taken& t : parsed) {
        const incoming& in = t.in;
        if (run.record.seen(in.message_id)) {
            say("  " + in.message_id + ": handled already\n");
            // A second copy of a message, or a stranger's message under its id: logged, never
            // handled again.
            run.record.log({run.now, "in", in.message_id, address_key(in.from), 0, current_month(),
                            "not handled: a message of this id was handled "
                            "already (" +
                                t.item->name + ")"},
                           why);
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
        } else if (handle(run, in) == outcome::later) {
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
