#include "history/undo.hpp"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "data/orders_record.hpp"
#include "history/changed_line.hpp"
#include "history/proof.hpp"
#include "history/reversal.hpp"
#include "history/undo_orders.hpp"
#include "letters/reports.hpp"

using namespace proof;

namespace {

bool digits_only(const std::string& word) {
    return !word.empty() && word.size() <= 18 &&
           word.find_first_not_of("0123456789") == std::string::npos;
}

std::uint64_t length_field(const month_entry& entry, const std::string& key) {
    const std::vector<std::string> words = entry.names(key);
    return words.empty() || !digits_only(words[0]) ? 0 : std::stoull(words[0]);
}

// Whether a log is the one a field of the record describes: its length and its fingerprint.
bool log_is(const bytes& log, const month_entry& entry, const std::string& key) {
    const std::vector<std::string> words = entry.names(key);
    return log && words.size() >= 2 && std::to_string(log->size()) == words[0] &&
           fingerprint(*log) == words[1];
}

// Whether bytes found in the folder are the file the month kept as `name`: the kept copy's
// bytes, and their fingerprint where the kept copy may be a second name of the same file.
bool print_holds(const month_entry& entry, const std::string& name, const bytes& found) {
    const std::string print = entry.kept_print(name);
    return print.empty() || (found && fingerprint(*found) == print);
}
bool as_kept(const month_entry& entry, const bytes& found, const std::string& name) {
    return same(found, kept_bytes(month_folder_of(entry.id) + "/" + name)) &&
           print_holds(entry, name, found);
}

// What turn-undo says of a file of the folder, `shown`, that is not the one the month kept as
// `name`, and whether the copy kept can still put it back: not when it is the same file (an edit
// in place reached it too) or no longer matches its fingerprint.
struct changed_file {
    std::string text;
    bool lost = false; // no kept copy holds the month's file
};
changed_file changed_since(const month_entry& entry, const std::string& shown,
                           const std::string& name) {
    const std::string kept = month_folder_of(entry.id) + "/" + name;
    const std::string played = " has changed since " + entry.id + " was played";
    const std::string print = entry.kept_print(name);
    kept_copy copy = kept_copy::holds;
    const bytes held = kept_bytes(kept);
    if (!held) {
        copy = kept_copy::missing;
    } else if (there(shown) && disk::same_file(shown, kept)) {
        copy = kept_copy::same_file;
    } else if (!print.empty() && fingerprint(*held) != print) {
        copy = print_holds(entry, name, file_bytes(shown)) ? kept_copy::copy_changed
                                                           : kept_copy::print_differs;
    }
    return {changed_file_text(shown, kept, copy, played),
            copy != kept_copy::holds && copy != kept_copy::copy_changed};
}

// What stands in the way of taking a month back: each file named, and those of them that no
// kept copy holds as the month left them (the game master takes his change out by hand).
struct obstacles {
    std::vector<std::string> texts;
    std::vector<std::string> lost;

