#include "history/undo.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <optional>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "data/orders_record.hpp"
#include "data/problem.hpp"
#include "data/tables.hpp"
#include "history/changed_line.hpp"
#include "history/proof.hpp"
#include "history/reversal.hpp"
#include "letters/reports.hpp"

using namespace proof;

namespace {

// (this month's file, its archive) for every file the month renamed.
std::vector<std::pair<std::string, std::string>> moved_pairs(const month_entry& entry) {
    const std::vector<std::string> words = entry.names("moved");
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        pairs.emplace_back(words[k], words[k + 1]);
    }
    return pairs;
}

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

// The fingerprint the record of months keeps of a file the month kept that may be a second name
// of a file of the folder, where an edit made in place shows in the kept copy too; empty for
// the others (and for months kept before it was recorded).
std::string kept_print(const month_entry& entry, const std::string& name) {
    const std::vector<std::string> words = entry.names("prints");
    for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        if (words[k] == name) {
            return words[k + 1];
        }
    }
    return {};
}

// Whether bytes found in the folder are the file the month kept as `name`: the kept copy's
// bytes, and their fingerprint where the kept copy may be a second name of the same file.
bool print_holds(const month_entry& entry, const std::string& name, const bytes& found) {
    const std::string print = kept_print(entry, name);
    return print.empty() || (found && fingerprint(*found) == print);
}
bool as_kept(const month_entry& entry, const bytes& found, const std::string& name) {
    return same(found, kept_bytes(month_folder_of(entry.id) + "/" + name)) &&
           print_holds(entry, name, found);
}

