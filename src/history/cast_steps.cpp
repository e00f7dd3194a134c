#include "history/cast_steps.hpp"

#include "data/disk.hpp"
#include "data/months.hpp"
#include "data/roster_file.hpp"
#include "history/cast_put_back.hpp"
#include "history/proof.hpp"

using cast_put_back::drop_temporaries;
using cast_put_back::file_at;
using cast_put_back::guard_record;
using cast_put_back::guard_step_folder;
using cast_put_back::look;
using cast_put_back::mode_of_rewrite;
using cast_put_back::moved_mark_of;
using cast_put_back::must;
using cast_put_back::plan_of;
using cast_put_back::print_at;
using cast_put_back::prove_taking_back;
using cast_put_back::put_back;
using cast_put_back::there;

namespace {

int next_id(const std::vector<cast_step>& steps) {
    return static_cast<int>(steps.size()) + 1;
}

std::vector<cast_step> steps_or_stop() {
    std::vector<cast_step> steps;
    std::string why;
    if (!read_cast(steps, why)) {
        proof::stop(why);
    }
    return steps;
}

cast_step read_plan(int id) {
    std::vector<cast_step> planned;
    std::string why;
    if (!read_cast_file(plan_of(id), planned, why) || planned.size() != 1 ||
        planned.front().id != id) {
        proof::stop(plan_of(id) + " is not whole as turn-cast writes it" +
                    (why.empty() ? std::string() : " (" + why + ")"));
    }
    return planned.front();
}

// Whether any step's folder holds a plan: without the record, which tells the next step's
// number, that is all that shows a step may be cut short. A name there that is no folder cannot
// be looked into, so it may hide one.
bool any_plan() {
    if (look(cast_folder) == disk::kind::none) {
        return false;
    }
    for (const std::string& name : disk::names_in(cast_folder)) {
        const std::string folder = std::string(cast_folder) + "/" + name;
        if (look(folder) != disk::kind::folder || there(folder + "/plan.txt")) {
            return true;
        }
    }
    return false;
}

} // namespace

bool cast_record_sound(std::string& why) {
    try {
        guard_record();
        const std::vector<cast_step> steps = steps_or_stop();
        // What is in them is proven where a step is taken back or put back.
        for (const int id : {steps.empty() ? 0 : steps.back().id, next_id(steps)}) {
            const std::string folder = cast_step_folder(id);
            const disk::kind k = id == 0 ? disk::kind::none : look(folder);
            if (k != disk::kind::none && k != disk::kind::folder) {
                proof::stop(folder + " is " + disk::kind_words(k) +
                            ", not the folder turn-cast keeps; turn-cast follows no link in "
                            "history/: put the folder itself there");
            }
        }
        return true;
    } catch (const proof::cannot_prove& unproven) {
        why = unproven.why;
        return false;
    }
}

bool cast_step_pending() {
    try {
        guard_record();
        std::vector<cast_step> steps;
        std::string why;
        if (!read_cast(steps, why)) {
            // A record that cannot be read cannot prove that no step is cut short: one that
            // may be is put back by nobody until the record is mended, and stops every program
            // that would work on half of it (put_back_pending_step names the record).
            return any_plan();
        }
        guard_step_folder(next_id(steps));
        return there(plan_of(next_id(steps)));
    } catch (const proof::cannot_prove&) {
        return true; // put_back_pending_step names what cannot be proven
    }
}

void tidy_cast_folder() {
    try {
        guard_record();
        std::vector<cast_step> steps;
        std::string why;
        if (look(cast_folder) != disk::kind::folder || !read_cast(steps, why)) {
            return;
        }
        // A step done whose plan was left behind: the plan is no longer needed, nor what its
        // writes left under temporary names.
        if (!steps.empty()) {
            const cast_step& last = steps.back();
            guard_step_folder(last.id);
            for (const std::string& left : {plan_of(last.id), moved_mark_of(last.id)}) {
                if (there(left)) {
                    must(disk::remove_file(left), "cannot remove " + left);
                }
            }
            drop_temporaries(last);
        }
        // A folder of the next step without a plan is what a step put back left.
        const std::string next = cast_step_folder(next_id(steps));
        guard_step_folder(next_id(steps));
        if (there(next) && !there(plan_of(next_id(steps)))) {
            proof::remove_kept_tree(next);
        }
        if (disk::names_in(cast_folder).empty()) {
            must(disk::remove_folder(cast_folder), std::string("cannot remove ") + cast_folder);
        }
    } catch (const proof::cannot_prove&) {
        // Left for the next run of turn-cast, which names it.
    }
}

