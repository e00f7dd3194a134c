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
#include <sstream>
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
        const std::vector<std::string> trace = test::traced_undo(traced);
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

void append_in_place(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << text;
}

// The kept copy made a second name of the folder's file, as campaigns played before kept
// copies were files of their own keep it.
void hard_link_kept(const fs::path& dir, const std::string& name, const std::string& kept) {
    fs::remove(dir / "history/1633-MAR" / kept);
    fs::create_hard_link(dir / name, dir / "history/1633-MAR" / kept);
}

// Where the undo of 1633-MAR stands when a file is found changed.
struct start {
    std::string what;
    std::string cut_at; // empty: a fresh undo; else the call an earlier undo was ended at
    int phase;          // the phases from this on are still to come
};

// Phase 1 begins with a sheet put back, phase 2 with next month's ladies.tqf removed before
// ladies.MAR is renamed back, phase 3 with last year's archives linked back, phase 4 with the
// log cut.
const std::vector<start> starts{
    {"a fresh undo", "", 1},
    {"an undo cut short before it changed anything", "rename history/1633-MAR/replaced/", 1},
    {"an undo cut short once the sheets were back", "unlink ladies.tqf", 2},
    {"an undo cut short once this month's files were back", "link history/1633-MAR/replaced/", 3},
    {"an undo cut short as the log is cut", "truncate duels.tqf", 4},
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
            test::write_file(dir / name, test::read_file(dir / name) + "the game master's line\n");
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
            if (c.phase != 0 && (c.phase < s.phase || (c.phase == s.phase && !c.while_begun))) {
                continue; // taken back already, or perhaps by the undo itself
            }
            SCOPED_TRACE(c.what);
            const fs::path dir = copy_of(base, "undo");
            c.change(dir);
            const snapshot before = exactly(dir);
            const test::console_run run = test::undo_here(dir);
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
            if (s.cut_at.empty()) {
                continue;
            }
            // turn finishes an undo cut short before it plays: the same proof, the same refusal.
            SCOPED_TRACE("finished by turn");
            const fs::path by_turn = copy_of(base, "turn");
            c.change(by_turn);
            const snapshot unplayed = exactly(by_turn);
            const test::console_run month = test::play_month(by_turn);
            EXPECT_NE(month.status, 0) << month.err;
            EXPECT_EQ(differences(exactly(by_turn), unplayed), std::vector<std::string>{});
            // (A missing control file is told on standard output, as the game has it.)
            EXPECT_NE((month.out + month.err).find(c.named), std::string::npos) << month.err;
        }
    }
}

struct in_place_case {
    std::string what;
    std::string cut_at; // the call the earlier undo was ended at
    std::string name;   // the file edited in place
    std::string kept;   // its kept copy, made the same file
    bool then_deleted = false;
};

