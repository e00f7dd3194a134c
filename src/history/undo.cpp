#include "history/undo.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>

#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/tables.hpp"
#include "history/months.hpp"
#include "letters/reports.hpp"
#include "turn/console.hpp"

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

std::uint64_t length_field(const month_entry& entry, const std::string& key) {
    const std::vector<std::string> words = entry.names(key);
    if (words.empty() || words[0].empty() ||
        words[0].find_first_not_of("0123456789") != std::string::npos || words[0].size() > 18) {
        return 0;
    }
    return std::stoull(words[0]);
}

// Whether a character file differs from the one the month wrote only on the lines the game
// master fills in for the next month (conspicuous consumption, the four orders, purchases).
bool only_next_months_orders(const std::string& path, const std::string& written) {
    std::string now;
    std::string then;
    if (!disk::read_bytes(path, now) || !disk::read_bytes(written, then)) {
        return false;
    }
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
    for (int v = 2; v <= 7 && v < static_cast<int>(at.size()); ++v) {
        if (at[static_cast<std::size_t>(v)] >= 0) {
            typed[static_cast<std::size_t>(at[static_cast<std::size_t>(v)])] = true;
        }
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (!typed[k] && (a[k].text != b[k].text || a[k].has_end != b[k].has_end)) {
            return false;
        }
    }
    return true;
}

// The month after a kept month: "1633-APR" after "1633-MAR", "1634-JAN" after "1633-DEC".
std::string next_month_id(const std::string& id) {
    const auto dash = id.find('-');
    int year = std::atoi(id.substr(0, dash).c_str());
    const std::string name = id.substr(dash + 1);
    for (std::size_t k = 0; k < month.size(); ++k) {
        if (month[k] == name) {
            if (k + 1 == month.size()) {
                ++year;
            }
            return std::to_string(year) + "-" + std::string(month[(k + 1) % month.size()]);
        }
    }
    return id + "-next";
}

// Where orders typed for the month after an undone month are kept.
std::string typed_folder(const month_entry& entry) {
    return "history/typed-" + next_month_id(entry.id);
}

// Character files that hold orders typed for the next month, which the undo keeps aside.
std::vector<std::string> typed_orders(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    std::vector<std::string> names;
    for (const auto& [now, archive] : moved_pairs(entry)) {
        if (now != "ladies.tqf" && !disk::same_bytes(now, kept + "/next/" + now) &&
            only_next_months_orders(now, kept + "/next/" + now)) {
            names.push_back(now);
        }
    }
    return names;
}

