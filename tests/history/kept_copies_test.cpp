// The kept month's copies: every file kept under history/ is a file of its own, made durable
// before the record names it, so that no edit made in place after the month (an appended sheet,
// an archive, the list, next month's orders) changes history. The one second name left, the
// record of the month before kept while a month is put in place, is a copy where no link can be
// made, and the month ends the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sys/stat.h>

#include "base/dice.hpp"
#include "data/disk.hpp"
#include "support/fixture.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;

// The one kept month of a folder played once: "history/<year>-<MON>".
fs::path kept_month(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir / "history")) {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.size() == 8 && name[4] == '-') {
            return entry.path();
        }
    }
    ADD_FAILURE() << "no kept month in " << dir / "history";
    return dir / "history" / "none";
}

// Every file below a folder with its bytes.
folder_files files_below(const fs::path& dir) {
    folder_files files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), dir).generic_string()] = test::read_file(entry.path());
        }
    }
    return files;
}

ino_t inode_of(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_ino;
}

// The month of the example campaign played in this process, each file-system call traced.
// batched false: every file synced on its own, as on a system without a sync of the whole file
// system.
std::vector<std::string> play_traced(const fs::path& dir, long fault_at = 0, bool batched = true) {
    std::vector<std::string> trace;
    test::state_guard guard;
    set_dice(nullptr);
    test::enter(dir);
    disk::set_batched_sync(batched);
    disk::set_fault(fault_at, false);
    disk::set_trace(&trace);
    EXPECT_EQ(run_turn(), 0) << guard.err.str();
    disk::set_trace(nullptr);
    disk::set_fault(0, false);
    return trace;
}

// The archive names of the month: this month's files renamed (charK.tqf -> charK.<MON>).
std::vector<std::pair<std::string, std::string>> archives(const fs::path& dir,
                                                          const std::string& mon) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const fs::path name = entry.path().filename();
        if (name.extension() == "." + mon) {
            fs::path input = name;
            input.replace_extension(".tqf");
            if (fs::exists(dir / input)) {
                pairs.emplace_back(input.string(), name.string());
            }
        }
    }
    return pairs;
}

// Whether this system makes a batch of files durable at once (one sync of the file system).
bool batch_defers(const fs::path& dir) {
    disk::sync_batch batch;
    batch.begin(dir.string());
    return batch.deferred();
}

TEST(KeptCopies, EveryKeptCopyIsAFileOfItsOwnMadeDurable) {
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "synced at once" : "synced file by file");
        test::temp_dir dir;
        test::copy_campaign(dir.path());
        const bool at_once = batched && batch_defers(dir.path());
        const std::vector<std::string> trace = play_traced(dir.path(), 0, batched);
        const fs::path kept = kept_month(dir.path());
        const std::string mon = kept.filename().string().substr(5);
        const auto traced = [&](const std::string& call) {
            return std::find(trace.begin(), trace.end(), call) != trace.end();
        };
        // Synced on its own, or with all of history/work at once (and then no file on its own).
        const auto made_durable = [&](const std::string& path) {
            return at_once ? traced("syncfs history/work") && !traced("sync " + path)
                           : traced("sync " + path);
        };
        EXPECT_FALSE(std::any_of(trace.begin(), trace.end(), [](const std::string& call) {
            return call.starts_with("hardlink ");
        }));
        // The sheets, the gossip sheet and the list: the same bytes in two files.
        int sheets = 0;
        for (const auto& entry : fs::directory_iterator(kept)) {
            const std::string name = entry.path().filename().string();
            const bool sheet =
                name.ends_with(".res") || name == "gossip." + mon || name == mon + ".LIS";
            if (!entry.is_regular_file() || !sheet) {
                continue;
            }
            SCOPED_TRACE(name);
            EXPECT_FALSE(disk::same_file((dir / name).string(), entry.path().string()));
            EXPECT_EQ(test::read_file(dir / name), test::read_file(entry.path()));
            EXPECT_TRUE(made_durable("history/work/keep/" + name));
            EXPECT_TRUE(made_durable("history/work/new/" + name));
            ++sheets;
        }
        EXPECT_GE(sheets, 3);
        // This month's files, now the archives, beside the copies of what the month read.
        const auto pairs = archives(dir.path(), mon);
        ASSERT_FALSE(pairs.empty());
        for (const auto& [input, archive] : pairs) {
            SCOPED_TRACE(archive);
            EXPECT_FALSE(disk::same_file((dir / archive).string(), (kept / input).string()));
            EXPECT_EQ(test::read_file(dir / archive), test::read_file(kept / input));
            EXPECT_TRUE(made_durable("history/work/keep/" + input));
            // Next month's file is a file of its own beside its kept copy, which was synced.
            EXPECT_FALSE(disk::same_file((dir / input).string(), (kept / "next" / input).string()));
            EXPECT_EQ(test::read_file(dir / input), test::read_file(kept / "next" / input));
            EXPECT_TRUE(made_durable("history/work/keep/next/" + input));
        }
        // The control file stays in place: its kept copy is a copy.
        EXPECT_FALSE(disk::same_file((dir / "CTRL.TQF").string(), (kept / "CTRL.TQF").string()));
        EXPECT_TRUE(made_durable("history/work/keep/CTRL.TQF"));
    }
}