    void add(const std::string& text) { texts.push_back(text); }
    void add(const changed_file& changed, const std::string& shown) {
        texts.push_back(changed.text);
        if (changed.lost) {
            lost.push_back(shown);
        }
    }
};

// The kept month's folders that the undo reads: folders, never links.
void check_kept_folders(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    if (!kept_folder(kept)) {
        stop(kept + " is missing: it keeps the files the undo puts back");
    }
    if (!moved_pairs(entry).empty() && !kept_folder(kept + "/next")) {
        stop(kept + "/next is missing: it keeps the files " + entry.id + " wrote");
    }
    if ((!entry.names("replaced").empty() || !entry.names("aside").empty()) &&
        !kept_folder(kept + "/replaced")) {
        stop(kept + "/replaced is missing: it keeps the files " + entry.id + " replaced");
    }
}

// The phases of taking a month back, in their order.
enum phase_number { sheets = 1, next_months = 2, set_aside = 3, the_log = 4 };

bool archive_again(const month_entry& entry, const std::string& name) {
    const auto pairs = moved_pairs(entry);
    return std::any_of(pairs.begin(), pairs.end(),
                       [&](const auto& pair) { return pair.second == name; });
}

// What stands in the way of a phase not yet begun: every file it takes back must be as the month
// left it (a phase begun may have taken some back already, which its own steps tell).
void phase_obstacles(const month_entry& entry, int phase, obstacles& found) {
    const std::string kept = month_folder_of(entry.id);
    const std::string played = " has changed since " + entry.id + " was played";
    switch (phase) {
    case sheets:
        for (const auto& name : entry.names("created")) {
            if (there(name) && !as_kept(entry, file_bytes(name), name)) {
                found.add(changed_since(entry, name, name), name);
            }
        }
        for (const auto& name : entry.names("replaced")) {
            if (!as_kept(entry, file_bytes(name), name)) {
                found.add(changed_since(entry, name, name), name);
            }
            if (!kept_file_there(kept + "/replaced/" + name)) {
                found.add(kept + "/replaced/" + name + " is missing");
            }
        }
        break;
    case next_months:
        for (const auto& [now, archive] : moved_pairs(entry)) {
            if (!as_kept(entry, file_bytes(archive), now)) {
                found.add(changed_since(entry, archive, now), archive);
            }
            const bytes next = file_bytes(now);
            const bytes written = kept_bytes(kept + "/next/" + now);
            if (!same(next, written) && (now == "ladies.tqf" || !next || !written ||
                                         !only_next_months_orders(*next, *written))) {
                found.add(next && written
                              ? changed_line_text(now, *next, *written, now != "ladies.tqf", played)
                              : now + played + " (beyond the orders of the next month)");
            }
        }
        check_typed_place(typed_orders(entry));
        break;
    case set_aside:
        for (const auto& name : entry.names("aside")) {
            // Last year's archive names are this month's archives again, checked with them.
            if (!archive_again(entry, name) && there(name)) {
                found.add(name + " is back in the folder since " + entry.id + " set it aside");
            }
            if (!kept_file_there(kept + "/replaced/" + name)) {
                found.add(kept + "/replaced/" + name + " is missing");
            }
        }
        break;
    case the_log:
        if (const bytes log = file_bytes("duels.tqf");
            !log_is(log, entry, "log-after") && (log || length_field(entry, "log-after") != 0)) {
            found.add("duels.tqf" + played + " (it is not the log as that month left it)");
        }
        break;
    default:
        break;
    }
}

// What stands in the way of taking the month back from its first phase on.
obstacles undo_obstacles(const month_entry& entry) {
    obstacles found;
    try {
        if (!kept_file_there(months_file)) {
            stop(std::string(months_file) + " is missing");
        }
        check_writable(months_file);
        check_writable(month_record_file);
        check_writable(letters::page_file);
        check_kept_folders(entry);
        for (int phase = sheets; phase <= the_log; ++phase) {
            phase_obstacles(entry, phase, found);
        }
    } catch (const cannot_prove& unproven) {
        found.add(unproven.why);
    }
    return found;
}

// How the game master mends what stands in the way: "back as the month left them (its files
// are kept in ...)", pointing to kept copies only where they hold the month's files.
std::string mend_text(const month_entry& entry, const obstacles& found) {
    std::string but;
    for (std::size_t k = 0; k < found.lost.size(); ++k) {
        but += (k == 0 ? "" : k + 1 == found.lost.size() ? " and " : ", ") + found.lost[k];
    }
    return "back as the month left them (its files are kept in " + month_folder_of(entry.id) +
           (but.empty() ? std::string()
                        : ", but no copy kept there holds " + but + " as the month left " +
                              (found.lost.size() == 1 ? "it" : "them")) +
           ")";
}

bool find_entry(const std::string& id, month_entry& entry, const std::vector<month_entry>& months) {
    for (const auto& m : months) {
        if (m.id == id) {
            entry = m;
            return true;
        }
    }
    return false;
}

// A kept month taken back, in turn-undo's words: proven from the record of months and the copies
// in history/<year>-<MON>/, each phase whole before it changes anything.
class kept_month_reversal final : public step_reversal {
  public:
    kept_month_reversal(const month_entry& entry, const typed_files& typed)
        : step_reversal(month_folder_of(entry.id), "", undo_voice), entry_(entry), typed_(typed),
          played_(" has changed since " + entry.id + " was played") {}

    // The files it found changed that no kept copy holds as the month left them.
    const std::vector<std::string>& lost() const { return lost_; }

  private:
    const month_entry& entry_;
    const typed_files& typed_;
    const std::string played_;
    mutable std::vector<std::string> lost_;

