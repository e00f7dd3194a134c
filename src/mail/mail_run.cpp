// One run holds history/mail/lock from start to end, so that two runs (cron and the game master)
// never work at once; the folder's own lock is taken for each letter by the orders' intake, so
// that turn and turn-orders still exclude every change to the game's files.
#include "mail/mail_run.hpp"

#include <sodium.h>

#include <algorithm>
#include <ctime>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/records.hpp"
#include "history/record.hpp"
#include "mail/compose.hpp"
#include "mail/imap.hpp"
#include "mail/inbox.hpp"
#include "mail/post.hpp"

const char* const mail_usage =
    "usage: turn-mail [--dry-run]             read the mail, answer it, send the outbox\n"
    "       turn-mail remind [--dry-run]      queue and send reminders for missing orders\n"
    "       turn-mail roster list             the roster (no passwords shown)\n"
    "       turn-mail roster add-address N ADDRESS\n"
    "       turn-mail roster password N       a new password for character N, printed once\n"
    "       turn-mail roster drop N           character N's line goes: his addresses and\n"
    "                                         password no longer work\n"
    "Run in the game folder; the [mail] table of campaign.toml says where the mail comes in\n"
    "and how it goes out. Exit status 0: done; 1: done, but something waits or failed;\n"
    "2: refused, nothing changed.\n";

namespace {

// Stands at file scope because the lock must outlast take_mail_lock(), which returns before the
// work begins.
disk::file mail_lock;

bool take_mail_lock(std::string& why) {
    if (!mail::make_mail_folder(why)) {
        return false;
    }
    if (!mail_lock.open_lock(std::string(mail::mail_folder) + "/lock")) {
        why = std::string("cannot open ") + mail::mail_folder + "/lock: " + disk::last_error();
        return false;
    }
    if (!mail_lock.try_lock()) {
        why =
            mail_lock.lock_held()
                ? "another turn-mail is working in this folder now; it does what this one would"
                : std::string("cannot lock ") + mail::mail_folder + "/lock: " + disk::last_error();
        return false;
    }
    return true;
}

bool number_of(const std::string& text, int& number, int most = max_entries) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::stoi(text);
    return number >= 1 && number <= most;
}

