#include "history/month_record.hpp"

#include <cstdint>
#include <ctime>
#include <sstream>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "history/months.hpp"
#include "history/undo.hpp"
#include "turn/console.hpp"

const char* const history_folder = "history";
const char* const month_record_file = "history/month.txt";

namespace {

const std::string work_folder = "history/work";
const std::string new_folder = "history/work/new";
const std::string keep_folder = "history/work/keep";
const std::string replaced_folder = "history/work/keep/replaced";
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
    return text;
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

bool parse_record(const std::string& text, month_record& r) {
    std::istringstream in(text);
    std::string line;
    bool have_state = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "month") {
            std::string mon;
            std::string year;
            words >> mon >> year;
            r.month = mon + " " + year;
        } else if (key == "written") {
            continue;
        } else if (key == "state") {
            words >> r.state;
            have_state = true;
        } else if (key == "keep") {
            words >> r.keep;
            if (!folder_name_only(r.keep)) {
                return false;
            }
        } else if (key == "phase") {
            words >> r.phase;
        } else if (key == "log-length") {
            if (!parse_length(words, r.log_existed, r.log_length)) {
                return false;
            }
        } else if (key == "months-length") {
            if (!parse_length(words, r.months_existed, r.months_length)) {
                return false;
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
                return false;
            }
            r.steps.push_back(s);
        } else {
            return false;
        }
    }
    return have_state;
}

} // namespace

bool remove_tree(const std::string& folder) {
    bool ok = true;
    for (const auto& name : disk::names_in(folder)) {
        const std::string path = folder + "/" + name;
        if (disk::kind_of(path) == disk::kind::folder) {
            ok = remove_tree(path) && ok;
        } else {
            ok = disk::remove_file(path) && ok;
        }
    }
    return disk::remove_folder(folder) && ok;
}

bool write_record(const month_record& r) {
    return disk::write_file_durably(month_record_file, record_text(r));
}

bool read_record(month_record& r, bool& present) {
    present = false;
    if (disk::kind_of(month_record_file) == disk::kind::none) {
        return true;
    }
    present = true;
    std::string text;
    if (!read_text_file(month_record_file, text)) {
        return false;
    }
    return parse_record(text, r);
}

namespace {

// Puts the folder back as the record says it was before the month. Every step looks at what
// is there, so it can be run again after it was itself cut short.
bool put_back(const month_record& r, std::string& why) {
    bool ok = true;
    auto note_failure = [&](const std::string& what) {
        if (ok) {
            why = what + ": " + disk::last_error();
        }
        ok = false;
    };
    std::uint64_t size = 0;
    if (r.months_existed) {
        if (disk::size_of(months_file, size) && size > r.months_length &&
            !disk::truncate_file(months_file, r.months_length)) {
            note_failure(std::string("cannot cut ") + months_file + " back");
        }
    } else if (disk::kind_of(months_file) != disk::kind::none && !disk::remove_file(months_file)) {
        note_failure(std::string("cannot remove ") + months_file);
    }
    // The kept month back where the commit made it, so its copies are found in one place.
    if (!r.keep.empty()) {
        const std::string kept = month_folder_of(r.keep);
        if (disk::kind_of(kept) == disk::kind::folder &&
            disk::kind_of(keep_folder) == disk::kind::none &&
            !disk::rename_replace(kept, keep_folder)) {
            note_failure("cannot move " + kept + " back");
        }
    }
    for (auto s = r.steps.rbegin(); s != r.steps.rend(); ++s) {
        const std::string kept = replaced_folder + "/" + s->name;
        if (s->verb == "move") {
            if (disk::kind_of(s->to) == disk::kind::none) {
                continue; // never moved
            }
            if (disk::kind_of(s->name) != disk::kind::none) {
                if (disk::same_file(s->name, s->to)) {
                    // Cut short between the two halves of the rename.
                    if (!disk::remove_file(s->to)) {
                        note_failure("cannot remove " + s->to);
                    }
                    continue;
                }
                if (!disk::remove_file(s->name)) { // next month's file, put in its place
                    note_failure("cannot remove " + s->name);
                    continue;
                }
            }
            if (!disk::rename_no_replace(s->to, s->name)) {
                note_failure("cannot rename " + s->to + " back to " + s->name);
            }
        } else if (s->verb == "replace") {
            if (disk::kind_of(kept) != disk::kind::none && !disk::rename_replace(kept, s->name)) {
                note_failure("cannot put back " + s->name);
            }
        } else if (s->verb == "aside") {
            if (disk::kind_of(kept) != disk::kind::none &&
                disk::kind_of(s->name) == disk::kind::none &&
                !disk::rename_no_replace(kept, s->name)) {
                note_failure("cannot put back " + s->name);
            }
        } else if (s->verb == "create") {
            if (disk::kind_of(s->name) != disk::kind::none && !disk::remove_file(s->name)) {
                note_failure("cannot remove " + s->name);
            }
        }
    }
    if (r.log_existed) {
        if (disk::size_of("duels.tqf", size) && size > r.log_length &&
            !disk::truncate_file("duels.tqf", r.log_length)) {
            note_failure("cannot cut duels.tqf back to " + std::to_string(r.log_length) + " bytes");
        }
    } else if (disk::kind_of("duels.tqf") != disk::kind::none && !disk::remove_file("duels.tqf")) {
        note_failure("cannot remove duels.tqf");
    }
    if (ok && !disk::sync_folder(".")) {
        note_failure("cannot sync the game folder");
    }
    if (ok && !disk::remove_file(month_record_file)) {
        note_failure(std::string("cannot remove ") + month_record_file);
    }
    if (ok) {
        disk::sync_folder(history_folder);
        remove_tree(work_folder);
    }
    return ok;
}

} // namespace

