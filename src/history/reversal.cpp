#include "history/reversal.hpp"

#include <algorithm>
#include <sstream>

#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/work.hpp"

using namespace history_work;

namespace {

bool listed_aside(const month_record& r, const std::string& name) {
    return std::any_of(r.steps.begin(), r.steps.end(), [&](const record_step& s) {
        return s.verb == step_verb::aside && s.name == name;
    });
}

// Taking the month back, one step at a time, each only on proof of what the folder holds: a step
// is undone when the file at hand is the one this month made or read (its kept copy says so),
// left alone when the step never happened, and anything else stops the reversal with the files
// named, changing nothing more. Each step looks first, so the reversal can be run again after it

class reversal {
  public:
    reversal(const month_record& r, std::string& why) : r_(r), why_(why) {}

    bool months_list() {
        disk::kind k{};
        if (!look(months_file, k, why_)) {
            return false;
        }
        const std::string list = months_file;
        if (!r_.months_existed) {
            if (k == disk::kind::none) {
                return true;
            }
            std::string text;
            if (!read_all(list, text, why_)) {
                return false;
            }
            if (!only_this_month(text)) {
                return unproven(list + " was not there before " + r_.month +
                                    ", and now lists other months",
                                why_);
            }
            return disk::remove_file(list) || failed("cannot remove " + list, why_);
        }
        if (k != disk::kind::regular) {
            return unproven(list + " is " + disk::kind_words(k) + "; before " + r_.month +
                                " it was a file of " + std::to_string(r_.months_length) + " bytes",
                            why_);
        }
        std::string text;
        if (!read_all(list, text, why_)) {
            return false;
        }
        if (text.size() < r_.months_length) {
            return unproven(list + " is shorter (" + std::to_string(text.size()) +
                                " bytes) than before " + r_.month + " (" +
                                std::to_string(r_.months_length) + " bytes)",
                            why_);
        }
        if (text.size() == r_.months_length) {
            return true;
        }
        if (!only_this_month(text.substr(r_.months_length)) ||
            !text.substr(r_.months_length).starts_with("month " + r_.keep)) {
            return unproven(list + " holds more after its " + std::to_string(r_.months_length) +
                                " bytes of before " + r_.month + " than that month's block",
                            why_);
        }
        return disk::truncate_file(list, r_.months_length) ||
               failed("cannot cut " + list + " back", why_);
    }

    bool kept_month_back() {
        if (r_.keep.empty()) {
            return true;
        }
        const std::string kept = month_folder_of(r_.keep);
        disk::kind k{};
        disk::kind w{};
        if (!look(kept, k, why_) || !look(keep_folder, w, why_)) {
            return false;
        }
        if (k == disk::kind::none) {
            return true;
        }
        if (k != disk::kind::folder || w != disk::kind::none) {
            return unproven(kept + " is " + disk::kind_words(k) + " and " + keep_folder + " is " +
                                disk::kind_words(w) + ": cannot tell which holds " + r_.month,
                            why_);
        }
        return disk::rename_replace(kept, keep_folder) ||
               failed("cannot move " + kept + " back", why_);
    }

    bool step(const record_step& s) {
        if (s.verb == step_verb::move) {
            return move(s);
        }
        if (s.verb == step_verb::aside) {
            return aside(s.name);
        }
        if (s.verb == step_verb::replace) {
            return replace(s.name);
        }
        if (s.verb == step_verb::create) {
            return create(s.name);
        }
        return true; // place: undone with its move
    }

