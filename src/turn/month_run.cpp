/*
 * Moves CTRL.TQF on to the month that follows the last one in the record of months. run_month
 * reads the arguments, lets last_month_played check the folder and take its lock, and then changes
 * the month and year in a copy of the file held in memory. The file is written in one step at the
 * very end, so every refusal before that leaves it as it was. Running it again for the same month
 * changes nothing.
 */
#include "turn/month_run.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/calendar.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "history/recovery.hpp"

const char* const month_usage =
    "usage: turn-month [--dry-run]\n"
    "Sets CTRL.TQF to the month after the last one played in the current folder\n"
    "(history/months.txt): line 4 to its month, line 5 to its year (moved on at\n"
    "New Year). Comments after the values and the line ends stay as they are.\n"
    "Run it after each month is played, before the next month's orders are checked.\n"
    "Exit status 0: CTRL.TQF names the next month, 1: refused, 2: wrong use.\n"
    "  -n, --dry-run  say what it would set and change nothing\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n";

namespace {

// Fit only for paths on which CTRL.TQF still has its old content, since the message says so. The
// reason is set in mid-sentence and should not end in a full stop.
int refused(const std::string& why) {
    complain("ERROR turn-month: " + why + "; CTRL.TQF was not changed");
    return exit_month_refused;
}

// The last month played, from the record of months under the folder's lock; the refusal, empty
// when it is known.
std::string last_month_played(std::optional<month_key>& last) {
    // The one string serves the later calls too; each fills it with its own reason.
    std::string why = kept_month_refusal();
    if (!why.empty()) {
        return why;
    }
    const disk::kind control = disk::kind_of("CTRL.TQF");
    if (control == disk::kind::none) {
        return "there is no CTRL.TQF here: run turn-month in the game's folder";
    }
    // The new file replaces the name: a link would be replaced by a file, not followed.
    if (control != disk::kind::regular) {
        return std::string("CTRL.TQF is ") + disk::kind_words(control) +
               "; turn-month sets only a regular file: set lines 4 and 5 by hand";
    }
    const std::string none_played = std::string("no month has been played in this folder (") +
                                    months_file +
                                    " lists none): set the first month in lines 4 and 5 of "
                                    "CTRL.TQF by hand";
    // Nothing to move on from: the lock would make history/ for nothing.
    if (disk::kind_of(months_file) == disk::kind::none) {
        return none_played;
    }
    // Taken before the record is read, so that another program using the same lock cannot change
    // it in between. It is not released here: the guard in run_month does that, so the lock also
    // covers the writing of CTRL.TQF.
    if (!take_folder_lock(why)) {
        return why;
    }
    // Asked before the record is read, because a month cut short has to be finished before the
    // next one can be worked out.
    const std::string cut_short = interrupted_month();
    if (!cut_short.empty()) {
        return "the month " + cut_short +
               " was cut short; run turn (or turn-undo) first, which finishes it";
    }
    std::vector<month_entry> months;
    if (!read_months(months, why)) {
        return std::string(months_file) + ": " + why;
    }
    last = last_played(months);
    // The record may exist and yet list no month; that gives the same refusal as a missing record.
    return last ? std::string() : none_played;
}

} // namespace

int run_month(const std::vector<std::string>& args) {
    bool dry_run = false;
    // All arguments are checked before the folder is touched, so wrong use ends without taking the
    // lock.
    for (const auto& arg : args) {
        if (arg == "--dry-run" || arg == "-n") {
            dry_run = true;
        } else {
            complain("ERROR turn-month: unknown argument \"" + arg +
                     "\"; usage: turn-month [--dry-run]");
            return exit_month_argument;
        }
    }
    // The lock goes with the run, also when it is run within a longer process.
    const folder_lock_release release;
    std::optional<month_key> last;
    if (const std::string why = last_month_played(last); !why.empty()) {
        return refused(why);
    }
    // An empty reason from last_month_played guarantees that a month is held here, so it can be
    // used without a further test.
    const month_key next = last->next();
    if (next.year > last_year) {
        return refused(strf("the month after %s, the last one played, is %s, past the last year "
                            "turn plays (%d)",
                            last->words().c_str(), next.words().c_str(), last_year));
    }
    std::string bytes;
    if (!disk::read_bytes("CTRL.TQF", bytes)) {
        return refused("cannot read CTRL.TQF: " + disk::last_error());
    }
    // Only this reading uses the converted text. The bytes themselves stay as they came from the
    // disk, and it is those that are edited and written back, which preserves comments and line
    // ends.
    const control_values now = read_control(split_lines(text_as_read(bytes))).values;
    const std::string was = now.month + " " + std::to_string(now.year);
    const std::string after = " (the month after " + last->words() + ", the last one played)";
    // Both month and year must agree: the right month with last year's number still has to be set.
    if (now.month == next.mon && now.year == next.year) {
        say("CTRL.TQF names " + next.words() + " already" + after + "; nothing was changed\n");
        return exit_ok;
    }
    // Changes only the bytes in memory. It runs before the dry run is answered, so --dry-run meets
    // the same refusals as a real run up to the writing.
    if (std::string why; !set_control_month(bytes, next, why)) {
        return refused(why);
    }
    if (dry_run) {
        say("turn-month would set CTRL.TQF from " + was + " to " + next.words() + after + "\n");
        say("nothing was changed (--dry-run)\n");
        return exit_ok;
    }
    if (!disk::write_file_durably("CTRL.TQF", bytes)) {
        return refused("cannot write CTRL.TQF: " + disk::last_error());
    }
    say("CTRL.TQF set from " + was + " to " + next.words() + after + "\n");
    return exit_ok;
}
