// A change of the cast is all or nothing: whichever call of the file layer fails, turn-cast
// leaves the folder as it was or the change made whole; a change cut short is put back by the
// next program that opens the folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "cast/cast_run.hpp"
#include "data/cast_record.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

void write_folder(const fs::path& dir) {
    test::write_file(dir / "CTRL.TQF", "3                        number of player characters\n"
                                       "1                        number of non-player characters\n"
                                       "1                        number of ladies\n"
                                       "MAR                      month\n"
                                       "1632                     year\n");
    test::write_file(dir / "ladies.tqf",
                     strf("%-25s%5d%5d%5d%5d    %-25s\nEND\n", "LOUISE", 4, 0, 0, 0, "BRUNO"));
    const std::vector<std::string> names{"ALAIN", "BRUNO", "CYRIL", "DENIS"};
    for (std::size_t k = 0; k < names.size(); ++k) {
        char_rec rec = test::sample_character(names[k]);
        if (names[k] == "BRUNO") {
            rec.mistress = "LOUISE";
        }
        test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(rec));
    }
}

// The played folder, copied for each run.
class CastFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        write_folder(base_.path());
        const test::run_result run = test::run_program(base_.path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    void copy_to(const fs::path& dir) const {
        fs::remove_all(dir);
        fs::copy(base_.path(), dir, fs::copy_options::recursive);
    }

  private:
    test::temp_dir base_;
};

// The game files and the record of the cast with its set-aside files: what a change makes.
std::map<std::string, std::string> cast_view(const fs::path& dir) {
    std::map<std::string, std::string> files = test::folder_contents(dir);
    for (const auto& [name, bytes] : test::whole_folder(dir)) {
        if (name.starts_with("history/cast")) {
            files[name] = bytes;
        }
    }
    return files;
}

TEST_F(CastFaults, EveryFailingCallLeavesTheFolderAsBeforeOrTheChangeWhole) {
    const std::vector<std::string> args{"retire", "2"};
    test::temp_dir clean;
    copy_to(clean.path());
    const auto before = test::whole_folder(clean.path());
    long calls = 0;
    long made = 0;   // the step's first call: its folder made
    long record = 0; // the call that puts the record of the cast in place
    {
        test::state_guard guard;
        test::enter(clean.path());
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        const int status = run_cast(args);
        disk::set_trace(nullptr);
        ASSERT_EQ(status, 0) << guard.err.str();
        calls = static_cast<long>(trace.size());
        const auto put =
            std::find(trace.begin(), trace.end(), "rename history/cast.txt.new history/cast.txt");
        ASSERT_NE(put, trace.end());
        record = static_cast<long>(put - trace.begin()) + 1;
        const auto folder = std::find(trace.begin(), trace.end(), "mkdir history/cast");
        ASSERT_NE(folder, trace.end());
        made = static_cast<long>(folder - trace.begin()) + 1;
    }
    const auto after = cast_view(clean.path());
    ASSERT_GT(calls, 10);
    for (long at = 1; at <= calls; ++at) {
        test::temp_dir dir;
        copy_to(dir.path());
        test::state_guard guard;
        test::enter(dir.path());
        int status = 0;
        std::string failed;
        {
            const test::call_fault fault(at);
            status = run_cast(args);
            failed = fault.failed();
        }
        // Every call of the step up to its record is one it needs (a sync among them): its
        // failure is never a success.
        EXPECT_TRUE(at < made || at > record || status != 0)
            << "call " << at << ", " << failed << " failed";
        if (status != 0) {
            EXPECT_NE(guard.err.str().find("othing was changed"), std::string::npos)
                << failed << ": " << guard.err.str();
            EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
                      std::vector<std::string>{})
                << "call " << at << ", " << failed << " failed: " << guard.err.str();
        } else {
            // A step recorded may leave its plan and the mark of its moves, which the next run
            // removes.
            auto now = cast_view(dir.path());
            now.erase("history/cast/1/plan.txt");
            now.erase("history/cast/1/moved.txt");
            EXPECT_EQ(test::differences(after, now), std::vector<std::string>{})
                << "call " << at << ", " << failed << " failed: " << guard.err.str();
        }
    }
}