TEST(KeptCopies, AnEditMadeInPlaceAfterTheMonthLeavesTheKeptMonthAsItWas) {
    struct edit {
        const char* name;
        const char* text; // written over the file's bytes, in the same file
        bool append;
    };
    const edit edits[] = {
        {"char1.tqf", "edited orders\n", false}, // next month's file
        {"CTRL.TQF", "edited control file\n", false},
        {"ladies.tqf", "edited ladies\n", false},
        {"duels.tqf", "a duel added by hand\n", true},
        {"char1.res", "a note on the sheet\n", true},
        {"char1.MAR", "a note on the archive\n", true},
        {"ladies.MAR", "edited archive\n", false},
        {"gossip.MAR", "more gossip\n", true},
        {"MAR.LIS", "a line of the list\n", true},
    };
    for (const edit& e : edits) {
        SCOPED_TRACE(e.name);
        test::temp_dir dir;
        test::copy_campaign(dir.path());
        play_traced(dir.path());
        const fs::path kept = kept_month(dir.path());
        const folder_files history = files_below(kept);
        const fs::path file = dir / e.name;
        ASSERT_TRUE(fs::exists(file));
        const ino_t before = inode_of(file);
        {
            std::ofstream out(file, e.append ? std::ios::binary | std::ios::app
                                             : std::ios::binary | std::ios::trunc);
            out << e.text;
            ASSERT_TRUE(out.good());
        }
        ASSERT_EQ(inode_of(file), before); // the same file, rewritten in place
        EXPECT_EQ(files_below(kept), history);
    }
}

// The example campaign with its first month played and the second set.
void second_month(const fs::path& dir) {
    test::copy_campaign(dir);
    play_traced(dir);
    ASSERT_EQ(test::run_program(dir, TURN_MONTH_EXE).status, 0);
}

TEST(KeptCopies, WhereALinkCannotBeMadeTheCopyEndsTheMonthTheSame) {
    test::temp_dir base;
    second_month(base.path());
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "synced at once" : "synced file by file");
        test::temp_dir played;
        fs::copy(base.path(), played.path(), fs::copy_options::recursive);
        const bool at_once = batched && batch_defers(played.path());
        const std::vector<std::string> trace = play_traced(played.path(), 0, batched);
        const folder_files complete = test::whole_folder(played.path());
        // The one link the month makes: the record of the month before, kept while it works.
        std::vector<long> links;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            if (trace[k].starts_with("hardlink ")) {
                links.push_back(static_cast<long>(k) + 1);
            }
        }
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(trace[static_cast<std::size_t>(links.front() - 1)],
                  "hardlink history/month.txt history/work/month.txt");
        for (const long at : links) {
            SCOPED_TRACE(trace[static_cast<std::size_t>(at - 1)]);
            test::temp_dir dir;
            fs::copy(base.path(), dir.path(), fs::copy_options::recursive);
            const std::vector<std::string> faulted = play_traced(dir.path(), at, batched);
            EXPECT_EQ(test::whole_folder(dir.path()), complete);
            // The name whose link failed holds a copy of its own, written and synced (on its own,
            // or by the one sync of history/work after it).
            const std::string call = trace[static_cast<std::size_t>(at - 1)];
            const std::string target = call.substr(call.rfind(' ') + 1);
            const auto position = [&](const std::string& traced) {
                return std::find(faulted.begin(), faulted.end(), traced) - faulted.begin();
            };
            const auto end = faulted.end() - faulted.begin();
            EXPECT_LT(position("open " + target), end);
            if (at_once) {
                EXPECT_LT(position("open " + target), position("syncfs history/work"));
                EXPECT_LT(position("syncfs history/work"), end);
            } else {
                EXPECT_LT(position("sync " + target), end);
            }
        }
    }
}

} // namespace
