#include "history/reversal.hpp"

#include <algorithm>
#include <sstream>

#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/work.hpp"

using proof::must;
using proof::stop;

// Runs the changes in the order they were added. If one throws, those before it stay done and the
// plan is not cleared; a new run builds a new plan from what it then finds.
void carry_out(reversal_plan& plan) {
    for (const auto& change : plan) {
        change();
    }
    plan.clear();
}

bool step_reversal::same_or_equal(const std::string& a, const std::string& b) {
    if (disk::same_file(a, b)) {
        return true;
    }
    std::string x;
    std::string y;
    // Both reads must succeed before the texts are compared, or two unreadable files would pass as
    // equal empty ones.
    return disk::read_bytes(a, x) && disk::read_bytes(b, y) && x == y;
}

bool step_reversal::written_by_month(const std::string& name) const {
    // The test for an empty fresh_ comes first, since an empty folder name would turn the path
    // into one at the root. The bytes are read only when the file is not the very one in the fresh
    // folder.
    return (!fresh_.empty() && disk::same_file(name, fresh_ + "/" + name)) || [&] {
        const std::string found = proof::read(name);
        return proof::same(found, kept_bytes(copy_of(name))) && print_holds(name, found);
    }();
}

void step_reversal::created(const std::string& name, reversal_plan& plan) const {
    if (!there(name)) {
        return; // never put in place, or removed already
    }
    if (!written_by_month(name)) {
        stop(not_written(name));
    }
    // The closure copies the name and does not hold `this`: undo_phase carries out its plan after
    // the reversal object that filled it is gone.
    plan.push_back([name] { must(disk::remove_file(name), "cannot remove " + name); });
}

void step_reversal::replaced(const std::string& name, reversal_plan& plan) const {
    earlier_back(name, true, plan);
}

void step_reversal::set_aside(const std::string& name, reversal_plan& plan) const {
    earlier_back(name, false, plan);
}

// Four situations are told apart by whether the kept earlier file and the file under its name
// exist. Only when both exist and differ does `replaced` decide: a file the month wrote may be
// overwritten once proven, while for a file set aside the difference stops the run.
void step_reversal::earlier_back(const std::string& name, bool replaced,
                                 reversal_plan& plan) const {
    const std::string earlier = earlier_of(name);
    const bool kept_there = proof::kept_file_there(earlier, voice_);
    const bool name_there = there(name);
    if (!kept_there) {
        if (!name_there) {
            // This may return: commit_reversal accepts the case as a step never begun, while
            // kept_month_reversal stops.
            both_missing(name, earlier, replaced);
        }
        return; // never taken away, or put back already
    }
    if (!name_there) {
        plan.push_back([name, earlier] {
            must(disk::rename_no_replace(earlier, name), "cannot put back " + name);
        });
        return;
    }
    // Asked before `replaced` is looked at, because with equal contents the spare name can go
    // without proving who wrote the file.
    if (same_or_equal(name, earlier)) {
        // Cut short between the two halves of a rename.
        plan.push_back([earlier] { must(disk::remove_file(earlier), "cannot remove " + earlier); });
        return;
    }
    if (!replaced) {
        stop(in_the_way(name, earlier));
    }
    // The rename below destroys the file now under this name, so it must first be shown to be the
    // month's own.
    if (!written_by_month(name)) {
        stop(not_written(name));
    }
    plan.push_back(
        [name, earlier] { must(disk::rename_replace(earlier, name), "cannot put back " + name); });
}

