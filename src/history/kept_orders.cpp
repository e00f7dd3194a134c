/*
 * Carries orders kept for the coming month into that month's staged character files. The record is
 * checked first, and the run stops there on a fault; the same record is then passed to the writing
 * step, which changes staged texts and reports the outcome in one note.
 */
#include "history/kept_orders.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"

orders_record usable_kept_orders(const month_key& played) {
    orders_record record = read_orders_record();
    std::vector<std::string> faults;
    for (const problem& found : record.problems) {
        faults.push_back(problem_text(found));
    }
    // Only the month after `played` is searched for clashes; the faults are gathered first, so one
    // run shows them all.
    for (const std::string& clash : kept_clashes(record, played.next())) {
        faults.push_back(clash + "; delete the line that is not meant");
    }
    if (faults.empty()) {
        return record;
    }
    for (const std::string& fault : faults) {
        complain("ERROR " + fault);
    }
    complain(std::string("ERROR the orders kept in ") + orders_record_file +
             " cannot be used as they stand; nothing was read or written");
    stop_run(exit_stop);
}

void write_kept_orders(staged_folder& month, const month_key& played, int characters,
                       const orders_record& record) {
    const month_key next = played.next();
    const kept_lines kept = kept_for(record, next);
    if (kept.empty()) {
        return;
    }
    std::string written;
    std::string left_out;
    for (const auto& [number, lines_kept] : kept) {
        const std::string name = char_file_name(number);
        const auto& files = month.files();
        // An entry staged for appending is passed over, as it does not stand for the whole file.
        const auto file = std::find_if(files.begin(), files.end(), [&](const staged_file& f) {
            return f.name == name && !f.append;
        });
        // Orders without a staged file to go into do not stop the month; they are named in the
        // note.
        if (number > characters || file == files.end()) {
            left_out += (left_out.empty() ? "" : ", ") + name;
            continue;
        }
        std::vector<text_line> lines = split_lines(file->content);
        std::string why;
        if (!with_kept_lines(lines, lines_kept, why)) {
            complain("ERROR the orders kept for " + next.words() + " cannot go into next month's " +
                     name + ": " + why + "; nothing was written");
            stop_run(exit_stop);
        }
        // One line kept by turn-undo is enough to mark the whole file so in the note.
        const bool by_undo = std::any_of(lines_kept.begin(), lines_kept.end(),
                                         [](const auto& line) { return line.second->by_undo; });
        month.put(name, joined_lines(lines), false);
        written += (written.empty() ? "" : ", ") + name + (by_undo ? " (kept by turn-undo)" : "");
    }
    std::string note = "NOTE the orders kept for " + next.words() + " in " + orders_record_file;
    if (!written.empty()) {
        note += " are written into next month's " + written;
    }
    // With char1.tqf written and char7.tqf left out, "; those" starts a second clause; with none
    // written, " for char7.tqf" continues the opening words.
    if (!left_out.empty()) {
        note += std::string(written.empty() ? "" : "; those") + " for " + left_out +
                " are left there: the folder has no such character";
    }
    complain(note);
}
