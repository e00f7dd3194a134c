// The month all or nothing: a failure or the end of the process at any single file-system call
// of a busy month leaves the folder as it was before the month (a stop), or a folder that the
// next turn puts back and then plays to the very same month (a crash).
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/disk.hpp"
#include "history/month_record.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "support/sweep.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;

// Every file of the folder but the program's own record.
folder_files take(const fs::path& dir) {
    return test::folder_contents(dir);
}

void copy_files(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), to / entry.path().filename());
        }
    }
}

// A second month of a generated campaign: the log, the sheets and last month's archives exist,
// and the orders bring challenges, enemies, courting and gambling.
void make_busy_month(const fs::path& dir) {
    test::campaign_options options;
    options.seed = 12;
    options.characters = 6;
    options.ladies = 4;
    test::generate_campaign(dir, options);
    test::enter_random_orders(dir, 98);
    ASSERT_EQ(test::turn_in_child(dir, 0, false).status, 0);
    fs::remove_all(dir / "history");
    test::advance_month(dir);
    test::enter_random_orders(dir, 99);
}

// In memory when the system has one: the sweep below plays the month over a thousand times, each
// run syncing its files.
struct busy_month {
    test::scratch scratch;
    const fs::path& root = scratch.path;
    fs::path base = root / "base";
    folder_files before;
    folder_files complete;
    folder_files complete_history; // history/ as well
    std::string console;
    long calls = 0;

    // batched false: every file synced on its own, as where the file system is not synced at once.
    explicit busy_month(bool batched = true) {
        fs::create_directory(base);
        make_busy_month(base);
        before = take(base);
        const fs::path reference = root / "reference";
        fs::create_directory(reference);
        copy_files(base, reference);
        // Counts the calls of an uninterrupted month (a fault point far beyond the last call).
        {
            test::state_guard guard;
            set_dice(nullptr);
            test::enter(reference);
            disk::set_batched_sync(batched);
            disk::set_fault(1L << 40, false);
            EXPECT_EQ(run_turn(), 0) << guard.err.str();
            calls = disk::calls_counted();
            disk::set_fault(0, false);
            console = guard.out.str();
        }
        complete = take(reference);
        complete_history = test::whole_folder(reference);
    }
};

// One shard of the sweep, the files synced at once where the system can, or file by file.
void sweep_shard(int shard, bool batched, const std::string& sweep) {
    busy_month month(batched);
    // The children forked below inherit it.
    disk::set_batched_sync(batched);
    ASSERT_GT(month.complete.at("duels.tqf").size(), month.before.at("duels.tqf").size())
        << "the month must fight duels";
    ASSERT_GT(month.calls, 100);
    int stopped = 0;
    int completed = 0;
    int recovered = 0;
    long runs = 0;
    for (const long at : test::shard_calls(month.calls, shard)) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "process ended at call " : "failure of call ") +
                         std::to_string(at));
            ++runs;
            const fs::path dir = month.root / ("run" + std::to_string(at) + (crash ? "c" : "f"));
            fs::create_directory(dir);
            copy_files(month.base, dir);
            const test::child_run first = test::turn_in_child(dir, at, crash);
            const folder_files after = take(dir);
            if (!crash) {
                if (after == month.before) {
                    EXPECT_NE(first.status, 0);
                    // Nothing of the month under history/ either: no record, no kept month.
                    EXPECT_FALSE(fs::exists(dir / "history" / "month.txt"));
                    EXPECT_FALSE(fs::exists(dir / "history" / "months.txt"));
                    EXPECT_EQ(test::without_warning_notes(first.err).rfind("ERROR", 0), 0u)
                        << first.err;
                    EXPECT_FALSE(fs::exists(dir / "history" / "month.txt.new"));
                    EXPECT_FALSE(fs::exists(dir / "history" / "work"));
                    ++stopped;
                } else {
                    // Only a failure after the month was complete (its clean-up) lets it end.
                    EXPECT_EQ(after, month.complete);
                    EXPECT_EQ(first.status, 0) << first.err;
                    EXPECT_EQ(first.out, month.console);
                    ++completed;
                    fs::remove_all(dir);
                    continue;
                }
            } else {
                EXPECT_EQ(first.status, 86) << first.err;
            }
            // The next turn puts back what was cut short and plays the same month again, or
            // finds it complete and refuses to play it twice.
            const test::child_run again = test::turn_in_child(dir, 0, false);
            const folder_files replayed = take(dir);
            EXPECT_EQ(replayed, month.complete) << first.err << again.err;
            // history/ too: the kept month, the record of months, the letters and the page.
            EXPECT_TRUE(test::whole_folder(dir) == month.complete_history)
                << first.err << again.err;
            if (again.status == 0) {
                EXPECT_EQ(again.out, month.console);
                // Besides the warnings of the month's orders, shown before every month.
                const std::string said = test::without_warning_notes(again.err);
                if (!said.empty()) {
                    EXPECT_EQ(said.rfind("NOTE the month APR", 0), 0u) << again.err;
                    ++recovered;
                }
            } else {
                EXPECT_NE(again.err.find("has already been processed"), std::string::npos)
                    << again.err;
            }
            EXPECT_FALSE(fs::exists(dir / "history" / "work"));
            fs::remove_all(dir);
        }
    }
    disk::set_batched_sync(true);
    test::save_shard_counts(
        sweep, shard,
        {{"calls", month.calls}, {"runs", runs}, {"stopped", stopped}, {"recovered", recovered}});
    testing::Test::RecordProperty("calls", static_cast<int>(month.calls));
}

