#include "history/month_record.hpp"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <sstream>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/tables.hpp"
#include "history/months.hpp"
#include "history/undo.hpp"
#include "letters/reports.hpp"

const char* const history_folder = "history";
const char* const month_record_file = "history/month.txt";

namespace {

const std::string work_folder = "history/work";
const std::string new_folder = "history/work/new";
const std::string keep_folder = "history/work/keep";
const std::string replaced_folder = "history/work/keep/replaced";
// The record of the month before, kept while this one is committed: a month put back puts it
// back too.
const std::string previous_record = "history/work/month.txt";
const std::string lock_file = "history/lock";

// The folder's lock: held by one program at a time; the system frees it when the process ends.
disk::file folder_lock;

[[noreturn]] void fail(const std::string& text) {
    complain(text);
    stop_run(-1);
}

std::string now_text() {
    const std::time_t now = std::time(nullptr);
    char text[32] = "unknown";
    if (const std::tm* utc = std::gmtime(&now)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    }
    return text;
}

bool folder_name_only(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." &&
           name != "..";
}

// A path below history/ of plain names only: nothing that reaches out of it.
bool history_path(const std::string& path) {
    if (!path.starts_with("history/")) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!folder_name_only(part)) {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

bool is_print(const std::string& text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

bool is_month_name(const std::string& name) {
    return std::find(month.begin(), month.end(), name) != month.end();
}

} // namespace

std::string record_text(const month_record& r) {
    std::string text = "# What turn is doing in this folder. If it is cut short, the next turn\n"
                       "# (or turn-undo) reads this and puts the folder back as it was, or\n"
                       "# finishes taking a month back.\n";
    text += "month " + r.month + "\n";
    text += "written " + now_text() + "\n";
    text += "state " + r.state + "\n";
    if (!r.keep.empty()) {
        text += "keep " + r.keep + "\n";
    }
    if (r.state == "undoing") {
        text += "phase " + std::to_string(r.phase) + "\n";
    }
    text += r.log_existed ? "log-length " + std::to_string(r.log_length) + "\n"
                          : std::string("log-length none\n");
    text += r.months_existed ? "months-length " + std::to_string(r.months_length) + "\n"
                             : std::string("months-length none\n");
    for (const auto& s : r.steps) {
        text += s.verb + " " + s.name + (s.to.empty() ? "" : " " + s.to) + "\n";
    }
    if (r.reports_pending) {
        text += "reports pending\n";
    }
    for (const auto& report : r.reports) {
        text += "report " + report.path + " " + report.print + "\n";
    }
    return text + "end " + fingerprint(text) + "\n";
}

namespace {

bool parse_length(std::istringstream& words, bool& existed, std::uint64_t& length) {
    std::string value;
    words >> value;
    if (value == "none") {
        existed = false;
        return true;
    }
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos ||
        value.size() > 18) {
        return false;
    }
    existed = true;
    length = std::stoull(value);
    return true;
}

// Reads a record as record_text writes it, and nothing else: a line cut short, a key it does not
// know, a name that reaches out of the folder or a missing or wrong end line refuse it whole.
bool parse_record(const std::string& raw, month_record& r, std::string& why) {
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
            continue;
        }
        text += raw[i];
    }
    std::istringstream in(text);
    std::string line;
    bool have_state = false;
    bool ended = false;
    std::size_t read_up_to = 0; // the length of the text before the current line
    int number = 0;
    auto refuse = [&](const std::string& what) {
        why = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        const std::size_t line_start = read_up_to;
        read_up_to += line.size() + 1;
        if (ended) {
            return refuse("text after the end line");
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::string extra;
        if (key == "month") {
            std::string mon;
            std::string year;
            words >> mon >> year;
            if (!is_month_name(mon) || year.empty() || year.size() > 9 ||
                year.find_first_not_of("0123456789") != std::string::npos) {
                return refuse("no month such as MAR 1633");
            }
            r.month = mon + " " + year;
        } else if (key == "written") {
            continue;
        } else if (key == "state") {
            words >> r.state;
            if (r.state != "committing" && r.state != "complete" && r.state != "undoing") {
                return refuse("no state turn writes");
            }
            have_state = true;
        } else if (key == "keep") {
            words >> r.keep;
            if (!folder_name_only(r.keep)) {
                return refuse("the kept month is no plain name");
            }
        } else if (key == "phase") {
            std::string value;
            words >> value;
            if (value.empty() || value.size() > 2 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                return refuse("no phase number");
            }
            r.phase = std::stoi(value);
        } else if (key == "log-length") {
            if (!parse_length(words, r.log_existed, r.log_length)) {
                return refuse("no length");
            }
        } else if (key == "months-length") {
            if (!parse_length(words, r.months_existed, r.months_length)) {
                return refuse("no length");
            }
        } else if (key == "create" || key == "replace" || key == "place" || key == "move" ||
                   key == "aside") {
            record_step s{key, {}, {}};
            words >> s.name;
            if (key == "move") {
                words >> s.to;
            }
            // Names of the game folder only: a record that reaches elsewhere is not ours.
            if (!folder_name_only(s.name) || (key == "move" && !folder_name_only(s.to))) {
                return refuse("a name that is not of the game folder");
            }
            r.steps.push_back(s);
        } else if (key == "reports") {
            std::string value;
            words >> value;
            if (value != "pending") {
                return refuse("unknown reports line");
            }
            r.reports_pending = true;
        } else if (key == "report") {
            record_report report;
            words >> report.path >> report.print;
            if (!history_path(report.path) || !is_print(report.print)) {
                return refuse("a report that is not under history/");
            }
            r.reports.push_back(report);
        } else if (key == "end") {
            std::string print;
            words >> print;
            if (print != fingerprint(std::string_view(text).substr(0, line_start))) {
                return refuse("the end line does not match the lines before it");
            }
            ended = true;
        } else {
            return refuse("unknown key \"" + key + "\"");
        }
        if (words >> extra) {
            return refuse("more than turn writes on the line");
        }
    }
    if (!have_state) {
        why = "it names no state";
        return false;
    }
    // A record of an earlier version has no end line; only a complete one (nothing left to do)
    // is taken without it.
    if (!ended && r.state != "complete") {
        why = "it has no end line: it was cut short";
        return false;
    }
    if (!r.keep.empty() && !r.month.empty()) {
        const auto blank = r.month.find(' ');
        if (r.keep != r.month.substr(blank + 1) + "-" + r.month.substr(0, blank)) {
            why = "the kept month " + r.keep + " is not the month " + r.month;
            return false;
        }
    }
    return true;
}

} // namespace