// What stands in the way of taking the month back; empty when nothing does.
std::vector<std::string> undo_obstacles(const month_entry& entry) {
    const std::string kept = month_folder_of(entry.id);
    const std::string played = " has changed since " + entry.id + " was played";
    std::vector<std::string> obstacles;
    for (const auto& name : entry.names("created")) {
        if (disk::kind_of(name) != disk::kind::none && !disk::same_bytes(name, kept + "/" + name)) {
            obstacles.push_back(name + played);
        }
    }
    for (const auto& name : entry.names("replaced")) {
        if (!disk::same_bytes(name, kept + "/" + name)) {
            obstacles.push_back(name + played);
        }
        if (disk::kind_of(kept + "/replaced/" + name) != disk::kind::regular) {
            obstacles.push_back(kept + "/replaced/" + name + " is missing");
        }
    }
    const auto pairs = moved_pairs(entry);
    for (const auto& name : entry.names("aside")) {
        // Last year's archive names are this month's archives again, checked below.
        const bool archive_again = std::any_of(
            pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.second == name; });
        if (!archive_again && disk::kind_of(name) != disk::kind::none) {
            obstacles.push_back(name + " is back in the folder since " + entry.id +
                                " set it aside");
        }
        if (disk::kind_of(kept + "/replaced/" + name) != disk::kind::regular) {
            obstacles.push_back(kept + "/replaced/" + name + " is missing");
        }
    }
    for (const auto& [now, archive] : moved_pairs(entry)) {
        if (!disk::same_bytes(archive, kept + "/" + now)) {
            obstacles.push_back(archive + played);
        }
        if (!disk::same_bytes(now, kept + "/next/" + now) &&
            (now == "ladies.tqf" || !only_next_months_orders(now, kept + "/next/" + now))) {
            obstacles.push_back(now + played + " (beyond the orders of the next month)");
        }
    }
    const std::vector<std::string> after = entry.names("log-after");
    std::string log;
    const bool log_there = disk::kind_of("duels.tqf") == disk::kind::regular;
    if (log_there && !disk::read_bytes("duels.tqf", log)) {
        obstacles.push_back("duels.tqf cannot be read: " + disk::last_error());
    } else if (after.size() < 2 || std::to_string(log.size()) != after[0] ||
               fingerprint(log) != after[1]) {
        if (log_there || length_field(entry, "log-after") != 0) {
            obstacles.push_back("duels.tqf" + played +
                                " (it is not the log as that month left it)");
        }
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

// One phase of taking the month back; each can be run again after it was cut short.
bool undo_phase(int phase, const month_entry& entry, std::string& why) {
    const std::string kept = month_folder_of(entry.id);
    auto failed = [&](const std::string& what) {
        why = what + ": " + disk::last_error();
        return false;
    };
    switch (phase) {
    case 1: // the month's sheets, gossip sheet and list: removed, or the earlier ones back
        for (const auto& name : entry.names("created")) {
            if (disk::kind_of(name) != disk::kind::none && !disk::remove_file(name)) {
                return failed("cannot remove " + name);
            }
        }
        for (const auto& name : entry.names("replaced")) {
            const std::string earlier = kept + "/replaced/" + name;
            if (disk::kind_of(earlier) != disk::kind::none &&
                !disk::rename_replace(earlier, name)) {
                return failed("cannot put back " + name);
            }
        }
        return true;
    case 2: // this month's files back under their names
        for (const auto& name : typed_orders(entry)) {
            const std::string folder = typed_folder(entry);
            if (disk::kind_of(folder) == disk::kind::none && !disk::make_folder(folder)) {
                return failed("cannot make " + folder);
            }
            std::string content;
            if (!disk::read_bytes(name, content) ||
                !disk::write_file_durably(folder + "/" + name, content)) {
                return failed("cannot keep the orders of " + name + " in " + folder);
            }
        }
        for (const auto& [now, archive] : moved_pairs(entry)) {
            if (disk::kind_of(archive) == disk::kind::none) {
                continue;
            }
            if (disk::kind_of(now) != disk::kind::none) {
                if (disk::same_file(now, archive)) {
                    if (!disk::remove_file(archive)) {
                        return failed("cannot remove " + archive);
                    }
                    continue;
                }
                if (!disk::remove_file(now)) {
                    return failed("cannot remove " + now);
                }
            }
            if (!disk::rename_no_replace(archive, now)) {
                return failed("cannot rename " + archive + " back to " + now);
            }
        }
        return true;
    case 3: // last year's archives that the month set aside
        for (const auto& name : entry.names("aside")) {
            const std::string earlier = kept + "/replaced/" + name;
            if (disk::kind_of(earlier) != disk::kind::none &&
                disk::kind_of(name) == disk::kind::none &&
                !disk::rename_no_replace(earlier, name)) {
                return failed("cannot put back " + name);
            }
        }
        return true;
    case 4: { // the log cut back to its length before the month
        const std::uint64_t before = length_field(entry, "log-before");
        std::uint64_t size = 0;
        if (entry.value("log-existed") == "no") {
            if (disk::kind_of("duels.tqf") != disk::kind::none && !disk::remove_file("duels.tqf")) {
                return failed("cannot remove duels.tqf");
            }
        } else if (disk::size_of("duels.tqf", size) && size > before &&
                   !disk::truncate_file("duels.tqf", before)) {
            return failed("cannot cut duels.tqf back");
        }
        return disk::sync_folder(".") || failed("cannot sync the game folder");
    }
    default:
        return true;
    }
}

bool forget_month(const std::string& id, std::string& why) {
    std::vector<month_entry> months;
    if (!read_months(months)) {
        why = std::string(months_file) + " is not as turn writes it";
        return false;
    }
    std::erase_if(months, [&](const month_entry& m) { return m.id == id; });
    if (!disk::write_file_durably(months_file, disk_text(months_text(months)))) {
        why = std::string("cannot write ") + months_file + ": " + disk::last_error();
        return false;
    }
    if (disk::kind_of(month_folder_of(id)) != disk::kind::none &&
        !remove_tree(month_folder_of(id))) {
        why = "cannot remove " + month_folder_of(id) + ": " + disk::last_error();
        return false;
    }
    if (!disk::remove_file(month_record_file)) {
        why = std::string("cannot remove ") + month_record_file + ": " + disk::last_error();
        return false;
    }
    disk::sync_folder(history_folder);
    return true;
}

} // namespace