void expect_every_outcome(const std::string& sweep) {
    const std::vector<test::sweep_counts> shards = test::shard_counts(sweep);
    test::expect_every_call_swept(shards);
    // The table covers every kind of outcome.
    EXPECT_GT(test::total(shards, "stopped"), 50);
    EXPECT_GT(test::total(shards, "recovered"), 10);
}

// Cut into shards that run side by side; each shard plays the busy month once for itself.
class MonthRecordSweep : public testing::TestWithParam<int> {};

TEST_P(MonthRecordSweep, EveryCallOfABusyMonthFailedOrCutShort) {
    sweep_shard(GetParam(), true, "MonthRecordSweep");
}

INSTANTIATE_TEST_SUITE_P(Shards, MonthRecordSweep, testing::Range(0, test::sweep_shards));

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class MonthRecordSweepTotals : public testing::TestWithParam<int> {};

TEST_P(MonthRecordSweepTotals, EveryKindOfOutcomeWasSeen) {
    expect_every_outcome("MonthRecordSweep");
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, MonthRecordSweepTotals,
                         testing::Values(test::sweep_shards));

// The same with every file synced on its own, as on Windows and where the file system is not
// synced at once: each of those syncs a point of its own to fail or to end at.
class MonthRecordFileByFileSweep : public testing::TestWithParam<int> {};

TEST_P(MonthRecordFileByFileSweep, EveryCallOfABusyMonthFailedOrCutShort) {
    sweep_shard(GetParam(), false, "MonthRecordFileByFileSweep");
}

INSTANTIATE_TEST_SUITE_P(Shards, MonthRecordFileByFileSweep, testing::Range(0, test::sweep_shards));

class MonthRecordFileByFileSweepTotals : public testing::TestWithParam<int> {};

TEST_P(MonthRecordFileByFileSweepTotals, EveryKindOfOutcomeWasSeen) {
    expect_every_outcome("MonthRecordFileByFileSweep");
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, MonthRecordFileByFileSweepTotals,
                         testing::Values(test::sweep_shards));

// Whether this system makes a batch of files durable at once (one sync of the file system).
bool batch_defers(const fs::path& dir) {
    disk::sync_batch batch;
    batch.begin(dir.string());
    return batch.deferred();
}

