// The steps of turn-cast on their own: a caller's mistake (a rewrite without its bytes, no step
// to take back) changes nothing, and a look-up that starts failing part way through a step (its
// own guards, the put-back of its record) never ends in a success over a wrong folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "cast/cast_run.hpp"
#include "cast/small_cast.hpp"
#include "data/disk.hpp"
#include "history/cast_steps.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

using files = std::map<std::string, std::string>;

// What a step recorded may leave behind for the next run to remove.
files without_leftovers(files view) {
    for (auto k = view.begin(); k != view.end();) {
        const bool left = k->first.ends_with("/plan.txt") || k->first.ends_with("/moved.txt");
        k = left ? view.erase(k) : std::next(k);
    }
    return view;
}

TEST(CastSteps, ACallersMistakeIsRefusedAndChangesNothing) {
    test::temp_dir dir;
    test::write_small_cast(dir.path());
    const files before = test::whole_folder(dir.path());
    test::state_guard guard;
    test::enter(dir.path());
    cast_step step;
    step.what = "rename";
    step.after = "none";
    step.rewrites = {{"CTRL.TQF", "history/cast/1/CTRL.TQF", ""}};
    std::string why;
    EXPECT_FALSE(carry_out_step({}, step, {}, why));
    EXPECT_EQ(why, "no bytes for CTRL.TQF");
    why.clear();
    EXPECT_FALSE(take_back_step({}, why));
    EXPECT_EQ(why, "there is no step to take back");
    EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
              std::vector<std::string>{});
}

// Each look-up of the record of the cast, of its folder and of the step's folder failing from
// the first, the second, ... on, alone or with a call of the record's writing failed too (so
// that the record is put back, or cannot be): a run that says it made the step has made it, and
// one that stops leaves a folder that the next turn-cast list makes the one before or after.
TEST(CastSteps, ALookUpFailingPartWayNeverEndsInASuccessOverAWrongFolder) {
    test::temp_dir root;
    const fs::path base = root / "base";
    const fs::path dir = root / "dir";
    fs::create_directory(base);
    test::play_small_cast(base, 1);
    const std::vector<std::string> args{"retire", "2"};
    const auto fresh = [&] {
        fs::remove_all(dir);
        fs::copy(base, dir, fs::copy_options::recursive);
    };
    // The calls that write the record, from a clean run.
    fresh();
    const files before = test::cast_view(dir);
    std::vector<long> record_calls{0};
    {
        test::state_guard guard;
        test::enter(dir);
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        ASSERT_EQ(run_cast(args), 0) << guard.err.str();
        disk::set_trace(nullptr);
        for (std::size_t k = 0; k < trace.size(); ++k) {
            if (trace[k].find("history/cast.txt") != std::string::npos) {
                record_calls.push_back(static_cast<long>(k) + 1);
            }
        }
    }
    ASSERT_GT(record_calls.size(), 1u);
    const files after = without_leftovers(test::cast_view(dir));
    int stopped = 0;
    for (const std::string name : {"history/cast.txt", "history/cast", "history/cast/1"}) {
        for (const long call : record_calls) {
            for (long from = 1;; ++from) {
                SCOPED_TRACE(name + " failing from look-up " + std::to_string(from) +
                             (call == 0 ? std::string() : ", call " + std::to_string(call)));
                ASSERT_LT(from, 200);
                fresh();
                int status = 0;
                long failed = 0;
                std::string err;
                {
                    test::state_guard guard;
                    test::enter(dir);
                    disk::set_fault(call, false);
                    disk::set_lookup_fault(name, from);
                    status = run_cast(args);
                    failed = disk::lookup_faults_made();
                    disk::set_lookup_fault({});
                    disk::set_fault(0, false);
                    err = guard.err.str();
                }
                if (failed == 0) {
                    break; // no look-up of the name so late
                }
                const files now = test::cast_view(dir);
                if (status == 0) {
                    EXPECT_EQ(test::differences(after, without_leftovers(now)),
                              std::vector<std::string>{})
                        << "success over a wrong folder: " << err;
                    continue;
                }
                ++stopped;
                EXPECT_NE(err.find("ERROR"), std::string::npos) << err;
                test::state_guard guard;
                test::enter(dir);
                EXPECT_EQ(run_cast({"list"}), 0) << err << guard.err.str();
                const files next = test::cast_view(dir);
                EXPECT_TRUE(test::differences(before, next).empty() ||
                            test::differences(after, without_leftovers(next)).empty())
                    << err << guard.err.str();
            }
        }
    }
    EXPECT_GT(stopped, 0);
}

} // namespace
