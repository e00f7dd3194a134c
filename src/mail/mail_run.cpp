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
    "Run in the game folder; the [mail] table of campaign.toml says where the mail comes in\n"
    "and how it goes out. Exit status 0: done; 1: done, but something waits or failed;\n"
    "2: refused, nothing changed.\n";

namespace {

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

bool number_of(const std::string& text, int& number) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::stoi(text);
    return number >= 1 && number <= max_entries;
}

int roster_command(const std::vector<std::string>& args) {
    mail::roster r;
    std::string why;
    if (!mail::read_roster(r, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (args.size() == 2 && args[1] == "list") {
        const int players = mail::player_count();
        for (const mail::roster_line& line : r.lines) {
            std::string addresses;
            for (const std::string& a : line.addresses) {
                addresses += " " + a;
            }
            say(strf("%3d %-20s %-12s%s%s\n", line.number,
                     mail::character_name(line.number).c_str(),
                     line.hash.empty() ? "no password" : "password set", addresses.c_str(),
                     line.number > players ? "  (no player character)" : ""));
        }
        return mail_done;
    }
    int number = 0;
    const bool add = args.size() == 4 && args[1] == "add-address";
    const bool password = args.size() == 3 && args[1] == "password";
    if ((!add && !password) || !number_of(args[2], number)) {
        complain("ERROR turn-mail roster: list, add-address N ADDRESS or password N (N a "
                 "character's file number)");
        return mail_refused;
    }
    if (mail::character_name(number).empty()) {
        complain(strf("ERROR char%d.tqf cannot be read; the roster names characters of this "
                      "folder only",
                      number));
        return mail_refused;
    }
    if (!take_mail_lock(why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (r.find(number) == nullptr) {
        r.lines.push_back({number, "", {}});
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
    if (password) {
        // Printed this once; the roster keeps only its hash.
        say(strf("the new password of character %d: %s\n", number, secret.c_str()));
    } else {
        say(args[3] + " is now an address of character " + std::to_string(number) + "\n");
    }
    return mail_done;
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
    std::vector<mail::settings_problem> problems;
    run.settings = mail::read_mail_settings(problems);
    for (const mail::settings_problem& p : problems) {
        complain(p.line > 0 ? strf("ERROR campaign.toml:%d: %s", p.line, p.what.c_str())
                            : "ERROR campaign.toml: " + p.what);
    }
    if (!problems.empty()) {
        complain("NOTE nothing was read or sent");
        return mail_refused;
    }
    if (!run.settings.present) {
        complain("ERROR campaign.toml has no [mail] table; the guide's \"A campaign by mail\" "
                 "says what it holds");
        return mail_refused;
    }
    std::string why;
    if (!mail::read_roster(run.players, why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (!dry_run && !take_mail_lock(why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (!run.record.open(why)) {
        complain("ERROR " + why);
        return mail_refused;
    }
    if (remind) {
        mail::queue_reminders(run);
    } else {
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
    mail::send_outbox(run);
    console_out().flush();
    return run.failed ? mail_partly : mail_done;
}
