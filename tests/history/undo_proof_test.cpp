// turn-undo proves every step before it changes anything: a file not as the month left it is
// refused with the folder exactly as it was, whether the undo starts or finishes one cut short;
// an edit made in place after the cut is never overwritten; each phase is on the disk before the
// record moves to the next; and a kept copy that carries an edit too is never offered as the way
// back.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>

#include "data/disk.hpp"
#include "history/undo.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;
using snapshot = std::map<std::string, std::string>;

// Every name below a folder, history/ included and nothing left out: its kind, its inode (a file
// put back with the same bytes is another file) and its bytes, links never followed.
snapshot exactly(const fs::path& dir) {
    snapshot files;
    for (auto entry = fs::recursive_directory_iterator(dir);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = fs::relative(entry->path(), dir).generic_string();
        struct stat info {};
        ::lstat(entry->path().c_str(), &info);
        const std::string inode = " inode " + std::to_string(info.st_ino) + " ";
        if (entry->is_symlink()) {
            files[name] = "link" + inode + fs::read_symlink(entry->path()).string();
        } else if (entry->is_directory()) {
            files[name] = "folder" + inode;
        } else {
            files[name] = "file" + inode + test::read_file(entry->path());
        }
    }
    return files;
}

std::vector<std::string> differences(const snapshot& a, const snapshot& b) {
    return test::differences(a, b);
}

void set_month(const fs::path& dir, const std::string& id) {
    std::vector<std::string> lines = test::string_lines(test::read_file(dir / "CTRL.TQF"));
    lines[3] = id.substr(5) + std::string(21, ' ') + "month being played";
    lines[4] = id.substr(0, 4) + std::string(20, ' ') + "year";
    test::write_file(dir / "CTRL.TQF", test::joined_lines(lines));
}

// MAR 1632, then MAR 1633 with new orders: the second month replaces the sheets, sets last
// year's archives aside, fights duels and writes next month's files.
fs::path a_year_apart(const fs::path& root) {
    const fs::path dir = root / "played";
    fs::create_directory(dir);
    test::copy_campaign(dir);
    for (const char* id : {"1632-MAR", "1633-MAR"}) {
        set_month(dir, id);
        if (std::string(id) == "1633-MAR") {
            test::enter_random_orders(dir, 502u);
        }
        const test::console_run run = test::play_month(dir);
        EXPECT_EQ(run.status, 0) << id << ": " << run.err;
    }
    return dir;
}