// Whether a character file differs from the one the month wrote only on the lines the game
// master fills in for the next month (conspicuous consumption, the four orders, purchases).
bool only_next_months_orders(const std::string& now, const std::string& then) {
    const std::vector<text_line> a = split_lines(now);
    const std::vector<text_line> b = split_lines(then);
    if (a.size() != b.size()) {
        return false;
    }
    const std::vector<int> at = value_line_positions(b);
    if (at != value_line_positions(a)) {
        return false;
    }
    std::vector<bool> typed(b.size(), false);
    for (const value_line_row& row : char_schema) {
        const int place = at[static_cast<std::size_t>(row.line)];
        if (filled_in_each_month(row.line) && place >= 0 &&
            static_cast<std::size_t>(place) < typed.size()) {
            typed[static_cast<std::size_t>(place)] = true;
        }
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!typed[k] && a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

// The month after a kept month: "1633-APR" after "1633-MAR", "1634-JAN" after "1633-DEC".
std::string next_month_id(const std::string& id) {
    month_key key;
    return month_key::from_id(id, key) ? key.next().id() : id + "-next";
}

// The month after an undone month, whose orders typed into next month's files are kept.
month_key typed_month(const month_entry& entry) {
    month_key key;
    return month_key::from_id(entry.id, key) ? key.next() : key;
}

// Character files, not yet taken back, that hold orders typed for the next month: the undo
// keeps them aside before it removes them.
std::vector<std::pair<std::string, std::string>> typed_orders(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    std::vector<std::pair<std::string, std::string>> typed;
    for (const auto& [now, archive] : moved_pairs(entry)) {
        if (now == "ladies.tqf" || !there(archive) || disk::same_file(now, archive)) {
            continue;
        }
        const bytes content = file_bytes(now);
        const bytes written = kept_bytes(kept + "/next/" + now);
        if (content && written && *content != *written &&
            only_next_months_orders(*content, *written)) {
            typed.emplace_back(now, *content);
        }
    }
    return typed;
}

// The number of a character file "charN.tqf"; 0 for another name.
int character_of(const std::string& name) {
    if (!name.starts_with("char") || !name.ends_with(".tqf") || name.size() > 11) {
        return 0;
    }
    int number = 0;
    for (std::size_t k = 4; k + 4 < name.size(); ++k) {
        if (name[k] < '0' || name[k] > '9') {
            return 0;
        }
        number = number * 10 + (name[k] - '0');
    }
    return number;
}

// The record of orders as the undo may add to it: every line an entry.
orders_record usable_orders_record() {
    const orders_record record = read_orders_record();
    if (!record.problems.empty()) {
        stop(problem_text(record.problems.front()) + "; mend that line first");
    }
    return record;
}

// The lines of the typed files that differ from the files the month wrote, as kept lines of the
// record, less those the record keeps already (an undo run again).
std::vector<orders_entry>
typed_entries(const month_entry& entry,
              const std::vector<std::pair<std::string, std::string>>& typed) {
    std::vector<orders_entry> entries;
    if (typed.empty()) {
        return entries;
    }
    const month_key month = typed_month(entry);
    const orders_record record = usable_orders_record();
    const kept_lines already = kept_for(record, month);
    for (const auto& [name, content] : typed) {
        const bytes written = kept_bytes(month_folder_of(entry.id) + "/next/" + name);
        const int number = character_of(name);
        if (!written || number == 0) {
            continue;
        }
        const std::vector<text_line> a = split_lines(content);
        const std::vector<text_line> b = split_lines(*written);
        const std::vector<int> at = value_line_positions(a);
        for (const value_line_row& row : char_schema) {
            const int place = at[static_cast<std::size_t>(row.line)];
            if (!filled_in_each_month(row.line) || place < 0 ||
                static_cast<std::size_t>(place) >= a.size() ||
                static_cast<std::size_t>(place) >= b.size()) {
                continue;
            }
            const std::string& text = a[static_cast<std::size_t>(place)].text;
            const int line = value_line_number(row.line);
            const auto mine = already.find(number);
            const bool kept_already = mine != already.end() && mine->second.count(line) > 0 &&
                                      mine->second.at(line)->text == text;
            if (text == b[static_cast<std::size_t>(place)].text || kept_already) {
                continue;
            }
            orders_entry kept;
            kept.what = orders_entry::kind::kept;
            kept.month = month;
            kept.character = number;
            kept.by_undo = true;
            kept.value_line = line;
            kept.text = text;
            entries.push_back(kept);
        }
    }
    return entries;
}

// Whether a next month's file is the one the month wrote with the lines the record keeps for
// it (kept by an earlier run of the undo that was cut short).
bool written_with_kept_lines(const month_entry& entry, const std::string& now, const bytes& found) {
    const bytes written = kept_bytes(month_folder_of(entry.id) + "/next/" + now);
    const int number = character_of(now);
    if (!found || !written || number == 0) {
        return false;
    }
    const orders_record record = read_orders_record();
    const kept_lines kept = kept_for(record, typed_month(entry));
    const auto mine = kept.find(number);
    if (mine == kept.end()) {
        return false;
    }
    std::vector<text_line> lines = split_lines(*written);
    std::string why;
    return with_kept_lines(lines, mine->second, why) && split_lines(*found) == lines;
}

// The record of orders can take the typed orders.
void check_typed_place(const std::vector<std::pair<std::string, std::string>>& typed) {
    if (!typed.empty()) {
        check_writable(orders_record_file);
        usable_orders_record();
    }
}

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

// What stands in the way of taking the month back; empty when nothing does.
std::vector<std::string> undo_obstacles(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    const std::string played = " has changed since " + entry.id + " was played";
    std::vector<std::string> obstacles;
    try {
        if (!kept_file_there(months_file)) {
            stop(std::string(months_file) + " is missing");
        }
        check_writable(months_file);
        check_writable(month_record_file);
        check_writable(letters::page_file);
        check_kept_folders(entry);
        for (const auto& name : entry.names("created")) {
            if (there(name) && !as_kept(entry, file_bytes(name), name)) {
                obstacles.push_back(name + played);
            }
        }
        for (const auto& name : entry.names("replaced")) {
            if (!as_kept(entry, file_bytes(name), name)) {
                obstacles.push_back(name + played);
            }
            if (!kept_file_there(kept + "/replaced/" + name)) {
                obstacles.push_back(kept + "/replaced/" + name + " is missing");
            }
        }
        const auto pairs = moved_pairs(entry);
        for (const auto& name : entry.names("aside")) {
            // Last year's archive names are this month's archives again, checked below.
            const bool archive_again = std::any_of(
                pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second == name; });
            if (!archive_again && there(name)) {
                obstacles.push_back(name + " is back in the folder since " + entry.id +
                                    " set it aside");
            }
            if (!kept_file_there(kept + "/replaced/" + name)) {
                obstacles.push_back(kept + "/replaced/" + name + " is missing");
            }
        }
        for (const auto& [now, archive] : pairs) {
            if (!as_kept(entry, file_bytes(archive), now)) {
                obstacles.push_back(archive + played);
            }
            const bytes next = file_bytes(now);
            const bytes written = kept_bytes(kept + "/next/" + now);
            if (!same(next, written) && (now == "ladies.tqf" || !next || !written ||
                                         !only_next_months_orders(*next, *written))) {
                obstacles.push_back(
                    next && written
                        ? changed_line_text(now, *next, *written, now != "ladies.tqf", played)
                        : now + played + " (beyond the orders of the next month)");
            }
        }
        check_typed_place(typed_orders(entry));
        const bytes log = file_bytes("duels.tqf");
        if (!log_is(log, entry, "log-after") && (log || length_field(entry, "log-after") != 0)) {
            obstacles.push_back("duels.tqf" + played +
                                " (it is not the log as that month left it)");
        }
    } catch (const cannot_prove& unproven) {
        obstacles.push_back(unproven.why);
    }
    return obstacles;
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
    kept_month_reversal(const month_entry& entry,
                        const std::vector<std::pair<std::string, std::string>>& typed)
        : step_reversal(month_folder_of(entry.id), "", undo_voice), entry_(entry), typed_(typed),
          played_(" has changed since " + entry.id + " was played") {}

  private:
    const month_entry& entry_;
    const std::vector<std::pair<std::string, std::string>>& typed_;
    const std::string played_;

    bool print_holds(const std::string& name, const std::string& found) const override {
        return ::print_holds(entry_, name, found);
    }
    std::string not_written(const std::string& name) const override { return name + played_; }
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
        if (!same(found, input) || !::print_holds(entry_, now, found)) {
            stop(archive + " is missing, and " + now + " is not the " + now + " " + entry_.id +
                 " read (kept in " + copy_of(now) + ")");
        }
    }
    // Once the month is kept, last year's archives come back only after this month's files.
    bool last_years_archive_stands(const std::string&, const std::string&, bool) const override {
        return false;
    }
    std::string archive_not_read(const std::string& now,
                                 const std::string& archive) const override {
        return archive + played_ + " (it is not the " + now + " kept in " + kept() + ")";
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

// One phase of taking the month back. Each first looks at what is there and proves every step
// it will take, stopping before it changes anything at whatever is not as the month (or the
// undo so far) left it; only then does it act. So it can be run again after it was cut short.
void undo_phase(int phase, const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    std::vector<std::pair<std::string, std::string>> typed;
    reversal_plan steps;
    switch (phase) {
    case 1: { // the month's sheets, gossip sheet and list: removed, or the earlier ones back
        const kept_month_reversal back(entry, typed);
        for (const auto& name : entry.names("created")) {
            back.created(name, steps);
        }
        for (const auto& name : entry.names("replaced")) {
            back.replaced(name, steps);
        }
        break;
    }
    case 2: { // this month's files back under their names
        // Orders typed for the next month are kept, durably, before their file goes.
        typed = typed_orders(entry);
        check_typed_place(typed);
        const std::vector<orders_entry> kept = typed_entries(entry, typed);
        if (!kept.empty()) {
            steps.push_back([kept] {
                std::string why;
                must(add_to_orders_record(kept, why), why);
            });
        }
        const kept_month_reversal back(entry, typed);
        for (const auto& [now, archive] : moved_pairs(entry)) {
            back.moved(now, archive, steps);
        }
        break;
    }
    case 3: { // last year's archives that the month set aside
        const auto aside = entry.names("aside");
        if (aside.empty()) {
            break;
        }
        // Only when every file of the month is back under its name are the archive names free
        // of this month's archives.
        for (const auto& [now, archive] : moved_pairs(entry)) {
            needed(kept + "/" + now);
            if (!as_kept(entry, file_bytes(now), now) ||
                (there(archive) && disk::same_file(now, archive))) {
                stop(now + " is not back as " + entry.id +
                     " read it, so the archives of an earlier year cannot be put back yet");
            }
        }
        const kept_month_reversal back(entry, typed);
        for (const auto& name : aside) {
            back.set_aside(name, steps);
        }
        break;
    }
    case 4: { // the log cut back to its length before the month
        const kept_month_reversal back(entry, typed);
        back.log(entry.value("log-existed") != "no", length_field(entry, "log-before"), steps);
        break;
    }
    default:
        break;
    }
    carry_out(steps);
    must(disk::sync_folder("."), "cannot sync the game folder");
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
    disk::sync_folder(history_folder);
}

} // namespace

bool finish_undo(month_record r, std::string& why, bool page_required) {
    try {
        std::vector<month_entry> months;
        if (!read_months(months)) {
            stop(std::string(months_file) + " cannot be read: " + disk::last_error());
        }
        month_entry entry;
        if (find_entry(r.keep, entry, months)) {
            check_kept_folders(entry);
            for (int phase = r.phase < 1 ? 1 : r.phase; phase <= 4; ++phase) {
                undo_phase(phase, entry);
                r.phase = phase + 1;
                must(write_record(r), std::string("cannot write ") + month_record_file);
            }
            forget_month(entry.id);
        }
        // Gone from the record of months: its folder, the page and the record remain.
        finish_forgotten(r, page_required);
        return true;
    } catch (const cannot_prove& unproven) {
        why = unproven.why;
        return false;
    }
}

std::vector<std::string> undo_obstacles_of(const month_entry& last) {
    return undo_obstacles(last);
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

std::vector<std::string> typed_orders_notes(const month_entry& last) {
    std::vector<std::pair<std::string, std::string>> typed;
    try {
        typed = typed_orders(last);
    } catch (const cannot_prove&) {
        typed.clear(); // the obstacles have looked already; the undo itself stops on it
    }
    // One NOTE for all the files, however many letters were applied.
    if (typed.empty()) {
        return {};
    }
    std::string names;
    for (std::size_t k = 0; k < typed.size(); ++k) {
        names += (k == 0 ? "" : k + 1 == typed.size() ? " and " : ", ") + typed[k].first;
    }
    return {names + (typed.size() == 1 ? " holds" : " hold") + " orders typed for " +
            next_month_id(last.id) + "; the undo keeps them in " + orders_record_file +
            ", and turn writes them in again when " + last.id + " is played again"};
}