bool remove_tree(const std::string& folder) {
    // A link where a folder was is removed itself, never listed through.
    switch (disk::kind_of(folder)) {
    case disk::kind::none:
        return true;
    case disk::kind::folder:
        break;
    default:
        return disk::remove_file(folder);
    }
    bool ok = true;
    for (const auto& name : disk::names_in(folder)) {
        const std::string path = folder + "/" + name;
        // kind_of does not follow a link: a link is removed as a name.
        if (disk::kind_of(path) == disk::kind::folder) {
            ok = remove_tree(path) && ok;
        } else {
            ok = disk::remove_file(path) && ok;
        }
    }
    return disk::remove_folder(folder) && ok;
}

bool write_record(const month_record& r) {
    return disk::write_file_durably(month_record_file, disk_text(record_text(r)));
}

bool read_record(month_record& r, bool& present, std::string& why) {
    present = false;
    switch (disk::kind_of(month_record_file)) {
    case disk::kind::none:
        return true;
    case disk::kind::regular:
        break;
    case disk::kind::unknown:
        present = true;
        why = "it cannot be looked at: " + disk::last_error();
        return false;
    default:
        present = true;
        why = std::string("it is ") + disk::kind_words(disk::kind_of(month_record_file));
        return false;
    }
    present = true;
    std::string text;
    if (!disk::read_bytes(month_record_file, text)) {
        why = "it cannot be read: " + disk::last_error();
        return false;
    }
    return parse_record(text, r, why);
}

bool read_record(month_record& r, bool& present) {
    std::string why;
    return read_record(r, present, why);
}

