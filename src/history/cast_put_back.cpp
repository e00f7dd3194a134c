#include "history/cast_put_back.hpp"

#include <map>

#include "data/disk.hpp"
#include "data/months.hpp"
#include "data/roster_file.hpp"
#include "history/proof.hpp"

namespace cast_put_back {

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

int mode_of_rewrite(const std::string& path) {
    return path == roster_data::roster_file ? 0600 : -1;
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

namespace {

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

// Whether a move of the step before `move` takes a file away from the name `move` fills: only
// then may that name hold a file while `move` is not yet done.
bool vacated_before(const cast_step& step, std::vector<cast_move>::const_iterator move) {
    for (auto earlier = step.moves.begin(); earlier != move; ++earlier) {
        if (earlier->from == move->to) {
            return true;
        }
    }
    return false;
}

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
                proof::stop(w->path + " is no longer the file turn-cast wrote there at " +
                            step_words +
                            "; move it out of the folder (turn-cast would remove the file it "
                            "wrote), then run turn-cast list again");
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
                        " at " + step_words + "; copy " + w->kept +
                        " (its bytes before the step) over it, run turn-cast list again, and "
                        "make your change again after");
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
        } else if (to && from && !vacated_before(step, m.base() - 1)) {
            // The name was free when the step planned this move: what stands there is the
            // move cut short between its two names, as a copy of the folder keeps it.
            if (*to != m->print || *from != m->print) {
                proof::stop(m->to + " is there, though " + step_words + " had not moved " +
                            m->from +
                            " there; move it out of the folder, then run turn-cast "
                            "list again");
            }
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
        must(disk::write_file_durably(c.path, c.bytes, {}, mode_of_rewrite(c.path)),
             "cannot write " + c.path + " back");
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

} // namespace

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

void prove_taking_back(const cast_step& step) {
    static_cast<void>(prove_put_back(step, true));
}

} // namespace cast_put_back
