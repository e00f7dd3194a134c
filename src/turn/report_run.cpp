/*
 * Makes letters, welcome letters, the campaign page and a month's data again from the months kept
 * in history/. run_report picks the path by the first argument: --welcome, --json or the plain
 * remake. Each path judges its arguments first, then the folder, then takes the lock and refuses a
 * month cut short, and only then makes anything. The reason for a refusal travels in the string
 * why, which fail turns into an error line and an exit status. Results go to standard output,
 * errors and notes to standard error.
 */
#include "turn/report_run.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>

#include "base/exit_status.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "history/month_record.hpp"
#include "letters/kept_month.hpp"
#include "letters/reports.hpp"
#include "report/month_json.hpp"

// The extern declaration in the header gives this constant external linkage. Without it a const at
// namespace scope would be private to this file, and code elsewhere that names it would not link.
const char* const report_usage =
    "usage: turn-report [YEAR-MON]\n"
    "       turn-report --welcome N [YEAR-MON]\n"
    "       turn-report --json [YEAR-MON]\n"
    "Makes again, from the months kept in history/, each player's letter of the month\n"
    "(history/YEAR-MON/letters/charN.txt), the welcome letters of the month's new\n"
    "characters (welcomeN.txt beside them) and the campaign page history/index.html.\n"
    "With a month such as 1633-MAR, only that month's letters; without, every kept\n"
    "month's. With --welcome N, only the welcome letter of character N as he stands\n"
    "after that month (the last kept month when none is named).\n"
    "With --json, prints that month's data history/YEAR-MON/month.json (the month\n"
    "also as MON YEAR; the last kept month when none is named), made again first\n"
    "when it is missing or not as its kept month makes it.\n"
    "Exit status 0: all made, 1: something could not be made, 2: wrong use.\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n";

namespace {

// The game's control file and the record of months that turn keeps: what a folder where a month
// was played always holds.
bool is_campaign_folder(std::string& why) {
    // An empty refusal means no objection. The tests stop at the first that fails, so why holds
    // one reason only.
    why = kept_month_refusal();
    if (!why.empty()) {
        return false;
    }
    if (disk::kind_behind("CTRL.TQF") != disk::kind::regular) {
        why = "there is no CTRL.TQF here: run turn-report in the game's folder";
        return false;
    }
    if (disk::kind_of(history_folder) != disk::kind::folder) {
        why = "there is no folder history/ here: turn keeps its months there";
        return false;
    }
    if (disk::kind_behind(months_file) != disk::kind::regular) {
        why = std::string("there is no ") + months_file +
              " here: no month has been played in this folder";
        return false;
    }
    return true;
}

// Standard output is flushed first so that lines already printed appear before the error when both
// streams share a terminal. The status is handed straight back, which lets a caller report and
// return in one statement; run_report also calls it for the message alone and carries on.
int fail(const std::string& text, int status) {
    std::cout.flush();
    std::cerr << "ERROR " << text << "\n";
    return status;
}

} // namespace

