// Every call of turn-cast's steps (retire, add, rename, and the undo of each) failed, or the
// process ended there, in a folder of year one and one of year two (where last year's archives
// of the month are kept with the month): no crash, no success over a wrong folder, nothing lost,
// and the next turn-cast list leaves the folder exactly as before the step or exactly with the
// step done. Cut into shards (support/sweep.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cast/cast_run.hpp"
#include "cast/small_cast.hpp"
#include "data/disk.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "support/sweep.hpp"

namespace fs = std::filesystem;
using test::copy_tree;

namespace {

using files = std::map<std::string, std::string>;

// turn-cast in dir, in this process; its status and standard error.
int cast_here(const fs::path& dir, const std::vector<std::string>& args, std::string& err,
              long* calls = nullptr) {
    test::state_guard guard;
    test::enter(dir);
    disk::set_fault(1L << 40, false);
    const int status = run_cast(args);
    if (calls != nullptr) {
        *calls = disk::calls_counted();
    }
    disk::set_fault(0, false);
    err = guard.err.str();
    return status;
}

// turn-cast in dir, in this process, with call `at` failed.
test::child_run failed_here(const fs::path& dir, const std::vector<std::string>& args, long at) {
    test::state_guard guard;
    test::enter(dir);
    disk::set_fault(at, false);
    test::child_run run;
    run.status = run_cast(args);
    disk::set_fault(0, false);
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// A step's folder as a run found it, and the two folders a run may leave.
struct swept_step {
    std::string what;
    fs::path base;
    std::vector<std::string> args;
    files before;
    files after;
    long calls = 0;
};

// What a step recorded may leave behind for the next run to remove.
files without_leftovers(files view) {
    for (auto k = view.begin(); k != view.end();) {
        const bool left = k->first.ends_with("/plan.txt") || k->first.ends_with("/moved.txt");
        k = left ? view.erase(k) : std::next(k);
    }
    return view;
}

// The folders of both years, each step done once cleanly to count its calls.
struct cast_folders {
    test::scratch scratch;
    std::vector<swept_step> steps;

    cast_folders() {
        const std::string newcomer = test::newcomer_file(scratch.path, "FELIX");
        for (const int year : {1, 2}) {
            const fs::path played = scratch.path / ("year" + std::to_string(year));
            fs::create_directory(played);
            test::play_small_cast(played, year);
            const auto step = [&](const std::string& what, const fs::path& base,
                                  const std::vector<std::string>& args) {
                swept_step s{what + " in year " + std::to_string(year), base, args, {}, {}, 0};
                s.before = test::cast_view(base);
                const fs::path done = scratch.path / "done";
                copy_tree(base, done);
                std::string err;
                EXPECT_EQ(cast_here(done, args, err, &s.calls), 0) << s.what << ": " << err;
                s.after = test::cast_view(done);
                steps.push_back(s);
                return done;
            };
            for (const auto& [what, args] :
                 std::vector<std::pair<std::string, std::vector<std::string>>>{
                     {"retire", {"retire", "2"}},
                     {"add", {"add", newcomer}},
                     {"rename", {"rename", "2", "BRUNO_LE_GRAND"}}}) {
                const fs::path done = step(what, played, args);
                // The undo of the step starts from the folder it left.
                const fs::path changed = scratch.path / (what + std::to_string(year));
                copy_tree(done, changed);
                step("undo of " + what, changed, {"undo"});
            }
        }
    }
};

class CastSweep : public testing::TestWithParam<int> {};

TEST_P(CastSweep, EveryCallFailedOrCutShortLeavesTheFolderBeforeOrAfterTheStep) {
    cast_folders folders;
    long calls = 0;
    long runs = 0;
    long stopped = 0;
    long put_back = 0;
    long done = 0;
    for (const swept_step& s : folders.steps) {
        calls += s.calls;
        // Put back after each run by making again only the names it changed.
        test::linked_copy work(s.base, folders.scratch.path / ("run " + s.what));
        const fs::path& dir = work.dir();
        for (const long at : test::shard_calls(s.calls, GetParam())) {
            for (const bool crash : {false, true}) {
                SCOPED_TRACE(s.what + (crash ? ", ended at call " : ", failed call ") +
                             std::to_string(at));
                ++runs;
                work.reset();
                // A failed call runs in this process (a crash would end the test); the end of
                // the process at a call in a child.
                const test::child_run first = crash ? test::cast_run_in_child(dir, s.args, at, true)
                                                    : failed_here(dir, s.args, at);
                const files left = test::cast_view(dir);
                // The roster holds password hashes: no roster file is ever another's to read.
                for (const auto& [name, mode] : left) {
                    if (name.ends_with(" (mode)")) {
                        EXPECT_EQ(mode, "600") << name;
                    }
                }
                if (crash) {
                    EXPECT_EQ(first.status, 86) << "a crash, not the end of the process";
                } else if (first.status == 0) {
                    EXPECT_EQ(test::differences(s.after, without_leftovers(left)),
                              std::vector<std::string>{})
                        << "success over a wrong folder: " << first.err;
                } else {
                    EXPECT_EQ(first.status, 1) << first.err;
                    EXPECT_TRUE(first.err.starts_with("ERROR")) << first.err;
                    const bool as_before = test::differences(s.before, left).empty();
                    stopped += as_before ? 1 : 0;
                    EXPECT_TRUE(as_before || first.err.find("turn-cast list") != std::string::npos)
                        << "a stop that changed the folder and names no mend: " << first.err
                        << testing::PrintToString(test::differences(s.before, left));
                }
                // The next program the game master runs finishes or puts back the step.
                std::string err;
                const int next = cast_here(dir, {"list"}, err);
                EXPECT_EQ(next, 0) << err;
                const files now = test::cast_view(dir);
                const bool as_before = test::differences(s.before, now).empty();
                const bool as_after = test::differences(s.after, now).empty();
                EXPECT_TRUE(as_before || as_after)
                    << first.err << err << "differs from before in "
                    << testing::PrintToString(test::differences(s.before, now))
                    << " and from after in "
                    << testing::PrintToString(test::differences(s.after, now));
                EXPECT_FALSE(first.status == 0 && !as_after) << "a success taken back";
                put_back += err.find("cut short") != std::string::npos ? 1 : 0;
                done += as_after ? 1 : 0;
            }
        }
    }
    test::save_shard_counts("CastSweep", GetParam(),
                            {{"calls", calls},
                             {"runs", runs},
                             {"stopped", stopped},
                             {"put_back", put_back},
                             {"done", done}});
}

INSTANTIATE_TEST_SUITE_P(Shards, CastSweep, testing::Range(0, test::sweep_shards));

// The names a step looks at: every file of the folder it starts from, each name the step moved
// or wrote, and the archives of a month no character has.
std::vector<std::string> looked_at(const swept_step& s) {
    std::vector<std::string> names;
    for (const files* view : {&s.before, &s.after}) {
        for (const auto& [name, bytes] : *view) {
            const std::string plain = name.ends_with("/") ? name.substr(0, name.size() - 1) : name;
            if (std::find(names.begin(), names.end(), plain) == names.end()) {
                names.push_back(plain);
            }
        }
    }
    for (const char* name : {"char5.tqf", "char5.MAR", "char2.JUN", "history/cast/2"}) {
        names.emplace_back(name);
    }
    return names;
}

// A look-up that fails is never "no such file": whichever name of the step it strikes, the
// step (or its undo, or the put-back of one cut short) stops, naming it, or is not hindered;
// it never says success over a wrong folder, and the next turn-cast list finishes.
TEST(CastLookUps, AFailedLookUpOfAnyNameStopsTheStepOrHindersNothing) {
    cast_folders folders;
    // An undo cut short once its plan stood again and the record no longer listed it, which the
    // next program puts back.
    std::vector<swept_step> steps = folders.steps;
    for (const swept_step& s : folders.steps) {
        if (s.what.starts_with("undo of retire")) {
            swept_step cut = s;
            cut.what = "put-back of the " + s.what;
            cut.base = folders.scratch.path / ("cut " + s.what);
            copy_tree(s.base, cut.base);
            const fs::path record = cut.base / "history" / "cast.txt";
            test::write_file(cut.base / "history" / "cast" / "1" / "plan.txt",
                             test::read_file(record));
            fs::remove(record);
            cut.args = {"list"};
            cut.before = s.after;
            steps.push_back(cut);
        }
    }
    const fs::path dir = folders.scratch.path / "looked";
    int stopped = 0;
    for (const swept_step& s : steps) {
        for (const std::string& name : looked_at(s)) {
            SCOPED_TRACE(s.what + ", every look-up of " + name + " failing");
            copy_tree(s.base, dir);
            const files found = test::cast_view(dir);
            test::state_guard guard;
            test::enter(dir);
            disk::set_lookup_fault(name);
            const int status = run_cast(s.args);
            disk::set_lookup_fault({});
            const std::string err = guard.err.str();
            const files left = test::cast_view(dir);
            const bool cut_short = s.args == std::vector<std::string>{"list"};
            if (status == 0) {
                EXPECT_EQ(
                    test::differences(cut_short ? s.before : s.after, without_leftovers(left)),
                    std::vector<std::string>{})
                    << "success over a wrong folder: " << err;
            } else {
                ++stopped;
                EXPECT_NE(err.find(name), std::string::npos) << err;
                // A stop changes nothing, or says what finishes putting the folder back.
                EXPECT_TRUE(test::differences(found, left).empty() ||
                            test::differences(s.before, left).empty() ||
                            err.find("turn-cast list") != std::string::npos)
                    << err;
            }
            std::string next_err;
            EXPECT_EQ(cast_here(dir, {"list"}, next_err), 0) << err << next_err;
            const files now = test::cast_view(dir);
            const bool as_before = test::differences(s.before, now).empty();
            const bool as_after = !cut_short && test::differences(s.after, now).empty();
            EXPECT_TRUE(as_before || as_after)
                << err << next_err << testing::PrintToString(test::differences(s.before, now));
            EXPECT_FALSE(status == 0 && !cut_short && !as_after);
        }
    }
    EXPECT_GT(stopped, 0);
}

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class CastSweepTotals : public testing::TestWithParam<int> {};

TEST_P(CastSweepTotals, TheShardsSweptEveryCallAndSawEachOutcome) {
    const std::vector<test::sweep_counts> shards = test::shard_counts("CastSweep");
    test::expect_every_call_swept(shards);
    EXPECT_GT(test::total(shards, "stopped"), 0);
    EXPECT_GT(test::total(shards, "put_back"), 0);
    EXPECT_GT(test::total(shards, "done"), 0);
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, CastSweepTotals, testing::Values(test::sweep_shards));

} // namespace