// The lines of character `number` go (all of them, when the roster has two), each said.
int drop_command(mail::roster& r, int number) {
    std::vector<std::string> told;
    for (std::size_t k = r.lines.size(); k-- > 0;) {
        if (r.lines[k].number != number) {
            continue;
        }
        std::string addresses;
        for (const std::string& a : r.lines[k].addresses) {
            addresses += " " + a;
        }
        told.insert(told.begin(),
                    strf("roster.txt:%d: the line of character %d%s goes: %s and his password "
                         "no longer work\n",
                         r.lines[k].line, number,
                         r.lines[k].name.empty() ? "" : (" " + r.lines[k].name).c_str(),
                         addresses.empty() ? "no address" : ("the addresses" + addresses).c_str()));
        roster_data::drop_roster_line(r, k);
    }
    if (told.empty()) {
        say(strf("character %d has no line in roster.txt; nothing was changed\n", number));
        return mail_done;
    }
    std::string why;
    if (!mail::write_roster(r, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    for (const std::string& line : told) {
        say(line);
    }
    return mail_done;
}

// The roster by number, wherever turn-cast left each line in the file.
int list_roster(const mail::roster& r) {
    const int players = mail::player_count();
    std::vector<mail::roster_line> lines = r.lines;
    std::stable_sort(
        lines.begin(), lines.end(),
        [](const mail::roster_line& a, const mail::roster_line& b) { return a.number < b.number; });
    for (const mail::roster_line& line : lines) {
        std::string addresses;
        for (const std::string& a : line.addresses) {
            addresses += " " + a;
        }
        const std::string name = mail::character_name(line.number);
        // A line the cast does not know is shown as the roster has it, for the mend.
        const std::string differs =
            !line.name.empty() && line.name != name ? "  (the roster names " + line.name + ")" : "";
        say(strf("%3d %-20s %-12s%s%s%s\n", line.number, name.c_str(),
                 line.hash.empty() ? "no password" : "password set", addresses.c_str(),
                 line.number > players ? "  (no player character)" : "", differs.c_str()));
    }
    return mail_done;
}

// An address added to character `number`'s line, or a new password given him (`args` as the
// command gives them); the roster read under the lock, written again here.
int change_line(mail::roster& r, int number, const std::vector<std::string>& args,
                std::string& why) {
    const bool add = args[1] == "add-address";
    if (r.find(number) == nullptr) {
        mail::roster_line made;
        made.number = number;
        r.lines.push_back(made);
    }
    mail::roster_line& line = *r.find(number);
    std::string secret;
    if (add) {
        if (!mail::plausible_address(args[3])) {
            complain("ERROR \"" + args[3] + "\" is no mail address (name@example.org)");
            return mail_refused;
        }
        const std::vector<int> others = r.numbers_of(args[3]);
        if (std::find(others.begin(), others.end(), number) != others.end()) {
            say(args[3] + " is character " + std::to_string(number) + "'s already\n");
            return mail_done;
        }
        line.addresses.push_back(args[3]);
    } else {
        secret = mail::new_password();
        if (!mail::hash_password(secret, line.hash)) {
            complain("ERROR libsodium could not hash the password (too little memory?)");
            return mail_refused;
        }
    }
    if (!mail::write_roster(r, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (!add) {
        // Printed this once; the roster keeps only its hash.
        say(strf("the new password of character %d: %s\n", number, secret.c_str()));
    } else {
        say(args[3] + " is now an address of character " + std::to_string(number) + "\n");
    }
    return mail_done;
}

int roster_command(const std::vector<std::string>& args) {
    mail::roster r;
    std::string why;
    if (!mail::read_roster(r, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (args.size() == 2 && args[1] == "list") {
        return list_roster(r);
    }
    int number = 0;
    const bool add = args.size() == 4 && args[1] == "add-address";
    const bool password = args.size() == 3 && args[1] == "password";
    const bool drop = args.size() == 3 && args[1] == "drop";
    // A line the folder has no character for may be dropped: that is how it is mended.
    if ((!add && !password && !drop) || !number_of(args[2], number, drop ? 9999 : max_entries)) {
        complain("ERROR turn-mail roster: list, add-address N ADDRESS, password N or drop N (N a "
                 "character's file number)");
        return mail_refused;
    }
    if (!drop && mail::character_name(number).empty()) {
        complain(strf("ERROR char%d.tqf cannot be read; the roster names characters of this "
                      "folder only",
                      number));
        return mail_refused;
    }
    // Read again under the lock, which turn-cast holds while it moves the roster's lines.
    if (!take_mail_lock(why) || !mail::read_roster(r, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    return drop ? drop_command(r, number) : change_line(r, number, args, why);
}

// The roster's lines are the cast's characters: a line for a character the folder does not
// have, or one that names another man, would hand his addresses and password to whoever holds
// the number now. Refused before any mail is read; a line without a name is checked by number.
bool roster_follows_cast(const mail::roster& r) {
    const mail::cast_names cast = mail::read_cast_names();
    const std::vector<roster_data::roster_fault> faults =
        roster_data::roster_faults(r, cast.count, cast.names);
    for (const roster_data::roster_fault& f : faults) {
        const std::string again =
            f.in_cast ? strf(" (turn-mail roster add-address %d and password %d then give him "
                             "his player's)",
                             f.number, f.number)
                      : "";
        complain(strf("ERROR %s:%d: %s; turn-mail roster drop %d takes character %d's lines "
                      "away%s",
                      mail::roster_file, f.line, f.what.c_str(), f.number, f.number,
                      again.c_str()));
    }
    if (!faults.empty()) {
        complain("ERROR roster.txt does not follow the cast of the character files; nothing was "
                 "read or sent");
    }
    return faults.empty();
}

// The [mail] table read into the run; false, said, when it cannot be used.
bool read_settings(mail::run_state& run) {
    std::vector<mail::settings_problem> problems;
    run.settings = mail::read_mail_settings(problems);
    for (const mail::settings_problem& p : problems) {
        complain(p.line > 0 ? strf("ERROR campaign.toml:%d: %s", p.line, p.what.c_str())
                            : "ERROR campaign.toml: " + p.what);
    }
    if (!problems.empty()) {
        complain("NOTE nothing was read or sent");
        return false;
    }
    if (!run.settings.present) {
        complain("ERROR campaign.toml has no [mail] table; the guide's \"A campaign by mail\" "
                 "says what it holds");
        return false;
    }
    return true;
}

// The run's lock, the roster and the record of the mail; false, said, when one cannot be had.
bool open_run(mail::run_state& run, std::string& why) {
    // The roster is read under the lock, which turn-cast holds while it moves the roster's
    // lines: the run never works with the lines of before a change of the cast.
    if (!run.dry_run && !take_mail_lock(why)) {
        complain("ERROR " + why);
        return false;
    }
    if (!mail::read_roster(run.players, why)) {
        complain("ERROR " + why);
        return false;
    }
    if (!roster_follows_cast(run.players)) {
        return false;
    }
    if (!run.record.open(why)) {
        complain("ERROR " + why);
        return false;
    }
    return true;
}

// The mail read and answered, then the month's letters queued.
void take_mail(mail::run_state& run, std::string& why) {
    std::vector<mail::inbox_item> items;
    if (!run.settings.maildir.empty()) {
        items = mail::maildir_items(run.settings.maildir, run.settings, why);
    } else if (!run.settings.imap.empty()) {
        items = mail::imap_items(run.settings, why);
    }
    if (!why.empty()) {
        complain("ERROR " + why +
                 (items.empty() ? std::string("; no mail was read")
                                : strf("; %zu message%s read, the rest waits for the next run",
                                       items.size(), items.size() == 1 ? "" : "s")));
        run.failed = true;
    }
    mail::take_in(run, items);
    mail::queue_month_letters(run);
}

} // namespace

int run_mail(const std::vector<std::string>& given) {
    if (sodium_init() < 0) {
        complain("ERROR libsodium cannot start");
        return mail_refused;
    }
    std::vector<std::string> args;
    bool dry_run = false;
    for (const std::string& arg : given) {
        if (arg == "--dry-run") {
            dry_run = true;
        } else {
            args.push_back(arg);
        }
    }
    if (const disk::kind k = disk::kind_behind("CTRL.TQF"); k == disk::kind::unknown) {
        complain("ERROR cannot look at CTRL.TQF: " + disk::last_error());
        return mail_refused;
    } else if (k != disk::kind::regular) {
        complain("ERROR CTRL.TQF not found; run turn-mail in the game's folder");
        return mail_refused;
    }
    if (!args.empty() && args[0] == "roster") {
        if (dry_run) {
            complain("ERROR turn-mail roster takes no --dry-run");
            return mail_refused;
        }
        return roster_command(args);
    }
    const bool remind = !args.empty() && args[0] == "remind";
    if (args.size() > (remind ? 1U : 0U)) {
        complain("ERROR turn-mail: unknown arguments");
        console_err() << mail_usage;
        return mail_refused;
    }
    mail::run_state run;
    run.dry_run = dry_run;
    run.record.dry_run = dry_run;
    run.now = static_cast<std::int64_t>(std::time(nullptr));
    std::string why;
    if (!read_settings(run) || !open_run(run, why)) {
        return mail_refused;
    }
    if (remind) {
        mail::queue_reminders(run);
    } else {
        take_mail(run, why);
    }
    mail::send_outbox(run);
    console_out().flush();
    return run.failed ? mail_partly : mail_done;
}