// Where two files are alike byte for byte the choice between them does not matter: each branch
// leaves the same bytes under each name.
void step_reversal::moved(const std::string& now, const std::string& archive,
                          reversal_plan& plan) const {
    // The kept copy of the file as the month read it is demanded first, since the checks below
    // measure against it.
    const std::string input = proof::needed(copy_of(now), voice_);
    if (!there(archive)) {
        archive_gone(now, archive, input);
        return; // never renamed, or renamed back already
    }
    const bool now_there = there(now);
    // The existence test guards the read, and one file under two names is accepted without
    // comparing bytes.
    const bool now_is_input =
        now_there && (disk::same_file(now, archive) || proof::read(now) == input);
    // Must come before the comparison with the input: last year's archive would fail that
    // comparison and stop a reversal that has nothing to do here.
    if (last_years_archive_stands(now, archive, now_is_input)) {
        return;
    }
    if (const std::string found = proof::read(archive);
        found != input || !print_holds(now, found)) {
        stop(archive_not_read(now, archive));
    }
    if (now_is_input) {
        // Cut short between the two halves of the rename: the file is still under its name.
        plan.push_back([archive] { must(disk::remove_file(archive), "cannot remove " + archive); });
        return;
    }
    // The file under this month's name is about to be removed, so it has to be proven as next
    // month's first.
    if (now_there && !next_months(now)) {
        stop(not_next_months(now, archive));
    }
    // If the run ends between the removal and the rename, the archive still holds the file. The
    // next run then finds nothing under `now` and goes straight to the rename.
    plan.push_back([now, archive, now_there] {
        if (now_there) {
            must(disk::remove_file(now), "cannot remove " + now);
        }
        must(disk::rename_no_replace(archive, now), "cannot rename " + archive + " back to " + now);
    });
}

void step_reversal::log(bool existed, std::uint64_t before, reversal_plan& plan) const {
    const std::string name = "duels.tqf";
    if (!log_as_left(kind_at(name), existed, before)) {
        return;
    }
    if (!existed) {
        plan.push_back([name] { must(disk::remove_file(name), "cannot remove " + name); });
        return;
    }
    // The message is fetched now because cannot_cut_log is virtual and needs the object, which may
    // be gone when the closure runs.
    const std::string cannot = cannot_cut_log(before);
    plan.push_back([name, before, cannot] { must(disk::truncate_file(name, before), cannot); });
}

namespace {

using history_work::keep_folder;
using history_work::new_folder;
using history_work::previous_record;

// A month cut short while it was put in place, taken back from its record: its copies are in
// history/work/keep, or already in the kept month, which goes back there first.
class commit_reversal final : public step_reversal {
  public:
    // Takes its copies from keep_folder and compares against new_folder too, where a file just put
    // in place may still have its other name.
    explicit commit_reversal(const month_record& r)
        : step_reversal(keep_folder, new_folder, proof::commit_voice), r_(r) {}

    // Changes the list at once, without a plan. With 200 bytes recorded and 260 found, the last 60
    // must start with this month's line and name no other month; then the file is cut to 200.
    void months_list() const {
        const disk::kind k = kind_at(months_file);
        const std::string list = months_file;
        if (!r_.months_existed) {
            if (k == disk::kind::none) {
                return;
            }
            if (!only_this_month(proof::read(list))) {
                stop(list + " was not there before " + r_.month + ", and now lists other months");
            }
            must(disk::remove_file(list), "cannot remove " + list);
            return;
        }
        // A missing list stops here as well, since the record says there was one.
        if (k != disk::kind::regular) {
            stop(list + " is " + disk::kind_words(k) + "; before " + r_.month +
                 " it was a file of " + std::to_string(r_.months_length) + " bytes");
        }
        const std::string text = proof::read(list);
        if (text.size() < r_.months_length) {
            stop(list + " is shorter (" + std::to_string(text.size()) + " bytes) than before " +
                 r_.month + " (" + std::to_string(r_.months_length) + " bytes)");
        }
        // At exactly the old length the block was never added or is already cut off, so a repeated
        // run passes.
        if (text.size() == r_.months_length) {
            return;
        }
        if (!only_this_month(text.substr(r_.months_length)) ||
            !text.substr(r_.months_length).starts_with("month " + r_.keep)) {
            stop(list + " holds more after its " + std::to_string(r_.months_length) +
                 " bytes of before " + r_.month + " than that month's block");
        }
        must(disk::truncate_file(list, r_.months_length), "cannot cut " + list + " back");
    }