TEST(MonthRecord, EachFileIsSyncedBeforeItsRenameAndTheFolderAfter) {
    busy_month month;
    // File by file, as on a system without a sync of the whole file system, and at once.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "synced at once" : "synced file by file");
        const fs::path dir = month.root / (batched ? "traced-at-once" : "traced");
        fs::create_directory(dir);
        copy_files(month.base, dir);
        const bool at_once = batched && batch_defers(dir);
        std::vector<std::string> trace;
        {
            test::state_guard guard;
            set_dice(nullptr);
            test::enter(dir);
            disk::set_batched_sync(batched);
            disk::set_trace(&trace);
            EXPECT_EQ(run_turn(), 0);
            disk::set_trace(nullptr);
        }
        const auto position = [&](const std::string& call) {
            const auto found = std::find(trace.begin(), trace.end(), call);
            return found == trace.end() ? -1 : static_cast<int>(found - trace.begin());
        };
        const auto last_of = [&](const std::string& prefix) {
            int last = -1;
            for (std::size_t k = 0; k < trace.size(); ++k) {
                if (trace[k].rfind(prefix, 0) == 0) {
                    last = static_cast<int>(k);
                }
            }
            return last;
        };
        const int record = position("rename history/month.txt.new history/month.txt");
        ASSERT_GE(record, 0);
        const int record_synced = position("sync history/month.txt.new");
        EXPECT_GE(record_synced, 0);
        EXPECT_LT(record_synced, record);
        // The folders of the new files, up to history/, are synced before the record names them,
        // and the record's own folder right after its rename; or the whole file system at once,
        // after the last file under history/work was written and before the record.
        const int at_once_synced = position("syncfs history/work");
        if (at_once) {
            EXPECT_GE(at_once_synced, 0);
            EXPECT_LT(at_once_synced, record_synced);
            for (std::size_t k = 0; k < trace.size(); ++k) {
                if (trace[k].starts_with("write history/work/")) {
                    EXPECT_LT(static_cast<int>(k), at_once_synced) << trace[k];
                }
                // Before the record: set-aside files are synced with their folder after it.
                if (static_cast<int>(k) < record) {
                    EXPECT_FALSE(trace[k].starts_with("sync history/work")) << trace[k];
                    EXPECT_FALSE(trace[k].starts_with("syncdir history/work")) << trace[k];
                }
            }
        } else {
            EXPECT_EQ(at_once_synced, -1);
            for (const char* folder : {"syncdir history/work/new", "syncdir history/work/keep",
                                       "syncdir history/work"}) {
                SCOPED_TRACE(folder);
                EXPECT_GE(position(folder), 0);
                EXPECT_LT(position(folder), record);
            }
        }
        EXPECT_EQ(trace.at(static_cast<std::size_t>(record) + 1), "syncdir history");
        // Every new file is written and synced before the record, and the record is in place before
        // the game folder changes at all.
        int placed = 0;
        for (const auto& [name, content] : month.complete) {
            if (month.before.count(name) != 0 && month.before.at(name) == content) {
                continue;
            }
            if (name == "duels.tqf") {
                const int appended = last_of("open duels.tqf");
                EXPECT_GT(appended, record);
                EXPECT_GT(position("sync duels.tqf"), appended);
                continue;
            }
            SCOPED_TRACE(name);
            if (name.ends_with(".APR") &&
                (name.starts_with("char") || name.starts_with("ladies"))) {
                // An archive: this month's file under its new name, renamed after the record.
                const std::string current = name.substr(0, name.size() - 4) + ".tqf";
                EXPECT_GT(position("link " + current + " " + name), record);
                continue;
            }
            const std::string fresh = "history/work/new/" + name;
            const int synced = at_once ? at_once_synced : position("sync " + fresh);
            EXPECT_LT(position("write " + fresh), synced);
            int moved = position("link " + fresh + " " + name);
            if (moved < 0) {
                moved = position("rename " + fresh + " " + name);
            }
            EXPECT_GE(synced, 0);
            EXPECT_LT(synced, record);
            EXPECT_GT(moved, record);
            ++placed;
        }
        EXPECT_GE(placed, 6 + 2); // next month's files, the gossip sheet and the list at least
        // The game folder is synced after the last name in it changed.
        int last_name_change = -1;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            const std::string& call = trace[k];
            if (call.rfind("link ", 0) == 0 || call.rfind("rename ", 0) == 0) {
                const std::string target = call.substr(call.rfind(' ') + 1);
                if (target.find('/') == std::string::npos) {
                    last_name_change = static_cast<int>(k);
                }
            }
        }
        const int folder_synced = last_of("syncdir .");
        EXPECT_GT(folder_synced, last_name_change);
        EXPECT_GT(last_of("syncdir history"), position("link history/work/keep history/1632-APR"));
        EXPECT_GT(position("rename history/month.txt.new history/month.txt"), -1);
        // The record is marked complete after the folder is synced.
        EXPECT_GT(last_of("rename history/month.txt.new"), folder_synced);
    }
}