fs::path copy_of(const fs::path& dir, const std::string& name) {
    const fs::path to = dir.parent_path() / name;
    fs::remove_all(to);
    fs::copy(dir, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return to;
}

test::console_run undo(const fs::path& dir) {
    test::state_guard guard;
    test::enter(dir);
    test::console_run run;
    run.status = run_undo({});
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// The calls of an undo run to its end.
std::vector<std::string> traced_undo(const fs::path& dir) {
    std::vector<std::string> trace;
    test::state_guard guard;
    test::enter(dir);
    disk::set_trace(&trace);
    EXPECT_EQ(run_undo({}), 0) << guard.err.str();
    disk::set_trace(nullptr);
    return trace;
}

bool undoing(const fs::path& dir) {
    const fs::path record = dir / "history" / "month.txt";
    return fs::exists(record) &&
           test::read_file(record).find("state undoing\n") != std::string::npos;
}

// A copy of the played folder with an undo ended at the first call that starts with `call`.
fs::path cut_short_at(const fs::path& played, const std::string& call) {
    long at = 0;
    {
        const fs::path traced = copy_of(played, "traced");
        const std::vector<std::string> trace = traced_undo(traced);
        const auto found = std::find_if(trace.begin(), trace.end(), [&](const std::string& t) {
            return t.rfind(call, 0) == 0;
        });
        EXPECT_NE(found, trace.end()) << "no call " << call;
        at = static_cast<long>(found - trace.begin()) + 1;
        fs::remove_all(traced);
    }
    const fs::path dir = copy_of(played, "cut");
    EXPECT_EQ(test::undo_in_child(dir, at, true), 86);
    EXPECT_TRUE(undoing(dir));
    return dir;
}

// Where the undo of 1633-MAR stands when a file is found changed.
struct start {
    std::string what;
    std::string cut_at; // empty: a fresh undo; else the call an earlier undo was ended at
    int phase;          // the phases from this on are still to come
};

// The phase 1 begins with the sheets put back, phase 2 with next month's ladies.tqf removed
// before ladies.MAR is renamed back.
const std::vector<start> starts{
    {"a fresh undo", "", 1},
    {"an undo cut short before it changed anything", "rename history/1633-MAR/replaced/", 1},
    {"an undo cut short once the sheets were back", "unlink ladies.tqf", 2},
};

struct refusal_case {
    std::string what;
    int phase; // the phase that takes the file back (0: none)
    std::function<void(const fs::path&)> change;
    std::string named; // the refusal names it so
    // Also when the phase that takes it back was begun: a name the undo itself may have left
    // free is not refused then.
    bool while_begun = true;
};

TEST(UndoProof, AFileNotAsTheMonthLeftItIsRefusedBeforeAnythingChanges) {
    test::temp_dir root;
    const fs::path played = a_year_apart(root.path());
    ASSERT_FALSE(test::read_file(played / "history/1633-MAR/duels.tqf").empty())
        << "the month fought duels";
    const auto append = [](const std::string& name) {
        return [name](const fs::path& dir) {
            test::write_file(dir / name, test::read_file(dir / name) + "a line of the gm's\n");
        };
    };
    const auto remove = [](const std::string& name) {
        return [name](const fs::path& dir) { fs::remove(dir / name); };
    };
    const std::vector<refusal_case> cases{
        {"a results sheet deleted", 1, remove("char3.res"), "char3.res"},
        {"a results sheet changed", 1, append("char4.res"), "char4.res"},
        {"the gossip sheet deleted", 1, remove("gossip.MAR"), "gossip.MAR"},
        {"the summary list changed", 1, append("MAR.LIS"), "MAR.LIS"},
        {"the ladies file of next month changed", 2, append("ladies.tqf"), "ladies.tqf:"},
        {"a character file of next month changed", 2,
         [](const fs::path& dir) { test::edit_value(dir / "char3.tqf", 12, "COLONEL"); },
         "char3.tqf:12:"},
        {"a character file of next month deleted", 2, remove("char6.tqf"), "char6.tqf", false},
        {"an archive changed", 2, append("char7.MAR"), "char7.MAR"},
        {"the duel log deleted", 4, remove("duels.tqf"), "duels.tqf"},
        {"the duel log changed", 4, append("duels.tqf"), "duels.tqf"},
        {"the control file deleted", 0, remove("CTRL.TQF"), "CTRL.TQF"},
    };
    for (const start& s : starts) {
        SCOPED_TRACE(s.what);
        const fs::path base = s.cut_at.empty() ? played : cut_short_at(played, s.cut_at);
        for (const refusal_case& c : cases) {
            if (c.phase != 0 &&
                (c.phase < s.phase || (c.phase == s.phase && s.phase > 1 && !c.while_begun))) {
                continue; // taken back already, or perhaps by the undo itself
            }
            SCOPED_TRACE(c.what);
            const fs::path dir = copy_of(base, "undo");
            c.change(dir);
            const snapshot before = exactly(dir);
            const test::console_run run = undo(dir);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(differences(exactly(dir), before), std::vector<std::string>{});
            EXPECT_EQ(run.err.rfind("ERROR ", 0), 0u) << run.err;
            EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
            if (c.phase != 0) {
                // What mends it, and how to go on.
                EXPECT_NE(run.err.find("back as the month left them"), std::string::npos)
                    << run.err;
                EXPECT_NE(run.err.find(s.cut_at.empty() ? "and run again" : "run turn-undo again"),
                          std::string::npos)
                    << run.err;
            }
        }
    }
}

} // namespace
