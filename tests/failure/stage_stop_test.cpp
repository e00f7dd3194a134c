// The stops that no game folder can bring about in a whole run, proven in-process: the month
// is played stage by stage in a real folder up to the failing stage, the obstacle is put in
// place, and the stage is called. The folder is then held against the game master's files and
// against what a complete run of the same folder writes.
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "accounts/monthly.hpp"
#include "accounts/results.hpp"
#include "base/console.hpp"
#include "base/dice.hpp"
#include "check/data_check.hpp"
#include "check/order_check.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "failure/failure_folder.hpp"
#include "report/gossip.hpp"
#include "report/summary.hpp"
#include "report/update.hpp"
#include "support/fixture.hpp"
#include "turn/run.hpp"
#include "week/week.hpp"

namespace {

namespace fs = std::filesystem;

std::optional<int> stop_status(const std::function<void()>& call) {
    try {
        call();
    } catch (const run_stop& stop) {
        return stop.status;
    }
    return std::nullopt;
}

enum class until { ladies_update, rotation };

// The stages of the driver, in its order, up to (not including) the ladies update or the
// rotation. The quiet folder rolls no die, so the guard's empty script serves.
void play_month_until(until last, month_inputs& inputs) {
    get_control(inputs);
    check_not_processed();
    ASSERT_EQ(getladies(inputs), 0);
    ASSERT_EQ(chget(inputs), 0);
    ASSERT_EQ(parse(), 0);
    ASSERT_EQ(parse_dat(inputs), 0);
    seed_dice(month_seed());
    init_proc();
    proc_week();
    dump_results();
    make_gossip();
    update(inputs);
    if (last == until::rotation) {
        up_ladies(inputs);
        summary(game_month);
    }
}

// The folder of the quiet month in two copies: one played to its end by the program, one for
// the test to play in-process.
struct month_folders {
    test::temp_dir complete_dir;
    test::temp_dir dir;
    failure::snapshot complete;
    failure::snapshot initial;

    month_folders() {
        const failure::folder f = failure::quiet();
        failure::write(f, complete_dir.path());
        EXPECT_EQ(test::run_program(complete_dir.path()).status, 0);
        complete = failure::take(complete_dir.path());
        failure::write(f, dir.path());
        initial = failure::take(dir.path());
    }
};

// All file handles of the process in use for as long as it lives, so the next open fails.
class no_file_handle_left {
  public:
    no_file_handle_left() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        if (low.rlim_cur > 256) {
            low.rlim_cur = 256;
        }
        setrlimit(RLIMIT_NOFILE, &low);
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY);
            if (fd < 0) {
                break;
            }
            held_.push_back(fd);
        }
    }
    ~no_file_handle_left() {
        for (const int fd : held_) {
            ::close(fd);
        }
        setrlimit(RLIMIT_NOFILE, &saved_);
    }
    no_file_handle_left(const no_file_handle_left&) = delete;
    no_file_handle_left& operator=(const no_file_handle_left&) = delete;

  private:
    rlimit saved_{};
    std::vector<int> held_;
};

// In a whole run the first pass cannot fail: an archive name already taken stops the month
// before it begins (the "already processed" rows of the failure table).
TEST(StageStop, ARenameOfTheFirstPassOfTheRotationFails) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    month_inputs inputs;
    play_month_until(until::rotation, inputs);
    fs::create_directory(folders.dir / "char2.MAR");
    guard.out.str("");

    EXPECT_EQ(stop_status([] { tidy_up(game_month); }), -1);
    EXPECT_EQ(guard.out.str(), "Error renaming old *.tqf files. All stopped");
    EXPECT_NE(guard.err.str().find("ERROR cannot rename char2.tqf to char2.MAR (it exists "
                                   "already)"),
              std::string::npos)
        << guard.err.str();
    // Character 1 is archived, characters 2 and 3 are not, and no new file has moved.
    const failure::snapshot after = failure::take(folders.dir.path());
    EXPECT_EQ(failure::names(after),
              (std::vector<std::string>{"CTRL.TQF", "MAR.LIS", "char1.MAR", "char1.res",
                                        "char1.upd", "char2.MAR", "char2.res", "char2.tqf",
                                        "char2.upd", "char3.res", "char3.tqf", "char3.upd",
                                        "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "first pass");
}

// In a whole run the second pass cannot fail: the first has just moved every charK.tqf out
// of the way, and update has written every charK.upd. Here a new file has gone missing.
TEST(StageStop, ARenameOfTheSecondPassOfTheRotationFails) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    month_inputs inputs;
    play_month_until(until::rotation, inputs);
    fs::remove(folders.dir / "char2.upd");
    guard.out.str("");

    EXPECT_EQ(stop_status([] { tidy_up(game_month); }), -1);
    EXPECT_EQ(guard.out.str(), "Error renaming *.upd files. All stopped");
    EXPECT_NE(guard.err.str().find("ERROR cannot rename char2.upd to char2.tqf"), std::string::npos)
        << guard.err.str();
    // Every old file is archived; character 1's new file has moved, character 3's has not.
    const failure::snapshot after = failure::take(folders.dir.path());
    EXPECT_EQ(
        failure::names(after),
        (std::vector<std::string>{"CTRL.TQF", "MAR.LIS", "char1.MAR", "char1.res", "char1.tqf",
                                  "char2.MAR", "char2.res", "char3.MAR", "char3.res", "char3.upd",
                                  "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "second pass");
}

// In a whole run the backup's name cannot be taken: the month would have been refused as
// already processed.
TEST(StageStop, TheLadiesFileCannotBeMovedToItsBackup) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    month_inputs inputs;
    play_month_until(until::ladies_update, inputs);
    fs::create_directory(folders.dir / "ladies.MAR");
    guard.out.str("");

    EXPECT_EQ(stop_status([&inputs] { up_ladies(inputs); }), -1);
    EXPECT_EQ(guard.out.str(), "ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
    EXPECT_EQ(guard.err.str(), "");
    const failure::snapshot after = failure::take(folders.dir.path());
    EXPECT_EQ(
        failure::names(after),
        (std::vector<std::string>{"CTRL.TQF", "char1.res", "char1.tqf", "char1.upd", "char2.res",
                                  "char2.tqf", "char2.upd", "char3.res", "char3.tqf", "char3.upd",
                                  "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    EXPECT_EQ(after.at("ladies.MAR"), failure::folder_mark());
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "backup");
}

// In a whole run nothing can hold the name ladies.tqf right after the backup freed it; with
// every file handle of the process in use, the new file cannot be created.
TEST(StageStop, TheNewLadiesFileCannotBeCreated) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    month_inputs inputs;
    play_month_until(until::ladies_update, inputs);
    guard.out.str("");

    std::optional<int> status;
    {
        const no_file_handle_left exhausted;
        status = stop_status([&inputs] { up_ladies(inputs); });
    }
    EXPECT_EQ(status, -1);
    EXPECT_EQ(guard.out.str(), "ERROR writing updated ladies.tqf\n");
    const failure::snapshot after = failure::take(folders.dir.path());
    EXPECT_EQ(
        failure::names(after),
        (std::vector<std::string>{"CTRL.TQF", "char1.res", "char1.tqf", "char1.upd", "char2.res",
                                  "char2.tqf", "char2.upd", "char3.res", "char3.tqf", "char3.upd",
                                  "duels.tqf", "gossip.MAR", "ladies.MAR"}));
    EXPECT_EQ(after.at("ladies.MAR"), folders.initial.at("ladies.tqf"));
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR",
                                 "new ladies file");
}

} // namespace
