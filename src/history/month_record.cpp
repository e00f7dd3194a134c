#include "history/month_record.hpp"

#include <algorithm>
#include <vector>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_files.hpp"
#include "data/months.hpp"
#include "history/reversal.hpp"
#include "history/work.hpp"
#include "letters/reports.hpp"

using namespace history_work;

month_folder::~month_folder() {
    release_folder_lock();
}

void month_folder::open() {
    std::string why;
    if (!take_folder_lock(why)) {
        stop("ERROR " + why + "; nothing was read or written");
    }
    recover_folder();
}

namespace {

// What the phases of one commit share: the month, its record as it grows, and what the folder
// held before it. Each phase stops the run when it cannot do its part, with the folder as it was.
struct commit_run {
    const month_to_commit& month;
    month_record r;
    std::string what;       // the end of every refusal: nothing of the month was applied
    std::string kept_month; // history/<year>-<MON>
    bool work_made = false; // history/work is this run's, and goes again when a look-up fails
    bool work_left = false; // an earlier run left history/work
    std::string log_before; // duels.tqf as the month found it
    disk::sync_batch batch;
    std::vector<std::string> new_bytes;   // each new file's bytes as written, in staged order
    std::vector<std::string> kept_prints; // the fingerprints of the kept copies, in their order
    std::size_t next_print = 0;
    // What the record of months lists of the month, each name after a space.
    std::string prints, created, replaced, moves;
    std::string log_tail;  // the month's duels as staged
    std::string log_bytes; // and as written
    month_entry entry;

    explicit commit_run(const month_to_commit& m);

    disk::kind look_at(const std::string& name);
    [[noreturn]] void give_up(const std::string& text);
    void write_new(const std::string& path, const std::string& bytes, int mode,
                   const std::string& shown);
    void keep_copy(const std::string& name, const std::string& bytes, const std::string& shown);
    bool renamed(const std::string& name) const;
    [[noreturn]] void undo(const std::string& text);