bool put_back_pending_step(std::string& why) {
    try {
        guard_record();
        const std::vector<cast_step> steps = steps_or_stop();
        const int id = next_id(steps);
        guard_step_folder(id);
        if (!there(plan_of(id))) {
            return true;
        }
        put_back(read_plan(id));
        return true;
    } catch (const proof::cannot_prove& unproven) {
        why = unproven.why;
        return false;
    }
}

namespace {

// The step's folder made, its old bytes kept and its plan written: nothing is moved before.
void prepare(const cast_step& step) {
    const std::string folder = cast_step_folder(step.id);
    const bool new_folder = look(cast_folder) == disk::kind::none;
    if (new_folder) {
        must(disk::make_folder(cast_folder), std::string("cannot make ") + cast_folder);
    }
    // A folder of this number without a plan is left over from a step put back.
    proof::remove_kept_tree(folder);
    must(disk::make_folder(folder), "cannot make " + folder);
    // The step's folder is durable before a file is moved into it.
    must(disk::sync_folder(cast_folder), std::string("cannot sync ") + cast_folder);
    if (new_folder) {
        must(disk::sync_folder("history"), "cannot sync history");
    }
    for (const cast_rewrite& w : step.rewrites) {
        if (w.kept != "-") {
            const std::optional<std::string> old = file_at(w.path);
            must(old && disk::write_file_durably(w.kept, *old, {}, mode_of_rewrite(w.path)),
                 "cannot keep " + w.path + " as " + w.kept);
        }
    }
    must(disk::write_file_durably(plan_of(step.id), cast_text({step})),
         "cannot write " + plan_of(step.id));
}

// The mark that the moves are done, durable before the first file is written.
void mark_moved(const cast_step& step) {
    must(disk::write_file_durably(moved_mark_of(step.id),
                                  "the moves of step " + std::to_string(step.id) +
                                      " are done; the files it writes follow\n"),
         "cannot write " + moved_mark_of(step.id));
}

// The folder as before after a stop part way; when putting it back stops too, `why` says so.
void undo_part_way(const cast_step& step, std::string& why) {
    try {
        if (there(plan_of(step.id))) {
            put_back(step);
        } else {
            proof::remove_kept_tree(cast_step_folder(step.id));
            if (disk::names_in(cast_folder).empty()) {
                disk::remove_folder(cast_folder);
            }
        }
    } catch (const proof::cannot_prove& back) {
        why += "; putting the folder back stopped too (" + back.why +
               "), and the next run of turn-cast finishes it";
    }
}

} // namespace

bool carry_out_step(const std::vector<cast_step>& earlier, cast_step step,
                    const std::map<std::string, std::string>& written, std::string& why) {
    step.id = next_id(earlier);
    for (cast_rewrite& w : step.rewrites) {
        const auto bytes = written.find(w.path);
        if (bytes == written.end()) {
            why = "no bytes for " + w.path;
            return false;
        }
        w.print = fingerprint(bytes->second);
    }
    try {
        // Nothing is made through a link.
        guard_record();
        guard_step_folder(step.id);
    } catch (const proof::cannot_prove& stopped) {
        why = stopped.why;
        return false;
    }
    try {
        prepare(step);
        for (const cast_move& m : step.moves) {
            must(disk::rename_no_replace(m.from, m.to), "cannot move " + m.from + " to " + m.to);
        }
        // The game folder's new names and the step folder's are durable before anything is
        // written or recorded.
        must(disk::sync_folder(".") && disk::sync_folder(cast_step_folder(step.id)),
             "cannot sync the folder");
        mark_moved(step);
        for (const cast_rewrite& w : step.rewrites) {
            must(disk::write_file_durably(w.path, written.at(w.path), {}, mode_of_rewrite(w.path)),
                 "cannot write " + w.path);
        }
    } catch (const proof::cannot_prove& stopped) {
        why = stopped.why;
        undo_part_way(step, why);
        return false;
    }
    std::vector<cast_step> all = earlier;
    all.push_back(step);
    if (!disk::write_file_durably(cast_file, cast_text(all))) {
        // The record may stand written though its folder was not synced: it goes back too.
        const std::string cause = disk::last_error();
        why = std::string("cannot write ") + cast_file + ": " + cause;
        const bool restored =
            earlier.empty()
                ? disk::remove_file(cast_file) || disk::kind_of(cast_file) == disk::kind::none
                : disk::write_file_durably(cast_file, cast_text(earlier));
        if (!restored) {
            why += ", nor put it back; the next run of turn-cast puts the folder back";
            return false;
        }
        undo_part_way(step, why);
        return false;
    }
    // Done: a plan or mark left behind is removed by the next run.
    if (disk::remove_file(plan_of(step.id))) {
        disk::remove_file(moved_mark_of(step.id));
    }
    return true;
}

