#include "history/cast_steps.hpp"

#include "data/disk.hpp"
#include "data/months.hpp"

namespace {

std::string plan_of(int id) {
    return cast_step_folder(id) + "/plan.txt";
}

bool print_of(const std::string& path, std::string& print) {
    std::string bytes;
    if (!disk::read_bytes(path, bytes)) {
        return false;
    }
    print = fingerprint(bytes);
    return true;
}

bool is_file(const std::string& path) {
    return disk::kind_of(path) == disk::kind::regular;
}

bool is_missing(const std::string& path) {
    return disk::kind_of(path) == disk::kind::none;
}

// A step's folder, and the folder of the steps when it holds no other.
void drop_step_folder(const std::string& folder) {
    disk::remove_tree(folder);
    if (disk::names_in(cast_folder).empty()) {
        disk::remove_folder(cast_folder);
    }
}

// The temporary names of the durable writes of a step cut short (the name with ".new").
void drop_temporaries(const cast_step& step) {
    std::vector<std::string> names{std::string(cast_file) + ".new", plan_of(step.id) + ".new"};
    for (const cast_rewrite& w : step.rewrites) {
        names.push_back(w.path + ".new");
        if (w.kept != "-") {
            names.push_back(w.kept + ".new");
        }
    }
    for (const std::string& name : names) {
        if (is_file(name)) {
            disk::remove_file(name);
        }
    }
}

// Puts back what of a planned step was done, last first: a move whose file stands at its target
// alone goes back, a file that holds the step's bytes gets its old bytes again. Then the step's
// folder goes. A file that is neither as the step found it nor as it left it stops the work.
bool reverse_plan(const cast_step& step, std::string& why) {
    for (auto w = step.rewrites.rbegin(); w != step.rewrites.rend(); ++w) {
        std::string now;
        const bool there = is_file(w->path) && print_of(w->path, now);
        if (w->kept == "-") {
            if (there && now == w->print && !disk::remove_file(w->path)) {
                why = "cannot remove " + w->path + ": " + disk::last_error();
                return false;
            }
            if (there && now != w->print) {
                why = w->path + " is no longer as turn-cast wrote it";
                return false;
            }
            continue;
        }
        std::string old;
        if (!disk::read_bytes(w->kept, old)) {
            if (there && now == w->print) {
                why = "the old " + w->path + " kept as " + w->kept + " cannot be read";
                return false;
            }
            continue; // never written: the step stopped before it kept the old bytes
        }
        if (there && now == fingerprint(old)) {
            continue;
        }
        if (there && now != w->print) {
            why = w->path + " is neither as turn-cast found it nor as it wrote it";
            return false;
        }
        if (!disk::write_file_durably(w->path, old)) {
            why = "cannot write " + w->path + " back: " + disk::last_error();
            return false;
        }
    }
    for (auto m = step.moves.rbegin(); m != step.moves.rend(); ++m) {
        // A move cut short between its two names leaves one file under both: the old name stays.
        if (is_file(m->to) && is_file(m->from) && disk::same_file(m->from, m->to) &&
            !disk::remove_file(m->to)) {
            why = "cannot remove " + m->to + ", a second name of " + m->from + ": " +
                  disk::last_error();
            return false;
        }
        if (is_file(m->to) && is_missing(m->from) && !disk::rename_no_replace(m->to, m->from)) {
            why = "cannot move " + m->to + " back to " + m->from + ": " + disk::last_error();
            return false;
        }
    }
    drop_temporaries(step);
    if (!disk::sync_folder(".")) {
        why = "cannot sync the folder: " + disk::last_error();
        return false;
    }
    const std::string folder = cast_step_folder(step.id);
    for (const std::string& name : disk::names_in(folder)) {
        if (name != "plan.txt" && !disk::remove_file(folder + "/" + name)) {
            why = "cannot remove " + folder + "/" + name + ": " + disk::last_error();
            return false;
        }
    }
    if (!disk::remove_file(plan_of(step.id)) || !disk::remove_folder(folder)) {
        why = "cannot remove " + folder + ": " + disk::last_error();
        return false;
    }
    // The folder of the steps goes with the last of them.
    if (disk::names_in(cast_folder).empty()) {
        disk::remove_folder(cast_folder);
    }
    return true;
}

int next_id(const std::vector<cast_step>& steps) {
    return static_cast<int>(steps.size()) + 1;
}

bool read_plan(int id, cast_step& step, std::string& why) {
    std::vector<cast_step> planned;
    if (!read_cast_file(plan_of(id), planned, why) || planned.size() != 1 ||
        planned.front().id != id) {
        why = plan_of(id) + " is not whole as turn-cast writes it" +
              (why.empty() ? std::string() : " (" + why + ")");
        return false;
    }
    step = planned.front();
    return true;
}

} // namespace