    bool log() {
        const std::string name = "duels.tqf";
        disk::kind k{};
        if (!look(name, k, why_)) {
            return false;
        }
        if (!r_.log_existed && k == disk::kind::none) {
            return true;
        }
        if (k != disk::kind::regular) {
            return unproven(name + " is " + disk::kind_words(k), why_);
        }
        std::string text;
        if (!read_all(name, text, why_)) {
            return false;
        }
        const std::uint64_t before = r_.log_existed ? r_.log_length : 0;
        if (text.size() < before) {
            return unproven(name + " is shorter (" + std::to_string(text.size()) +
                                " bytes) than before " + r_.month + " (" + std::to_string(before) +
                                " bytes)",
                            why_);
        }
        if (r_.log_existed && text.size() == before) {
            return true;
        }
        std::string duels;
        if (!read_all(keep_folder + "/duels.tqf", duels, why_)) {
            return false;
        }
        const std::string_view tail = std::string_view(text).substr(before);
        if (!std::string_view(duels).starts_with(tail)) {
            return unproven(name + " holds more after its " + std::to_string(before) +
                                " bytes of before " + r_.month + " than that month's duels",
                            why_);
        }
        if (!r_.log_existed) {
            return disk::remove_file(name) || failed("cannot remove " + name, why_);
        }
        return disk::truncate_file(name, before) ||
               failed("cannot cut " + name + " back to " + std::to_string(before) + " bytes", why_);
    }

  private:
    const month_record& r_;
    std::string& why_;

    // One file under two names, as a rename cut short between its halves leaves it (or a copy
    // of such a folder, where the two are alike byte for byte).
    bool same_or_equal(const std::string& a, const std::string& b) {
        bool same = disk::same_file(a, b);
        std::string ignored;
        return same || (holds(a, b, same, ignored) && same);
    }

    // Every month the text names is this one.
    bool only_this_month(const std::string& text) const {
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            if (line.starts_with("month ") && line != "month " + r_.keep &&
                line != "month " + r_.keep + "\r") {
                return false;
            }
        }
        return true;
    }

    // "charK.tqf renamed to charK.MAR": undone when charK.MAR holds this month's charK.tqf as the
    // month read it. In the second year the name held last year's archive until the month set it
    // aside; while that is not done, the rename was not done either. Where two files are alike
    // byte for byte the choice does not matter, and each branch leaves the same bytes.
    bool move(const record_step& s) {
        const std::string input = keep_folder + "/" + s.name;
        disk::kind at_archive{};
        disk::kind at_name{};
        if (!look(s.to, at_archive, why_) || !look(s.name, at_name, why_)) {
            return false;
        }
        if (at_archive == disk::kind::none) {
            return true; // never renamed, or renamed back
        }
        bool name_is_input = at_name != disk::kind::none && disk::same_file(s.name, s.to);
        if (at_name != disk::kind::none && !name_is_input &&
            !holds(s.name, input, name_is_input, why_)) {
            return false;
        }
        if (listed_aside(r_, s.to)) {
            const std::string earlier = replaced_folder + "/" + s.to;
            disk::kind kept{};
            if (!look(earlier, kept, why_)) {
                return false;
            }
            if (kept == disk::kind::none || same_or_equal(s.to, earlier)) {
                // Last year's archive still stands there: this month's file was not renamed.
                if (!name_is_input) {
                    return unproven(s.to + " is last year's archive, but " + s.name +
                                        " is not this month's file as " + r_.month +
                                        " read it (kept in " + input + ")",
                                    why_);
                }
                return true;
            }
        }
        bool ours = false;
        if (!holds(s.to, input, ours, why_)) {
            return false;
        }
        if (!ours) {
            return unproven(s.to + " is not " + s.name + " as " + r_.month + " read it (kept in " +
                                input + "): cannot tell whether " + s.name + " was renamed to it",
                            why_);
        }
        if (name_is_input) {
            // Cut short between the two halves of the rename: the file is still under its name.
            return disk::remove_file(s.to) || failed("cannot remove " + s.to, why_);
        }
        if (at_name != disk::kind::none) {
            bool next = disk::same_file(s.name, new_folder + "/" + s.name);
            if (!next && !holds(s.name, keep_folder + "/next/" + s.name, next, why_)) {
                return false;
            }
            if (!next) {
                return unproven(s.name + " is neither this month's file (now " + s.to +
                                    ") nor next month's as " + r_.month + " wrote it",
                                why_);
            }
            if (!disk::remove_file(s.name)) {
                return failed("cannot remove " + s.name, why_);
            }
        }
        return disk::rename_no_replace(s.to, s.name) ||
               failed("cannot rename " + s.to + " back to " + s.name, why_);
    }

