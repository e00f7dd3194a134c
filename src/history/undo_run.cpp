#include "history/undo.hpp"

#include <optional>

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
                 " is taken back, but CTRL.TQF still names the " + "month after it (" + why +
                 "); set lines 4 and 5 of CTRL.TQF to " + taken_back +
                 " before turn, or run turn-month");
        return exit_undo_refused;
    }
    return exit_ok;
}

// --dry-run or -n; a status when an argument is none of them.
std::optional<int> read_arguments(const std::vector<std::string>& args, bool& dry_run) {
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
    return std::nullopt;
}

// An undo that was cut short is finished, and that is this run's work (told only, with
// --dry-run, as is a month cut short); a status when the run ends with it.
std::optional<int> finish_cut_short(bool dry_run) {
    month_record pending;
    bool present = false;
    const bool readable = read_record(pending, present);
    if (dry_run && readable && present &&
        (pending.state == record_state::undoing || pending.state == record_state::committing)) {
        say(pending.state == record_state::undoing
                ? "turn-undo would finish taking back " + pending.keep + ", which was cut short\n"
                : "turn-undo would first put the folder back as it was before " + pending.month +
                      ", which was cut short while it was put in place\n");
        say("nothing was changed (--dry-run)\n");
        return exit_ok;
    }
    if (!readable || !present || pending.state != record_state::undoing) {
        return std::nullopt;
    }
    std::string why;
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

// The months played, as the record of months lists them; false, said, when it cannot be told or
// lists none.
bool months_played(std::vector<month_entry>& months) {
    if (disk::kind_of(months_file) == disk::kind::unknown) {
        complain(std::string("ERROR turn-undo: cannot tell what is at ") + months_file + ": " +
                 disk::last_error() + "; nothing was changed");
        return false;
    }
    if (!read_months(months)) {
        complain(std::string("ERROR turn-undo: ") + months_file +
                 " is not as turn writes it; nothing was changed");
        return false;
    }
    if (months.empty()) {
        complain(std::string("ERROR turn-undo: there is no month to take back: ") + months_file +
                 " lists none; nothing was changed");
        return false;
    }
    return true;
}

// What stands in the way of taking back the last month, said; false when something does: a
// change of the cast made after it (which stands on its files and goes back first), or files
// changed since.
bool nothing_in_the_way(const month_entry& last) {
    std::vector<cast_step> steps;
    std::string why;
    if (!read_cast(steps, why)) {
        complain("ERROR turn-undo: " + why + "; nothing was changed");
        return false;
    }
    if (!steps.empty() && steps.back().after == last.id) {
        complain("ERROR turn-undo: turn-cast changed the cast after " + last.id + " (step " +
                 std::to_string(steps.back().id) + ", " + steps.back().what +
                 "); take that back first with turn-cast undo, then run turn-undo again; "
                 "nothing was changed");
        return false;
    }
    std::string mend;
    const std::vector<std::string> obstacles = undo_obstacles_of(last, mend);
    if (obstacles.empty()) {
        return true;
    }
    for (const auto& obstacle : obstacles) {
        complain("ERROR turn-undo: " + obstacle);
    }
    complain("ERROR turn-undo: " + last.id +
             " is not taken back; nothing was changed. Put the files named above " + mend +
             " and run again");
    return false;
}

// The last month taken back, its phases recorded as they are carried out.
int take_back(const std::vector<month_entry>& months) {
    const month_entry& last = months.back();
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
    std::string why;
    std::string mend;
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
}

} // namespace

int run_undo(const std::vector<std::string>& args) {
    bool dry_run = false;
    if (const std::optional<int> status = read_arguments(args, dry_run)) {
        return *status;
    }
    // The lock goes with the run, also when it is run within a longer process.
    const folder_lock_release release;
    try {
        std::string why;
        if (!take_folder_lock(why)) {
            complain("ERROR turn-undo: " + why + "; nothing was changed");
            return exit_undo_refused;
        }
        if (const std::optional<int> status = finish_cut_short(dry_run)) {
            return *status;
        }
        recover_folder(); // a month cut short while it was put in place goes back first
        std::vector<month_entry> months;
        if (!months_played(months) || !nothing_in_the_way(months.back())) {
            return exit_undo_refused;
        }
        if (dry_run) {
            say("turn-undo would take back " + months.back().id + ":\n");
            for (const auto& step : undo_steps(months.back())) {
                say("  " + step + "\n");
            }
            if (!set_control_back(months.back().id, true, why)) {
                complain("NOTE CTRL.TQF names the month after " + months.back().id +
                         " but could not be set back: " + why);
            }
            say("nothing was changed (--dry-run)\n");
            return exit_ok;
        }
        return take_back(months);
    } catch (const run_stop& stop) {
        console_out().flush();
        return exit_undo_refused;
    }
}