bool finish_undo(month_record r, std::string& why) {
    month_entry entry;
    std::vector<month_entry> months;
    if (!read_months(months)) {
        why = std::string(months_file) + " cannot be read: " + disk::last_error();
        return false;
    }
    if (!find_entry(r.keep, entry, months)) {
        // Already gone from the record: only its folder and the record remain to be removed.
        return forget_month(r.keep, why);
    }
    for (int phase = r.phase < 1 ? 1 : r.phase; phase <= 4; ++phase) {
        if (!undo_phase(phase, entry, why)) {
            return false;
        }
        r.phase = phase + 1;
        if (!write_record(r)) {
            why = std::string("cannot write ") + month_record_file + ": " + disk::last_error();
            return false;
        }
    }
    return forget_month(entry.id, why);
}

int run_undo(const std::vector<std::string>& args) {
    bool dry_run = false;
    for (const auto& arg : args) {
        if (arg == "--dry-run" || arg == "-n") {
            dry_run = true;
        } else {
            complain("ERROR turn-undo: unknown argument \"" + arg +
                     "\"; usage: turn-undo "
                     "[--dry-run]");
            return 2;
        }
    }
    try {
        std::string why;
        if (!take_folder_lock(why)) {
            complain("ERROR turn-undo: " + why + "; nothing was changed");
            return 1;
        }
        // An undo that was cut short is finished, and that is this run's work.
        month_record pending;
        bool present = false;
        const bool finishing =
            read_record(pending, present) && present && pending.state == "undoing";
        recover_folder();
        if (finishing) {
            say("took back " + pending.keep + ": the folder is as it was before it was played\n");
            return 0;
        }
        std::vector<month_entry> months;
        if (!read_months(months)) {
            complain(std::string("ERROR turn-undo: ") + months_file +
                     " is not as turn writes it; nothing was changed");
            return 1;
        }
        if (months.empty()) {
            complain(std::string("ERROR turn-undo: there is no month to take back: ") +
                     months_file + " lists none; nothing was changed");
            return 1;
        }
        const month_entry& last = months.back();
        const std::vector<std::string> obstacles = undo_obstacles(last);
        if (!obstacles.empty()) {
            for (const auto& obstacle : obstacles) {
                complain("ERROR turn-undo: " + obstacle);
            }
            complain("ERROR turn-undo: " + last.id +
                     " is not taken back; nothing was changed. Put the files named above back "
                     "as the month left them (its files are kept in " +
                     month_folder_of(last.id) + ") and run again");
            return 1;
        }
        if (dry_run) {
            say("turn-undo would take back " + last.id + ":\n");
            for (const auto& name : last.names("created")) {
                say("  remove " + name + "\n");
            }
            for (const auto& name : last.names("replaced")) {
                say("  put back the earlier " + name + "\n");
            }
            for (const auto& [now, archive] : moved_pairs(last)) {
                say("  remove next month's " + now + " and rename " + archive + " back to " + now +
                    "\n");
            }
            for (const auto& name : last.names("aside")) {
                say("  put back " + name + " of an earlier year\n");
            }
            say("  cut duels.tqf back to " + std::to_string(length_field(last, "log-before")) +
                " bytes\n");
            say("  forget " + last.id + " in " + months_file + " and remove " +
                month_folder_of(last.id) + "\n");
            say("nothing was changed (--dry-run)\n");
            return 0;
        }
        for (const auto& name : typed_orders(last)) {
            complain("NOTE " + name + " holds orders typed for " + next_month_id(last.id) +
                     "; the undo keeps them in " + typed_folder(last) + "/" + name);
        }
        month_record r;
        const auto dash = last.id.find('-');
        r.month = last.id.substr(dash + 1) + " " + last.id.substr(0, dash);
        r.state = "undoing";
        r.keep = last.id;
        r.phase = 1;
        if (!write_record(r)) {
            complain(std::string("ERROR turn-undo: cannot write ") + month_record_file + ": " +
                     disk::last_error() + "; nothing was changed");
            return 1;
        }
        if (!finish_undo(r, why)) {
            complain("ERROR turn-undo: " + why + "; run turn-undo again to finish taking back " +
                     last.id);
            return 1;
        }
        say("took back " + last.id + ": the folder is as it was before it was played\n");
        // The campaign page no longer shows the month taken back.
        if (!letters::make_campaign_page(why)) {
            complain("NOTE the campaign page could not be made again: " + why +
                     "; run turn-report to make it");
        }
        if (months.size() > 1) {
            say("the month before, " + months[months.size() - 2].id +
                ", can be taken back by running turn-undo again\n");
        }
        return 0;
    } catch (const run_stop& stop) {
        console_out().flush();
        return 1;
    }
}
