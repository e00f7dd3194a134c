// turn-undo on small played folders: it acts only on what it can prove, follows no link in
// history/, keeps its record until the campaign page is made again, and an undo failed or cut
// short at any call is finished by the next turn-undo or by turn.
#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/disk.hpp"
#include "history/month_record.hpp"
#include "history/months.hpp"
#include "history/undo.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/console.hpp"

namespace {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;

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

scan_map scan(const fs::path& dir, const base_files* base = nullptr) {
    scan_map out;
    walk(dir.string(), "", base, out);
    return out;
}

bool left_out_of_history(const std::string& rel) {
    return rel == "lock" || rel == "month.txt" || rel == "index.html" || rel.ends_with(".new");
}

// The game folder's files, and what history/ keeps as "history/...": the months of the record
// and their folders (not the lock, the record of the run under way, the page, nor the temporary
// name of a write cut short).
folder_files view(const scan_map& items, const base_files* base = nullptr) {
    folder_files files;
    for (const auto& [path, s] : items) {
        const bool in_history = path.rfind("history/", 0) == 0;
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

folder_files whole(const fs::path& dir) {
    return view(scan(dir));
}

// The names whose content differs between two maps (a short message when a test fails).
std::vector<std::string> differences(const folder_files& a, const folder_files& b) {
    std::vector<std::string> names;
    for (const auto& [name, content] : a) {
        if (b.count(name) == 0 || b.at(name) != content) {
            names.push_back(name);
        }
    }
    for (const auto& [name, content] : b) {
        if (a.count(name) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// The names two scans see differently.
std::vector<std::string> changed_names(const scan_map& a, const scan_map& b) {
    std::vector<std::string> names;
    for (const auto& [path, s] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second.kind != s.kind || other->second.text != s.text ||
            other->second.linked != s.linked) {
            names.push_back(path);
        }
    }
    for (const auto& [path, s] : b) {
        if (a.count(path) == 0) {
            names.push_back(path);
        }
    }
    return names;
}

// The played-time lines of history/months.txt, which a month played again writes anew.
folder_files without_times(folder_files files) {
    std::string kept;
    for (const std::string& line : test::string_lines(files["history/months.txt"])) {
        if (line.rfind("played ", 0) != 0) {
            kept += line + "\n";
        }
    }
    files["history/months.txt"] = kept;
    return files;
}

std::string record_of(const fs::path& dir) {
    return fs::exists(dir / "history" / "month.txt")
               ? test::read_file(dir / "history" / "month.txt")
               : std::string();
}

bool undoing(const fs::path& dir) {
    return record_of(dir).find("state undoing\n") != std::string::npos;
}

// Whether the campaign page shows a month ("1633-MAR").
bool page_shows(const fs::path& dir, const std::string& id) {
    const std::string page = test::read_file(dir / "history" / "index.html");
    return page.find(id.substr(5) + " " + id.substr(0, 4)) != std::string::npos;
}

test::console_run undo(const fs::path& dir, std::vector<std::string> args = {}) {
    test::state_guard guard;
    test::enter(dir);
    test::console_run run;
    run.status = run_undo(args);
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// The calls of an undo that runs to its end, as the file layer counts them.
std::vector<std::string> traced_undo(const fs::path& dir) {
    std::vector<std::string> trace;
    test::state_guard guard;
    test::enter(dir);
    disk::set_trace(&trace);
    EXPECT_EQ(run_undo({}), 0) << guard.err.str();
    disk::set_trace(nullptr);
    return trace;
}

// The number (counted from 1) of the first call that starts with `call`.
long call_number(const std::vector<std::string>& trace, const std::string& call) {
    for (std::size_t k = 0; k < trace.size(); ++k) {
        if (trace[k].rfind(call, 0) == 0) {
            return static_cast<long>(k) + 1;
        }
    }
    ADD_FAILURE() << "no call " << call;
    return 0;
}

// Runs turn-undo in a child process with call `at` made to fail or to end the process; its
// standard error goes to err_file.
int undo_in_child(const fs::path& dir, long at, bool crash, const fs::path& err_file = {}) {
    if (!err_file.empty()) {
        fs::remove(err_file);
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        {
            test::state_guard guard;
            test::enter(dir);
            disk::set_fault(at, crash);
            status = run_undo({});
            disk::set_fault(0, false);
            if (!err_file.empty()) {
                test::write_file(err_file, guard.err.str());
            }
        }
        std::_Exit(status & 0xff);
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

// The example campaign played month after month, with new orders from the second month on;
// `months` as CTRL.TQF is set for each ("1632-MAR", ...). The folder, history/ included, before
// and after each of the last `snapshots` months (the earlier ones are left empty).
struct played_folder {
    fs::path root;
    fs::path dir;
    std::vector<std::string> ids;
    std::vector<folder_files> before;
    std::vector<folder_files> after;

    played_folder(const fs::path& at, const std::vector<std::string>& months,
                  std::size_t snapshots = 100)
        : root(at), dir(at / "game") {
        fs::create_directory(dir);
        test::copy_campaign(dir);
        for (std::size_t m = 0; m < months.size(); ++m) {
            set_month(months[m]);
            if (m > 0) {
                test::enter_random_orders(dir, 500u + static_cast<unsigned>(m));
            }
            const bool kept = m + snapshots >= months.size();
            before.push_back(kept ? whole(dir) : folder_files());
            const test::console_run run = test::play_month(dir);
            EXPECT_EQ(run.status, 0) << months[m] << ": " << run.err;
            after.push_back(kept ? whole(dir) : folder_files());
            ids.push_back(months[m]);
        }
    }

    void set_month(const std::string& id) {
        std::vector<std::string> lines = test::string_lines(test::read_file(dir / "CTRL.TQF"));
        lines[3] = id.substr(5) + std::string(21, ' ') + "month being played";
        lines[4] = id.substr(0, 4) + std::string(20, ' ') + "year";
        test::write_file(dir / "CTRL.TQF", test::joined_lines(lines));
    }

    // A fresh copy of the played folder.
    fs::path copy(const std::string& name) const {
        const fs::path to = root / name;
        fs::remove_all(to);
        fs::copy(dir, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return to;
    }
};

// Thirteen months, MAR 1632 to MAR 1633: the last sets last year's archives aside.
std::vector<std::string> second_year() {
    const char* const names[] = {"MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP",
                                 "OCT", "NOV", "DEC", "JAN", "FEB", "MAR"};
    std::vector<std::string> months;
    for (int m = 0; m < 13; ++m) {
        months.push_back(std::string(m < 10 ? "1632-" : "1633-") + names[m]);
    }
    return months;
}

// The smallest folder with last year's archives set aside: MAR 1632, then MAR 1633.
const std::vector<std::string> a_year_apart{"1632-MAR", "1633-MAR"};

// A scratch folder in memory when the system has one: the sweep below runs thousands of undos,
// each syncing its files, and a disk makes that slow.
struct scratch {
    fs::path path;
    scratch() {
        static int made = 0;
        const fs::path memory = "/dev/shm";
        const fs::path base = fs::is_directory(memory) && ::access(memory.c_str(), W_OK) == 0
                                  ? memory
                                  : fs::temp_directory_path();
        path =
            base / ("turn-undo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        fs::remove_all(path);
        fs::create_directory(path);
    }
    ~scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;
};

// A copy of a base folder made of hard links, put back to the base after each run by making
// again only the names that changed. The files a run may change in place (the log and the
// record of months, which are cut or appended to, and the lock) are copies, so the base never
// changes.
class linked_copy {
  public:
    linked_copy(const fs::path& base, const fs::path& work) : base_dir_(base), work_(work) {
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
        reset();
    }

    const fs::path& dir() const { return work_; }
    scan_map now() const { return scan(work_, &base_); }
    folder_files contents() const { return view(now(), &base_); }
    folder_files contents(const scan_map& items) const { return view(items, &base_); }

    // One word for what the copy holds now; the same folder gives the same word.
    std::string state(const scan_map& items) const {
        running_fingerprint print;
        for (const auto& [path, s] : items) {
            std::string text = s.text;
            if (path.starts_with("history/month.txt")) { // less the time it was written
                const auto at = text.find("\nwritten ");
                if (at != std::string::npos) {
                    text.erase(at, text.find('\n', at + 1) - at);
                }
            }
            print.add(path);
            print.add(std::string(1, '\0') + s.kind + (s.linked ? "=" : "-"));
            print.add(text);
            print.add(std::string(1, '\0'));
        }
        return print.text();
    }

    void reset() { reset(now()); }

    // items: what the copy holds now.
    void reset(const scan_map& items) {
        std::set<std::string> kept;
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const auto& [path, s] = *it;
            const auto b = base_.items.find(path);
            const bool same =
                b != base_.items.end() && b->second.kind == s.kind &&
                (s.kind == 'd' ||
                 (s.kind == 'f' && (copied_.count(path) != 0 ? s.text == b->second.text
                                                             : s.linked && s.text == path)));
            if (same) {
                kept.insert(path);
            } else if (s.kind == 'd') {
                fs::remove_all(work_ / path);
            } else {
                fs::remove(work_ / path);
            }
        }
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

  private:
    fs::path base_dir_;
    fs::path work_;
    base_files base_;
    const std::set<std::string> copied_{"duels.tqf", "history/months.txt", "history/lock"};
};

// Runs part(k) for k = 0 .. parts-1 in as many processes at once, each on its own folders; the
// failures each part finds are reported here.
void in_parallel(int parts, const fs::path& notes, const std::function<void(int)>& part) {
    // Records a child process's failures for its parent.
    class failure_log : public testing::EmptyTestEventListener {
      public:
        explicit failure_log(std::string* text) : text_(text) {}
        void OnTestPartResult(const testing::TestPartResult& result) override {
            if (result.failed() && text_->size() < 20000) {
                *text_ += std::string(result.file_name() ? result.file_name() : "") + ":" +
                          std::to_string(result.line_number()) + ": " + result.message() + "\n";
            }
        }

      private:
        std::string* text_;
    };
    std::vector<pid_t> children;
    std::fflush(nullptr);
    for (int k = 0; k < parts; ++k) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::string failures;
            testing::UnitTest::GetInstance()->listeners().Append(new failure_log(&failures));
            part(k);
            test::write_file(notes / ("part" + std::to_string(k)), failures);
            std::fflush(nullptr);
            std::_Exit(0);
        }
        children.push_back(pid);
    }
    for (int k = 0; k < parts; ++k) {
        int status = 0;
        ::waitpid(children[static_cast<std::size_t>(k)], &status, 0);
        const fs::path note = notes / ("part" + std::to_string(k));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(note))
            << "part " << k << " did not finish";
        if (fs::exists(note) && !test::read_file(note).empty()) {
            ADD_FAILURE() << "part " << k << ":\n" << test::read_file(note);
        }
    }
}

// One share of the sweep below: the calls from..to of the undo, each made to fail and each the
// end of the process, in a copy of its own.
struct sweep_part {
    const played_folder& f;
    linked_copy work;
    fs::path err_file;
    const folder_files& played;
    const folder_files& before_month; // as before 1633-MAR was played
    folder_files before_two;          // after taking back 1633-FEB too

    enum class left_as { refused, cut_short, taken_back };
    std::map<std::string, left_as> states; // each folder an undo left, finished both ways once
    std::set<std::string> taken_back_states;
    std::map<left_as, int> counts;

    sweep_part(const played_folder& played_months, const fs::path& dir)
        : f(played_months), work(f.dir, dir), err_file(dir.string() + ".err"), played(f.after[12]),
          before_month(f.before[12]), before_two(f.before[11]) {
        // The control file is left as the game master has it, and the orders typed for MAR
        // are kept.
        before_two["CTRL.TQF"] = played.at("CTRL.TQF");
        before_two["history/typed-1633-MAR/"] = "";
        for (const auto& [name, content] : before_month) {
            if (name.starts_with("char") && name.ends_with(".tqf")) {
                before_two["history/typed-1633-MAR/" + name] = content;
            }
        }
    }

    // Finishes the folder the undo left: the folder is as before the month, the page no longer
    // shows it, and the next turn-undo takes back exactly the month before.
    void finish_by_undo(left_as what) {
        if (what != left_as::taken_back) {
            const test::console_run again = undo(work.dir());
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(again.out.rfind("took back 1633-MAR", 0), 0u) << again.out;
            if (what == left_as::cut_short) {
                EXPECT_EQ(again.err.rfind("NOTE taking back the month MAR 1633 was cut short", 0),
                          0u)
                    << again.err;
            }
        }
        const scan_map now = work.now();
        EXPECT_EQ(differences(work.contents(now), before_month), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(work.dir() / "history" / "month.txt"));
        EXPECT_FALSE(page_shows(work.dir(), "1633-MAR"));
        EXPECT_TRUE(page_shows(work.dir(), "1633-FEB"));
        if (taken_back_states.insert(work.state(now)).second) {
            const test::console_run next = undo(work.dir());
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.out.rfind("took back 1633-FEB", 0), 0u) << next.out;
            EXPECT_EQ(differences(work.contents(), before_two), std::vector<std::string>{});
        }
    }

    // turn finishes the undo and plays the month again, to the very same files; a month still
    // in the record it refuses to play twice.
    void finish_by_turn(left_as what) {
        const test::console_run again = test::play_month(work.dir());
        if (what == left_as::refused) {
            EXPECT_EQ(again.status, -1);
            EXPECT_NE(again.err.find("MAR 1633 has already been processed"), std::string::npos)
                << again.err;
            EXPECT_EQ(differences(work.contents(), played), std::vector<std::string>{});
            return;
        }
        EXPECT_EQ(again.status, 0) << again.err;
        if (what == left_as::cut_short) {
            EXPECT_NE(again.err.find("NOTE taking back the month MAR 1633 was cut short"),
                      std::string::npos)
                << again.err;
        }
        EXPECT_EQ(differences(without_times(work.contents()), without_times(played)),
                  std::vector<std::string>{});
        EXPECT_TRUE(page_shows(work.dir(), "1633-MAR"));
    }

    void run(long at, bool crash) {
        SCOPED_TRACE((crash ? "ended at call " : "failure of call ") + std::to_string(at));
        const int status = undo_in_child(work.dir(), at, crash, err_file);
        const std::string err = crash ? std::string() : test::read_file(err_file);
        const scan_map left = work.now();
        const std::string state = work.state(left);
        auto known = states.find(state);
        if (known == states.end()) {
            const folder_files contents = work.contents(left);
            left_as what = left_as::refused;
            if (undoing(work.dir())) {
                what = left_as::cut_short;
            } else if (contents == before_month) {
                what = left_as::taken_back;
            } else {
                // Stopped before it changed anything: the folder is as the month left it.
                EXPECT_EQ(differences(contents, played), std::vector<std::string>{});
            }
            finish_by_undo(what);
            work.reset();
            undo_in_child(work.dir(), at, crash);
            const scan_map again = work.now();
            EXPECT_EQ(work.state(again), state)
                << "the same run, the same folder: "
                << testing::PrintToString(changed_names(again, left));
            finish_by_turn(what);
            work.reset();
            known = states.emplace(state, what).first;
        } else {
            work.reset(left);
        }
        ++counts[known->second];
        if (crash) {
            EXPECT_EQ(status, 86);
        } else if (known->second == left_as::taken_back) {
            EXPECT_EQ(status, 0) << err;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err.find("ERROR"), 0u) << err;
            if (known->second == left_as::cut_short) {
                EXPECT_NE(err.find("run turn-undo again"), std::string::npos) << err;
            }
        }
    }
};

// Every call of the undo of the thirteenth month made to fail, and the process ended at every
// call; each folder so left is then finished once by turn-undo and once by turn. Two processes
// share the calls.
TEST(Undo, EveryCallFailedOrCutShortInTheSecondYearIsFinishedByTurnUndoAndByTurn) {
    scratch root;
    const played_folder f(root.path, second_year(), 2);
    ASSERT_EQ(f.ids.size(), 13u);
    const folder_files& played = f.after[12];
    ASSERT_TRUE(played.count("history/1633-MAR/replaced/char1.MAR")) << "set aside last year's";
    ASSERT_TRUE(page_shows(f.dir, "1633-MAR"));
    long calls = 0;
    {
        linked_copy work(f.dir, root.path / "traced");
        calls = static_cast<long>(traced_undo(work.dir()).size());
        EXPECT_EQ(differences(work.contents(), f.before[12]), std::vector<std::string>{});
        work.reset();
        ASSERT_EQ(work.contents(), played);
    }
    ASSERT_GT(calls, 500);

    const int parts = 2;
    in_parallel(parts, root.path, [&](int k) {
        sweep_part part(f, root.path / ("work" + std::to_string(k)));
        for (long at = 1 + k * calls / parts; at <= (k + 1) * calls / parts; ++at) {
            for (const bool crash : {false, true}) {
                part.run(at, crash);
            }
        }
        test::write_file(root.path / ("counts" + std::to_string(k)),
                         std::to_string(part.counts[sweep_part::left_as::refused]) + " " +
                             std::to_string(part.counts[sweep_part::left_as::cut_short]) + " " +
                             std::to_string(part.counts[sweep_part::left_as::taken_back]) + " " +
                             std::to_string(part.states.size()) + "\n");
    });
    // Every kind of folder the undo can leave was seen and finished.
    std::vector<long> totals(4, 0);
    for (int k = 0; k < parts; ++k) {
        std::istringstream in(test::read_file(root.path / ("counts" + std::to_string(k))));
        for (long& total : totals) {
            long n = 0;
            in >> n;
            total += n;
        }
    }
    EXPECT_EQ(totals[0] + totals[1] + totals[2], 2 * calls);
    EXPECT_GT(totals[0], 100); // refused, nothing changed
    EXPECT_GT(totals[1], 200); // cut short
    EXPECT_GT(totals[2], 0);   // taken back all the same (a failure after the record went)
    EXPECT_GT(totals[3], 50);  // different folders
    // The base was never written through its links.
    EXPECT_EQ(whole(f.dir), played);
}

} // namespace