// turn-report --welcome N [YEAR-MON]: one welcome letter, for a player who joins or asks again.
int run_welcome(const std::vector<std::string>& args) {
    int number = 0;
    // One branch is a temporary, so the conditional makes a temporary string either way; binding
    // it to a const reference keeps it alive to the end of the function, and the pointers taken
    // from n stay valid. With no argument n is empty and from_chars reports an error.
    const std::string& n = args.size() > 1 ? args[1] : std::string();
    const auto [last, error] = std::from_chars(n.data(), n.data() + n.size(), number);
    // from_chars stops at the first character it cannot use, so last must be the end of the text:
    // 12 passes, 12x stops at the x and is refused. Zero, negative numbers and numbers too large
    // for an int are refused as well.
    if (args.size() < 2 || args.size() > 3 || error != std::errc() || last != n.data() + n.size() ||
        number < 1) {
        std::cerr << report_usage;
        return fail("turn-report: --welcome takes a character's number and at most one month",
                    exit_report_argument);
    }
    letters::month_id id;
    // Only the YEAR-MON form is taken here. Without a third argument id stays unset until the last
    // kept month fills it below.
    if (args.size() == 3 && !month_key::from_id(args[2], id)) {
        std::cerr << report_usage;
        return fail("turn-report: \"" + args[2] + "\" is no month such as 1633-MAR",
                    exit_report_argument);
    }
    std::string why;
    if (!is_campaign_folder(why) || !take_folder_lock(why)) {
        return fail("turn-report: " + why, exit_report_failed);
    }
    // Looked for before any kept month is read, so that no letter is made while a month still has
    // to be finished.
    const std::string cut_short = interrupted_month();
    if (!cut_short.empty()) {
        return fail("turn-report: the month " + cut_short +
                        " was cut short; run turn (or turn-undo) first, which finishes it",
                    exit_report_failed);
    }
    if (args.size() == 2) {
        std::vector<letters::month_id> months;
        if (!letters::kept_months(months, why)) {
            return fail(why, exit_report_failed);
        }
        if (months.empty()) {
            return fail("turn-report: no completed month is kept in history/months.txt; a "
                        "character's welcome letter is made at the end of his first month",
                        exit_report_failed);
        }
        // Taking the last entry as the newest month relies on kept_months listing them in the
        // order they were played.
        id = months.back();
    }
    std::string path;
    if (!letters::make_welcome_letter(id, number, path, why)) {
        return fail("turn-report: " + why, exit_report_failed);
    }
    std::cout << "welcome letter: " << path << "\n";
    return exit_ok;
}

namespace {

// Refuses, with the reason, a folder where turn-report may not work now: no campaign, another
// program at work, a month cut short.
bool may_report(std::string& why) {
    // The short circuit keeps the order: a folder that is no campaign is refused before the lock
    // is tried, and a cut-short month is looked for only once the lock is taken. The refusing step
    // leaves its reason in why, without the program's name, which the caller adds.
    if (!is_campaign_folder(why) || !take_folder_lock(why)) {
        return false;
    }
    const std::string cut_short = interrupted_month();
    if (!cut_short.empty()) {
        why = "the month " + cut_short +
              " was cut short; run turn (or turn-undo) first, which finishes it";
        return false;
    }
    return true;
}

// turn-report --json [MONTH]: a kept month's data on standard output, for other programs.
int run_json(const std::vector<std::string>& args) {
    letters::month_id id;
    std::string named;
    // Joins what follows --json with single spaces, so MAR 1633 given as two arguments and "MAR
    // 1633" given quoted as one both become the same text.
    for (std::size_t k = 1; k < args.size(); ++k) {
        named += (k == 1 ? "" : " ") + args[k];
    }
    // With no month named the parsers are not called at all. Otherwise the YEAR-MON form is tried
    // first and the MON YEAR form only if that fails; either one fills id.
    if (args.size() > 3 ||
        (args.size() > 1 && !month_key::from_id(named, id) && !month_key::from_words(named, id))) {
        std::cerr << report_usage;
        return fail("turn-report: --json takes at most one month, such as 1633-MAR or \"MAR "
                    "1633\"",
                    exit_report_argument);
    }
    std::string why;
    std::vector<letters::month_id> months;
    // The list is read even when a month was named, because that month must be found in it before
    // its data is made.
    if (!may_report(why) || !letters::kept_months(months, why)) {
        return fail("turn-report: " + why, exit_report_failed);
    }
    if (args.size() == 1) {
        if (months.empty()) {
            return fail("turn-report: no completed month is kept in history/months.txt; there "
                        "is no month's data to print",
                        exit_report_failed);
        }
        id = months.back();
    } else if (std::find(months.begin(), months.end(), id) == months.end()) {
        return fail("turn-report: " + id.words() + " is not a month kept in history/ (" +
                        months_file + " lists no completed month " + id.id() +
                        "); nothing was printed",
                    exit_report_failed);
    }
    std::string bytes;
    // The data is made from the kept month before month.json is looked at, so what is printed
    // never depends on the state of that file.
    if (!letters::month_data(id, bytes, why)) {
        return fail("turn-report: the data of " + id.id() + " cannot be made: " + why,
                    exit_report_failed);
    }
    const std::string path = month_json_path(id);
    std::string there;
    // A file that cannot be read counts the same as one with other bytes. When the bytes already
    // match, the short circuit below skips the write and the file is left untouched.
    const bool as_made = disk::read_bytes(path, there) && there == bytes;
    const bool written = as_made || disk::write_file_whole(path, bytes);
    std::cout << bytes;
    std::cout.flush();
    // The note goes to standard error so that a program reading standard output gets the data and
    // nothing else. A failed write is only noted: the data has been printed, so the status is
    // still exit_ok.
    if (!as_made) {
        std::cerr << (written ? "NOTE " + path +
                                    " was missing or not as its kept month makes "
                                    "it; it is made again"
                              : "NOTE " + path + " cannot be written (" + disk::last_error() +
                                    "); what is printed is made from its kept month")
                  << "\n";
    }
    return exit_ok;
}

} // namespace

