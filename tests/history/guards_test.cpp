// Where the programs refuse to work: a folder that is no campaign (no CTRL.TQF), also one where
// a history/ was left behind, and a month kept under history/. Each program changes nothing
// there, and makes neither history/ nor its lock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/disk.hpp"
#include "history/lock.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct program {
    const char* name;
    std::string exe;
    std::vector<std::string> args;
};

const std::vector<program>& programs() {
    static const std::vector<program> all = {
        {"turn", TURN_EXE, {}},
        {"turn-check", TURN_CHECK_EXE, {}},
        {"turn-undo", TURN_UNDO_EXE, {}},
        {"turn-orders", TURN_ORDERS_EXE, {"letter.txt"}},
        {"turn-report", TURN_REPORT_EXE, {}},
        {"turn-month", TURN_MONTH_EXE, {}},
    };
    return all;
}

struct place {
    const char* what;
    // Makes the folder below `root`; returns where the program runs.
    fs::path (*make)(const fs::path& root);
    const char* err_holds; // a part of the refusal
};

fs::path empty_folder(const fs::path& root) {
    return root;
}

fs::path history_left_behind(const fs::path& root) {
    fs::create_directory(root / "history");
    return root;
}

fs::path kept_month(const fs::path& root) {
    test::copy_campaign(root);
    const test::run_result month = test::run_program(root);
    EXPECT_EQ(month.status, 0) << month.err;
    return root / "history" / "1632-MAR";
}

TEST(Guards, NoProgramWorksOutsideACampaignOrInAKeptMonth) {
    const std::vector<place> places = {
        {"a folder that is no campaign", empty_folder, "CTRL.TQF"},
        {"a folder with a history/ but no CTRL.TQF", history_left_behind, "CTRL.TQF"},
        {"a month kept under history/", kept_month, "a month kept under history/"},
    };
    for (const place& where : places) {
        for (const program& p : programs()) {
            SCOPED_TRACE(std::string(p.name) + " in " + where.what);
            test::temp_dir dir;
            const fs::path run_in = where.make(dir.path());
            test::write_file(run_in / "letter.txt", "character: 1\nweek 1: CAR\n");
            const auto before = test::whole_folder(dir.path());
            const test::run_result run = test::run_with_input(run_in, p.exe, p.args, "");
            EXPECT_NE(run.status, 0) << run.out << run.err;
            EXPECT_NE((run.out + run.err).find(where.err_holds), std::string::npos)
                << run.out << run.err;
            EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
                      std::vector<std::string>{});
            EXPECT_FALSE(fs::exists(run_in / "history" / "lock"));
        }
    }
}

} // namespace

namespace {

// A name directly in history/ made a symbolic link to the same thing moved elsewhere: every
// program refuses before it reads or writes anything, and neither folder changes.
TEST(Guards, NoProgramWorksThroughALinkInHistory) {
    std::vector<program> all = programs();
    all.push_back({"turn-cast", TURN_CAST_EXE, {"list"}});
    for (const char* name : {"months.txt", "month.txt", "1632-MAR"}) {
        test::temp_dir dir;
        const fs::path game = dir / "game";
        const fs::path elsewhere = dir / "elsewhere";
        fs::create_directory(game);
        fs::create_directory(elsewhere);
        test::copy_campaign(game);
        const test::run_result month = test::run_program(game);
        ASSERT_EQ(month.status, 0) << month.err;
        // The next month set, so that turn would play it.
        ASSERT_EQ(test::run_program(game, TURN_MONTH_EXE).status, 0);
        test::write_file(game / "letter.txt", "character: 1\nweek 1: CAR\n");
        fs::rename(game / "history" / name, elsewhere / name);
        fs::create_symlink(elsewhere / name, game / "history" / name);
        for (const program& p : all) {
            SCOPED_TRACE(std::string(p.name) + " with history/" + name + " a link");
            const auto before = test::whole_folder(dir.path());
            const test::run_result run = test::run_with_input(game, p.exe, p.args, "");
            EXPECT_NE(run.status, 0) << run.out << run.err;
            EXPECT_NE(run.err.find("symbolic link"), std::string::npos) << run.out << run.err;
            EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
                      std::vector<std::string>{});
        }
    }
}

} // namespace

namespace {

// A control file that cannot be looked at is no folder without one: the lock says so, and
// makes nothing.
TEST(Guards, AControlFileThatCannotBeLookedAtIsNamedNotTakenForNoCampaign) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    test::state_guard guard;
    test::enter(dir.path());
    disk::set_lookup_fault("CTRL.TQF");
    std::string why;
    EXPECT_FALSE(take_folder_lock(why));
    disk::set_lookup_fault("");
    EXPECT_EQ(why.rfind("cannot look at CTRL.TQF: Input/output error", 0), 0u) << why;
    EXPECT_FALSE(fs::exists(dir / "history"));
}

} // namespace

namespace {

// The lock held by another program is a wait; a lock that cannot be asked for (a disk error,
// no locks on this file system) is said as it is, never as another program at work.
TEST(Guards, ALockThatCannotBeTakenIsToldFromOneHeldElsewhere) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    test::state_guard guard;
    test::enter(dir.path());
    std::string why;
    ASSERT_TRUE(take_folder_lock(why)) << why; // history/ made
    release_folder_lock();
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    ASSERT_TRUE(take_folder_lock(why)) << why;
    release_folder_lock();
    disk::set_trace(nullptr);
    const auto lock = std::find(trace.begin(), trace.end(), "lock history/lock");
    ASSERT_NE(lock, trace.end());
    const long at = static_cast<long>(lock - trace.begin()) + 1;
    for (const auto& [error, start] :
         {std::pair<int, std::string>{EAGAIN, "another turn (or turn-orders or turn-undo) is "
                                              "working in this folder now"},
          {EACCES, "another turn"},
          {EIO, "cannot lock history/lock: Input/output error"},
          {ENOLCK, "cannot lock history/lock: No locks available"}}) {
        SCOPED_TRACE(std::strerror(error));
        disk::set_fault(at, false, error);
        EXPECT_FALSE(take_folder_lock(why));
        disk::set_fault(0, false);
        EXPECT_EQ(why.rfind(start, 0), 0u) << why;
    }
}

} // namespace
