/*
 * Settles the game folder from the record before a run goes on, and makes a month's letters and
 * page again when they no longer match it. The recovery works in a fixed order: a pending change
 * of the cast, then the month or undo the record shows as cut short, then the leftover work
 * folder. A complete month is instead checked report by report against the recorded fingerprints,
 * and remade from its kept month on a mismatch. The state is shared through the record on disk,
 * which each entry point reads afresh.
 */
#include "history/recovery.hpp"

#include <algorithm>
#include <vector>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/cast_steps.hpp"
#include "history/record.hpp"
#include "history/reversal.hpp"
#include "history/undo.hpp"
#include "history/work.hpp"
#include "letters/reports.hpp"

using namespace history_work;

namespace {

// Answers true at the first report that fails, with the reason in `what`; otherwise `what` is left
// untouched. A month still being committed or undone answers false, because its reports are judged
// only once it is complete.
bool reports_missing(const month_record& r, std::string& what) {
    if (r.state != record_state::complete) {
        return false;
    }
    if (r.reports_pending) {
        what = "the letters of " + r.keep + " and the campaign page were not made";
        return true;
    }
    // All read, then fingerprinted together; the first in the record's order that fails is told.
    std::vector<std::string> files(r.reports.size());
    // Starts all false, so a report after the first failed read counts as unread too. With three
    // reports and the second unreadable this holds true, false, false: the loop below checks the
    // first fingerprint, then returns at the second and never compares the empty third.
    std::vector<bool> read(r.reports.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        read[k] = disk::read_bytes(r.reports[k].path, files[k]);
        if (!read[k]) {
            break;
        }
    }
    const std::vector<std::string> prints =
        fingerprints(std::vector<std::string_view>(files.begin(), files.end()));
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (!read[k]) {
            what = r.reports[k].path + " is missing or cannot be read";
            return true;
        }
        if (prints[k] != r.reports[k].print) {
            what = r.reports[k].path + " is not as it was made (cut short or damaged)";
            return true;
        }
    }
    return false;
}

// Writes the record of a complete month with the letters and page it names, then them.
bool record_and_write_reports(month_record& r, const std::vector<report_file>& files,
                              std::string& why) {
    // These are views into `files`, not copies, so `files` must stay unchanged until the
    // fingerprints are taken.
    std::vector<std::string_view> bytes;
    for (const auto& file : files) {
        bytes.push_back(file.bytes);
    }
    const std::vector<std::string> prints = fingerprints(bytes);
    std::vector<record_report> made;
    for (std::size_t k = 0; k < files.size(); ++k) {
        made.push_back({files[k].path, prints[k]});
    }
    // The sizes are compared before std::equal, which takes no end for the second range and would
    // read past a shorter `r.reports`.
    const bool as_recorded =
        !r.reports_pending && made.size() == r.reports.size() &&
        std::equal(made.begin(), made.end(), r.reports.begin(), [](const auto& a, const auto& b) {
            return a.path == b.path && a.print == b.print;
        });
    // Made again as the record names them (lost after the month): the record stays as it is.
    if (!as_recorded) {
        r.reports = std::move(made);
        r.reports_pending = false;
        // The record goes first: if the run is cut before the files are written, their old bytes
        // do not match the new fingerprints, and reports_missing finds them next time.
        if (!write_record(r)) {
            return failed(std::string("cannot write ") + month_record_file, why);
        }
    }
    return write_reports(files, why);
}

} // namespace

std::string reports_to_remake() {
    month_record r;
    bool present = false;
    std::string what;
    // A record that cannot be read also gives the empty answer, the same as reports in place;
    // interrupted_month is the call that tells it apart.
    if (!read_record(r, present) || !present || !reports_missing(r, what)) {
        return {};
    }
    return what;
}

// Does not ask reports_missing first: after a change of the cast the files still match their
// fingerprints but show the old cast. With no record, or a month not complete, there is nothing to
// make, and that counts as success.
bool remake_reports_for_cast(std::string& why) {
    month_record r;
    bool present = false;
    if (!read_record(r, present, why)) {
        return false;
    }
    if (!present || r.state != record_state::complete) {
        return true;
    }
    std::vector<report_file> files;
    return month_reports(r.keep, files, why) && record_and_write_reports(r, files, why);
}

