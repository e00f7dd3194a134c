// Every verdict here is the one `turn` judges by: the control file's faults, the month guard's
// archives, the ladies reader's refusal, the character reader's problems, and the problem lists
// the order and name checks print from. Each file is read once, by turn's own readers, so a
// folder passes here exactly when `turn` would start its month on it.
#include "check/diagnostics.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "check/data_check.hpp"
#include "check/order_check.hpp"
#include "check/warnings.hpp"
#include "data/calendar.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/months.hpp"
#include "data/records.hpp"
#include "history/archives.hpp"
#include "week/orders.hpp"

namespace {

// A file that stands but cannot be read: turn stops on it as on a missing one.
std::string unread_text(const read_outcome& read) {
    return "cannot be read: " + read.reason;
}

bool counts_usable(const month_state& state) {
    const auto usable = [](int count) { return count >= 0 && count <= max_entries; };
    return usable(state.pcnum) && usable(state.npcnum) && usable(state.ladynum) &&
           usable(state.totnum);
}

// The record of months that cannot be read: without it neither this month's archive names nor
// the month's place after the last one played can be told, and turn refuses the month.
problem unreadable_record(const month_state& state, const std::string& why) {
    return {months_file, 0,
            "the record of months cannot be used (" + why + "), so it cannot be told whether " +
                state.game_month + " " + std::to_string(state.game_year) +
                " was played already; turn refuses the month until it can be read (if it is "
                "damaged, restore it from a backup)"};
}

// The archives whose existence makes turn's month guard stop.
void judge_archives(const month_state& state, std::vector<problem>& problems) {
    const archive_verdict verdict =
        judge_month_archives(state.game_month, state.game_year, state.totnum);
    if (verdict.what == archive_verdict::free) {
        return;
    }
    if (verdict.what == archive_verdict::earlier_year) {
        complain("NOTE " + archive_verdict_text(verdict, state.game_month, state.game_year));
        return;
    }
    if (verdict.what == archive_verdict::played) {
        problems.push_back({"CTRL.TQF", 4,
                            archive_verdict_text(verdict, state.game_month, state.game_year) +
                                " (for a new month, change this line)"});
        return;
    }
    if (verdict.what == archive_verdict::unlookable) {
        problems.push_back(
            {"CTRL.TQF", 0, archive_verdict_text(verdict, state.game_month, state.game_year)});
        return;
    }
    // Read once already, the record may still fail the guard's own reading of it.
    if (verdict.what == archive_verdict::unreadable || verdict.names.empty()) {
        problems.push_back(unreadable_record(state, verdict.earlier));
        return;
    }
    const std::vector<std::string>& existing = verdict.names;
    std::string message = strf("month %s has already been processed in this folder: %s",
                               state.game_month.c_str(), existing.front().c_str());
    if (existing.size() == 1) {
        message += " exists";
    } else {
        message += strf(" and %zu more of its archives exist", existing.size() - 1);
    }
    message += " (for a new month, change this line)";
    problems.push_back({"CTRL.TQF", 4, message});
}

// The month of CTRL.TQF against the record of months: the month after the last one played is
// expected. A record that cannot be read is named as an error when `name_unread` is set (for
// turn-check: the archives are not judged then, they cannot be told apart without it), and left
// to the commit otherwise. A month or year of CTRL.TQF that is none is its own fault, told once.
std::vector<problem> calendar_of_folder(const month_state& state, bool name_unread) {
    std::vector<month_entry> months;
    std::string why;
    if (!read_months(months, why)) {
        return name_unread ? std::vector<problem>{unreadable_record(state, why)}
                           : std::vector<problem>{};
    }
    if (!is_month(state.game_month) || state.game_year < first_year ||
        state.game_year > last_year) {
        return {};
    }
    return calendar_problems(month_key{state.game_month, state.game_year}, months);
}

} // namespace

std::string diagnostic_text(const diagnostic& found) {
    return problem_text(found);
}

std::vector<problem> character_problems(const month_state& state, int number) {
    const int i = number - 1;
    const std::string file = char_file_name(number);
    const char_layout& layout = state.inputs.character(i).layout;
    std::vector<problem> found;
    for (const read_problem& read : state.inputs.character(i).problems) {
        found.push_back({file, read.line, read.what});
    }
    const char_rec& rec = state.character(i);
    for (int w = 1; w <= 4; ++w) {
        const std::string& order = rec.week_act[static_cast<std::size_t>(w - 1)];
        const std::size_t actions = split_actions(order).size();
        for (const order_problem& fault : order_problems(state, order)) {
            std::string message = strf("week %d order \"%s\"", w, order.c_str());
            if (actions > 1 && !fault.quotes_argument) {
                message += strf(": action \"%s\"", fault.action.c_str());
            }
            found.push_back({file, layout.line[static_cast<std::size_t>(order_line(w))],
                             message + " " + fault.reason});
        }
    }
    for (const name_problem& fault : name_problems(state, i)) {
        // A value the file does not have is reported once, by the reader.
        const int line = layout.line[static_cast<std::size_t>(fault.value)];
        if (line > 0) {
            found.push_back({file, line, fault.what});
        }
    }
    for (problem& warning : character_warnings(state, i)) {
        found.push_back(std::move(warning));
    }
    // In the order of the lines (every problem here is of his file).
    std::stable_sort(found.begin(), found.end(),
                     [](const problem& a, const problem& b) { return a.line < b.line; });
    return found;
}