void recover_folder() {
    month_record r;
    bool present = false;
    if (!read_record(r, present)) {
        fail(std::string("ERROR ") + month_record_file +
             " cannot be read or is not as turn writes it; turn cannot tell whether an earlier "
             "month was cut short. Nothing was changed. Restore the file, or the folder from a "
             "backup, and run again");
    }
    if (present && r.state == "committing") {
        std::string why;
        if (!put_back(r, why)) {
            fail("ERROR the month " + r.month +
                 " was cut short while its files were put in place, and putting the folder "
                 "back failed (" +
                 why + "); run turn again to finish putting it back");
        }
        complain("NOTE the month " + r.month +
                 " was cut short while its files were put in place; the folder is back as it "
                 "was before that month");
    } else if (present && r.state == "undoing") {
        std::string why;
        if (!finish_undo(r, why)) {
            fail("ERROR taking back the month " + r.month +
                 " was cut short, and finishing it failed (" + why +
                 "); run turn-undo again to finish it");
        }
        complain("NOTE taking back the month " + r.month +
                 " was cut short; it is now finished: the folder is as it was before that month");
    }
    if (disk::kind_of(work_folder) != disk::kind::none) {
        remove_tree(work_folder); // files of a month cut short before it changed the folder
    }
}

month_folder::~month_folder() {
    release_folder_lock();
}

bool take_folder_lock(std::string& why) {
    const disk::kind k = disk::kind_of(history_folder);
    if (k == disk::kind::none && !disk::make_folder(history_folder)) {
        why = std::string("cannot make the folder ") + history_folder + ": " + disk::last_error();
        return false;
    }
    if (k != disk::kind::none && k != disk::kind::folder) {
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

void month_folder::commit(const std::string& month, int year, int characters, int ladies,
                          const std::vector<std::string>& aside) {
    month_record r;
    r.month = month + " " + std::to_string(year);
    r.state = "committing";
    r.keep = month_id(month, year);
    const std::string what = "; nothing of " + r.month + " was applied";
    const std::string kept_month = month_folder_of(r.keep);
    if (disk::kind_of(kept_month) != disk::kind::none) {
        fail("ERROR " + kept_month + " exists, but " + months_file +
             " does not list it as a month played; move it out of history/ and run again" + what);
    }
    r.log_existed = disk::kind_of("duels.tqf") == disk::kind::regular;
    std::string log_before;
    if (r.log_existed && !disk::read_bytes("duels.tqf", log_before)) {
        fail("ERROR cannot read duels.tqf: " + disk::last_error() + what);
    }
    r.log_length = log_before.size();
    std::vector<month_entry> months;
    if (!read_months(months)) {
        fail(std::string("ERROR ") + months_file + " is not as turn writes it" + what);
    }
    r.months_existed = disk::kind_of(months_file) == disk::kind::regular;
    if (r.months_existed && !disk::size_of(months_file, r.months_length)) {
        fail(std::string("ERROR cannot read the length of ") + months_file + what);
    }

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
    if (disk::kind_of(work_folder) != disk::kind::none) {
        remove_tree(work_folder);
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
        const bool exists = disk::kind_of(file.name) != disk::kind::none;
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
    for (const std::string& folder : {new_folder, keep_folder, keep_folder + "/next"}) {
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
        const std::string why = disk::last_error();
        disk::remove_file(month_record_file);
        remove_tree(work_folder);
        fail(std::string("ERROR cannot write ") + month_record_file + ": " + why + what);
    }

    // From here on the folder changes; a failure puts it back from the record.
    auto undo = [&](const std::string& text) {
        const std::string cause = text + ": " + disk::last_error();
        std::string why;
        if (!put_back(r, why)) {
            fail("ERROR " + cause + "; putting the folder back failed too (" + why +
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
            (r.months_existed ? std::string() : months_text({})) + disk_text(month_block(entry));
        if (!opened || !list.write_all(text) || !list.sync() || !list.close()) {
            undo(std::string("cannot write ") + months_file);
        }
    }
    if (!disk::sync_folder(history_folder)) {
        undo("cannot sync " + std::string(history_folder));
    }
    r.state = "complete";
    if (!write_record(r)) {
        undo(std::string("cannot write ") + month_record_file);
    }
    remove_tree(work_folder);
}

void refuse_unsafe_outputs(const std::vector<std::string>& names) {
    for (const auto& name : names) {
        const disk::kind k = disk::kind_of(name);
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