    // Must run before the steps, which look for their copies in keep_folder and would not find
    // them in the kept month's folder.
    void kept_month_back() const {
        if (r_.keep.empty()) {
            return;
        }
        const std::string kept_month = month_folder_of(r_.keep);
        const disk::kind k = kind_at(kept_month);
        const disk::kind w = kind_at(keep_folder);
        if (k == disk::kind::none) {
            return;
        }
        // With both folders present either could hold the copies, so neither is touched.
        if (k != disk::kind::folder || w != disk::kind::none) {
            stop(kept_month + " is " + disk::kind_words(k) + " and " + keep_folder + " is " +
                 disk::kind_words(w) + ": cannot tell which holds " + r_.month);
        }
        must(disk::rename_replace(kept_month, keep_folder), "cannot move " + kept_month + " back");
    }

    // Each step carried out as soon as it is proven: a later one is proven on what the earlier
    // ones left.
    void step(const record_step& s) const {
        reversal_plan plan;
        if (s.verb == step_verb::move) {
            moved(s.name, s.to, plan);
        } else if (s.verb == step_verb::aside) {
            set_aside(s.name, plan);
        } else if (s.verb == step_verb::replace) {
            replaced(s.name, plan);
        } else if (s.verb == step_verb::create) {
            created(s.name, plan);
        } // place: undone with its move
        // For a place step the plan is empty and nothing happens.
        carry_out(plan);
    }

    void log_back() const {
        reversal_plan plan;
        // A log that did not exist counts as 0 bytes long, which makes its whole content the
        // month's to prove and remove.
        log(r_.log_existed, r_.log_existed ? r_.log_length : 0, plan);
        carry_out(plan);
    }

  private:
    // Held by reference, so the record must outlive this object.
    const month_record& r_;

    // Every month the text names is this one.
    bool only_this_month(const std::string& text) const {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            // Lines are compared whole, with or without the carriage return that getline leaves on
            // a CRLF file. For 1633-MAR, "month 1633-MAR\r" passes and "month 1633-FEB" does not.
            if (line.starts_with("month ") && line != "month " + r_.keep &&
                line != "month " + r_.keep + "\r") {
                return false;
            }
        }
        return true;
    }

    bool listed_aside(const std::string& name) const {
        return std::any_of(r_.steps.begin(), r_.steps.end(), [&](const record_step& s) {
            return s.verb == step_verb::aside && s.name == name;
        });
    }