TEST(MonthRecord, ASecondTurnWhileOneRunsIsRefusedAtOnce) {
    busy_month month;
    const fs::path dir = month.root / "locked";
    fs::create_directory(dir);
    copy_files(month.base, dir);
    fs::create_directory(dir / "history");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        test::enter(dir);
        std::string why;
        const char mark = take_folder_lock(why) ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        char wait = 0;
        (void)!::read(release[0], &wait, 1);
        std::_Exit(0);
    }
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ASSERT_EQ(mark, 'y');
    const test::run_result refused = test::run_program(dir);
    EXPECT_EQ(refused.status, 255);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("ERROR another turn"), std::string::npos) << refused.err;
    EXPECT_EQ(take(dir), month.before);
    (void)!::write(release[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    // The holder has ended: its lock went with it, and the month plays.
    const test::run_result played = test::run_program(dir);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(take(dir), month.complete);
}

TEST(MonthRecord, TwoTurnsStartedTogetherPlayTheMonthOnce) {
    busy_month month;
    for (int attempt = 0; attempt < 20; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const fs::path dir = month.root / ("race" + std::to_string(attempt));
        fs::create_directory(dir);
        copy_files(month.base, dir);
        std::fflush(nullptr);
        pid_t pids[2];
        for (pid_t& pid : pids) {
            pid = ::fork();
            if (pid == 0) {
                ::chdir(dir.c_str());
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 0);
                ::dup2(null, 1);
                ::dup2(null, 2);
                ::execl(TURN_EXE, TURN_EXE, static_cast<char*>(nullptr));
                std::_Exit(127);
            }
        }
        int played = 0;
        for (const pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            played += WEXITSTATUS(status) == 0 ? 1 : 0;
        }
        EXPECT_EQ(played, 1);
        EXPECT_EQ(take(dir), month.complete);
    }
}

struct unsafe_case {
    std::string what;
    std::function<void(const fs::path& dir, const fs::path& outside)> make;
    std::string error; // the start of the standard-error line
    int status;
};

TEST(MonthRecord, LinksFifosAndDevicesAreRefusedBeforeAnythingIsWritten) {
    const auto link_to = [](const std::string& name, const std::string& target) {
        return [name, target](const fs::path& dir, const fs::path& outside) {
            const fs::path to = target.empty() ? outside / name : fs::path(target);
            if (target.empty()) {
                test::write_file(to, "the game master's own file\n");
            }
            fs::remove(dir / name);
            fs::create_symlink(to, dir / name);
        };
    };
    const auto moved_out = [](const std::string& name) {
        return [name](const fs::path& dir, const fs::path& outside) {
            fs::rename(dir / name, outside / name);
            fs::create_symlink(outside / name, dir / name);
        };
    };
    const auto fifo_at = [](const std::string& name) {
        return [name](const fs::path& dir, const fs::path&) {
            fs::remove(dir / name);
            ASSERT_EQ(::mkfifo((dir / name).c_str(), 0600), 0);
        };
    };
    const std::vector<unsafe_case> cases{
        {"char1.res a link out of the folder", link_to("char1.res", ""),
         "ERROR char1.res is a symbolic link", 255},
        {"gossip.APR a link", link_to("gossip.APR", ""), "ERROR gossip.APR is a symbolic link",
         255},
        {"APR.LIS a link", link_to("APR.LIS", ""), "ERROR APR.LIS is a symbolic link", 255},
        {"duels.tqf a link", link_to("duels.tqf", ""), "ERROR duels.tqf is a symbolic link", 255},
        {"char1.upd a link", link_to("char1.upd", ""), "ERROR char1.upd is a symbolic link", 255},
        {"gossip.APR a FIFO", fifo_at("gossip.APR"), "ERROR gossip.APR is a FIFO", 255},
        {"char1.res a device", link_to("char1.res", "/dev/null"),
         "ERROR char1.res is a symbolic link", 255},
        {"CTRL.TQF a FIFO", fifo_at("CTRL.TQF"), "ERROR cannot read CTRL.TQF: it is a FIFO", 254},
        {"ladies.tqf a FIFO", fifo_at("ladies.tqf"), "ERROR cannot read ladies.tqf: it is a FIFO",
         246},
        {"char2.tqf a FIFO", fifo_at("char2.tqf"), "ERROR cannot read char2.tqf: it is a FIFO",
         246},
        {"char3.tqf a link to /dev/zero", link_to("char3.tqf", "/dev/zero"),
         "ERROR char3.tqf is a symbolic link", 255},
        // An input renamed into its archive: the archive would be the link.
        {"char2.tqf a link to itself moved out", moved_out("char2.tqf"),
         "ERROR char2.tqf is a symbolic link", 255},
        {"ladies.tqf a link to itself moved out", moved_out("ladies.tqf"),
         "ERROR ladies.tqf is a symbolic link", 255},
        {"history a link", link_to("history", ""), "ERROR history is a symbolic link", 255},
    };
    busy_month month;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = month.root / "unsafe";
        const fs::path outside = month.root / "outside";
        fs::remove_all(dir);
        fs::remove_all(outside);
        fs::create_directory(dir);
        fs::create_directory(outside);
        copy_files(month.base, dir);
        c.make(dir, outside);
        const folder_files before = take(dir);
        const folder_files outside_before = take(outside);
        ::alarm(20); // a run that waits on a FIFO ends the test instead of hanging it
        const test::run_result run = test::run_program(dir);
        ::alarm(0);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        EXPECT_EQ(take(outside), outside_before);
        EXPECT_FALSE(fs::exists(dir / "history" / "month.txt"));
        // The check never waits either.
        ::alarm(20);
        const test::run_result check = test::run_program(dir, TURN_CHECK_EXE);
        ::alarm(0);
        if (c.status != 255) {
            EXPECT_EQ(check.status, 1) << check.out << check.err; // an input it cannot read
        }
        // An input turn refuses as a link is an error of the check too.
        if (c.what.find("moved out") != std::string::npos) {
            EXPECT_EQ(check.status, 1) << check.out << check.err;
            EXPECT_NE(check.out.find(c.what.substr(0, c.what.find(' ')) + ": is a symbolic link"),
                      std::string::npos)
                << check.out;
        }
        (void)before;
    }
}