// An undo cut short, then a file it has not yet taken back edited in place, where its kept copy
// is a second name of it: the fingerprint alone shows the edit, and the undo finished must not
// take the file back over it, nor point to that kept copy as the way back.
TEST(UndoProof, AnUndoFinishedAfterACutNeverOverwritesAnEditMadeInPlace) {
    test::temp_dir root;
    const fs::path played = a_year_apart(root.path());
    const std::string phase_one = "rename history/1633-MAR/replaced/";
    const std::vector<in_place_case> cases{
        {"a results sheet", phase_one, "char3.res", "char3.res"},
        {"the gossip sheet", phase_one, "gossip.MAR", "gossip.MAR"},
        {"an archive before the sheets are back", phase_one, "char4.MAR", "char4.tqf"},
        {"an archive once the sheets are back", "unlink ladies.tqf", "char5.MAR", "char5.tqf"},
        {"an archive while the archives go back", "unlink char2.tqf", "char6.MAR", "char6.tqf"},
        {"an archive edited, then deleted", "unlink char2.tqf", "char7.MAR", "char7.tqf", true},
    };
    for (const in_place_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = cut_short_at(played, c.cut_at);
        hard_link_kept(dir, c.name, c.kept);
        append_in_place(dir / c.name, "the game master's own line\n");
        const std::string edited = test::read_file(dir / c.name);
        if (c.then_deleted) {
            fs::remove(dir / c.name);
        }
        const snapshot before = exactly(dir);
        const test::console_run run = test::undo_here(dir);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(differences(exactly(dir), before), std::vector<std::string>{});
        EXPECT_TRUE(undoing(dir));
        const std::string kept = "history/1633-MAR/" + c.kept;
        if (c.then_deleted) {
            // The kept copy carries the edit, so it is not offered.
            EXPECT_NE(run.err.find(c.name + " is missing, and " + c.kept + " is not the " + c.kept +
                                   " 1633-MAR read, nor is its copy kept in " + kept +
                                   ", which no longer matches its fingerprint"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("but no copy kept there holds " + c.kept), std::string::npos)
                << run.err;
            continue;
        }
        EXPECT_EQ(test::read_file(dir / c.name), edited);
        EXPECT_NE(run.err.find(c.name +
                               " has changed since 1633-MAR was played: it was changed in "
                               "place, and its copy kept in " +
                               kept + " is the same file, so it carries the change too"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("but no copy kept there holds " + c.name), std::string::npos)
            << run.err;
    }
}

struct lost_copy_case {
    std::string what;
    std::string name; // the file edited
    std::string kept; // its kept copy
    enum class edited { in_place, both_alike, copy_only, copy_gone } how;
    std::string said;
};

// A file changed since the month whose kept copy carries the change too: turn-undo says so, and
// points the game master to no kept copy for it; once he takes his change out, it goes.
TEST(UndoProof, AKeptCopyThatCarriesTheChangeIsNeverOfferedAsTheWayBack) {
    test::temp_dir root;
    const fs::path played = a_year_apart(root.path());
    const std::string same =
        " is the same file, so it carries the change too; take the change out of ";
    const std::vector<lost_copy_case> cases{
        {"a results sheet appended to in place", "char1.res", "char1.res",
         lost_copy_case::edited::in_place,
         "char1.res has changed since 1633-MAR was played: it was changed in place, and its copy "
         "kept in history/1633-MAR/char1.res" +
             same + "char1.res by hand"},
        {"the summary list appended to in place", "MAR.LIS", "MAR.LIS",
         lost_copy_case::edited::in_place,
         "MAR.LIS has changed since 1633-MAR was played: it was changed in place, and its copy "
         "kept in history/1633-MAR/MAR.LIS" +
             same + "MAR.LIS by hand"},
        {"an archive appended to in place", "char1.MAR", "char1.tqf",
         lost_copy_case::edited::in_place,
         "char1.MAR has changed since 1633-MAR was played: it was changed in place, and its copy "
         "kept in history/1633-MAR/char1.tqf" +
             same + "char1.MAR by hand"},
        {"a sheet and its kept copy edited alike", "char2.res", "char2.res",
         lost_copy_case::edited::both_alike,
         "char2.res has changed since 1633-MAR was played, and its copy kept in "
         "history/1633-MAR/char2.res no longer matches its fingerprint in history/months.txt "
         "either, so it cannot put it back; take the change out of char2.res and of that copy "
         "by hand"},
        // The file is as the month left it: the kept copy is mended from it.
        {"only the kept copy edited", "char3.res", "char3.res", lost_copy_case::edited::copy_only,
         "the copy of char3.res kept in history/1633-MAR/char3.res has changed since 1633-MAR was "
         "played (it no longer matches its fingerprint in history/months.txt, but char3.res "
         "does); put the copy back as char3.res is now"},
        {"the kept copy gone", "char5.res", "char5.res", lost_copy_case::edited::copy_gone,
         "history/1633-MAR/char5.res is missing, so nothing tells whether char5.res is the one "
         "the month left"},
    };
    for (const lost_copy_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = copy_of(played, "undo");
        const std::string month_wrote = test::read_file(dir / c.name);
        using how = lost_copy_case::edited;
        if (c.how == how::in_place) {
            hard_link_kept(dir, c.name, c.kept);
        } else if (c.how == how::copy_gone) {
            fs::remove(dir / "history/1633-MAR" / c.kept);
        } else {
            append_in_place(dir / "history/1633-MAR" / c.kept, "a line added by hand\n");
        }
        if (c.how == how::in_place || c.how == how::both_alike) {
            append_in_place(dir / c.name, "a line added by hand\n");
        }
        const snapshot before = exactly(dir);
        const test::console_run run = test::undo_here(dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(differences(exactly(dir), before), std::vector<std::string>{});
        EXPECT_EQ(run.err.rfind("ERROR turn-undo: " + c.said + "\n", 0), 0u) << run.err;
        // The last line points to the kept month, but not for a file no copy there holds.
        EXPECT_NE(run.err.find("ERROR turn-undo: 1633-MAR is not taken back; nothing was changed. "
                               "Put the files named above back as the month left them (its "
                               "files are kept in history/1633-MAR" +
                               (c.how == how::copy_only ? std::string()
                                                        : ", but no copy kept there holds " +
                                                              c.name + " as the month left it") +
                               ") and run again\n"),
                  std::string::npos)
            << run.err;
        // The change taken out by hand, in place (of the kept copy too), the undo goes.
        for (const fs::path& file : {dir / c.name, dir / "history/1633-MAR" / c.kept}) {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << month_wrote;
        }
        const test::console_run again = test::undo_here(dir);
        EXPECT_EQ(again.status, 0) << again.err;
    }
}

// The folder a name lies in: "." for the game folder's files.
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The names a traced call changes ("link a b": both folders), and the file whose bytes it wrote.
struct traced_change {
    std::vector<std::string> folders;
    std::string written;
};
traced_change change_of(const std::string& call) {
    std::istringstream words(call);
    std::string op;
    std::string a;
    std::string b;
    words >> op >> a >> b;
    traced_change change;
    if (op == "unlink" || op == "rmdir" || op == "mkdir") {
        change.folders = {folder_of(a)};
    } else if (op == "link" || op == "rename" || op == "hardlink") {
        change.folders = {folder_of(a), folder_of(b)};
    } else if (op == "write") {
        change.written = a;
    }
    return change;
}

// Each phase of the undo is on the disk before the record moves to the next: every file it
// wrote synced, then every folder whose names it changed, each after its last change. A power
// cut after the record moved on could otherwise lose a step the record says is done.
TEST(UndoProof, EachPhaseIsSyncedBeforeTheRecordMovesOn) {
    test::temp_dir root;
    const fs::path played = a_year_apart(root.path());
    ASSERT_FALSE(test::read_file(played / "history/1633-MAR/duels.tqf").empty())
        << "the month fought duels, so the log is cut back";
    const fs::path dir = copy_of(played, "undo");
    // Orders typed for the next month: the undo writes them into the record of orders.
    const std::string line = test::string_lines(test::read_file(dir / "char3.tqf")).at(3);
    test::edit_value(dir / "char3.tqf", 4, line.substr(0, line.find_first_of(" \t:")) + ":CAR");
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "where the file system is synced at once" : "file by file");
        const fs::path work = copy_of(dir, "traced");
        disk::set_batched_sync(batched);
        const std::vector<std::string> trace = test::traced_undo(work);
        disk::set_batched_sync(true);
        const std::string record_moves = "rename history/month.txt.new history/month.txt";
        std::vector<std::size_t> moves;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            if (trace[k] == record_moves) {
                moves.push_back(k);
            }
        }
        ASSERT_NE(std::find(trace.begin(), trace.end(), "write history/orders.txt.new"),
                  trace.end());
        // The record in state undoing, then after each of the four phases.
        ASSERT_EQ(moves.size(), 5u) << testing::PrintToString(trace);
        // And the last part: the month forgotten and its folder removed before the record goes.
        const auto gone = std::find(trace.begin(), trace.end(), "unlink history/month.txt");
        ASSERT_NE(gone, trace.end());
        moves.push_back(static_cast<std::size_t>(gone - trace.begin()));
        for (std::size_t phase = 1; phase < moves.size(); ++phase) {
            SCOPED_TRACE(phase < 5 ? "phase " + std::to_string(phase) : std::string("the end"));
            std::map<std::string, std::size_t> folders; // each changed folder, its last change
            std::map<std::string, std::size_t> written; // each file written, when
            bool synced_all = true;
            bool cut = false; // the log cut back, which syncs the file itself
            for (std::size_t k = moves[phase - 1] + 1; k < moves[phase]; ++k) {
                // The file of the months' summaries is made again from the kept months
                // whenever it is not whole: it is never synced.
                if (trace[k].find("history/page-months.txt") != std::string::npos) {
                    continue;
                }
                const traced_change change = change_of(trace[k]);
                for (const std::string& folder : change.folders) {
                    folders[folder] = k;
                }
                if (!change.written.empty()) {
                    written[change.written] = k;
                }
                cut = cut || trace[k].starts_with("truncate duels.tqf");
            }
            EXPECT_FALSE(folders.empty() && written.empty() && !cut) << "the phase changes nothing";
            const auto synced_after = [&](const std::string& call, std::size_t after) {
                for (std::size_t k = after + 1; k < moves[phase]; ++k) {
                    if (trace[k] == call) {
                        return true;
                    }
                }
                return false;
            };
            for (const auto& [file, at] : written) {
                EXPECT_TRUE(synced_after("sync " + file, at)) << file << " is never synced";
                synced_all = synced_all && synced_after("sync " + file, at);
            }
            for (const auto& [folder, at] : folders) {
                // A folder removed with what it holds has nothing left to sync.
                const bool removed =
                    std::find(trace.begin() + static_cast<long>(at),
                              trace.begin() + static_cast<long>(moves[phase]),
                              "rmdir " + folder) != trace.begin() + static_cast<long>(moves[phase]);
                EXPECT_TRUE(removed || synced_after("syncdir " + folder, at))
                    << folder << " is not synced after its last change, " << trace[at];
            }
            EXPECT_TRUE(synced_all);
        }
    }
}

} // namespace
