#include "mail/post.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/cast_record.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "data/orders_record.hpp"
#include "mail/compose.hpp"
#include "mail/send.hpp"
#include "settings/settings.hpp"

namespace mail {

namespace {

// Every exit status 1 says why: the run fails only with its ERROR or NOTE on standard error.
void fail(run_state& run, const std::string& text) {
    complain(text);
    run.failed = true;
}

// An existing folder is success; why is written only when making one fails.
bool ensure_folder(const std::string& folder, std::string& why) {
    if (disk::kind_of(folder) == disk::kind::folder) {
        return true;
    }
    if (!disk::make_folder(folder)) {
        why = "cannot make " + folder + ": " + disk::last_error();
        return false;
    }
    return true;
}

// An id that month_key cannot read is shown as it stands rather than stopping the letter.
std::string words_of(const std::string& id) {
    month_key key;
    return month_key::from_id(id, key) ? key.words() : id;
}

// Joined by commas without a blank, as "a,b", for the record and the console.
std::string joined(const std::vector<std::string>& to) {
    std::string text;
    for (const std::string& a : to) {
        text += (text.empty() ? "" : ",") + a;
    }
    return text;
}

// What history/mail/letters.txt says the players hold; false, with the reason, when the record
// is there but cannot be read (every letter would go again).
bool letters_sent(std::vector<sent_letter>& sent, std::string& why) {
    std::string text;
    const disk::kind k = disk::kind_of(queued_file);
    if (k == disk::kind::none) {
        return true;
    }
    if (k != disk::kind::regular || !disk::read_bytes(queued_file, text)) {
        why = std::string("cannot read ") + queued_file + ": " + reason_of(k);
        return false;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            break; // a line cut short by a crash is no line
        }
        if (sent_letter s; read_sent_line(text.substr(start, end - start), s)) {
            sent.push_back(s);
        }
        start = end + 1;
    }
    return true;
}

// A letter's text for the outbox: false when there is none yet (`missing`) or it cannot be read
// (an ERROR, and the run fails: the next one sends it).
bool letter_text(run_state& run, const std::string& file, std::string& text, bool& missing) {
    const disk::kind k = disk::kind_of(file);
    missing = k == disk::kind::none;
    if (missing) {
        return false;
    }
    if (k != disk::kind::regular || !disk::read_bytes(file, text)) {
        fail(run, "ERROR cannot read " + file + ": " + reason_of(k) + "; the next run sends it");
        return false;
    }
    return true;
}

bool queue_one(run_state& run, const outgoing& m, int character, const std::string& month,
               const std::string& verdict, const std::string& key = {}) {
    std::string why;
    if (run.dry_run) {
        say("would send " + m.subject + " to " + joined(m.to) + "\n");
        return true;
    }
    std::string file;
    std::string id;
    if (!key.empty() && queued_before(key)) {
        return true; // queued by a run cut short before it recorded it
    }
    if (!queue_message(run.settings, m, run.now, file, id, why, key)) {
        fail(run, "ERROR " + why);
        return false;
    }
    run.record.log({run.now, "out", id, joined(m.to), character, month, verdict}, why);
    say("  queued " + m.subject + " to " + joined(m.to) + "\n");
    return true;
}

// The password of the smtp server, when it needs one; false, said, when the outbox waits.
bool smtp_password(run_state& run, std::size_t waiting, std::string& password) {
    std::string why;
    const bool needs_password = run.settings.send_with == "smtp" && !run.settings.smtp_user.empty();
    if (run.settings.send_with == "smtp" && run.settings.smtp.empty()) {
        complain(strf("NOTE %zu message%s wait in %s/: [mail] names no smtp server", waiting,
                      waiting == 1 ? "" : "s", outbox_folder));
        return false;
    }
    if (needs_password && !server_password(run.settings, "smtp", password, why)) {
        fail(run, "ERROR " + why +
                      strf("; %zu message%s wait in %s/", waiting, waiting == 1 ? "" : "s",
                           outbox_folder));
        return false;
    }
    return true;
}

// The message `names[k]` of the outbox sent and moved to sent/, or to refused/, or kept; false
// when the rest waits too.
bool send_one(run_state& run, const std::vector<std::string>& names, std::size_t k,
              const std::string& password) {
    std::string why;
    const std::string path = std::string(outbox_folder) + "/" + names[k];
    // Sent, and its move to sent/ cut short after the new name was made: only the old name
    // is left to remove, and nothing goes twice.
    const std::string done = std::string(sent_folder) + "/" + names[k];
    const disk::kind sent_kind = disk::kind_of(done);
    if (sent_kind == disk::kind::unknown) {
        // It may be there, sent: it would go twice.
        fail(run, "ERROR cannot look at " + done + ": " + disk::last_error() + "; " + path +
                      " waits for the next run");
        return true;
    }
    if (sent_kind == disk::kind::regular && disk::same_file(path, done)) {
        if (!disk::remove_file(path)) {
            fail(run, "ERROR cannot remove " + path + ": " + disk::last_error());
        }
        return true;
    }
    std::string bytes;
    if (!disk::read_bytes(path, bytes)) {
        fail(run, "ERROR cannot read " + path + ": " + disk::last_error());
        return true;
    }
    const std::vector<std::string> to = recipients_of(bytes);
    const std::string id = message_id_of(bytes);
    const send_result sent = send_bytes(run.settings, password, bytes, to);
    if (sent.verdict == send_verdict::sent) {
        // The window the guide names: taken by the server, not yet moved, it would go
        // again after a crash here.
        if (!ensure_folder(sent_folder, why) ||
            !move_file(path, std::string(sent_folder) + "/" + names[k])) {
            fail(run, "ERROR " + path + " was sent, but cannot be moved to " + sent_folder +
                          "/: " + disk::last_error() + "; move it by hand, or it goes again");
            return false;
        }
        run.record.log({run.now, "sent", id, joined(to), 0, "-", "sent"}, why);
        say("  sent " + names[k] + " to " + joined(to) + "\n");
        return true;
    }
    if (sent.verdict == send_verdict::refused) {
        if (!ensure_folder(refused_folder, why) ||
            !move_file(path, std::string(refused_folder) + "/" + names[k])) {
            fail(run, "ERROR cannot move " + path + " to " + refused_folder +
                          "/: " + disk::last_error());
            return true;
        }
        run.record.log({run.now, "refused", id, joined(to), 0, "-", sent.why}, why);
        fail(run, "ERROR " + names[k] + " to " + joined(to) + ": " + sent.why +
                      "; it is moved to " + refused_folder + "/ (mend the address in " +
                      "roster.txt)");
        return true;
    }
    run.record.log({run.now, "kept", id, joined(to), 0, "-", sent.why}, why);
    const std::size_t left = sent.stop ? names.size() - k : 1;
    fail(run, strf("NOTE %s; %zu message%s kept in %s/ for the next run", sent.why.c_str(), left,
                   left == 1 ? "" : "s", outbox_folder));
    return !sent.stop;
}

} // namespace