bool cast_step_pending() {
    std::vector<cast_step> steps;
    std::string why;
    return read_cast(steps, why) && is_file(plan_of(next_id(steps)));
}

void tidy_cast_folder() {
    std::vector<cast_step> steps;
    std::string why;
    if (disk::kind_of(cast_folder) != disk::kind::folder || !read_cast(steps, why)) {
        return;
    }
    // A step done whose plan was left behind: the plan is no longer needed, nor what its
    // writes left under temporary names.
    if (!steps.empty()) {
        if (is_file(plan_of(steps.back().id))) {
            disk::remove_file(plan_of(steps.back().id));
        }
        drop_temporaries(steps.back());
    }
    // A folder of the next step without a plan is what a step put back left.
    const std::string next = cast_step_folder(next_id(steps));
    if (!is_missing(next) && !is_file(plan_of(next_id(steps)))) {
        drop_step_folder(next);
    } else if (disk::names_in(cast_folder).empty()) {
        disk::remove_folder(cast_folder);
    }
}

bool put_back_pending_step(std::string& why) {
    std::vector<cast_step> steps;
    if (!read_cast(steps, why)) {
        return false;
    }
    const int id = next_id(steps);
    if (!is_file(plan_of(id))) {
        return true;
    }
    cast_step step;
    return read_plan(id, step, why) && reverse_plan(step, why);
}

bool carry_out_step(const std::vector<cast_step>& earlier, cast_step step,
                    const std::map<std::string, std::string>& written, std::string& why) {
    step.id = next_id(earlier);
    const std::string folder = cast_step_folder(step.id);
    if (disk::kind_of(cast_folder) == disk::kind::none && !disk::make_folder(cast_folder)) {
        why = std::string("cannot make ") + cast_folder + ": " + disk::last_error();
        return false;
    }
    // A folder of this number without a plan is left over from a step put back.
    if (!is_missing(folder) && !disk::remove_tree(folder)) {
        why = "cannot clear " + folder + ": " + disk::last_error();
        return false;
    }
    if (!disk::make_folder(folder)) {
        why = "cannot make " + folder + ": " + disk::last_error();
        drop_step_folder(folder);
        return false;
    }
    for (cast_rewrite& w : step.rewrites) {
        const auto bytes = written.find(w.path);
        if (bytes == written.end()) {
            why = "no bytes for " + w.path;
            drop_step_folder(folder);
            return false;
        }
        w.print = fingerprint(bytes->second);
    }
    for (const cast_rewrite& w : step.rewrites) {
        std::string old;
        if (w.kept != "-" &&
            (!disk::read_bytes(w.path, old) || !disk::write_file_durably(w.kept, old))) {
            why = "cannot keep " + w.path + " as " + w.kept + ": " + disk::last_error();
            drop_step_folder(folder);
            return false;
        }
    }
    if (!disk::write_file_durably(plan_of(step.id), cast_text({step}))) {
        why = "cannot write " + plan_of(step.id) + ": " + disk::last_error();
        drop_step_folder(folder);
        return false;
    }
    auto fail = [&](const std::string& what) {
        why = what + ": " + disk::last_error();
        std::string back;
        if (!reverse_plan(step, back)) {
            why += "; putting the folder back stopped too (" + back +
                   "), and the next run of turn-cast finishes it";
        }
        return false;
    };
    for (const cast_move& m : step.moves) {
        if (!disk::rename_no_replace(m.from, m.to)) {
            return fail("cannot move " + m.from + " to " + m.to);
        }
    }
    if (!disk::sync_folder(".") || !disk::sync_folder(folder)) {
        return fail("cannot sync the folder");
    }
    for (const cast_rewrite& w : step.rewrites) {
        if (!disk::write_file_durably(w.path, written.at(w.path))) {
            return fail("cannot write " + w.path);
        }
    }
    std::vector<cast_step> all = earlier;
    all.push_back(step);
    if (!disk::write_file_durably(cast_file, cast_text(all))) {
        // The record may stand written though its folder was not synced: it goes back too.
        const std::string cause = disk::last_error();
        const bool restored =
            earlier.empty()
                ? disk::remove_file(cast_file) || disk::kind_of(cast_file) == disk::kind::none
                : disk::write_file_durably(cast_file, cast_text(earlier));
        if (!restored) {
            why = std::string("cannot write ") + cast_file + ": " + cause +
                  ", nor put it back; the next run of turn-cast puts the folder back";
            return false;
        }
        why = std::string("cannot write ") + cast_file + ": " + cause;
        std::string back;
        if (!reverse_plan(step, back)) {
            why += "; putting the folder back stopped too (" + back +
                   "), and the next run of turn-cast finishes it";
        }
        return false;
    }
    disk::remove_file(plan_of(step.id)); // done: a plan left behind is removed by the next run
    return true;
}

