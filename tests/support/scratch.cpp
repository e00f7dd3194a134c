/*
 * Scans a folder into a sorted map of names, and uses such maps to compare and restore a working
 * copy made of hard links. A file that shares its inode with the base is recorded by its base name
 * instead of its bytes, and the base's own scan supplies the bytes when they are shown. One scan
 * of the copy can serve view, fingerprint and reset, with the reset last because it changes the
 * folder.
 */
#include "support/scratch.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "data/months.hpp"
#include "support/fixture.hpp"

namespace test {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;

namespace {

// A folder that cannot be opened adds nothing, so a missing one scans as empty. Each folder is
// closed before going deeper, so one handle is open at any depth.
void walk(const std::string& dir, const std::string& prefix, const base_files* base,
          scan_map& out) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) {
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(folder);
    for (const auto& name : names) {
        const std::string path = dir + "/" + name;
        const std::string rel = prefix + name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            continue;
        }
        seen s;
        if (S_ISDIR(info.st_mode)) {
            s.kind = 'd';
            out[rel] = s;
            walk(path, rel + "/", base, out);
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            s.kind = 'l';
            s.text = fs::read_symlink(path).string();
        } else if (S_ISREG(info.st_mode)) {
            s.kind = 'f';
            const auto known = base == nullptr ? std::map<ino_t, std::string>::const_iterator()
                                               : base->names.find(info.st_ino);
            // A file replaced under its old name has a new inode and is read; one changed in place
            // would still pass as unchanged.
            if (base != nullptr && known != base->names.end()) {
                s.linked = true;
                s.text = known->second;
            } else {
                s.text = test::read_file(path);
            }
        }
        out[rel] = s;
    }
}

} // namespace

scan_map scan(const fs::path& dir, const base_files* base) {
    scan_map out;
    walk(dir.string(), "", base, out);
    return out;
}

// rel counts from history/, so "1633-MAR/lock" stays in, while the .new ending matches at any
// depth.
bool left_out_of_history(const std::string& rel) {
    return rel == "lock" || rel == "month.txt" || rel == "index.html" || rel == "page-months.txt" ||
           rel.ends_with(".new");
}

folder_files view(const scan_map& items, const base_files* base) {
    folder_files files;
    for (const auto& [path, s] : items) {
        const bool in_history = path.rfind("history/", 0) == 0;
        // 8 is the length of "history/". Outside it only the top level shows: "notes/a" is
        // skipped, but the folder "notes" appears as "not a file".
        if (path == "history" || (!in_history && path.find('/') != std::string::npos) ||
            (in_history && left_out_of_history(path.substr(8)))) {
            continue;
        }
        if (s.kind == 'l') {
            files[path] = "link to " + s.text;
        } else if (s.kind == 'f') {
            files[path] = s.linked ? base->items.at(s.text).text : s.text;
        } else if (in_history && s.kind == 'd') {
            files[path + "/"] = "";
        } else {
            files[path] = "not a file";
        }
    }
    return files;
}

scratch::scratch() {
    static int made = 0;
    path =
        scratch_root() / ("turn-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    fs::remove_all(path);
    fs::create_directory(path);
}

scratch::~scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

linked_copy::linked_copy(const fs::path& base, const fs::path& work)
    : base_dir_(base), work_(work) {
    const scan_map items = scan(base);
    for (const auto& [path, s] : items) {
        struct stat info {};
        if (s.kind == 'f' && copied_.count(path) == 0 &&
            ::lstat((base / path).c_str(), &info) == 0) {
            base_.names[info.st_ino] = path;
        }
    }
    base_.items = items;
    fs::create_directory(work_);
    // The copy is still empty, so this makes every name; base_ must be filled before it.
    reset();
}

std::string linked_copy::state(const scan_map& items) const {
    running_fingerprint print;
    for (const auto& [path, s] : items) {
        std::string text = s.text;
        if (path.starts_with("history/month.txt")) {
            // Less the time it was written, and the fingerprint of its end line, which covers
            // the time: the same run a second later leaves the same record.
            const auto at = text.find("\nwritten ");
            // The line "written 12" goes whole and "end 9f" becomes "end"; with no line end after
            // it, the erase runs to the end of the text.
            if (at != std::string::npos) {
                text.erase(at, text.find('\n', at + 1) - at);
            }
            const auto end = text.rfind("\nend ");
            if (end != std::string::npos) {
                text.erase(end + 4, text.find('\n', end + 1) - end - 4);
            }
        }
        print.add(path);
        // A file rewritten with the same bytes is no longer linked, so it gives another word than
        // the untouched link.
        print.add(std::string(1, '\0') + s.kind + (s.linked ? "=" : "-"));
        print.add(text);
        print.add(std::string(1, '\0'));
    }
    return print.text();
}

void linked_copy::reset(const scan_map& items) {
    std::set<std::string> kept;
    // Backwards, a folder's contents come before the folder itself.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const auto& [path, s] = *it;
        const auto b = base_.items.find(path);
        // A linked file must also stand under its own base name, so one renamed over another is
        // not kept.
        const bool same =
            b != base_.items.end() && b->second.kind == s.kind &&
            (s.kind == 'd' ||
             (s.kind == 'f' &&
              (copied_.count(path) != 0 ? s.text == b->second.text : s.linked && s.text == path)));
        if (same) {
            kept.insert(path);
        } else if (s.kind == 'd') {
            fs::remove_all(work_ / path);
        } else {
            fs::remove(work_ / path);
        }
    }
    // Runs after the removals because making a file throws if its name is taken; in map order a
    // folder is made before its contents.
    for (const auto& [path, b] : base_.items) {
        if (kept.count(path) != 0) {
            continue;
        }
        if (b.kind == 'd') {
            fs::create_directory(work_ / path);
        } else if (copied_.count(path) != 0) {
            fs::copy_file(base_dir_ / path, work_ / path);
        } else {
            fs::create_hard_link(base_dir_ / path, work_ / path);
        }
    }
}

} // namespace test