    void look_before();
    void make_work_folders();
    void take_fingerprints();
    void write_new_files();
    void keep_inputs_and_record();
    void sync_work();
    void write_committing_record();
    void put_in_place();
    void keep_month();
    void complete();
};

commit_run::commit_run(const month_to_commit& m) : month(m) {
    r.month = month.month + " " + std::to_string(month.year);
    r.state = record_state::committing;
    r.keep = month_key{month.month, month.year}.id();
    what = "; nothing of " + r.month + " was applied";
    kept_month = month_folder_of(r.keep);
    entry.id = r.keep;
}

// Every look-up the record rests on: a failed one is no "missing", it stops the month, with what
// this run made under history/work gone again.
disk::kind commit_run::look_at(const std::string& name) {
    disk::kind k{};
    std::string why;
    if (!look(name, k, why)) {
        if (work_made) {
            disk::remove_tree(history_work::folder);
        }
        stop("ERROR " + why + what);
    }
    return k;
}

void commit_run::give_up(const std::string& text) {
    const std::string why = disk::last_error();
    disk::remove_tree(history_work::folder);
    stop("ERROR " + text + ": " + why + what);
}

// Everything under history/work is made durable before the record names it: at once where the
// file system can (batch.deferred()), otherwise file by file and folder by folder.
void commit_run::write_new(const std::string& path, const std::string& bytes, int mode,
                           const std::string& shown) {
    disk::file out;
    if (!out.create_new(path, mode) || !out.write_all(bytes) ||
        (!batch.deferred() && !out.sync()) || !out.close()) {
        give_up("cannot write " + shown);
    }
}

// Every kept copy is a file of its own: the game master may edit any file of the folder in place
// (append to a sheet, an archive, the list), and a second name of it would carry the edit into
// history. The fingerprint of each file kept that the folder also holds after the month (a
// sheet, an archive) is listed, so turn-undo and the letters prove the kept file and the
// folder's alike. Those fingerprints are taken together beforehand, in the order the copies are
// kept.
void commit_run::keep_copy(const std::string& name, const std::string& bytes,
                           const std::string& shown) {
    prints += " " + name + " " + kept_prints.at(next_print++);
    write_new(keep_folder + "/" + name, bytes, -1, shown);
}

// A file of the folder the month renames into an archive (next month's file then takes its
// name).
bool commit_run::renamed(const std::string& name) const {
    return std::any_of(month.staged.moves().begin(), month.staged.moves().end(),
                       [&](const auto& move) { return move.from == name; });
}

// From the record on the folder changes; a failure puts it back from the record.
void commit_run::undo(const std::string& text) {
    const std::string cause = text + ": " + disk::last_error();
    std::string why;
    if (!put_back(r, why)) {
        stop("ERROR " + cause + "; putting the folder back stopped too (" + why +
             "); run turn again to finish putting it back");
    }
    stop("ERROR " + cause + "; the folder is back as it was before the month" + what);
}

// What the folder holds before the month: no kept month of its name, the duel log and the record
// of months as they are (their lengths for a month put back), last year's archives still there.
void commit_run::look_before() {
    if (look_at(kept_month) != disk::kind::none) {
        stop("ERROR " + kept_month + " exists, but " + months_file +
             " does not list it as a month played; move it out of history/ and run again" + what);
    }
    const disk::kind log_kind = look_at("duels.tqf");
    r.log_existed = log_kind == disk::kind::regular;
    if (r.log_existed && !disk::read_bytes("duels.tqf", log_before)) {
        stop("ERROR cannot read duels.tqf: " + disk::last_error() + what);
    }
    r.log_length = log_before.size();
    std::vector<month_entry> months;
    std::string months_why;
    if (!read_months(months, months_why)) {
        stop(std::string("ERROR ") + months_file + " is not as turn writes it (" + months_why +
             ")" + what);
    }
    r.months_existed = look_at(months_file) == disk::kind::regular;
    if (r.months_existed && !disk::size_of(months_file, r.months_length)) {
        stop(std::string("ERROR cannot read the length of ") + months_file + ": " +
             disk::last_error() + what);
    }
    for (const auto& name : month.aside) {
        if (look_at(name) != disk::kind::regular) {
            stop("ERROR " + name + " is no longer a file of the folder" + what);
        }
    }
    work_left = look_at(history_work::folder) != disk::kind::none;
}

// history/work afresh: every new file, and the copies the month keeps, are written and synced
// under it before the folder changes.
void commit_run::make_work_folders() {
    if (work_left && !disk::remove_tree(history_work::folder)) {
        give_up("cannot remove " + history_work::folder + ", which an earlier run left");
    }
    for (const std::string& folder :
         {history_work::folder, new_folder, keep_folder, keep_folder + "/next", replaced_folder}) {
        if (!disk::make_folder(folder)) {
            give_up("cannot make " + folder);
        }
        work_made = true;
    }
    batch.begin(history_work::folder);
}

// Each new file's bytes as written; the fingerprints of the new files kept as second names and
// of the inputs kept so, all at once.
void commit_run::take_fingerprints() {
    for (const auto& file : month.staged.files()) {
        if (!file.append) {
            new_bytes.push_back(disk_text(file.content));
        }
    }
    std::vector<std::string_view> to_print; // views of the bytes, made once they stay put
    std::size_t made = 0;
    for (const auto& file : month.staged.files()) {
        if (!file.append && !renamed(file.name)) {
            to_print.push_back(new_bytes.at(made));
        }
        made += file.append ? 0 : 1;
    }
    for (const auto& [name, bytes] : month.inputs) {
        if (plain_name(name) && renamed(name)) {
            to_print.push_back(bytes);
        }
    }
    kept_prints = fingerprints(to_print);
}

// Each new file under history/work/new, a step of the record, and its kept copy; then the steps
// of the files set aside and of the renames.
void commit_run::write_new_files() {
    std::size_t next_new = 0;
    for (const auto& file : month.staged.files()) {
        if (file.append) {
            log_tail += file.content;
            continue;
        }
        const bool moved = renamed(file.name);
        const bool exists = !moved && look_at(file.name) != disk::kind::none;
        const step_verb verb =
            moved ? step_verb::place : (exists ? step_verb::replace : step_verb::create);
        r.steps.push_back({verb, file.name, {}});
        if (verb != step_verb::place) {
            (verb == step_verb::create ? created : replaced) += " " + file.name;
        }
        const std::string& bytes = new_bytes.at(next_new++);
        const std::string fresh = new_folder + "/" + file.name;
        const std::string shown = "the copy of " + file.name + " kept in history/";
        write_new(fresh, bytes, disk::mode_of(file.name), file.name);
        // Next month's files are kept apart from this month's (next/), with no fingerprint
        // listed: the game master types the next orders into them.
        if (moved) {
            write_new(keep_folder + "/next/" + file.name, bytes, -1, shown);
        } else {
            keep_copy(file.name, bytes, shown);
        }
    }
    for (const auto& name : month.aside) {
        r.steps.push_back({step_verb::aside, name, {}});
    }
    for (const auto& move : month.staged.moves()) {
        r.steps.push_back({step_verb::move, move.from, move.to});
        moves += " " + move.from + " " + move.to;
    }
}

// The inputs: those renamed into archives with their fingerprints, those that stay in place (the
// control file) as plain copies; the month's duels; and the record of the month before.
void commit_run::keep_inputs_and_record() {
    for (const auto& [name, bytes] : month.inputs) {
        if (!plain_name(name)) {
            continue;
        }
        const std::string shown = "the copy of " + name + " kept in history/";
        if (renamed(name)) {
            keep_copy(name, bytes, shown);
        } else {
            write_new(keep_folder + "/" + name, bytes, -1, shown);
        }
    }
    log_bytes = disk_text(log_tail);
    write_new(keep_folder + "/duels.tqf", log_bytes, -1, "the month's duels kept in history/");
    // The record is only ever replaced by a rename, never written in place: the record of the
    // month before is kept as a second name of it.
    if (look_at(month_record_file) == disk::kind::regular &&
        !disk::link_file(month_record_file, previous_record)) {
        std::string previous;
        if (!disk::read_bytes(month_record_file, previous)) {
            give_up(std::string("cannot read ") + month_record_file);
        }
        write_new(previous_record, previous, -1, "the copy of " + std::string(month_record_file));
    }
}

// The files, then the folders that name them, up to history/ itself; or all of them in one sync
// of the file system (history/work is made here, so it lies on the one of history/).
void commit_run::sync_work() {
    if (batch.deferred()) {
        if (!batch.finish()) {
            give_up("cannot sync " + history_work::folder);
        }
        return;
    }
    for (const std::string& folder : {new_folder, keep_folder + "/next", keep_folder,
                                      history_work::folder, std::string(history_folder)}) {
        if (!disk::sync_folder(folder)) {
            give_up("cannot sync " + folder);
        }
    }
}

// The month's block of the record of months made ready, and the record in state committing
// written: from here on a month cut short is put back from it.
void commit_run::write_committing_record() {
    running_fingerprint log_print;
    log_print.add(log_before);
    const std::string print_before = log_print.text();
    log_print.add(log_bytes);
    std::string aside_list;
    for (const auto& name : month.aside) {
        aside_list += (aside_list.empty() ? "" : " ") + name;
    }
    auto listed = [](const std::string& names) { return names.empty() ? "" : names.substr(1); };
    entry.fields = {{"played", history_work::now_text()},
                    {"characters", std::to_string(month.characters)},
                    {"ladies", std::to_string(month.ladies)},
                    {"log-before", std::to_string(log_before.size()) + " " + print_before},
                    {"log-after",
                     std::to_string(log_before.size() + log_bytes.size()) + " " + log_print.text()},
                    {"log-existed", r.log_existed ? "yes" : "no"},
                    {"created", listed(created)},
                    {"replaced", listed(replaced)},
                    {"aside", aside_list},
                    {"moved", listed(moves)},
                    {"prints", listed(prints)}};
    if (!write_record(r)) {
        // The record of the month before back in place, whatever the write left.
        const std::string why = disk::last_error();
        if (disk::kind_of(previous_record) == disk::kind::regular) {
            disk::rename_replace(previous_record, month_record_file);
        } else {
            disk::remove_file(month_record_file);
        }
        disk::remove_tree(history_work::folder);
        stop(std::string("ERROR cannot write ") + month_record_file + ": " + why + what);
    }
}

// The month's duels appended, every step of the record carried out (next month's files last),
// and each folder whose names changed synced once.
void commit_run::put_in_place() {
    if (!log_tail.empty()) {
        disk::file log;
        const bool opened =
            r.log_existed ? log.open_append("duels.tqf") : log.create_new("duels.tqf");
        if (!opened || !log.write_all(log_bytes) || !log.sync() || !log.close()) {
            undo("cannot write the month's duels to duels.tqf");
        }
    }
    for (const auto& s : r.steps) {
        const std::string fresh = new_folder + "/" + s.name;
        if (s.verb == step_verb::replace) {
            if (!disk::rename_no_replace(s.name, replaced_folder + "/" + s.name) ||
                !disk::rename_no_replace(fresh, s.name)) {
                undo("cannot put " + s.name + " in place");
            }
        } else if (s.verb == step_verb::aside) {
            if (!disk::rename_no_replace(s.name, replaced_folder + "/" + s.name)) {
                undo("cannot take " + s.name + " out of the way");
            }
        } else if (s.verb == step_verb::create) {
            if (!disk::rename_no_replace(fresh, s.name)) {
                undo("cannot put " + s.name + " in place");
            }
        } else if (s.verb == step_verb::move) {
            if (!disk::rename_no_replace(s.name, s.to)) {
                undo("cannot rename " + s.name + " to " + s.to);
            }
        }
    }
    for (const auto& s : r.steps) {
        if (s.verb == step_verb::place &&
            !disk::rename_no_replace(new_folder + "/" + s.name, s.name)) {
            undo("cannot put " + s.name + " in place");
        }
    }
    // Before the kept month is named: the game folder, and replaced/ when a file was set aside
    // into it.
    const bool set_aside = std::any_of(r.steps.begin(), r.steps.end(), [](const record_step& s) {
        return s.verb == step_verb::replace || s.verb == step_verb::aside;
    });
    if (!disk::sync_folder(".") || (set_aside && !disk::sync_folder(replaced_folder))) {
        undo("cannot sync the game folder");
    }
}

// The month kept under history/<year>-<MON>/ and listed in the record of months.
void commit_run::keep_month() {
    if (!disk::rename_no_replace(keep_folder, kept_month)) {
        undo("cannot keep the month in " + kept_month);
    }
    disk::file list;
    const bool opened =
        r.months_existed ? list.open_append(months_file) : list.create_new(months_file);
    const std::string text =
        disk_text(r.months_existed ? month_block(entry) : months_text({entry}));
    if (!opened || !list.write_all(text) || !list.sync() || !list.close()) {
        undo(std::string("cannot write ") + months_file);
    }
    if (!disk::sync_folder(history_folder)) {
        undo("cannot sync " + std::string(history_folder));
    }
}

// The letters and the page, made in memory from the kept month, so that the record names them:
// a letter lost or cut short later is known and made again. They never undo the month.
void commit_run::complete() {
    std::vector<report_file> reports;
    std::string reports_why;
    const bool reports_made = month_reports(r.keep, reports, reports_why);
    r.state = record_state::complete;
    r.reports_pending = !reports_made;
    std::vector<std::string_view> report_bytes;
    for (const auto& file : reports) {
        report_bytes.push_back(file.bytes);
    }
    const std::vector<std::string> report_prints = fingerprints(report_bytes);
    for (std::size_t k = 0; k < reports.size(); ++k) {
        r.reports.push_back({reports[k].path, report_prints[k]});
    }
    if (!write_record(r)) {
        undo(std::string("cannot write ") + month_record_file);
    }
    if (!disk::remove_tree(history_work::folder)) {
        complain("NOTE the month is complete, but " + history_work::folder +
                 " could not be removed (" + disk::last_error() + "); the next turn removes it");
    }
    if (!reports_made || !write_reports(reports, reports_why)) {
        complain("NOTE the month is complete, but its letters or the campaign page could not "
                 "be made: " +
                 reports_why + "; run turn-report to make them again");
    }
}

} // namespace

