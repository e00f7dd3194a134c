// The stops that no game folder can bring about in a whole run, proven in-process: the month
// is played stage by stage, as the run plays it, in a staged folder up to the failing stage; the
// obstacle is put in place, and the stage is called. The folder as the staged month would leave
// it is then held against the game master's files and against what a complete run of the same
// folder writes, and the disk itself holds nothing of the month. A stop that only the real
// folder can meet is made there by the file layer's faults.
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "accounts/monthly.hpp"
#include "accounts/results.hpp"
#include "base/console.hpp"
#include "base/dice.hpp"
#include "check/data_check.hpp"
#include "check/order_check.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/ladies.hpp"
#include "data/month_files.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "failure/failure_folder.hpp"
#include "report/gossip.hpp"
#include "report/summary.hpp"
#include "report/update.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"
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
// rotation, writing into `folder`. The quiet folder rolls no die, so the guard's empty script
// serves.
void play_month_until(month_files& folder, until last, month_state& state) {
    get_control(state);
    check_not_processed(test::the_month());
    ASSERT_EQ(getladies(state), 0);
    ASSERT_EQ(chget(state), 0);
    ASSERT_EQ(parse(state), 0);
    ASSERT_EQ(parse_dat(state), 0);
    seed_dice(month_seed(state));
    init_proc(test::the_month());
    proc_week(test::the_month(), folder);
    apply_month_totals(test::the_month());
    dump_results(test::the_month(), folder);
    make_gossip(test::the_month(), folder);
    update(test::the_month(), folder);
    if (last == until::rotation) {
        up_ladies(state, folder);
        summary(test::the_month(), folder, test::the_month().game_month);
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

    // The disk as the game master left it, with the obstacle of the test (if any).
    failure::snapshot initial_with(const std::string& name = {}) const {
        failure::snapshot files = initial;
        if (!name.empty()) {
            files[name] = failure::folder_mark();
        }
        return files;
    }
};

// In a whole run the first pass cannot fail: an archive name already taken stops the month
// before it begins (the "already processed" rows of the failure table).
TEST(StageStop, ARenameOfTheFirstPassOfTheRotationFails) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    staged_folder month;
    month_state& state = test::the_month();
    play_month_until(month, until::rotation, state);
    fs::create_directory(folders.dir / "char2.MAR");
    guard.out.str("");

    EXPECT_EQ(stop_status([&] { tidy_up(test::the_month(), month, test::the_month().game_month); }),
              -1);
    EXPECT_EQ(guard.out.str(), "Error renaming old *.tqf files. All stopped");
    EXPECT_NE(guard.err.str().find("ERROR cannot rename char2.tqf to char2.MAR (it exists "
                                   "already)"),
              std::string::npos)
        << guard.err.str();
    // Character 1 is archived, characters 2 and 3 are not, and no new file has moved.
    const failure::snapshot after = failure::staged_view(folders.dir.path(), month);
    EXPECT_EQ(failure::names(after),
              (std::vector<std::string>{"CTRL.TQF", "MAR.LIS", "char1.MAR", "char1.res",
                                        "char1.upd", "char2.MAR", "char2.res", "char2.tqf",
                                        "char2.upd", "char3.res", "char3.tqf", "char3.upd",
                                        "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "first pass");
    EXPECT_EQ(failure::take(folders.dir.path()), folders.initial_with("char2.MAR"));
}

// In a whole run the second pass cannot fail: the first has just moved every charK.tqf out
// of the way, and update has written every charK.upd. Here a new file has gone missing.
TEST(StageStop, ARenameOfTheSecondPassOfTheRotationFails) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    staged_folder month;
    month_state& state = test::the_month();
    play_month_until(month, until::rotation, state);
    month.discard("char2.upd");
    guard.out.str("");

    EXPECT_EQ(stop_status([&] { tidy_up(test::the_month(), month, test::the_month().game_month); }),
              -1);
    EXPECT_EQ(guard.out.str(), "Error renaming *.upd files. All stopped");
    EXPECT_NE(guard.err.str().find("ERROR cannot rename char2.upd to char2.tqf"), std::string::npos)
        << guard.err.str();
    // Every old file is archived; character 1's new file has moved, character 3's has not.
    const failure::snapshot after = failure::staged_view(folders.dir.path(), month);
    EXPECT_EQ(
        failure::names(after),
        (std::vector<std::string>{"CTRL.TQF", "MAR.LIS", "char1.MAR", "char1.res", "char1.tqf",
                                  "char2.MAR", "char2.res", "char3.MAR", "char3.res", "char3.upd",
                                  "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "second pass");
    EXPECT_EQ(failure::take(folders.dir.path()), folders.initial_with());
}

// In a whole run the backup's name cannot be taken: the month would have been refused as
// already processed.
TEST(StageStop, TheLadiesFileCannotBeMovedToItsBackup) {
    month_folders folders;
    test::state_guard guard;
    test::enter(folders.dir.path());
    staged_folder month;
    month_state& state = test::the_month();
    play_month_until(month, until::ladies_update, state);
    fs::create_directory(folders.dir / "ladies.MAR");
    guard.out.str("");

    EXPECT_EQ(stop_status([&] { up_ladies(state, month); }), -1);
    EXPECT_EQ(guard.out.str(), "ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
    EXPECT_EQ(guard.err.str(), "");
    const failure::snapshot after = failure::staged_view(folders.dir.path(), month);
    EXPECT_EQ(
        failure::names(after),
        (std::vector<std::string>{"CTRL.TQF", "char1.res", "char1.tqf", "char1.upd", "char2.res",
                                  "char2.tqf", "char2.upd", "char3.res", "char3.tqf", "char3.upd",
                                  "duels.tqf", "gossip.MAR", "ladies.MAR", "ladies.tqf"}));
    EXPECT_EQ(after.at("ladies.MAR"), failure::folder_mark());
    failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR", "backup");
    EXPECT_EQ(failure::take(folders.dir.path()), folders.initial_with("ladies.MAR"));
}

// In a whole run nothing can hold the name ladies.tqf right after the backup freed it, and the
// staged folder takes the new file whatever the disk says of the name. In the real folder its
// creation can fail (here the file layer fails it), or the name cannot be looked at.
TEST(StageStop, TheNewLadiesFileCannotBeCreated) {
    for (const bool creation_fails : {true, false}) {
        SCOPED_TRACE(creation_fails ? "the creation fails" : "the name cannot be looked at");
        month_folders folders;
        test::state_guard guard;
        test::enter(folders.dir.path());
        month_state& state = test::the_month();
        play_month_until(test::on_disk(), until::ladies_update, state);
        guard.out.str("");

        std::optional<int> status;
        if (creation_fails) {
            // The backup's link and unlink, then the creation beside the name.
            const test::call_fault no_file(3);
            status = stop_status([&state] { up_ladies(state, test::on_disk()); });
            EXPECT_EQ(no_file.failed(), "open ladies.tqf.new");
        } else {
            disk::set_lookup_fault("ladies.tqf");
            status = stop_status([&state] { up_ladies(state, test::on_disk()); });
            disk::set_lookup_fault("");
        }
        EXPECT_EQ(status, -1);
        // A name that cannot be looked at stops the stage before it writes, in our own words.
        EXPECT_EQ(guard.out.str(), creation_fails ? "ERROR writing updated ladies.tqf\n" : "");
        EXPECT_EQ(guard.err.str().rfind(creation_fails ? "" : "ERROR cannot look at ladies.tqf", 0),
                  0u)
            << guard.err.str();
        const failure::snapshot after = failure::take(folders.dir.path());
        EXPECT_EQ(failure::names(after),
                  (std::vector<std::string>{"CTRL.TQF", "char1.res", "char1.tqf", "char1.upd",
                                            "char2.res", "char2.tqf", "char2.upd", "char3.res",
                                            "char3.tqf", "char3.upd", "duels.tqf", "gossip.MAR",
                                            "ladies.MAR"}));
        EXPECT_EQ(after.at("ladies.MAR"), folders.initial.at("ladies.tqf"));
        failure::expect_nothing_lost(folders.initial, after, folders.complete, 3, "MAR",
                                     "new ladies file");
    }
}

} // namespace
