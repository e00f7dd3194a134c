#include "history/month_record.hpp"

#include <cstdint>
#include <ctime>
#include <sstream>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "turn/console.hpp"

const char* const history_folder = "history";
const char* const month_record_file = "history/month.txt";

namespace {

const std::string work_folder = "history/work";
const std::string new_folder = "history/work/new";
const std::string old_folder = "history/work/old";
const std::string lock_file = "history/lock";

// The folder's lock: held by one turn at a time; the system frees it when the process ends.
disk::file folder_lock;

// One step of putting a month in place, as the record lists it.
struct step {
    std::string verb; // create, replace, move, place
    std::string name;
    std::string to; // move only
};

struct record {
    std::string month;
    std::string state;
    bool log_existed = false;
    std::uint64_t log_length = 0;
    std::vector<step> steps;
};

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

std::string record_text(const record& r) {
    std::string text = "# What turn is putting in place in this folder. If a month is cut short,\n"
                       "# the next turn reads this and puts the folder back as it was before it.\n";
    text += "month " + r.month + "\n";
    text += "written " + now_text() + "\n";
    text += "state " + r.state + "\n";
    text += r.log_existed ? "log-length " + std::to_string(r.log_length) + "\n"
                          : std::string("log-length none\n");
    for (const auto& s : r.steps) {
        text += s.verb + " " + s.name + (s.to.empty() ? "" : " " + s.to) + "\n";
    }
    return text;
}

bool parse_record(const std::string& text, record& r) {
    std::istringstream in(text);
    std::string line;
    bool have_state = false;
    bool have_log = false;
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
        } else if (key == "log-length") {
            std::string value;
            words >> value;
            if (value == "none") {
                r.log_existed = false;
            } else {
                try {
                    std::size_t used = 0;
                    r.log_length = std::stoull(value, &used);
                    if (used != value.size()) {
                        return false;
                    }
                } catch (...) {
                    return false;
                }
                r.log_existed = true;
            }
            have_log = true;
        } else if (key == "create" || key == "replace" || key == "place" || key == "move") {
            step s{key, {}, {}};
            words >> s.name;
            if (key == "move") {
                words >> s.to;
            }
            // Names of the game folder only: a record that reaches elsewhere is not ours.
            for (const std::string* name : {&s.name, &s.to}) {
                if (name->find_first_of("/\\") != std::string::npos || *name == "." ||
                    *name == "..") {
                    return false;
                }
            }
            if (s.name.empty() || (key == "move" && s.to.empty())) {
                return false;
            }
            r.steps.push_back(s);
        } else {
            return false;
        }
    }
    return have_state && have_log;
}

void remove_tree(const std::string& folder) {
    for (const auto& name : disk::names_in(folder)) {
        const std::string path = folder + "/" + name;
        if (disk::kind_of(path) == disk::kind::folder) {
            remove_tree(path);
        } else {
            disk::remove_file(path);
        }
    }
    disk::remove_folder(folder);
}

bool write_record(const record& r) {
    return disk::write_file_durably(month_record_file, record_text(r));
}

// Puts the folder back as the record says it was before the month. Every step looks at what
// is there, so it can be run again after it was itself cut short.
bool put_back(const record& r, std::string& why) {
    bool ok = true;
    auto note_failure = [&](const std::string& what) {
        if (ok) {
            why = what + ": " + disk::last_error();
        }
        ok = false;
    };
    for (auto s = r.steps.rbegin(); s != r.steps.rend(); ++s) {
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
            const std::string kept = old_folder + "/" + s->name;
            if (disk::kind_of(kept) != disk::kind::none && !disk::rename_replace(kept, s->name)) {
                note_failure("cannot put back " + s->name);
            }
        } else if (s->verb == "create") {
            if (disk::kind_of(s->name) != disk::kind::none && !disk::remove_file(s->name)) {
                note_failure("cannot remove " + s->name);
            }
        }
    }
    std::uint64_t size = 0;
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

bool read_record(record& r, bool& present) {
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

// A month cut short by an earlier run is put back before this one reads anything.
void recover() {
    record r;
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
    }
    if (disk::kind_of(work_folder) != disk::kind::none) {
        remove_tree(work_folder); // files of a month cut short before it changed the folder
    }
}

} // namespace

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
        why = "another turn (or turn-orders) is working in this folder now (" + lock_file +
              " is held); wait for it to finish and run again";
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
    recover();
}

void month_folder::commit(const std::string& month, int year) {
    record r;
    r.month = month + " " + std::to_string(year);
    r.state = "committing";
    r.log_existed = disk::kind_of("duels.tqf") == disk::kind::regular;
    if (r.log_existed && !disk::size_of("duels.tqf", r.log_length)) {
        fail("ERROR cannot read the length of duels.tqf; nothing of the month was applied");
    }

    const std::string what = "; nothing of " + r.month + " was applied";
    auto give_up = [&](const std::string& text) {
        const std::string why = disk::last_error();
        remove_tree(work_folder);
        fail("ERROR " + text + ": " + why + what);
    };

    // Every new file is written and synced under history/work/new before the folder changes.
    if (disk::kind_of(work_folder) != disk::kind::none) {
        remove_tree(work_folder);
    }
    if (!disk::make_folder(work_folder) || !disk::make_folder(new_folder) ||
        !disk::make_folder(old_folder)) {
        give_up("cannot make " + work_folder);
    }
    std::string log_tail;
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
        r.steps.push_back({moved ? "place" : (exists ? "replace" : "create"), file.name, {}});
        disk::file out;
        const std::string path = new_folder + "/" + file.name;
        if (!out.create_new(path, disk::mode_of(file.name)) ||
            !out.write_all(disk_text(file.content)) || !out.sync() || !out.close()) {
            give_up("cannot write " + file.name);
        }
    }
    for (const auto& move : staged_moves()) {
        r.steps.push_back({"move", move.from, move.to});
    }
    if (!disk::sync_folder(new_folder)) {
        give_up("cannot sync " + new_folder);
    }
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
        if (!opened || !log.write_all(disk_text(log_tail)) || !log.sync() || !log.close()) {
            undo("cannot write the month's duels to duels.tqf");
        }
    }
    for (const auto& s : r.steps) {
        const std::string fresh = new_folder + "/" + s.name;
        if (s.verb == "replace") {
            if (!disk::rename_replace(s.name, old_folder + "/" + s.name) ||
                !disk::rename_no_replace(fresh, s.name)) {
                undo("cannot put " + s.name + " in place");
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
    if (!disk::sync_folder(".")) {
        undo("cannot sync the game folder");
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
    record r;
    bool present = false;
    if (!read_record(r, present)) {
        return "(unreadable record)";
    }
    return present && r.state == "committing" ? r.month : std::string();
}