void send_outbox(run_state& run) {
    std::string unseen;
    const std::vector<std::string> names = waiting_messages(unseen);
    if (!unseen.empty()) {
        fail(run, "ERROR " + unseen + "; it waits for the next run");
    }
    if (names.empty()) {
        return;
    }
    if (run.dry_run) {
        for (const std::string& name : names) {
            say("would send " + std::string(outbox_folder) + "/" + name + "\n");
        }
        return;
    }
    std::string password;
    if (!smtp_password(run, names.size(), password)) {
        return;
    }
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (!send_one(run, names, k, password)) {
            return;
        }
    }
}

namespace {

// The month whose letters go, as this play of it made them, and what the players hold of it.
struct month_play {
    std::string month; // 1633-MAR
    // The fingerprint of its block in the record of months, the one its end line carries:
    // turn-undo forgets the block, and the month played again writes another (its time, the
    // fingerprints of its sheets).
    std::string play;
    std::vector<sent_letter> sent;
    std::vector<cast_step> steps; // the record of the cast, read when a letter needs it
    bool cast_read = false;
};

// The fingerprint of what a letter's message carries: the letter and each sheet by its name.
std::string content_print(const outgoing& m) {
    running_fingerprint print;
    print.add(m.body);
    for (const auto& [name, bytes] : m.attachments) {
        print.add(strf("\n%zu %s\n", bytes.size(), name.c_str()));
        print.add(bytes);
    }
    return print.text();
}

// The name in parentheses on a letter's line "Character:  Pierre du Val (PIERRE_DU_VAL)";
// empty when it has none.
std::string letter_character(const std::string& text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line(text.data() + at, end - at);
        if (line.starts_with("Character:  ")) {
            const std::size_t close = line.find(')');
            const std::size_t open =
                close == std::string_view::npos ? close : line.rfind('(', close);
            return open == std::string_view::npos
                       ? std::string()
                       : std::string(line.substr(open + 1, close - open - 1));
        }
        at = end + 1;
    }
    return {};
}