    std::string not_written(const std::string& name) const override {
        return name + " is not the file " + r_.month + " wrote (kept in " + copy_of(name) + ")";
    }
    // Only a step that was never begun leaves both names free.
    void both_missing(const std::string&, const std::string&, bool) const override {}
    std::string in_the_way(const std::string& name, const std::string& earlier) const override {
        return name + " stands in the folder, and the earlier " + name +
               " that the month set aside is in " + earlier + ": cannot tell which to keep";
    }
    void archive_gone(const std::string&, const std::string&, const std::string&) const override {}
    // In the second year the archive name held last year's archive until the month set it
    // aside; while that is not done, the rename was not done either. Last year's archive may
    // hold the very bytes of this month's file (a file unchanged for a year): then bytes tell
    // nothing, and the order of the commit does. The rename of this month's file comes after
    // the setting aside, so once it is set aside (under a name of its own), this month's file
    // still under its name means the rename was not done, and its absence or next month's file
    // there means it was.
    bool last_years_archive_stands(const std::string& now, const std::string& archive,
                                   bool now_is_input) const override {
        if (!listed_aside(archive)) {
            return false;
        }
        const std::string earlier = earlier_of(archive);
        if (there(earlier) && !disk::same_file(archive, earlier)) {
            const std::string found = proof::read(archive);
            if (found != proof::read(earlier)) {
                return false;
            }
            // Alike byte for byte: a copy of the folder made while the setting aside was cut
            // between its halves, or this month's file as last year's was.
            return now_is_input;
        }
        if (!now_is_input) {
            stop(archive + " is last year's archive, but " + now + " is not this month's file as " +
                 r_.month + " read it (kept in " + copy_of(now) + ")");
        }
        return true;
    }
    std::string archive_not_read(const std::string& now,
                                 const std::string& archive) const override {
        return archive + " is not " + now + " as " + r_.month + " read it (kept in " +
               copy_of(now) + "): cannot tell whether " + now + " was renamed to it";
    }
    bool next_months(const std::string& now) const override {
        return disk::same_file(now, new_folder + "/" + now) ||
               proof::same(proof::read(now), kept_bytes(next_of(now)));
    }
    std::string not_next_months(const std::string& now, const std::string& archive) const override {
        return now + " is neither this month's file (now " + archive + ") nor next month's as " +
               r_.month + " wrote it";
    }
    // The log is its length before the month followed by the month's duels, or a part of them
    // when the append was cut short.
    bool log_as_left(disk::kind k, bool existed, std::uint64_t before) const override {
        const std::string name = "duels.tqf";
        if (!existed && k == disk::kind::none) {
            return false;
        }
        if (k != disk::kind::regular) {
            stop(name + " is " + disk::kind_words(k));
        }
        const std::string text = proof::read(name);
        if (text.size() < before) {
            stop(name + " is shorter (" + std::to_string(text.size()) + " bytes) than before " +
                 r_.month + " (" + std::to_string(before) + " bytes)");
        }
        if (existed && text.size() == before) {
            return false;
        }
        const std::string duels = proof::read(copy_of(name));
        if (!std::string_view(duels).starts_with(std::string_view(text).substr(before))) {
            stop(name + " holds more after its " + std::to_string(before) + " bytes of before " +
                 r_.month + " than that month's duels");
        }
        return true;
    }
    std::string cannot_cut_log(std::uint64_t before) const override {
        return "cannot cut duels.tqf back to " + std::to_string(before) + " bytes";
    }
};

} // namespace

bool put_back(const month_record& r, std::string& why) {
    try {
        const commit_reversal back(r);
        back.months_list();
        back.kept_month_back();
        // Runs from the last step to the first, so that this month's archive has left a name
        // before last year's archive returns to it.
        for (auto s = r.steps.rbegin(); s != r.steps.rend(); ++s) {
            back.step(*s);
        }
        back.log_back();
        // Every name put back is on the disk before the record that could put it back goes.
        must(disk::sync_folder(".") && disk::sync_folder(history_folder),
             "cannot sync the game folder");
        // Moving the kept month back changes the entries of this folder, so it is synced too when
        // it exists.
        if (proof::kind_at(history_work::folder, proof::commit_voice) == disk::kind::folder) {
            must(disk::sync_folder(history_work::folder), "cannot sync " + history_work::folder);
        }
        // Without a record of an earlier month there is nothing to restore, and the current record
        // is simply removed.
        const bool previous =
            proof::kind_at(previous_record, proof::commit_voice) == disk::kind::regular;
        must(previous ? disk::rename_replace(previous_record, month_record_file)
                      : disk::remove_file(month_record_file),
             std::string("cannot put back ") + month_record_file);
    } catch (const proof::cannot_prove& unproven) {
        // Changes made before the failure stay. The record still says committing unless its own
        // replacement went through, so the next run tries again and passes over what is done.
        why = unproven.why;
        return false;
    }
    // The folder holding the record is synced before the copies are removed. Neither result is
    // tested: the month is already back, and recover_folder tries again to clear what remains of
    // the work folder.
    disk::sync_folder(history_folder);
    disk::remove_tree(history_work::folder);
    return true;
}
