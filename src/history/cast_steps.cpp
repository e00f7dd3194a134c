#include "history/cast_steps.hpp"

#include <optional>

#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/proof.hpp"

namespace {

std::string plan_of(int id) {
    return cast_step_folder(id) + "/plan.txt";
}

// Written once every move of the step is done and durable, before it writes any file: what it
// wrote is put back only when this stands, and its moves only once this is gone.
std::string moved_mark_of(int id) {
    return cast_step_folder(id) + "/moved.txt";
}

disk::kind look(const std::string& path) {
    return proof::kind_at(path, proof::cast_voice);
}

bool there(const std::string& path) {
    return look(path) != disk::kind::none;
}

// A file turn-cast moves or writes: nothing when the name is free, its bytes when it is a
// regular file. Anything else stops: a link would be moved or replaced as a name, and what it
// points to left behind or written through.
std::optional<std::string> file_at(const std::string& path) {
    const disk::kind k = look(path);
    if (k == disk::kind::none) {
        return std::nullopt;
    }
    if (k != disk::kind::regular) {
        proof::stop(path + " is " + disk::kind_words(k) +
                    ", not a file turn-cast wrote or moved; turn-cast moves and writes only "
                    "regular files and follows no link: put the file itself there");
    }
    return proof::read(path);
}

std::optional<std::string> print_at(const std::string& path) {
    const std::optional<std::string> bytes = file_at(path);
    return bytes ? std::optional<std::string>(fingerprint(*bytes)) : std::nullopt;
}

void must(bool done, const std::string& what) {
    proof::must(done, what);
}

// history/cast.txt and history/cast/ are turn-cast's own: a file and a folder, never a link.
void guard_record() {
    const disk::kind record = look(cast_file);
    if (record != disk::kind::none && record != disk::kind::regular) {
        proof::stop(std::string(cast_file) + " is " + disk::kind_words(record) +
                    ", not the file turn-cast writes; turn-cast follows no link in history/: put "
                    "the file itself there");
    }
    const disk::kind folder = look(cast_folder);
    if (folder != disk::kind::none && folder != disk::kind::folder) {
        proof::stop(std::string(cast_folder) + " is " + disk::kind_words(folder) +
                    ", not the folder turn-cast keeps; turn-cast follows no link in history/: put "
                    "the folder itself there");
    }
}

// A step's folder and every file in it: a folder of regular files, never a link.
void guard_step_folder(int id) {
    const std::string folder = cast_step_folder(id);
    const disk::kind k = look(folder);
    if (k == disk::kind::none) {
        return;
    }
    if (k != disk::kind::folder) {
        proof::stop(folder + " is " + disk::kind_words(k) +
                    ", not the folder turn-cast keeps; turn-cast follows no link in history/: put "
                    "the folder itself there");
    }
    for (const std::string& name : disk::names_in(folder)) {
        const std::string path = folder + "/" + name;
        const disk::kind inside = look(path);
        if (inside != disk::kind::regular && inside != disk::kind::none) {
            proof::stop(path + " is " + disk::kind_words(inside) +
                        ", not a file turn-cast keeps; turn-cast follows no link in history/: put "
                        "the file itself there");
        }
    }
}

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

// The temporary names of the durable writes of a step cut short (the name with ".new").
std::vector<std::string> temporaries(const cast_step& step) {
    std::vector<std::string> names{std::string(cast_file) + ".new", plan_of(step.id) + ".new",
                                   moved_mark_of(step.id) + ".new"};
    for (const cast_rewrite& w : step.rewrites) {
        names.push_back(w.path + ".new");
        if (w.kept != "-") {
            names.push_back(w.kept + ".new");
        }
    }
    return names;
}

void drop_temporaries(const cast_step& step) {
    for (const std::string& name : temporaries(step)) {
        if (there(name)) {
            must(disk::remove_file(name), "cannot remove " + name);
        }
    }
}

// The folder as the put-back will have left it after the changes proven so far: each name's
// fingerprint, or nothing when it is free.
class folder_state {
  public:
    std::optional<std::string> print(const std::string& path) {
        const auto known = prints_.find(path);
        if (known != prints_.end()) {
            return known->second;
        }
        return prints_[path] = print_at(path);
    }
    void set(const std::string& path, const std::optional<std::string>& print) {
        prints_[path] = print;
        changed_.push_back(path);
    }
    bool changed(const std::string& path) const {
        for (const std::string& name : changed_) {
            if (name == path) {
                return true;
            }
        }
        return false;
    }