// The record of the cast read once, when a letter needs it; false, with the reason.
bool read_steps(month_play& month, std::string& why) {
    if (!month.cast_read && !read_cast(month.steps, why)) {
        return false;
    }
    month.cast_read = true;
    return true;
}

// Whether turn-cast changed the cast after the month (a record that cannot be read: not known).
bool cast_changed_after(month_play& month) {
    std::string why;
    return read_steps(month, why) &&
           std::any_of(month.steps.begin(), month.steps.end(),
                       [&](const cast_step& step) { return step.after == month.month; });
}

// Whether the letter is of the character who holds its number now (his name in `now`): the
// letter names the man of the kept month, and turn-cast may since have put another in his place
// (a retirement moves the last player's character into it, an add fills it); a rename since the
// month is followed. When not, or when it cannot be told, it is not sent (a NOTE, or an ERROR
// and the run fails when a file it needs cannot be read).
bool of_holder(run_state& run, month_play& month, int number, const std::string& file,
               const std::string& text, std::string& now) {
    now = character_name(number);
    if (now.empty()) {
        fail(run, strf("ERROR char%d.tqf cannot be read: whether %s is his letter cannot be told; "
                       "it waits for the next run",
                       number, file.c_str()));
        return false;
    }
    std::string name = letter_character(text);
    if (name == now) {
        return true;
    }
    if (std::string why; !read_steps(month, why)) {
        fail(run, std::string("ERROR cannot read ") + cast_file + ": " + why + "; whether " + file +
                      " is " + now + "'s letter cannot be told; it waits for the next run");
        return false;
    }
    for (const cast_step& step : month.steps) {
        for (const cast_rename& r : step.renamed) {
            if (step.after == month.month && r.from == name) {
                name = r.to;
            }
        }
    }
    if (name == now) {
        return true;
    }
    complain("NOTE " + file + (name.empty() ? " names no character" : " is " + name + "'s") +
             strf(", and number %d is %s's now (turn-cast changed the cast after %s); it is not "
                  "sent to his player",
                  number, now.c_str(), words_of(month.month).c_str()) +
             (file.find("/welcome") != std::string::npos
                  ? strf(" (turn-report --welcome %d says whether his can be made)", number)
                  : std::string()));
    return false;
}

// "the one sent on 2027-01-03": the letter of this kind the player had of the month, as the
// log knows it (the last one queued for him, sent or still waiting).
std::string earlier_words(const run_state& run, int number, const std::string& month,
                          const std::string& what) {
    const log_entry* queued = nullptr;
    for (const log_entry& e : run.record.entries()) {
        if (e.direction == "out" && e.character == number && e.month == month &&
            (e.verdict == "queued " + what || e.verdict == "queued corrected " + what)) {
            queued = &e;
        }
    }
    if (queued == nullptr) {
        return "the one sent earlier";
    }
    for (const log_entry& e : run.record.entries()) {
        if (e.direction == "sent" && e.message_id == queued->message_id) {
            return "the one sent on " + time_text(e.time).substr(0, 10);
        }
    }
    return "the one queued on " + time_text(queued->time).substr(0, 10);
}

// The line that tells what the player of `number` holds of the month's letters of this kind:
// null when none.
const sent_letter* held(const month_play& month, int number, const std::string& kind) {
    const sent_letter* last = nullptr;
    for (const sent_letter& s : month.sent) {
        if (s.month == month.month && s.number == number && s.kind == kind) {
            last = &s;
        }
    }
    return last;
}