// Taking a change back: whichever call fails, the folder is the change made, or (at once, or
// after the next program put it back) the folder before it.
TEST_F(CastFaults, EveryFailingCallOfAnUndoLeavesOneOfTheTwoFolders) {
    test::temp_dir changed;
    copy_to(changed.path());
    const auto before = cast_view(changed.path());
    ASSERT_EQ(test::run_program(changed.path(), TURN_CAST_EXE, {"retire", "3"}).status, 0);
    const auto after = cast_view(changed.path());
    long calls = 0;
    {
        test::temp_dir dir;
        fs::copy(changed.path(), dir.path(), fs::copy_options::recursive);
        test::state_guard guard;
        test::enter(dir.path());
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        ASSERT_EQ(run_cast({"undo"}), 0) << guard.err.str();
        disk::set_trace(nullptr);
        calls = static_cast<long>(trace.size());
    }
    int undone = 0;
    for (long at = 1; at <= calls; ++at) {
        test::temp_dir dir;
        fs::copy(changed.path(), dir.path(), fs::copy_options::recursive);
        test::state_guard guard;
        test::enter(dir.path());
        std::string failed;
        int status = 0;
        {
            const test::call_fault fault(at);
            status = run_cast({"undo"});
            failed = fault.failed();
        }
        // An undo that says it took the change back has: the folder is as before it at once.
        if (status == 0) {
            EXPECT_EQ(test::differences(before, cast_view(dir.path())), std::vector<std::string>{})
                << "call " << at << ", " << failed << " failed: " << guard.err.str();
        }
        EXPECT_EQ(run_cast({"list"}), 0) << guard.err.str();
        const auto now = cast_view(dir.path());
        const bool as_before = test::differences(before, now).empty();
        undone += as_before ? 1 : 0;
        EXPECT_TRUE(as_before || test::differences(after, now).empty())
            << "call " << at << ", " << failed << " failed: " << guard.err.str();
    }
    EXPECT_GT(undone, 0);
}

// The process ended at any call of a change or of its undo: the next program that opens the
// folder leaves it as before the change or with the change whole.
TEST_F(CastFaults, AProcessEndedAtAnyCallLeavesOneOfTheTwoFoldersForTheNext) {
    test::temp_dir start;
    copy_to(start.path());
    const auto before = cast_view(start.path());
    test::temp_dir changed;
    copy_to(changed.path());
    ASSERT_EQ(test::run_program(changed.path(), TURN_CAST_EXE, {"retire", "2"}).status, 0);
    const auto after = cast_view(changed.path());
    struct sweep {
        const char* what;
        const fs::path* from;
        std::vector<std::string> args;
    };
    for (const sweep& s : {sweep{"retire", &start.path(), {"retire", "2"}},
                           sweep{"undo", &changed.path(), {"undo"}}}) {
        long calls = 0;
        {
            test::temp_dir dir;
            fs::copy(*s.from, dir.path(), fs::copy_options::recursive);
            test::state_guard guard;
            test::enter(dir.path());
            std::vector<std::string> trace;
            disk::set_trace(&trace);
            ASSERT_EQ(run_cast(s.args), 0) << guard.err.str();
            disk::set_trace(nullptr);
            calls = static_cast<long>(trace.size());
        }
        int ended = 0;
        for (long at = 1; at <= calls; ++at) {
            test::temp_dir dir;
            fs::copy(*s.from, dir.path(), fs::copy_options::recursive);
            ended += test::cast_in_child(dir.path(), s.args, at, true) == 86 ? 1 : 0;
            const test::run_result next = test::run_program(dir.path(), TURN_CAST_EXE, {"list"});
            EXPECT_EQ(next.status, 0) << s.what << " ended at call " << at << ": " << next.err;
            const auto now = cast_view(dir.path());
            EXPECT_TRUE(test::differences(before, now).empty() ||
                        test::differences(after, now).empty())
                << s.what << " ended at call " << at << ": " << next.err
                << "differs from before in "
                << testing::PrintToString(test::differences(before, now));
        }
        EXPECT_EQ(ended, calls) << s.what;
    }
}

// A crash while the change was taken back leaves its plan and no step in the record: the next
// program that opens the folder finishes putting it back.
TEST_F(CastFaults, AChangeCutShortIsPutBackByTheNextProgram) {
    test::temp_dir dir;
    copy_to(dir.path());
    const auto before = test::whole_folder(dir.path());
    ASSERT_EQ(test::run_program(dir.path(), TURN_CAST_EXE, {"retire", "1"}).status, 0);
    const fs::path record = dir.path() / "history" / "cast.txt";
    test::write_file(dir.path() / "history" / "cast" / "1" / "plan.txt", test::read_file(record));
    fs::remove(record);
    // As if it stopped after the first file went back: the non-player character, moved from 4
    // to 3, is at 4 again.
    fs::rename(dir.path() / "char3.tqf", dir.path() / "char4.tqf");

    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_NE(check.err.find("NOTE a change of the cast by turn-cast was cut short"),
              std::string::npos)
        << check.err;
    const test::run_result orders =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, "character: 1\nweek 1: CAR\n");
    EXPECT_NE(orders.status, 0);
    EXPECT_NE(orders.err.find("run turn-cast list first"), std::string::npos) << orders.err;

    const test::run_result listed = test::run_program(dir.path(), TURN_CAST_EXE, {"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.err.find("the folder is as it was before it"), std::string::npos)
        << listed.err;
    EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
              std::vector<std::string>{});
}

} // namespace
