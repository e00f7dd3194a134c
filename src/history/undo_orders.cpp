/*
 * Saves orders typed into next month's character files before an undo removes those files.
 * typed_orders compares each file with the copy under next/ in the kept month's folder and
 * collects those that differ only in orders; typed_entries then reduces them to one record entry
 * per changed line. The undo appends these entries to the record of orders before it moves files,
 * so this collecting must come first. written_with_kept_lines works the other way, rebuilding a
 * file from the written copy and the record to recognise it again.
 */
#include "history/undo_orders.hpp"

#include "base/month_key.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/problem.hpp"
#include "history/changed_line.hpp"

using namespace proof;

namespace {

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

// The number of a character file "charN.tqf"; 0 for another name.
int character_of(const std::string& name) {
    // The prefix and suffix take 8 characters, so a limit of 11 leaves at most three digits and
    // the number cannot overflow. "char12.tqf" gives 12; "char.tqf" has no digits and gives 0,
    // which callers treat as no character.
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
    // One unreadable line stops the undo, even if it concerns another month or character.
    if (!record.problems.empty()) {
        stop(problem_text(record.problems.front()) + "; mend that line first");
    }
    return record;
}

} // namespace

std::vector<std::pair<std::string, std::string>> moved_pairs(const month_entry& entry) {
    const std::vector<std::string> words = entry.names("moved");
    std::vector<std::pair<std::string, std::string>> pairs;
    // Words alternate between the name in the folder and its archive name; an odd word at the end
    // has no partner and is dropped.
    for (std::size_t k = 0; k + 1 < words.size(); k += 2) {
        pairs.emplace_back(words[k], words[k + 1]);
    }
    return pairs;
}

typed_files typed_orders(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    typed_files typed;
    for (const auto& [now, archive] : moved_pairs(entry)) {
        // A missing archive, or one that is the same file as `now`, means this month's own file is
        // already back under `now`, so its contents are not orders for next month. Differences in
        // ladies.tqf never count as orders.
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

std::vector<orders_entry> typed_entries(const month_entry& entry, const typed_files& typed) {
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
            // The position comes from the typed file but also indexes the written one, hence the
            // bounds check against both; a negative position means there is no such line.
            const int place = at[static_cast<std::size_t>(row.line)];
            if (!filled_in_each_month(row.line) || place < 0 ||
                static_cast<std::size_t>(place) >= a.size() ||
                static_cast<std::size_t>(place) >= b.size()) {
                continue;
            }
            const std::string& text = a[static_cast<std::size_t>(place)].text;
            const int line = value_line_number(row.line);
            const auto mine = already.find(number);
            // A rerun after an interrupted undo finds its earlier entries here and adds no
            // duplicates. If "5" is already kept and the file still says "5", the line is skipped;
            // if it now says "7", a new entry is added.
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

bool written_with_kept_lines(const month_entry& entry, const std::string& now, const bytes& found) {
    const bytes written = kept_bytes(month_folder_of(entry.id) + "/next/" + now);
    const int number = character_of(now);
    if (!found || !written || number == 0) {
        return false;
    }
    // No entry for this character means the difference cannot be explained by kept orders.
    const orders_record record = read_orders_record();
    const kept_lines kept = kept_for(record, typed_month(entry));
    const auto mine = kept.find(number);
    if (mine == kept.end()) {
        return false;
    }
    std::vector<text_line> lines = split_lines(*written);
    std::string why;
    // The whole file must match the rebuilt lines, so one further edit elsewhere makes this false.
    // A failure to insert the lines also gives false, and its reason is dropped.
    return with_kept_lines(lines, mine->second, why) && split_lines(*found) == lines;
}

void check_typed_place(const typed_files& typed) {
    // Without typed orders the record is not needed, so a damaged or unwritable one does not block
    // the undo. The second call matters only for its stop.
    if (!typed.empty()) {
        check_writable(orders_record_file);
        usable_orders_record();
    }
}

std::vector<std::string> typed_orders_notes(const month_entry& last) {
    typed_files typed;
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