// Whether nothing is to go: he holds this play's letter, or one of a line that tells no bytes.
bool holds_this_play(const month_play& month, int number, const std::string& kind) {
    const sent_letter* last = held(month, number, kind);
    return last != nullptr && (last->play.empty() || last->play == month.play);
}

// The letter of this kind (its text in m.body) queued to the player of `line` when he holds
// none of the month, as a correction when he holds another play's and this one's differs, and
// recorded; false when the run stops.
bool send_letter(run_state& run, month_play& month, const roster_line& line,
                 const std::string& kind, const std::string& file, outgoing& m) {
    std::string name;
    if (!of_holder(run, month, line.number, file, m.body, name)) {
        return true;
    }
    const sent_letter* last = held(month, line.number, kind);
    const sent_letter now{month.month, line.number, kind, month.play, content_print(m)};
    const bool welcome = kind == "welcome";
    const std::string what = welcome ? "welcome letter" : "letter";
    // A play whose letter is byte for byte the one he holds sends nothing.
    if (last == nullptr || last->print != now.print) {
        const bool corrected = last != nullptr;
        m.to = line.addresses;
        m.subject = subject_of(run.settings, words_of(month.month), name,
                               std::string(welcome ? "welcome to the campaign" : "your letter") +
                                   (corrected ? " (corrected)" : ""));
        if (corrected) {
            m.body = "This letter replaces " + earlier_words(run, line.number, month.month, what) +
                     " for " + words_of(month.month) + ".\n\n" + m.body;
        }
        m.kind = "letter";
        // The play in the key: a correction is never taken for the letter it replaces, and one
        // queued by a run cut short before its line was written is not queued again.
        const std::string key = month.month + (welcome ? "-welcome" : "-char") +
                                std::to_string(line.number) + "-" + month.play;
        if (!queue_one(run, m, line.number, month.month,
                       std::string("queued ") + (corrected ? "corrected " : "") + what, key)) {
            return false;
        }
    }
    if (run.dry_run) {
        return true;
    }
    if (std::string why; !append_line(queued_file, sent_line(now), why)) {
        fail(run, "ERROR " + why);
        return false;
    }
    month.sent.push_back(now);
    return true;
}

// The month whose letters go, its play and the letters sent of it; false when none go, said
// when something cannot be read.
bool month_to_send(run_state& run, month_play& month) {
    std::vector<month_entry> months;
    std::string why;
    if (!read_months(months, why)) {
        fail(run, std::string("ERROR cannot read ") + months_file + ": " + why +
                      "; no letter of the month is queued");
        return false;
    }
    if (months.empty()) {
        return false;
    }
    month.month = months.back().id;
    const std::string block = month_block(months.back());
    month.play = block.substr(block.size() - 17, 16);
    if (!letters_sent(month.sent, why)) {
        fail(run, "ERROR " + why + "; no letter of the month is queued");
        return false;
    }
    return true;
}

// The month's letter `file` of character `number` into m, with the sheets when the settings
// attach them; false when it does not go in this run.
bool month_letter(run_state& run, month_play& month, const std::string& folder, int number,
                  const std::string& file, outgoing& m) {
    if (bool missing = false; !letter_text(run, file, m.body, missing)) {
        if (missing) {
            complain("NOTE " + file +
                     (cast_changed_after(month)
                          ? strf(" is missing: number %d was no player's in %s, and turn-cast "
                                 "changed the cast after it; his letters begin with the next "
                                 "month played",
                                 number, words_of(month.month).c_str())
                          : std::string(" is missing; turn-report makes it again, and the "
                                        "next run sends it")));
        }
        return false;
    }
    if (!run.settings.attach_sheets) {
        return true;
    }
    // His results sheet, the gossip sheet and the summary list as the month kept them; one the
    // month has not (no gossip that month) is left out, one that cannot be read keeps the letter
    // for the next run.
    const std::string mon = month.month.substr(month.month.find('-') + 1);
    bool unreadable = false;
    for (const std::string& name :
         {"char" + std::to_string(number) + ".res", "gossip." + mon, mon + ".LIS"}) {
        std::string bytes;
        bool missing = false;
        if (letter_text(run, folder + "/" + name, bytes, missing)) {
            m.attachments.emplace_back(name, bytes);
        } else if (!missing) {
            unreadable = true;
        }
    }
    return !unreadable;
}

} // namespace