  private:
    std::map<std::string, std::optional<std::string>> prints_;
    std::vector<std::string> changed_;
};

// One change that puts back a part of a step.
struct change {
    enum class kind { remove, write, move_back } what;
    std::string path;  // the file removed or written, or the name moved back from
    std::string other; // the name moved back to
    std::string bytes; // what is written
};

// What puts back a step: the changes to the files it wrote, then those to its moves.
struct proven_put_back {
    std::vector<change> written;
    std::vector<change> moved;
};

// Proves every change that puts back what of `step` was done, before any is made: what it
// wrote, when its moves were done (last first: a file that holds the step's bytes gets its old
// bytes again, or goes when it was new), then its moves, last first (a move whose file stands at
// its target alone goes back; a move cut short between its two names loses its second name).
// A file that is neither as the step found it nor as it left it stops, changing nothing.
proven_put_back prove_put_back(const cast_step& step, bool moves_done) {
    folder_state now;
    proven_put_back changes;
    const std::string step_words = "step " + std::to_string(step.id) + " (" + step.what + ")";
    for (auto w = step.rewrites.rbegin(); moves_done && w != step.rewrites.rend(); ++w) {
        const std::optional<std::string> current = now.print(w->path);
        if (w->kept == "-") {
            if (current && *current == w->print) {
                changes.written.push_back({change::kind::remove, w->path, {}, {}});
                now.set(w->path, std::nullopt);
            } else if (current) {
                proof::stop(w->path + " is no longer as turn-cast wrote it at " + step_words +
                            ", and it was not there before; put it back as turn-cast left it, "
                            "then run turn-cast list again");
            }
            continue;
        }
        const std::optional<std::string> old = file_at(w->kept);
        if (!old) {
            proof::stop("the old " + w->path + " kept as " + w->kept +
                        " is missing, and turn-cast cannot put " + w->path +
                        " back or prove it as it was without it: put that file back from a "
                        "backup of the folder, then run turn-cast again");
        }
        const std::string old_print = fingerprint(*old);
        if (current && *current == old_print) {
            continue;
        }
        if (!current || *current != w->print) {
            proof::stop(w->path +
                        (current ? " is neither as turn-cast found it nor as it wrote it"
                                 : " is missing, though turn-cast wrote it") +
                        " at " + step_words + "; put it back as turn-cast left it (" + w->kept +
                        " holds it as it was before), then run turn-cast list again");
        }
        changes.written.push_back({change::kind::write, w->path, {}, *old});
        now.set(w->path, old_print);
    }
    for (auto m = step.moves.rbegin(); m != step.moves.rend(); ++m) {
        const std::optional<std::string> to = now.print(m->to);
        const std::optional<std::string> from = now.print(m->from);
        if (to && !from) {
            if (*to != m->print) {
                proof::stop(m->to + " has changed since turn-cast moved it there from " + m->from +
                            " at " + step_words +
                            "; put it back as turn-cast left it, then run turn-cast list again");
            }
            changes.moved.push_back({change::kind::move_back, m->to, m->from, {}});
            now.set(m->to, std::nullopt);
            now.set(m->from, to);
        } else if (to && from && !now.changed(m->to) && !now.changed(m->from) &&
                   disk::same_file(m->from, m->to)) {
            changes.moved.push_back({change::kind::remove, m->to, {}, {}});
            now.set(m->to, std::nullopt);
        } else if (!from) {
            proof::stop("neither " + m->from + " nor " + m->to + " is there, though " + step_words +
                        " moved the one to the other; put the file back, then run "
                        "turn-cast list again");
        }
    }
    return changes;
}

void make(const change& c) {
    switch (c.what) {
    case change::kind::remove:
        must(disk::remove_file(c.path), "cannot remove " + c.path);
        break;
    case change::kind::write:
        must(disk::write_file_durably(c.path, c.bytes), "cannot write " + c.path + " back");
        break;
    case change::kind::move_back:
        must(disk::rename_no_replace(c.path, c.other),
             "cannot move " + c.path + " back to " + c.other);
        break;
    }
}

// Whether a file the step writes holds what it writes: only a write makes it so (each changes
// its file), and the step writes only once its moves are done. A step cut short before it marked
// its moves done is known by this too.
bool wrote_any(const cast_step& step) {
    for (const cast_rewrite& w : step.rewrites) {
        const std::optional<std::string> now = print_at(w.path);
        if (now && *now == w.print) {
            return true;
        }
    }
    return false;
}

// Puts back what of a planned step was done, each change proven first; then the step's folder
// goes, its plan first, so that what is left without it is only what a step put back leaves.
void put_back(const cast_step& step) {
    const std::string folder = cast_step_folder(step.id);
    const std::string mark = moved_mark_of(step.id);
    const bool marked = there(mark);
    const bool moves_done = marked || wrote_any(step);
    const proven_put_back changes = prove_put_back(step, moves_done);
    for (const change& c : changes.written) {
        make(c);
    }
    if (marked) {
        must(disk::remove_file(mark) && disk::sync_folder(folder), "cannot remove " + mark);
    }
    for (const change& c : changes.moved) {
        make(c);
    }
    drop_temporaries(step);
    must(disk::sync_folder("."), "cannot sync the folder");
    must(disk::remove_file(plan_of(step.id)) && disk::sync_folder(folder),
         "cannot remove " + plan_of(step.id));
    proof::remove_kept_tree(folder);
    // The folder of the steps goes with the last of them.
    if (disk::names_in(cast_folder).empty()) {
        must(disk::remove_folder(cast_folder), std::string("cannot remove ") + cast_folder);
    }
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
            return false;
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
void prepare(const cast_step& step, const std::map<std::string, std::string>& written) {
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
        if (written.count(w.path) == 0) {
            proof::stop("no bytes for " + w.path);
        }
        if (w.kept != "-") {
            const std::optional<std::string> old = file_at(w.path);
            must(old && disk::write_file_durably(w.kept, *old),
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

// The folder as before after a stop part way: false when putting it back stopped too.
bool undo_part_way(const cast_step& step, std::string& why) {
    try {
        if (there(plan_of(step.id))) {
            put_back(step);
        } else {
            proof::remove_kept_tree(cast_step_folder(step.id));
            if (disk::names_in(cast_folder).empty()) {
                disk::remove_folder(cast_folder);
            }
        }
        return true;
    } catch (const proof::cannot_prove& back) {
        why += "; putting the folder back stopped too (" + back.why +
               "), and the next run of turn-cast finishes it";
        return false;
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
        prepare(step, written);
        for (const cast_move& m : step.moves) {
            must(disk::rename_no_replace(m.from, m.to), "cannot move " + m.from + " to " + m.to);
        }
        // The game folder's new names and the step folder's are durable before anything is
        // written or recorded.
        must(disk::sync_folder(".") && disk::sync_folder(cast_step_folder(step.id)),
             "cannot sync the folder");
        mark_moved(step);
        for (const cast_rewrite& w : step.rewrites) {
            must(disk::write_file_durably(w.path, written.at(w.path)), "cannot write " + w.path);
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
            } else if (*now != w.print) {
                found.push_back(w.path + " has changed since turn-cast wrote it");
            }
            if (w.kept != "-" && !there(w.kept)) {
                found.push_back("the old " + w.path + " kept as " + w.kept +
                                " is missing: put it back from a backup of the folder; without "
                                "it turn-cast cannot take the step back");
            }
        }
        if (found.empty()) {
            // Everything the put-back will change, proven before the plan is written.
            static_cast<void>(prove_put_back(step, true));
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
