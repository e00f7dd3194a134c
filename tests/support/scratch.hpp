// Scratch game folders for the sweeps that run thousands of programs: a folder in memory, and a
// copy of a played folder made of hard links that is put back after each run by making again
// only the names that changed.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/types.h>

namespace test {

// What stands at one name under a folder.
struct seen {
    char kind = 'o';     // 'd' folder, 'f' file, 'l' link, 'o' anything else
    std::string text;    // a link's target; a file's bytes, or its base name when `linked`
    bool linked = false; // a hard link of a file of the base folder (not read again)
};
using scan_map = std::map<std::string, seen>;

// The files of a base folder by their inode, so that a copy made of hard links is read only
// where a run changed it.
struct base_files {
    std::map<ino_t, std::string> names;
    scan_map items;
};

// Every name under dir ("CTRL.TQF", "history/1633-MAR/char1.tqf"), links never followed.
scan_map scan(const std::filesystem::path& dir, const base_files* base = nullptr);

// What history/ keeps apart from its months: the lock, the record of the run under way, the
// page and the file of the months' summaries it is made from (both made again with the page),
// the temporary name of a write cut short.
bool left_out_of_history(const std::string& rel);

// The game folder's files, and what history/ keeps as "history/...": the months of the record
// and their folders (not the lock, the record of the run under way, the page, nor the temporary
// name of a write cut short).
std::map<std::string, std::string> view(const scan_map& items, const base_files* base = nullptr);

// A scratch folder under scratch_root(), in memory when the system has it: the sweeps run
// thousands of programs, each syncing its files, and a disk makes that slow.
struct scratch {
    std::filesystem::path path;
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

// A copy of a base folder made of hard links, put back to the base after each run by making
// again only the names that changed. The files a run may change in place (the log and the
// record of months, which are cut or appended to, and the lock) are copies, so the base never
// changes.
class linked_copy {
  public:
    linked_copy(const std::filesystem::path& base, const std::filesystem::path& work);

    const std::filesystem::path& dir() const { return work_; }
    scan_map now() const { return scan(work_, &base_); }
    std::map<std::string, std::string> contents() const { return view(now(), &base_); }
    std::map<std::string, std::string> contents(const scan_map& items) const {
        return view(items, &base_);
    }

    // One word for what the copy holds now; the same folder gives the same word.
    std::string state(const scan_map& items) const;

    void reset() { reset(now()); }
    // items: what the copy holds now.
    void reset(const scan_map& items);

  private:
    std::filesystem::path base_dir_;
    std::filesystem::path work_;
    base_files base_;
    const std::set<std::string> copied_{"duels.tqf", "history/months.txt", "history/lock"};
};

} // namespace test