    // A file of the folder that is not the one the month kept as `name`.
    std::string changed(const std::string& shown, const std::string& name,
                        const std::string& plain) const {
        const changed_file words = changed_since(entry_, shown, name);
        if (!words.lost) {
            return plain;
        }
        lost_.push_back(shown);
        return words.text;
    }

    bool print_holds(const std::string& name, const std::string& found) const override {
        return ::print_holds(entry_, name, found);
    }
    std::string not_written(const std::string& name) const override {
        return changed(name, name, name + played_);
    }
    void both_missing(const std::string& name, const std::string& earlier,
                      bool replaced) const override {
        stop(replaced ? name + " and the earlier one kept in " + earlier + " are both missing"
                      : name + " of an earlier year is neither in the folder nor in " + earlier);
    }
    std::string in_the_way(const std::string& name, const std::string& earlier) const override {
        return name + " is in the folder, so the " + name + " of an earlier year (kept in " +
               earlier + ") cannot be put back";
    }
    void archive_gone(const std::string& now, const std::string& archive,
                      const std::string& input) const override {
        const bytes found = file_bytes(now);
        if (same(found, input) && ::print_holds(entry_, now, found)) {
            return;
        }
        const std::string missing =
            archive + " is missing, and " + now + " is not the " + now + " " + entry_.id + " read";
        if (!::print_holds(entry_, now, input)) {
            lost_.push_back(now);
            stop(missing + ", nor is its copy kept in " + copy_of(now) +
                 ", which no longer matches its fingerprint in history/months.txt");
        }
        stop(missing + " (kept in " + copy_of(now) + ")");
    }
    // Once the month is kept, last year's archives come back only after this month's files.
    bool last_years_archive_stands(const std::string&, const std::string&, bool) const override {
        return false;
    }
    std::string archive_not_read(const std::string& now,
                                 const std::string& archive) const override {
        return changed(archive, now,
                       archive + played_ + " (it is not the " + now + " kept in " + kept() + ")");
    }
    // Next month's file as the month wrote it, or with orders typed for the next month (kept
    // aside by this phase, or by an earlier run of it).
    bool next_months(const std::string& now) const override {
        const bytes next = file_bytes(now);
        const bool typed_kept = std::any_of(typed_.begin(), typed_.end(), [&](const auto& t) {
            return t.first == now && same(next, t.second);
        });
        return same(next, needed(next_of(now))) ||
               (now != "ladies.tqf" && (typed_kept || written_with_kept_lines(entry_, now, next)));
    }
    std::string not_next_months(const std::string& now, const std::string&) const override {
        const bytes found = file_bytes(now);
        const bytes written = kept_bytes(kept() + "/next/" + now);
        return found && written
                   ? changed_line_text(now, *found, *written, now != "ladies.tqf", played_)
                   : now + played_ + " (beyond the orders of the next month)";
    }
    // The log as the record of months fingerprints it after the month, or before it.
    bool log_as_left(disk::kind k, bool existed, std::uint64_t before) const override {
        const bytes log = k == disk::kind::none ? bytes() : bytes(proof::read("duels.tqf"));
        const std::string not_left =
            "duels.tqf" + played_ + " (it is not the log as that month left it)";
        if (log_is(log, entry_, "log-after")) {
            return !existed || log->size() > before;
        }
        if (existed ? !log_is(log, entry_, "log-before") &&
                          (log || length_field(entry_, "log-after") != 0)
                    : log.has_value()) {
            stop(not_left);
        }
        return false;
    }
    std::string cannot_cut_log(std::uint64_t) const override { return "cannot cut duels.tqf back"; }
};

// One phase of taking the month back, proven step by step before anything is changed: a step
// stops (cannot_prove) at whatever is not as the month, or the undo so far, left it. `ahead`:
// the phase before it is still to come, so last year's archive names are still this month's.
void plan_phase(int phase, const month_entry& entry, bool ahead, typed_files& typed,
                reversal_plan& steps, std::vector<std::string>& lost) {
    const std::string kept = month_folder_of(entry.id);
    const kept_month_reversal back(entry, typed);
    try {
        switch (phase) {
        case sheets: // the month's sheets, gossip sheet and list: removed, or the earlier ones back
            for (const auto& name : entry.names("created")) {
                back.created(name, steps);
            }
            for (const auto& name : entry.names("replaced")) {
                // The undo puts an earlier file back over the month's in one rename: a name
                // found free was freed by someone else.
                if (!there(name) && kept_file_there(kept + "/replaced/" + name)) {
                    stop(name + " has changed since " + entry.id + " was played (it is missing)");
                }
                back.replaced(name, steps);
            }
            break;
        case next_months: { // this month's files back under their names
            // Orders typed for the next month are kept, durably, before their file goes.
            typed = typed_orders(entry);
            check_typed_place(typed);
            const std::vector<orders_entry> orders = typed_entries(entry, typed);
            if (!orders.empty()) {
                steps.push_back([orders] {
                    std::string why;
                    must(add_to_orders_record(orders, why), why);
                });
            }
            for (const auto& [now, archive] : moved_pairs(entry)) {
                back.moved(now, archive, steps);
            }
            break;
        }
        case set_aside: // last year's archives that the month set aside
            if (ahead) {
                // Their names are free once this month's files are back (the phase before
                // proves those); the files set aside are proven there by phase_obstacles.
                for (const auto& name : entry.names("aside")) {
                    const std::string earlier = kept + "/replaced/" + name;
                    steps.push_back([name, earlier] {
                        must(disk::rename_no_replace(earlier, name), "cannot put back " + name);
                    });
                }
                break;
            }
            // Only when every file of the month is back under its name are the archive names
            // free of this month's archives.
            for (const auto& [now, archive] : moved_pairs(entry)) {
                needed(kept + "/" + now);
                if (!as_kept(entry, file_bytes(now), now) ||
                    (there(archive) && disk::same_file(now, archive))) {
                    stop(now + " is not back as " + entry.id +
                         " read it, so the archives of an earlier year cannot be put back yet");
                }
            }
            for (const auto& name : entry.names("aside")) {
                back.set_aside(name, steps);
            }
            break;
        case the_log: // cut back to its length before the month
            back.log(entry.value("log-existed") != "no", length_field(entry, "log-before"), steps);
            break;
        default:
            break;
        }
    } catch (const cannot_prove&) {
        lost.insert(lost.end(), back.lost().begin(), back.lost().end());
        throw;
    }
}

// Makes a phase's changes durable before the record moves past it: the game folder, and the
// folder of the files it moved out of the kept month.
void sync_phase(int phase, const month_entry& entry) {
    must(disk::sync_folder("."), "cannot sync the game folder");
    const std::string replaced = month_folder_of(entry.id) + "/replaced";
    const bool moved_out = (phase == sheets && !entry.names("replaced").empty()) ||
                           (phase == set_aside && !entry.names("aside").empty());
    if (moved_out && kept_folder(replaced)) {
        must(disk::sync_folder(replaced), "cannot sync " + replaced);
    }
}

// Forgets the month in the record of months; the record then no longer lists it.
void forget_month(const std::string& id) {
    std::vector<month_entry> months;
    if (!read_months(months)) {
        stop(std::string(months_file) + " is not as turn writes it");
    }
    check_writable(months_file);
    std::erase_if(months, [&](const month_entry& m) { return m.id == id; });
    must(disk::write_file_durably(months_file, disk_text(months_text(months))),
         std::string("cannot write ") + months_file);
}

// After the month is forgotten: its folder goes, the campaign page is made without it, and only
// then does the record go, so that an undo cut short anywhere is finished by the next run, never
// taken for done while the page still shows the month.
void finish_forgotten(const month_record& r, bool page_required) {
    remove_kept_tree(month_folder_of(r.keep));
    // Gone for good before the record that would finish removing it goes.
    must(disk::sync_folder(history_folder), std::string("cannot sync ") + history_folder);
    std::string why;
    bool page_made = false;
    try {
        page_made = letters::make_campaign_page(why);
    } catch (const std::exception& e) {
        why = e.what();
    }
    if (!page_made) {
        if (page_required) {
            stop("the campaign page " + std::string(letters::page_file) +
                 " could not be made again without " + r.keep + " (" + why + ")");
        }
        complain("NOTE the campaign page could not be made again without " + r.keep + ": " + why +
                 "; run turn-report to make it");
    }
    must(disk::remove_file(month_record_file), std::string("cannot remove ") + month_record_file);
    // Nothing is lost when this sync fails: a record back after a power cut names a month the
    // record of months no longer lists, and the next run removes it again.
    disk::sync_folder(history_folder);
}

// Every step of every phase from `from` on, proven before any is taken, so that a refusal leaves
// the folder as it found it. The phases after the one under way were not begun: their files
// are all as the month left them. Stops naming every file that is not; `mend` then says how to
// put them back.
std::vector<reversal_plan> proven_phases(const month_entry& entry, int from, std::string* mend) {
    obstacles found;
    for (int phase = from + 1; phase <= the_log; ++phase) {
        phase_obstacles(entry, phase, found);
    }
    typed_files typed;
    std::vector<reversal_plan> plans(the_log + 1);
    for (int phase = from; phase <= the_log && found.texts.empty(); ++phase) {
        try {
            plan_phase(phase, entry, phase > from, typed, plans[phase], found.lost);
        } catch (const cannot_prove& unproven) {
            found.add(unproven.why);
        }
    }
    if (!found.texts.empty()) {
        std::string all;
        for (const std::string& text : found.texts) {
            all += (all.empty() ? "" : "; ") + text;
        }
        if (mend != nullptr) {
            *mend = mend_text(entry, found);
        }
        stop(all);
    }
    return plans;
}

// The proven phases taken one after the other, each on the disk before the record moves past
// it; then the month is forgotten, its folder goes and the page is made without it.
void carry_out_phases(month_record& r, const month_entry& entry, int from,
                      std::vector<reversal_plan>& plans, bool page_required) {
    for (int phase = from; phase <= the_log; ++phase) {
        carry_out(plans[phase]);
        sync_phase(phase, entry);
        r.phase = phase + 1;
        must(write_record(r), std::string("cannot write ") + month_record_file);
    }
    forget_month(entry.id);
    finish_forgotten(r, page_required);
}

bool entry_of(const std::string& id, month_entry& entry) {
    std::vector<month_entry> months;
    if (!read_months(months)) {
        stop(std::string(months_file) + " cannot be read: " + disk::last_error());
    }
    return find_entry(id, entry, months);
}

} // namespace