void month_folder::commit(const month_to_commit& month) {
    commit_run run(month);
    run.look_before();
    run.make_work_folders();
    run.take_fingerprints();
    run.write_new_files();
    run.keep_inputs_and_record();
    run.sync_work();
    run.write_committing_record();
    run.put_in_place();
    run.keep_month();
    run.complete();
}

namespace {
// What stands at a name the month will write or rename; a failed look-up stops before anything
// is read, `then` saying what the name is to the month.
disk::kind looked_at(const std::string& name, const std::string& then) {
    const disk::kind k = disk::kind_of(name);
    if (k == disk::kind::unknown) {
        stop("ERROR cannot look at " + name + ": " + disk::last_error() + then +
             "; nothing was read or written");
    }
    return k;
}
} // namespace

void refuse_unsafe_outputs(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const disk::kind k = looked_at(name, "; the month writes a file of that name");
        if (k == disk::kind::link || k == disk::kind::fifo || k == disk::kind::device ||
            k == disk::kind::other) {
            stop("ERROR " + name + " is " + disk::kind_words(k) +
                 ": the month writes a file of that name and writes only regular files of the "
                 "game folder; nothing was read or written. Move it away and run again");
        }
    }
}

std::vector<std::string> renamed_inputs(int characters) {
    std::vector<std::string> names{"ladies.tqf"};
    for (int k = 1; k <= characters; ++k) {
        names.push_back(strf("char%d.tqf", k));
    }
    return names;
}

void refuse_linked_inputs(int characters) {
    for (const auto& name : renamed_inputs(characters)) {
        if (looked_at(name, "") == disk::kind::link) {
            stop("ERROR " + name +
                 " is a symbolic link: the month renames this file into its archive and writes "
                 "next month's file in its place, and an archive that is a link would change "
                 "with the file it names; nothing was read or written. Put the file itself in "
                 "its place and run again");
        }
    }
}