std::vector<std::string> step_obstacles(const cast_step& step) {
    std::vector<std::string> found;
    try {
        guard_record();
        guard_step_folder(step.id);
        for (const cast_move& m : step.moves) {
            const std::optional<std::string> now = print_at(m.to);
            if (!now) {
                found.push_back(m.to + " is missing (turn-cast moved " + m.from + " there)");
            } else if (*now != m.print) {
                found.push_back(m.to + " has changed since turn-cast moved it there from " +
                                m.from);
            }
            if (there(m.from) && m.from != m.to) {
                bool vacated = true; // no later move of the step fills the name again
                for (const cast_move& later : step.moves) {
                    vacated = vacated && later.to != m.from;
                }
                bool written = false; // nor does a file the step wrote
                for (const cast_rewrite& w : step.rewrites) {
                    written = written || w.path == m.from;
                }
                if (vacated && !written) {
                    found.push_back(m.from + " is there again (turn-cast moved it to " + m.to +
                                    ")");
                }
            }
        }
        for (const cast_rewrite& w : step.rewrites) {
            const std::optional<std::string> now = print_at(w.path);
            if (!now) {
                found.push_back(w.path + " is missing (turn-cast wrote it)");
            } else if (*now != w.print && !(w.kept != "-" && print_at(w.kept) == now)) {
                // A file that holds its bytes of before the step again is taken back already.
                found.push_back(
                    w.path + " has changed since turn-cast wrote it" +
                    (w.path == roster_data::roster_file
                         ? " (a turn-mail roster command since changes it): copy " + w.kept +
                               ", the roster before the step, over it to take the step back, "
                               "then set again with turn-mail roster what you set since"
                         : std::string()));
            }
            if (w.kept != "-" && !there(w.kept)) {
                found.push_back("the old " + w.path + " kept as " + w.kept +
                                " is missing: put it back from a backup of the folder; without "
                                "it turn-cast cannot take the step back");
            }
        }
        if (found.empty()) {
            // Everything the put-back will change, proven before the plan is written.
            prove_taking_back(step);
        }
    } catch (const proof::cannot_prove& unproven) {
        found.push_back(unproven.why);
    }
    return found;
}

bool take_back_step(const std::vector<cast_step>& steps, std::string& why) {
    if (steps.empty()) {
        why = "there is no step to take back";
        return false;
    }
    const cast_step& last = steps.back();
    try {
        // The step becomes a plan cut short again, its moves done, then is put back as one.
        must(disk::write_file_durably(plan_of(last.id), cast_text({last})),
             "cannot write " + plan_of(last.id));
        mark_moved(last);
        const std::vector<cast_step> before(steps.begin(), steps.end() - 1);
        // The record may stand written though not synced: the plan stays, and the next program
        // puts the step back if the record no longer lists it, or drops the plan if it does.
        must(before.empty() ? disk::remove_file(cast_file) && disk::sync_folder("history")
                            : disk::write_file_durably(cast_file, cast_text(before)),
             std::string("cannot write ") + cast_file);
        put_back(last);
        return true;
    } catch (const proof::cannot_prove& stopped) {
        why = stopped.why;
        return false;
    }
}