namespace {

// What stands at a name; false, with the reason, when the look-up itself failed.
bool look(const std::string& name, disk::kind& k, std::string& why) {
    k = disk::kind_of(name);
    if (k == disk::kind::unknown) {
        why = "cannot look at " + name + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool read_all(const std::string& name, std::string& bytes, std::string& why) {
    if (!disk::read_bytes(name, bytes)) {
        why = "cannot read " + name + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool failed(const std::string& what, std::string& why) {
    why = what + ": " + disk::last_error();
    return false;
}

bool unproven(const std::string& what, std::string& why) {
    why = what;
    return false;
}

// Whether a file holds the bytes of another (read failures are reasons, not answers).
bool holds(const std::string& name, const std::string& copy, bool& same, std::string& why) {
    std::string a;
    std::string b;
    if (!read_all(name, a, why) || !read_all(copy, b, why)) {
        return false;
    }
    same = a == b;
    return true;
}

bool listed_aside(const month_record& r, const std::string& name) {
    return std::any_of(r.steps.begin(), r.steps.end(),
                       [&](const record_step& s) { return s.verb == "aside" && s.name == name; });
}

// Taking the month back, one step at a time, each only on proof of what the folder holds: a step
// is undone when the file at hand is the one this month made or read (its kept copy says so),
// left alone when the step never happened, and anything else stops the reversal with the files
// named, changing nothing more. Each step looks first, so the reversal can be run again after it
// was itself cut short.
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
        if (s.verb == "move") {
            return move(s);
        }
        if (s.verb == "aside") {
            return aside(s.name);
        }
        if (s.verb == "replace") {
            return replace(s.name);
        }
        if (s.verb == "create") {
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
    bool aside(const std::string& name) {
        const std::string earlier = replaced_folder + "/" + name;
        disk::kind kept{};
        disk::kind at_name{};
        if (!look(earlier, kept, why_) || !look(name, at_name, why_)) {
            return false;
        }
        if (kept == disk::kind::none) {
            return true;
        }
        if (at_name == disk::kind::none) {
            return disk::rename_no_replace(earlier, name) ||
                   failed("cannot put back " + name, why_);
        }
        if (same_or_equal(name, earlier)) {
            return disk::remove_file(earlier) || failed("cannot remove " + earlier, why_);
        }
        return unproven(name + " stands in the folder, and the earlier " + name +
                            " that the month set aside is in " + earlier +
                            ": cannot tell which to keep",
                        why_);
    }

    // A sheet or list that replaced an earlier one: the earlier one back over it.
    bool replace(const std::string& name) {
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
    if (!look(work_folder, w, why)) {
        return false;
    }
    if (w == disk::kind::folder && !disk::sync_folder(work_folder)) {
        return failed("cannot sync " + work_folder, why);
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
    remove_tree(work_folder);
    return true;
}

bool reports_missing(const month_record& r, std::string& what) {
    if (r.state != "complete") {
        return false;
    }
    if (r.reports_pending) {
        what = "the letters of " + r.keep + " and the campaign page were not made";
        return true;
    }
    for (const auto& report : r.reports) {
        std::string bytes;
        if (!disk::read_bytes(report.path, bytes)) {
            what = report.path + " is missing or cannot be read";
            return true;
        }
        if (fingerprint(bytes) != report.print) {
            what = report.path + " is not as it was made (cut short or damaged)";
            return true;
        }
    }
    return false;
}

// Writes the record of a complete month with the letters and page it names, then them.
bool record_and_write_reports(month_record& r, const std::vector<report_file>& files,
                              std::string& why) {
    r.reports.clear();
    for (const auto& file : files) {
        r.reports.push_back({file.path, fingerprint(file.bytes)});
    }
    r.reports_pending = false;
    if (!write_record(r)) {
        return failed(std::string("cannot write ") + month_record_file, why);
    }
    return write_reports(files, why);
}

} // namespace

std::string reports_to_remake() {
    month_record r;
    bool present = false;
    std::string what;
    if (!read_record(r, present) || !present || !reports_missing(r, what)) {
        return {};
    }
    return what;
}

bool remake_reports(std::string& remade, std::string& why) {
    remade.clear();
    month_record r;
    bool present = false;
    std::string what;
    if (!read_record(r, present, why) || !present || !reports_missing(r, what)) {
        return true;
    }
    std::vector<report_file> files;
    if (!month_reports(r.keep, files, why) || !record_and_write_reports(r, files, why)) {
        why = what + ", and they cannot be made again: " + why;
        return false;
    }
    remade = what;
    return true;
}

void recover_folder() {
    month_record r;
    bool present = false;
    std::string why;
    if (!read_record(r, present, why)) {
        fail(std::string("ERROR ") + month_record_file +
             " cannot be read or is not whole as turn writes it (" + why +
             "); turn cannot tell whether an earlier month was cut short, or what it did. "
             "Nothing was changed. Restore the file, or the folder from a backup, and run "
             "again");
    }
    if (present && r.state == "committing") {
        if (!put_back(r, why)) {
            fail("ERROR the month " + r.month +
                 " was cut short while its files were put in place, and putting the folder "
                 "back stopped (" +
                 why +
                 "); nothing more was changed. Mend what is named and run turn again to "
                 "finish putting it back");
        }
        complain("NOTE the month " + r.month +
                 " was cut short while its files were put in place; the folder is back as it "
                 "was before that month");
    } else if (present && r.state == "undoing") {
        if (!finish_undo(r, why)) {
            fail("ERROR taking back the month " + r.month +
                 " was cut short, and finishing it failed (" + why +
                 "); run turn-undo again to finish it");
        }
        complain("NOTE taking back the month " + r.month +
                 " was cut short; it is now finished: the folder is as it was before that month");
    } else if (present) {
        std::string remade;
        if (!remake_reports(remade, why)) {
            complain("NOTE " + why + "; run turn-report to make them");
        } else if (!remade.empty()) {
            complain("NOTE " + remade + "; the letters of " + r.keep +
                     " and the campaign page are made again");
        }
    }
    disk::kind w{};
    if (!look(work_folder, w, why)) {
        fail("ERROR " + why + "; nothing was changed");
    }
    if (w != disk::kind::none && !remove_tree(work_folder)) {
        // Files of a month cut short before it changed the folder, or left by a failed clean-up.
        fail("ERROR cannot remove " + work_folder + " (" + disk::last_error() +
             "), which an earlier run left; nothing was changed. Remove it and run again");
    }
}

month_folder::~month_folder() {
    release_folder_lock();
}

bool take_folder_lock(std::string& why) {
    disk::kind k = disk::kind_of(history_folder);
    if (k == disk::kind::none) {
        // The record is made in a campaign's folder only, never in just any folder.
        const disk::kind control = disk::kind_behind("CTRL.TQF");
        if (control != disk::kind::regular) {
            why = std::string(
                      "this folder is no campaign (it has no CTRL.TQF), and turn makes its ") +
                  history_folder + "/ only in a campaign's folder";
            return false;
        }
        // Another program may make it at the same moment: that is as good.
        if (!disk::make_folder(history_folder) &&
            disk::kind_of(history_folder) != disk::kind::folder) {
            why =
                std::string("cannot make the folder ") + history_folder + ": " + disk::last_error();
            return false;
        }
        k = disk::kind::folder;
    }
    if (k == disk::kind::unknown) {
        why = std::string("cannot look at ") + history_folder + ": " + disk::last_error();
        return false;
    }
    if (k != disk::kind::folder) {
        why = std::string(history_folder) + " is " + disk::kind_words(k) +
              ", but the month's record is kept in a folder of that name";
        return false;
    }
    if (!folder_lock.open_lock(lock_file)) {
        why = "cannot open " + lock_file + ": " + disk::last_error();
        return false;
    }
    if (!folder_lock.try_lock()) {
        folder_lock.close();
        why = "another turn (or turn-orders or turn-undo) is working in this folder now (" +
              lock_file + " is held); wait for it to finish and run again";
        return false;
    }
    return true;
}

void release_folder_lock() {
    folder_lock.close();
}

void month_folder::open() {
    std::string why;
    if (!take_folder_lock(why)) {
        fail("ERROR " + why + "; nothing was read or written");
    }
    recover_folder();
}

void month_folder::commit(const std::string& month_name, int year, int characters, int ladies,
                          const std::vector<std::string>& aside) {
    month_record r;
    r.month = month_name + " " + std::to_string(year);
    r.state = "committing";
    r.keep = month_id(month_name, year);
    const std::string what = "; nothing of " + r.month + " was applied";
    const std::string kept_month = month_folder_of(r.keep);
    // Every look-up the record rests on: a failed one is no "missing", it stops the month.
    auto look_at = [&](const std::string& name) {
        disk::kind k{};
        std::string why;
        if (!look(name, k, why)) {
            fail("ERROR " + why + what);
        }
        return k;
    };
    if (look_at(kept_month) != disk::kind::none) {
        fail("ERROR " + kept_month + " exists, but " + months_file +
             " does not list it as a month played; move it out of history/ and run again" + what);
    }
    const disk::kind log_kind = look_at("duels.tqf");
    r.log_existed = log_kind == disk::kind::regular;
    std::string log_before;
    if (r.log_existed && !disk::read_bytes("duels.tqf", log_before)) {
        fail("ERROR cannot read duels.tqf: " + disk::last_error() + what);
    }
    r.log_length = log_before.size();
    std::vector<month_entry> months;
    std::string months_why;
    if (!read_months(months, months_why)) {
        fail(std::string("ERROR ") + months_file + " is not as turn writes it (" + months_why +
             ")" + what);
    }
    r.months_existed = look_at(months_file) == disk::kind::regular;
    if (r.months_existed && !disk::size_of(months_file, r.months_length)) {
        fail(std::string("ERROR cannot read the length of ") + months_file + ": " +
             disk::last_error() + what);
    }
    for (const auto& name : aside) {
        if (look_at(name) != disk::kind::regular) {
            fail("ERROR " + name + " is no longer a file of the folder" + what);
        }
    }
    const bool work_left = look_at(work_folder) != disk::kind::none;

    auto give_up = [&](const std::string& text) {
        const std::string why = disk::last_error();
        remove_tree(work_folder);
        fail("ERROR " + text + ": " + why + what);
    };
    auto write_new = [&](const std::string& path, const std::string& bytes, int mode,
                         const std::string& shown) {
        disk::file out;
        if (!out.create_new(path, mode) || !out.write_all(bytes) || !out.sync() || !out.close()) {
            give_up("cannot write " + shown);
        }
    };

    // Every new file, and the copies the month keeps, are written and synced under
    // history/work before the folder changes.
    if (work_left && !remove_tree(work_folder)) {
        give_up("cannot remove " + work_folder + ", which an earlier run left");
    }
    for (const std::string& folder :
         {work_folder, new_folder, keep_folder, keep_folder + "/next", replaced_folder}) {
        if (!disk::make_folder(folder)) {
            give_up("cannot make " + folder);
        }
    }
    std::string log_tail;
    month_entry entry{r.keep, {}};
    std::string created;
    std::string replaced;
    for (const auto& file : staged_files()) {
        if (file.append) {
            log_tail += file.content;
            continue;
        }
        bool moved = false;
        for (const auto& move : staged_moves()) {
            moved = moved || move.from == file.name;
        }
        const bool exists = !moved && look_at(file.name) != disk::kind::none;
        const std::string verb = moved ? "place" : (exists ? "replace" : "create");
        r.steps.push_back({verb, file.name, {}});
        (verb == "create" ? created : replaced) += verb == "place" ? "" : " " + file.name;
        const std::string bytes = disk_text(file.content);
        write_new(new_folder + "/" + file.name, bytes, disk::mode_of(file.name), file.name);
        write_new(keep_folder + (moved ? "/next/" : "/") + file.name, bytes, -1,
                  "the copy of " + file.name + " kept in history/");
    }
    for (const auto& name : aside) {
        r.steps.push_back({"aside", name, {}});
    }
    std::string moves;
    for (const auto& move : staged_moves()) {
        r.steps.push_back({"move", move.from, move.to});
        moves += " " + move.from + " " + move.to;
    }
    for (const auto& [name, bytes] : inputs_read()) {
        if (folder_name_only(name)) {
            write_new(keep_folder + "/" + name, bytes, -1,
                      "the copy of " + name + " kept in history/");
        }
    }
    const std::string log_bytes = disk_text(log_tail);
    write_new(keep_folder + "/duels.tqf", log_bytes, -1, "the month's duels kept in history/");
    if (look_at(month_record_file) == disk::kind::regular) {
        std::string previous;
        if (!disk::read_bytes(month_record_file, previous)) {
            give_up(std::string("cannot read ") + month_record_file);
        }
        write_new(previous_record, previous, -1, "the copy of " + std::string(month_record_file));
    }
    // The files, then the folders that name them, up to history/ itself.
    for (const std::string& folder : {new_folder, keep_folder + "/next", keep_folder, work_folder,
                                      std::string(history_folder)}) {
        if (!disk::sync_folder(folder)) {
            give_up("cannot sync " + folder);
        }
    }

    running_fingerprint log_print;
    log_print.add(log_before);
    const std::string print_before = log_print.text();
    log_print.add(log_bytes);
    std::string aside_list;
    for (const auto& name : aside) {
        aside_list += (aside_list.empty() ? "" : " ") + name;
    }
    entry.fields = {{"played", now_text()},
                    {"characters", std::to_string(characters)},
                    {"ladies", std::to_string(ladies)},
                    {"log-before", std::to_string(log_before.size()) + " " + print_before},
                    {"log-after",
                     std::to_string(log_before.size() + log_bytes.size()) + " " + log_print.text()},
                    {"log-existed", r.log_existed ? "yes" : "no"},
                    {"created", created.empty() ? "" : created.substr(1)},
                    {"replaced", replaced.empty() ? "" : replaced.substr(1)},
                    {"aside", aside_list},
                    {"moved", moves.empty() ? "" : moves.substr(1)}};

    if (!write_record(r)) {
        // The record of the month before back in place, whatever the write left.
        const std::string why = disk::last_error();
        if (disk::kind_of(previous_record) == disk::kind::regular) {
            disk::rename_replace(previous_record, month_record_file);
        } else {
            disk::remove_file(month_record_file);
        }
        remove_tree(work_folder);
        fail(std::string("ERROR cannot write ") + month_record_file + ": " + why + what);
    }

    // From here on the folder changes; a failure puts it back from the record.
    auto undo = [&](const std::string& text) {
        const std::string cause = text + ": " + disk::last_error();
        std::string why;
        if (!put_back(r, why)) {
            fail("ERROR " + cause + "; putting the folder back stopped too (" + why +
                 "); run turn again to finish putting it back");
        }
        fail("ERROR " + cause + "; the folder is back as it was before the month" + what);
    };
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
        if (s.verb == "replace") {
            if (!disk::rename_no_replace(s.name, replaced_folder + "/" + s.name) ||
                !disk::rename_no_replace(fresh, s.name)) {
                undo("cannot put " + s.name + " in place");
            }
        } else if (s.verb == "aside") {
            if (!disk::rename_no_replace(s.name, replaced_folder + "/" + s.name)) {
                undo("cannot take " + s.name + " out of the way");
            }
        } else if (s.verb == "create") {
            if (!disk::rename_no_replace(fresh, s.name)) {
                undo("cannot put " + s.name + " in place");
            }
        } else if (s.verb == "move") {
            if (!disk::rename_no_replace(s.name, s.to)) {
                undo("cannot rename " + s.name + " to " + s.to);
            }
        }
    }
    for (const auto& s : r.steps) {
        if (s.verb == "place" && !disk::rename_no_replace(new_folder + "/" + s.name, s.name)) {
            undo("cannot put " + s.name + " in place");
        }
    }
    if (!disk::sync_folder(".") || !disk::sync_folder(replaced_folder)) {
        undo("cannot sync the game folder");
    }
    if (!disk::rename_no_replace(keep_folder, kept_month)) {
        undo("cannot keep the month in " + kept_month);
    }
    {
        disk::file list;
        const bool opened =
            r.months_existed ? list.open_append(months_file) : list.create_new(months_file);
        const std::string text =
            disk_text(r.months_existed ? month_block(entry) : months_text({entry}));
        if (!opened || !list.write_all(text) || !list.sync() || !list.close()) {
            undo(std::string("cannot write ") + months_file);
        }
    }
    if (!disk::sync_folder(history_folder)) {
        undo("cannot sync " + std::string(history_folder));
    }
    // The letters and the page, made in memory from the kept month, so that the record names
    // them: a letter lost or cut short later is known and made again.
    std::vector<report_file> reports;
    std::string reports_why;
    const bool reports_made = month_reports(r.keep, reports, reports_why);
    r.state = "complete";
    r.reports_pending = !reports_made;
    for (const auto& file : reports) {
        r.reports.push_back({file.path, fingerprint(file.bytes)});
    }
    if (!write_record(r)) {
        undo(std::string("cannot write ") + month_record_file);
    }
    if (!remove_tree(work_folder)) {
        complain("NOTE the month is complete, but " + work_folder + " could not be removed (" +
                 disk::last_error() + "); the next turn removes it");
    }
    if (!reports_made || !write_reports(reports, reports_why)) {
        complain("NOTE the month is complete, but its letters or the campaign page could not "
                 "be made: " +
                 reports_why + "; run turn-report to make them again");
    }
}

void refuse_unsafe_outputs(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const disk::kind k = disk::kind_of(name);
        if (k == disk::kind::unknown) {
            fail("ERROR cannot look at " + name + ": " + disk::last_error() +
                 "; the month writes a file of that name; nothing was read or written");
        }
        if (k == disk::kind::link || k == disk::kind::fifo || k == disk::kind::device ||
            k == disk::kind::other) {
            fail("ERROR " + name + " is " + disk::kind_words(k) +
                 ": the month writes a file of that name and writes only regular files of the "
                 "game folder; nothing was read or written. Move it away and run again");
        }
    }
}

std::string interrupted_month() {
    month_record r;
    bool present = false;
    if (!read_record(r, present)) {
        return "(unreadable record)";
    }
    return present && (r.state == "committing" || r.state == "undoing") ? r.month : std::string();
}