std::vector<std::string> step_obstacles(const cast_step& step) {
    std::vector<std::string> found;
    for (const cast_move& m : step.moves) {
        std::string now;
        if (!is_file(m.to) || !print_of(m.to, now)) {
            found.push_back(m.to + " is missing (turn-cast moved " + m.from + " there)");
        } else if (now != m.print) {
            found.push_back(m.to + " has changed since turn-cast moved it there from " + m.from);
        }
        if (!is_missing(m.from) && m.from != m.to) {
            bool vacated = true; // no later move of the step fills the name again
            for (const cast_move& later : step.moves) {
                vacated = vacated && later.to != m.from;
            }
            if (vacated) {
                found.push_back(m.from + " is there again (turn-cast moved it to " + m.to + ")");
            }
        }
    }
    for (const cast_rewrite& w : step.rewrites) {
        std::string now;
        if (!is_file(w.path) || !print_of(w.path, now)) {
            found.push_back(w.path + " is missing (turn-cast wrote it)");
        } else if (now != w.print) {
            found.push_back(w.path + " has changed since turn-cast wrote it");
        }
        if (w.kept != "-" && !is_file(w.kept)) {
            found.push_back("the old " + w.path + " kept as " + w.kept + " is missing");
        }
    }
    return found;
}

bool take_back_step(const std::vector<cast_step>& steps, std::string& why) {
    if (steps.empty()) {
        why = "there is no step to take back";
        return false;
    }
    const cast_step& last = steps.back();
    // The step becomes a plan cut short again, then is put back as one.
    if (!disk::write_file_durably(plan_of(last.id), cast_text({last}))) {
        why = "cannot write " + plan_of(last.id) + ": " + disk::last_error();
        return false;
    }
    const std::vector<cast_step> before(steps.begin(), steps.end() - 1);
    const bool written = before.empty()
                             ? disk::remove_file(cast_file) && disk::sync_folder("history")
                             : disk::write_file_durably(cast_file, cast_text(before));
    if (!written) {
        // The record may stand written though not synced: the plan stays, and the next program
        // puts the step back if the record no longer lists it, or drops the plan if it does.
        why = std::string("cannot write ") + cast_file + ": " + disk::last_error();
        return false;
    }
    return reverse_plan(last, why);
}
