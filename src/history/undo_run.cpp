#include "history/undo.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "base/month_key.hpp"
#include "data/calendar.hpp"
#include "data/cast_record.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "history/lock.hpp"
#include "history/record.hpp"
#include "history/recovery.hpp"
#include "history/undo_orders.hpp"

namespace {

// turn-month moves CTRL.TQF on after a month; once that month is taken back, CTRL.TQF would name
// the month after it and turn would play that month from the files of the one taken back. It is
// set back to the month taken back, every other byte kept. False, with the reason, when it names
// the next month but cannot be set back.
bool set_control_back(const std::string& taken_back, bool dry_run, std::string& why) {
    month_key month;
    if (!month_key::from_id(taken_back, month)) {
        return true;
    }
    std::string bytes;
    if (disk::kind_of("CTRL.TQF") != disk::kind::regular || !disk::read_bytes("CTRL.TQF", bytes)) {
        return true; // turn names a control file it cannot read; nothing is set back
    }
    const control_values now = read_control(split_lines(text_as_read(bytes))).values;
    const month_key next = month.next();
    if (now.month != next.mon || now.year != next.year) {
        return true;
    }
    if (!set_control_month(bytes, month, why)) {
        return false;
    }
    const std::string told =
        "CTRL.TQF, moved on to " + next.words() + " after it, back to " + month.words();
    if (dry_run) {
        say("  set " + told + "\n");
        return true;
    }
    if (!disk::write_file_durably("CTRL.TQF", bytes)) {
        why = "cannot write CTRL.TQF: " + disk::last_error();
        return false;
    }
    say("set " + told + "\n");
    return true;
}

// The run's end once the month is taken back: CTRL.TQF follows it.
int control_follows(const std::string& taken_back) {
    std::string why;
    if (!set_control_back(taken_back, false, why)) {
        complain("ERROR turn-undo: " + taken_back +
                 " is taken back, but CTRL.TQF still names the "
                 "month after it (" +
                 why + "); set lines 4 and 5 of CTRL.TQF to " + taken_back +
                 " before turn, or run turn-month");
        return exit_undo_refused;
    }
    return exit_ok;
}

} // namespace

int run_undo(const std::vector<std::string>& args) {
    bool dry_run = false;
    for (const auto& arg : args) {
        if (arg == "--dry-run" || arg == "-n") {
            dry_run = true;
        } else {
            complain("ERROR turn-undo: unknown argument \"" + arg +
                     "\"; usage: turn-undo "
                     "[--dry-run]");
            return exit_undo_argument;
        }
    }
    // The lock goes with the run, also when it is run within a longer process.
    const folder_lock_release release;
    try {
        std::string why;
        if (!take_folder_lock(why)) {
            complain("ERROR turn-undo: " + why + "; nothing was changed");
            return exit_undo_refused;
        }
        // An undo that was cut short is finished, and that is this run's work.
        month_record pending;
        bool present = false;
        const bool readable = read_record(pending, present);
        if (dry_run && readable && present &&
            (pending.state == record_state::undoing || pending.state == record_state::committing)) {
            say(pending.state == record_state::undoing
                    ? "turn-undo would finish taking back " + pending.keep +
                          ", which was cut short\n"
                    : "turn-undo would first put the folder back as it was before " +
                          pending.month + ", which was cut short while it was put in place\n");
            say("nothing was changed (--dry-run)\n");
            return exit_ok;
        }
        if (readable && present && pending.state == record_state::undoing) {
            std::string mend;
            if (!finish_undo(pending, why, true, &mend)) {
                complain("ERROR taking back the month " + pending.month +
                         " was cut short, and finishing it failed (" + why + "); " +
                         (mend.empty()
                              ? ""
                              : "nothing more was changed. Put the files named " + mend + " and ") +
                         "run turn-undo again to finish it");
                return exit_undo_refused;
            }
            complain("NOTE taking back the month " + pending.month +
                     " was cut short; it is now finished: the folder is as it was before that "
                     "month");
            say("took back " + pending.keep + ": the folder is as it was before it was played\n");
            return control_follows(pending.keep);
        }
        recover_folder(); // a month cut short while it was put in place goes back first
        std::vector<month_entry> months;
        if (disk::kind_of(months_file) == disk::kind::unknown) {
            complain(std::string("ERROR turn-undo: cannot tell what is at ") + months_file + ": " +
                     disk::last_error() + "; nothing was changed");
            return exit_undo_refused;
        }
        if (!read_months(months)) {
            complain(std::string("ERROR turn-undo: ") + months_file +
                     " is not as turn writes it; nothing was changed");
            return exit_undo_refused;
        }
        if (months.empty()) {
            complain(std::string("ERROR turn-undo: there is no month to take back: ") +
                     months_file + " lists none; nothing was changed");
            return exit_undo_refused;
        }
        const month_entry& last = months.back();
        // A change of the cast made after the month stands on its files: it goes back first.
        std::vector<cast_step> steps;
        if (!read_cast(steps, why)) {
            complain("ERROR turn-undo: " + why + "; nothing was changed");
            return exit_undo_refused;
        }
        if (!steps.empty() && steps.back().after == last.id) {
            complain("ERROR turn-undo: turn-cast changed the cast after " + last.id + " (step " +
                     std::to_string(steps.back().id) + ", " + steps.back().what +
                     "); take that back first with turn-cast undo, then run turn-undo again; "
                     "nothing was changed");
            return exit_undo_refused;
        }
        std::string mend;
        const std::vector<std::string> obstacles = undo_obstacles_of(last, mend);
        if (!obstacles.empty()) {
            for (const auto& obstacle : obstacles) {
                complain("ERROR turn-undo: " + obstacle);
            }
            complain("ERROR turn-undo: " + last.id +
                     " is not taken back; nothing was changed. Put the files named above " + mend +
                     " and run again");
            return exit_undo_refused;
        }
        if (dry_run) {
            say("turn-undo would take back " + last.id + ":\n");
            for (const auto& step : undo_steps(last)) {
                say("  " + step + "\n");
            }
            if (!set_control_back(last.id, true, why)) {
                complain("NOTE CTRL.TQF names the month after " + last.id +
                         " but could not be "
                         "set back: " +
                         why);
            }
            say("nothing was changed (--dry-run)\n");
            return exit_ok;
        }
        for (const auto& note : typed_orders_notes(last)) {
            complain("NOTE " + note);
        }
        month_record r;
        month_key key;
        r.month = month_key::from_id(last.id, key) ? key.words() : last.id;
        r.state = record_state::undoing;
        r.keep = last.id;
        r.phase = 1;
        bool changed = false;
        mend.clear();
        if (!start_undo(r, why, mend, changed)) {
            if (!changed) {
                complain("ERROR turn-undo: " + why + "; nothing was changed" +
                         (mend.empty() ? "" : ". Put the files named " + mend + " and run again"));
                return exit_undo_refused;
            }
            complain("ERROR turn-undo: " + why + "; run turn-undo again to finish taking back " +
                     last.id);
            return exit_undo_refused;
        }
        say("took back " + last.id + ": the folder is as it was before it was played\n");
        const int status = control_follows(last.id);
        if (months.size() > 1) {
            say("the month before, " + months[months.size() - 2].id +
                ", can be taken back by running turn-undo again\n");
        }
        return status;
    } catch (const run_stop& stop) {
        console_out().flush();
        return exit_undo_refused;
    }
}