namespace {

// The control file, its counts taken, and the calendar and the archives of its month; false when
// nothing more can be checked (why in result.cut_short). `counts_as_meant`: no fault in it.
bool check_control(month_state& state, folder_check& result, bool& counts_as_meant) {
    std::vector<problem>& problems = result.problems;
    if (!state.inputs.control_file_read) {
        const read_outcome read =
            read_text_lines("CTRL.TQF", state.inputs.control_lines, &state.inputs.bytes);
        if (!read) {
            problems.push_back({"CTRL.TQF", 0,
                                read.what == read_outcome::missing
                                    ? "not found; run turn-check in the game's folder"
                                    : unread_text(read)});
            result.cut_short = "nothing else can be checked without CTRL.TQF";
            return false;
        }
        state.inputs.control_file_read = true;
    }
    control_read control = read_control(state.inputs.control_lines);
    take_control(state, control.values);
    counts_as_meant = control.faults.empty();
    for (control_fault& fault : control.faults) {
        problems.push_back(std::move(fault.found));
    }
    for (problem& warning : control.warnings) {
        problems.push_back(std::move(warning));
    }
    if (!counts_usable(state)) {
        result.cut_short = "the other files can be checked once the counts of CTRL.TQF are mended";
        return false;
    }
    // The guard needs a month to name the archives by. A month turn refuses as out of order is
    // named once, by the calendar; a month played already, once, by the archives.
    const std::vector<problem> calendar = calendar_of_folder(state, true);
    const bool out_of_order =
        std::any_of(calendar.begin(), calendar.end(), [](const problem& p) { return is_error(p); });
    const std::size_t before_archives = problems.size();
    if (is_month(state.game_month) && !out_of_order) {
        judge_archives(state, problems);
    }
    if (problems.size() == before_archives) {
        problems.insert(problems.end(), calendar.begin(), calendar.end());
    }
    return true;
}

// The ladies file read and taken; false when the character files cannot be checked.
bool check_ladies(month_state& state, folder_check& result) {
    std::string ladies;
    if (const read_outcome read = read_text_file("ladies.tqf", ladies, &state.inputs.bytes);
        !read) {
        result.problems.push_back(
            {"ladies.tqf", 0,
             read.what == read_outcome::missing ? "not found" : unread_text(read)});
        result.cut_short = "the character files can be checked once ladies.tqf is mended";
        return false;
    }
    ladies_read read = read_ladies(ladies, state.ladynum);
    const bool refused = read.refused;
    take_ladies(state, std::move(read));
    if (refused) {
        for (const problem& fault : state.inputs.ladies_problems) {
            result.problems.push_back(fault);
        }
        result.cut_short = "the character files can be checked once ladies.tqf is mended";
        return false;
    }
    return true;
}

// Every character file read, as chget reads them, and those asked for judged; a number asked
// for that is no character of the game is a problem.
void check_characters(month_state& state, const std::vector<int>& only, folder_check& result) {
    std::vector<bool> judged(static_cast<std::size_t>(state.totnum), only.empty());
    std::vector<int> named = only;
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    std::vector<int> strangers;
    for (int number : named) {
        if (number < 1 || number > state.totnum) {
            strangers.push_back(number);
        } else {
            judged[static_cast<std::size_t>(number - 1)] = true;
        }
    }
    // Every file is read before any is judged: orders name the others. A file that stands but
    // cannot be read is told as such (a caller that read the files itself has refused those).
    std::vector<read_outcome> reads(static_cast<std::size_t>(state.totnum));
    if (!state.inputs.characters_read) {
        for (int k = 1; k <= state.totnum; ++k) {
            reads[static_cast<std::size_t>(k - 1)] = read_char_file(state, k);
        }
        state.inputs.characters_read = true;
    }
    std::vector<problem>& problems = result.problems;
    for (int k = 1; k <= state.totnum; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        if (!state.inputs.characters[index].read && reads[index].what == read_outcome::refused) {
            problems.push_back({char_file_name(k), 0, unread_text(reads[index])});
        } else if (!state.inputs.characters[index].read) {
            // turn stops on any missing file, so it is named whichever files were asked for.
            const std::string files_named =
                state.totnum == 1 ? std::string("1 character, char1.tqf")
                                  : strf("%d characters, char1.tqf to %s", state.totnum,
                                         char_file_name(state.totnum).c_str());
            problems.push_back({char_file_name(k), 0, "not found; CTRL.TQF names " + files_named});
        } else if (judged[index]) {
            for (problem& fault : character_problems(state, k)) {
                problems.push_back(std::move(fault));
            }
            result.checked.push_back(k);
        }
    }
    for (int number : strangers) {
        problems.push_back({char_file_name(number), 0,
                            strf("is no character of this game: CTRL.TQF names %d character%s",
                                 state.totnum, state.totnum == 1 ? "" : "s")});
    }
}

} // namespace

folder_check check_folder(month_state& state, const std::vector<int>& only) {
    folder_check result;
    bool counts_as_meant = false;
    if (!check_control(state, result, counts_as_meant) || !check_ladies(state, result)) {
        return result;
    }
    check_characters(state, only, result);
    for (problem& warning : folder_warnings(state, counts_as_meant)) {
        result.problems.push_back(std::move(warning));
    }
    return result;
}

std::vector<problem> month_warnings(const month_state& state) {
    std::vector<problem> warnings;
    const auto control = state.inputs.bytes.find("CTRL.TQF");
    if (control != state.inputs.bytes.end()) {
        warnings = read_control(split_lines(text_as_read(control->second))).warnings;
    }
    for (const problem& found : calendar_of_folder(state, false)) {
        warnings.push_back(found);
    }
    for (int k = 1; k <= state.totnum; ++k) {
        for (problem& found : character_problems(state, k)) {
            if (!is_error(found)) {
                warnings.push_back(std::move(found));
            }
        }
    }
    for (problem& found : folder_warnings(state, true)) {
        warnings.push_back(std::move(found));
    }
    return warnings;
}
