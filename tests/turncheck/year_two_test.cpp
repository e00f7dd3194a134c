// turn-check, turn-orders and turn-month in the second year, where last year's archives of the
// month stand in the folder and only the record of months tells them from this year's: a look-up
// or a read of that record that fails is told, naming it, never a crash, and turn-orders writes
// nothing when it cannot tell the month.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/dice.hpp"
#include "check/check_run.hpp"
#include "data/disk.hpp"
#include "orders/orders_run.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using tree_files = std::map<std::string, std::string>;

void copy_tree(const fs::path& from, const fs::path& to) {
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += " " + name;
    }
    return text;
}

testing::AssertionResult same_tree(const tree_files& a, const tree_files& b) {
    if (a == b) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the folders differ in" << joined(test::differences(a, b));
}

// The calls of one run of a program made in this process, each as "op name".
std::vector<std::string> traced(const fs::path& dir, const std::function<int()>& run) {
    std::vector<std::string> trace;
    test::state_guard guard;
    set_dice(nullptr);
    test::enter(dir);
    disk::set_trace(&trace);
    disk::set_fault(1L << 40, false);
    run();
    disk::set_trace(nullptr);
    disk::set_fault(0, false);
    return trace;
}

// A small campaign in its second year: MAR and APR 1632 played, then MAR 1633, so that last
// year's APR archives stand in the folder. `played` is the folder just after MAR 1633 (CTRL.TQF
// still names it: turn-month's turn); `ready` the folder after turn-month, with new orders
// typed (turn-check's and turn-orders' turn).
struct year_two {
    test::scratch scratch;
    const fs::path& root = scratch.path;
    fs::path played = root / "played";
    fs::path ready = root / "ready";

    year_two() {
        fs::create_directory(played);
        test::campaign_options options;
        options.seed = 31;
        options.characters = 3;
        options.ladies = 2;
        test::generate_campaign(played, options);
        for (int m = 0; m < 3; ++m) {
            if (m == 2) {
                test::edit_value(played / "CTRL.TQF", 4, "MAR");
                test::edit_value(played / "CTRL.TQF", 5, "1633");
            } else if (m > 0) {
                test::advance_month(played);
            }
            if (m > 0) {
                test::enter_random_orders(played, 700u + static_cast<unsigned>(m));
            }
            const test::console_run run = test::play_month(played);
            EXPECT_EQ(run.status, 0) << run.err;
        }
        copy_tree(played, ready);
        test::advance_month(ready);
        test::enter_random_orders(ready, 777u);
    }
};

// The letter the tests of turn-orders apply: char2's week 1 changed.
const std::string letter = "character: 2\nweek 1: CAR\n";

TEST(YearTwo, TheFolderHoldsLastYearsArchivesOfTheMonth) {
    year_two year;
    const tree_files ready = test::whole_folder(year.ready);
    ASSERT_EQ(ready.count("char1.APR"), 1u);
    EXPECT_EQ(ready.at("char1.APR"), ready.at("history/1632-APR/char1.tqf"));
    const test::run_result check = test::run_program(year.ready, TURN_CHECK_EXE);
    EXPECT_NE(check.err.find("NOTE ladies.APR and the other archives of APR are those of 1632-APR"),
              std::string::npos)
        << check.err;
}

// Every look-up of the record of months fails, or one later read of it: turn-check names it as
// an error and changes nothing; turn-orders refuses before it writes, or, when only the check
// after the writing cannot read it, says what it wrote and that the check could not be made.
TEST(YearTwo, ARecordOfMonthsThatCannotBeReadIsNamedNeverACrash) {
    year_two year;
    const tree_files before = test::whole_folder(year.ready);
    const fs::path dir = year.root / "run";
    {
        copy_tree(year.ready, dir);
        const test::child_run check = test::check_in_child(dir, {}, 0, false, "history/months.txt");
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_NE(check.out.find("history/months.txt: "), std::string::npos) << check.out;
        EXPECT_NE(check.out.find("\n1 error"), std::string::npos) << check.out;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), before));
    }
    {
        copy_tree(year.ready, dir);
        const test::child_run orders =
            test::orders_in_child(dir, {}, letter, 0, false, "history/months.txt");
        EXPECT_EQ(orders.status, orders_refused) << orders.err;
        EXPECT_EQ(orders.out, "");
        EXPECT_NE(orders.err.find("ERROR history/months.txt"), std::string::npos) << orders.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), before));
    }
    // The last read of the record, the check's: turn-check counts it an error; turn-orders has
    // written the orders and says the check could not be made.
    const auto last_read = [](const std::vector<std::string>& trace) {
        const auto found = std::find(trace.rbegin(), trace.rend(), "read history/months.txt");
        return found == trace.rend() ? 0L : static_cast<long>(trace.rend() - found);
    };
    {
        copy_tree(year.ready, dir);
        const long at = last_read(traced(dir, [] { return run_check({}); }));
        ASSERT_GT(at, 0);
        const test::child_run check = test::check_in_child(dir, {}, at, false);
        EXPECT_EQ(check.status, 1) << check.err;
        EXPECT_NE(check.out.find("history/months.txt: "), std::string::npos) << check.out;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), before));
    }
    {
        copy_tree(year.ready, dir);
        const long at = last_read(traced(dir, [] {
            std::istringstream in(letter);
            return run_orders({}, in);
        }));
        ASSERT_GT(at, 0);
        copy_tree(year.ready, dir);
        const test::child_run orders = test::orders_in_child(dir, {}, letter, at, false);
        EXPECT_EQ(orders.status, orders_wrong) << orders.err;
        EXPECT_NE(orders.err.find("NOTE char2.tqf is written with the letter's orders, but the "
                                  "check after it could not read history/months.txt; run "
                                  "turn-check"),
                  std::string::npos)
            << orders.err;
        EXPECT_EQ(test::differences(test::whole_folder(dir), before),
                  (std::vector<std::string>{"char2.tqf", "history/orders.txt"}));
        const test::child_run again = test::orders_in_child(dir, {}, letter, 0, false);
        EXPECT_EQ(again.status, orders_written) << again.err;
    }
}

} // namespace