bool finish_undo(month_record r, std::string& why, bool page_required, std::string* mend) {
    try {
        month_entry entry;
        if (!entry_of(r.keep, entry)) {
            // Gone from the record of months: its folder, the page and the record remain.
            finish_forgotten(r, page_required);
            return true;
        }
        check_kept_folders(entry);
        const int from = r.phase < sheets ? sheets : r.phase;
        std::vector<reversal_plan> plans = proven_phases(entry, from, mend);
        carry_out_phases(r, entry, from, plans, page_required);
        return true;
    } catch (const cannot_prove& unproven) {
        why = unproven.why;
        return false;
    }
}

bool start_undo(month_record r, std::string& why, std::string& mend, bool& changed) {
    changed = false;
    try {
        month_entry entry;
        if (!entry_of(r.keep, entry)) {
            stop(r.keep + " is no longer in " + months_file);
        }
        check_kept_folders(entry);
        std::vector<reversal_plan> plans = proven_phases(entry, sheets, &mend);
        if (!write_record(r)) {
            const std::string cause = disk::last_error();
            disk::remove_file(month_record_file);
            stop(std::string("cannot write ") + month_record_file + ": " + cause);
        }
        changed = true;
        carry_out_phases(r, entry, sheets, plans, true);
        return true;
    } catch (const cannot_prove& unproven) {
        why = unproven.why;
        return false;
    }
}

std::vector<std::string> undo_obstacles_of(const month_entry& last, std::string& mend) {
    const obstacles found = undo_obstacles(last);
    mend = mend_text(last, found);
    return found.texts;
}

std::vector<std::string> undo_steps(const month_entry& last) {
    std::vector<std::string> steps;
    for (const auto& name : last.names("created")) {
        steps.push_back("remove " + name);
    }
    for (const auto& name : last.names("replaced")) {
        steps.push_back("put back the earlier " + name);
    }
    for (const auto& [now, archive] : moved_pairs(last)) {
        steps.push_back("remove next month's " + now + " and rename " + archive + " back to " +
                        now);
    }
    for (const auto& name : last.names("aside")) {
        steps.push_back("put back " + name + " of an earlier year");
    }
    steps.push_back("cut duels.tqf back to " + std::to_string(length_field(last, "log-before")) +
                    " bytes");
    steps.push_back("forget " + last.id + " in " + months_file + ", remove " +
                    month_folder_of(last.id) + " and make the campaign page again");
    return steps;
}