void queue_month_letters(run_state& run) {
    month_play month;
    if (!month_to_send(run, month)) {
        return;
    }
    const std::string folder = month_folder_of(month.month);
    const int players = player_count();
    for (const roster_line& line : run.players.lines) {
        // Non-player characters have no player to write to.
        if (line.number > players || line.addresses.empty() ||
            holds_this_play(month, line.number, "letter")) {
            continue;
        }
        const std::string file = folder + "/letters/char" + std::to_string(line.number) + ".txt";
        outgoing m;
        if (!month_letter(run, month, folder, line.number, file, m)) {
            continue;
        }
        if (!send_letter(run, month, line, "letter", file, m)) {
            return;
        }
    }
    // A newcomer's welcome letter, made at the end of the month he first appears, goes after it.
    for (const roster_line& line : run.players.lines) {
        if (line.number > players || line.addresses.empty() ||
            holds_this_play(month, line.number, "welcome")) {
            continue;
        }
        const std::string file = folder + "/letters/welcome" + std::to_string(line.number) + ".txt";
        outgoing m;
        // Only a newcomer's first month has one.
        if (bool missing = false; !letter_text(run, file, m.body, missing)) {
            continue;
        }
        if (!send_letter(run, month, line, "welcome", file, m)) {
            return;
        }
    }
}

namespace {

// Whether the record of orders holds a letter for the character in the month (its id).
bool received_for(const orders_record& record, const std::string& month, int number) {
    // One received entry is enough, and its month is compared by id, the form that current_month
    // gives queue_reminders.
    return std::any_of(record.entries.begin(), record.entries.end(), [&](const orders_entry& e) {
        return e.what == orders_entry::kind::received && e.character == number &&
               e.month.id() == month;
    });
}

} // namespace

void queue_reminders(run_state& run) {
    const std::string month = current_month();
    if (month.empty()) {
        fail(run, "ERROR CTRL.TQF cannot be read or names no month; no reminder is queued");
        return;
    }
    // A record of orders that cannot be read whole would send a reminder for orders that came.
    const orders_record record = read_orders_record();
    for (const problem& p : record.problems) {
        if (p.level == severity::error) {
            fail(run, "ERROR " + problem_text(p) + "; no reminder is queued");
            return;
        }
    }
    const settings::read_result folder_settings = settings::read_settings();
    auto standing = [&](int number) {
        const std::vector<int>& list = folder_settings.values.standing;
        return std::find(list.begin(), list.end(), number) != list.end();
    };
    const int players = player_count();
    const std::int64_t since = run.now - run.settings.reminder_hours * 3600;
    for (const roster_line& line : run.players.lines) {
        if (line.number > players || line.addresses.empty()) {
            continue;
        }
        bool reminded = false;
        for (const log_entry& e : run.record.entries()) {
            // The period is the month's: a reminder of another month stops none of this one.
            reminded =
                reminded || (e.direction == "out" && e.character == line.number &&
                             e.month == month && e.verdict == "queued reminder" && e.time >= since);
        }
        // Orders in by any way (a letter applied by mail, which the record of orders lists as
        // turn-orders does every letter it applies, or by the game master's hand) or standing
        // orders: no reminder.
        const bool arrived = standing(line.number) || received_for(record, month, line.number);
        if (arrived || reminded) {
            continue;
        }
        outgoing m;
        m.to = line.addresses;
        const std::string name = character_name(line.number);
        m.subject = subject_of(run.settings, words_of(month), name, "your orders, please");
        m.body = strf("Your orders for %s (%s) have not come yet.\n", words_of(month).c_str(),
                      name.c_str());
        if (!run.settings.deadline.empty()) {
            m.body += "They are due " + run.settings.deadline + ".\n";
        }
        m.body += "\nWrite to this address, for example:\n\n"
                  "character: " +
                  name +
                  "\npassword: (yours)\nweek 1: DUT\nweek 2: DUT\nweek 3: DUT\nweek 4: DUT\n";
        m.kind = "reminder";
        queue_one(run, m, line.number, month, "queued reminder");
    }
}

} // namespace mail