    // Last year's archive taken out of the way, back under its name once that name is free.
    bool aside(const std::string& name) { return earlier_back(name, false); }

    // A sheet or list that replaced an earlier one: the earlier one back over it.
    bool replace(const std::string& name) { return earlier_back(name, true); }

    // A file the month moved into replaced/, back under its name. `replaced`: the month put a
    // file of its own under that name, which the earlier one goes back over once proven.
    bool earlier_back(const std::string& name, bool replaced) {
        const std::string earlier = replaced_folder + "/" + name;
        disk::kind kept{};
        disk::kind at_name{};
        if (!look(earlier, kept, why_) || !look(name, at_name, why_)) {
            return false;
        }
        if (kept == disk::kind::none) {
            return true; // never taken away, or put back
        }
        if (at_name == disk::kind::none) {
            return disk::rename_no_replace(earlier, name) ||
                   failed("cannot put back " + name, why_);
        }
        if (same_or_equal(name, earlier)) {
            return disk::remove_file(earlier) || failed("cannot remove " + earlier, why_);
        }
        if (!replaced) {
            return unproven(name + " stands in the folder, and the earlier " + name +
                                " that the month set aside is in " + earlier +
                                ": cannot tell which to keep",
                            why_);
        }
        if (!made_by_month(name)) {
            return false;
        }
        return disk::rename_replace(earlier, name) || failed("cannot put back " + name, why_);
    }

    bool create(const std::string& name) {
        disk::kind at_name{};
        if (!look(name, at_name, why_)) {
            return false;
        }
        if (at_name == disk::kind::none) {
            return true;
        }
        return made_by_month(name) &&
               (disk::remove_file(name) || failed("cannot remove " + name, why_));
    }

    bool made_by_month(const std::string& name) {
        bool made = disk::same_file(name, new_folder + "/" + name);
        if (!made && !holds(name, keep_folder + "/" + name, made, why_)) {
            return false;
        }
        return made || unproven(name + " is not the file " + r_.month + " wrote (kept in " +
                                    keep_folder + "/" + name + ")",
                                why_);
    }
};

// Puts the folder back as the record says it was before the month, in the reverse order of the
// commit: the record of months, the kept month, the renames, last year's archives, the sheets,
// the log. Stops at the first step it cannot prove or make.
} // namespace

bool put_back(const month_record& r, std::string& why) {
    reversal back(r, why);
    if (!back.months_list() || !back.kept_month_back()) {
        return false;
    }
    for (auto s = r.steps.rbegin(); s != r.steps.rend(); ++s) {
        if (!back.step(*s)) {
            return false;
        }
    }
    if (!back.log()) {
        return false;
    }
    // Every name put back is on the disk before the record that could put it back goes.
    if (!disk::sync_folder(".") || !disk::sync_folder(history_folder)) {
        return failed("cannot sync the game folder", why);
    }
    disk::kind w{};
    if (!look(history_work::folder, w, why)) {
        return false;
    }
    if (w == disk::kind::folder && !disk::sync_folder(history_work::folder)) {
        return failed("cannot sync " + history_work::folder, why);
    }
    disk::kind previous{};
    if (!look(previous_record, previous, why)) {
        return false;
    }
    if (previous == disk::kind::regular ? !disk::rename_replace(previous_record, month_record_file)
                                        : !disk::remove_file(month_record_file)) {
        return failed(std::string("cannot put back ") + month_record_file, why);
    }
    disk::sync_folder(history_folder);
    disk::remove_tree(history_work::folder);
    return true;
}