bool remake_reports(std::string& remade, std::string& why) {
    remade.clear();
    month_record r;
    bool present = false;
    std::string what;
    if (!read_record(r, present, why) || !present || !reports_missing(r, what)) {
        return true;
    }
    std::vector<report_file> files;
    if (!month_reports(r.keep, files, why) || !record_and_write_reports(r, files, why)) {
        why = what + ", and they cannot be made again: " + why;
        return false;
    }
    // Set only after the files are written, so a text here means they were made again, not just
    // found missing.
    remade = what;
    return true;
}

// The code after each stop relies on it not returning: a record that failed to read, for one,
// would otherwise be used below.
void recover_folder() {
    // A change of the cast cut short goes back first: no month is played on half of one.
    if (cast_step_pending()) {
        std::string back;
        if (!put_back_pending_step(back)) {
            stop("ERROR a change of the cast by turn-cast was cut short, and putting the folder "
                 "back stopped (" +
                 back + "); nothing else was changed. Run turn-cast list to try again");
        }
        complain("NOTE a change of the cast by turn-cast was cut short; the folder is as it "
                 "was before it");
        // The last month's letters and page show the cast as it is again.
        if (!remake_reports_for_cast(back)) {
            // Only a note, since the cast itself is already back and the run can go on without the
            // letters.
            complain("NOTE the last month's letters and the campaign page are not made again: " +
                     back + "; turn-report makes them when the month's files can be read");
        }
    }
    tidy_cast_folder();
    month_record r;
    bool present = false;
    std::string why;
    if (!read_record(r, present, why)) {
        stop(std::string("ERROR ") + month_record_file +
             " cannot be read or is not whole as turn writes it (" + why +
             "); turn cannot tell whether an earlier month was cut short, or what it did. "
             "Nothing was changed. Restore the file, or the folder from a backup, and run "
             "again");
    }
    // Once put_back succeeds, the record on disk is the previous month's or gone, while `r` still
    // describes the month taken back. The branches exclude each other, so the earlier month's
    // letters are not checked in this run.
    if (present && r.state == record_state::committing) {
        if (!put_back(r, why)) {
            stop("ERROR the month " + r.month +
                 " was cut short while its files were put in place, and putting the folder "
                 "back stopped (" +
                 why +
                 "); nothing more was changed. Mend what is named and run turn again to "
                 "finish putting it back");
        }
        complain("NOTE the month " + r.month +
                 " was cut short while its files were put in place; the folder is back as it "
                 "was before that month");
    } else if (present && r.state == record_state::undoing) {
        if (!finish_undo(r, why)) {
            stop("ERROR taking back the month " + r.month +
                 " was cut short, and finishing it failed (" + why +
                 "); run turn-undo again to finish it");
        }
        complain("NOTE taking back the month " + r.month +
                 " was cut short; it is now finished: the folder is as it was before that month");
    } else if (present) {
        std::string remade;
        // A failure here does not stop the run: the month is complete, and only its letters and
        // page are lacking.
        if (!remake_reports(remade, why)) {
            complain("NOTE " + why + "; run turn-report to make them");
        } else if (!remade.empty()) {
            complain("NOTE " + remade + "; the letters of " + r.keep +
                     " and the campaign page are made again");
        }
    }
    disk::kind w{};
    if (!look(history_work::folder, w, why)) {
        stop("ERROR " + why + "; nothing was changed");
    }
    // Must stay after the put back above, which proves its steps from the copies in this folder;
    // removing it sooner would leave a cut month with nothing to go back to. put_back removes the
    // folder too but ignores a failure, which is caught here.
    if (w != disk::kind::none && !disk::remove_tree(history_work::folder)) {
        // Files of a month cut short before it changed the folder, or left by a failed clean-up.
        stop("ERROR cannot remove " + history_work::folder + " (" + disk::last_error() +
             "), which an earlier run left; nothing was changed. Remove it and run again");
    }
}

std::string interrupted_month() {
    month_record r;
    bool present = false;
    // The mark is not empty, so a caller that tests only for an empty text treats an unreadable
    // record as an interrupted month.
    if (!read_record(r, present)) {
        return unreadable_record_mark;
    }
    return present && (r.state == record_state::committing || r.state == record_state::undoing)
               ? r.month
               : std::string();
}