TEST(MonthRecord, NextMonthsFilesKeepTheModesOfTheFilesTheyReplace) {
    busy_month month;
    const fs::path dir = month.root / "modes";
    fs::create_directory(dir);
    copy_files(month.base, dir);
    const std::map<std::string, fs::perms> modes{
        {"char1.tqf", fs::perms::owner_read | fs::perms::owner_write},
        {"ladies.tqf", fs::perms::owner_read | fs::perms::owner_write},
        {"char2.res", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
    };
    for (const auto& [name, mode] : modes) {
        fs::permissions(dir / name, mode);
    }
    const test::run_result run = test::run_program(dir);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& [name, mode] : modes) {
        EXPECT_EQ(fs::status(dir / name).permissions(), mode) << name;
    }
    EXPECT_EQ(take(dir), month.complete);
}

TEST(MonthRecord, TheCheckSaysThatTurnWillPutBackAMonthCutShort) {
    busy_month month;
    const fs::path dir = month.root / "cut";
    fs::create_directory(dir);
    copy_files(month.base, dir);
    // Cut short while the files were put in place: after the log grew.
    long at = 0;
    for (long k = 1; k <= month.calls && at == 0; ++k) {
        fs::remove_all(dir);
        fs::create_directory(dir);
        copy_files(month.base, dir);
        test::turn_in_child(dir, k, true);
        if (take(dir).at("duels.tqf") != month.before.at("duels.tqf")) {
            at = k;
        }
    }
    ASSERT_NE(at, 0);
    const std::string record = test::read_file(dir / "history" / "month.txt");
    EXPECT_NE(record.find("month APR 1632\n"), std::string::npos) << record;
    EXPECT_NE(record.find("state committing\n"), std::string::npos) << record;
    EXPECT_NE(record.find("log-length " + std::to_string(month.before.at("duels.tqf").size())),
              std::string::npos)
        << record;
    const folder_files cut = take(dir);
    const test::run_result check = test::run_program(dir, TURN_CHECK_EXE);
    EXPECT_NE(check.err.find("NOTE"), std::string::npos) << check.out << check.err;
    EXPECT_NE((check.out + check.err).find("APR 1632"), std::string::npos)
        << check.out << check.err;
    EXPECT_EQ(take(dir), cut) << "the check changes nothing";
    const test::run_result played = test::run_program(dir);
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err.rfind("NOTE the month APR 1632 was cut short", 0), 0u) << played.err;
    EXPECT_EQ(take(dir), month.complete);
}

} // namespace

namespace {

// One sync of the whole file system stands for the syncs of every file under history/work: its
// failure is every file's failure, and the month stops with the folder as it was.
TEST(MonthRecord, AFailedSyncOfTheFileSystemStopsTheMonth) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    if (!batch_defers(dir.path())) {
        GTEST_SKIP() << "this file system is synced file by file";
    }
    const test::temp_dir traced;
    test::copy_campaign(traced.path());
    const std::vector<std::string> trace = test::traced_run(traced.path(), [] {
        const int status = run_turn();
        EXPECT_EQ(status, 0);
        return status;
    });
    const auto found = std::find(trace.begin(), trace.end(), "syncfs history/work");
    ASSERT_NE(found, trace.end());
    const auto before = test::folder_contents(dir.path());
    const test::child_run run =
        test::turn_in_child(dir.path(), static_cast<long>(found - trace.begin()) + 1, false);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("ERROR cannot sync history/work"), std::string::npos) << run.err;
    EXPECT_EQ(test::folder_contents(dir.path()), before);
    // history/ holds its lock, and nothing of the month.
    EXPECT_EQ(test::list_files(dir / "history"), std::vector<std::string>{"lock"});
}

} // namespace