int run_report(const std::vector<std::string>& args) {
    // The options count only in first place. With 1633-MAR --json the first argument is a month,
    // so the two arguments fall through to the check for one month at most and are refused.
    if (!args.empty() && args[0] == "--welcome") {
        return run_welcome(args);
    }
    if (!args.empty() && args[0] == "--json") {
        return run_json(args);
    }
    if (args.size() > 1) {
        std::cerr << report_usage;
        return fail("turn-report takes one month at most", exit_report_argument);
    }
    std::vector<letters::month_id> months;
    // A named month is parsed before the folder is touched, so wrong use is reported as such
    // wherever the program is run. The list then holds that single month, and the loop below
    // serves both cases.
    if (args.size() == 1) {
        letters::month_id id;
        if (!month_key::from_id(args[0], id)) {
            std::cerr << report_usage;
            return fail("turn-report: \"" + args[0] + "\" is no month such as 1633-MAR",
                        exit_report_argument);
        }
        months.push_back(id);
    }
    std::string why;
    // The lock would make history/ and its lock file: a folder that is no campaign is left as
    // it is.
    if (!is_campaign_folder(why)) {
        return fail("turn-report: " + why, exit_report_failed);
    }
    if (!take_folder_lock(why)) {
        return fail("turn-report: " + why, exit_report_failed);
    }
    const std::string cut_short = interrupted_month();
    if (!cut_short.empty()) {
        return fail("turn-report: the month " + cut_short +
                        " was cut short; run turn (or turn-undo) first, which finishes it",
                    exit_report_failed);
    }
    // The last month's letters and page, when lost or cut short, first: the record then knows
    // them as made.
    std::string remade;
    // A failure here does not end the run: the error is printed now, the remaining letters and the
    // page are still tried, and the failure is remembered for the exit status.
    const bool remake_failed = !remake_reports(remade, why);
    if (remake_failed) {
        fail("turn-report: " + why, exit_report_failed);
    }
    if (args.empty()) {
        if (!letters::kept_months(months, why)) {
            return fail(why, exit_report_failed);
        }
        // An empty page would pass for a campaign's page: there is nothing to make.
        if (months.empty()) {
            return fail("turn-report: no completed month is kept in history/months.txt (none "
                        "was played, or every one was taken back); nothing was made",
                        exit_report_failed);
        }
    }
    // Once set to failed the status is never set back, so one failure among many months still
    // shows in the exit status.
    int status = remake_failed ? exit_report_failed : exit_ok;
    for (const letters::month_id& id : months) {
        // The count starts afresh for each month and is printed on failure too, so the player sees
        // how many letters were made before the error. The loop then goes on to the next month.
        int made = 0;
        if (letters::make_month_letters(id, made, why)) {
            std::cout << id.id() << ": " << made << " letters in history/" << id.id()
                      << "/letters/\n";
        } else {
            std::cout << id.id() << ": " << made << " letters made\n";
            fail(id.id() + ": " + why, exit_report_failed);
            status = exit_report_failed;
        }
    }
    // The page is made on every plain run, also when only one month was named or some letters
    // failed.
    if (letters::make_campaign_page(why)) {
        std::cout << "campaign page: " << letters::page_file << "\n";
    } else {
        fail("campaign page: " + why, exit_report_failed);
        status = exit_report_failed;
    }
    return status;
}
