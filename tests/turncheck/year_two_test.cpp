// turn-check, turn-orders and turn-month in the second year, where last year's archives of the
// month stand in the folder and only the record of months tells them from this year's: a look-up
// or a read of that record that fails is told, naming it, never a crash, and turn-orders writes
// nothing when it cannot tell the month.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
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
#include "support/sweep.hpp"
#include "turn/month_run.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using test::copy_tree;
using test::same_tree;
using tree_files = std::map<std::string, std::string>;

// The calls of one run of a program made in this process, each as "op name".
std::vector<std::string> traced(const fs::path& dir, const std::function<int()>& run) {
    return test::traced_run(dir, run);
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

namespace {

// The folder with the times of the record of orders left out ("received ... at <time> ..."): two
// runs that took the same letter compare equal.
tree_files timeless(tree_files files) {
    const auto found = files.find("history/orders.txt");
    if (found != files.end()) {
        std::string& text = found->second;
        for (std::size_t at = text.find(" at "); at != std::string::npos;
             at = text.find(" at ", at + 4)) {
            const std::size_t end = text.find_first_of(" \n", at + 4);
            text.replace(at + 4, end - at - 4, "TIME");
        }
    }
    return files;
}

tree_files folder_now(const fs::path& dir) {
    return timeless(test::whole_folder(dir));
}

// What a run left: its status and console, and the folder.
struct outcome {
    test::child_run run;
    tree_files folder;
};

bool has_error(const std::string& text) {
    return text.starts_with("ERROR") || text.find("\nERROR") != std::string::npos;
}

// The three programs swept, each on its folder of the second year, with what a whole run
// leaves and says.
struct program_sweep {
    year_two year;
    const fs::path dir = year.root / "run";
    tree_files played_before = folder_now(year.played);
    tree_files ready_before = folder_now(year.ready);

    // turn-month on the folder just played, turn-check and turn-orders on the one made ready.
    outcome month(long at, bool crash) {
        copy_tree(year.played, dir);
        outcome o{test::month_in_child(dir, {}, at, crash), {}};
        o.folder = folder_now(dir);
        return o;
    }
    outcome check(long at, bool crash) {
        copy_tree(year.ready, dir);
        outcome o{test::check_in_child(dir, {}, at, crash), {}};
        o.folder = folder_now(dir);
        return o;
    }
    outcome orders(long at, bool crash) {
        copy_tree(year.ready, dir);
        outcome o{test::orders_in_child(dir, {}, letter, at, crash), {}};
        o.folder = folder_now(dir);
        return o;
    }
};

// The names a run cut short may leave for the next run to clear: a file's temporary name.
tree_files without_temporaries(tree_files files) {
    for (auto at = files.begin(); at != files.end();) {
        at = at->first.ends_with(".new") ? files.erase(at) : std::next(at);
    }
    return files;
}

// turn-check's report without its lines of the letters received, which tell their times (and a
// letter applied twice is two letters).
std::string without_letters(const std::string& report) {
    std::string kept;
    for (const std::string& line : test::string_lines(report)) {
        if (!line.starts_with("  orders: ")) {
            kept += line + "\n";
        }
    }
    return kept;
}

// The name a traced call ("read char3.tqf", "rename a b") works on, its first.
std::string call_name(const std::string& call) {
    const std::size_t start = call.find(' ') + 1;
    return call.substr(start, call.find(' ', start) - start);
}

class YearTwoProgramsSweep : public testing::TestWithParam<int> {};

// turn-month: CTRL.TQF is as it was or names the next month, whatever fails or ends; a refusal
// says why; the next turn-month sets it.
TEST_P(YearTwoProgramsSweep, TurnMonthSetsTheMonthOrChangesNothing) {
    program_sweep sweep;
    const outcome whole = sweep.month(0, false);
    ASSERT_EQ(whole.run.status, 0) << whole.run.err;
    copy_tree(sweep.year.played, sweep.dir);
    const long calls = test::calls_of(sweep.dir, [] { return run_month({}); });
    std::map<std::string, long> counts{{"calls", calls}};
    for (const long at : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "ended at call " : "failed call ") + std::to_string(at));
            ++counts["runs"];
            const outcome first = sweep.month(at, crash);
            const tree_files left = without_temporaries(first.folder);
            EXPECT_TRUE(left == sweep.played_before || left == whole.folder)
                << test::joined_names(test::differences(left, sweep.played_before))
                << first.run.err;
            if (crash) {
                EXPECT_EQ(first.run.status, 86) << first.run.err;
            } else if (first.run.status == 0) {
                EXPECT_EQ(first.folder, whole.folder);
                EXPECT_EQ(first.run.out, whole.run.out);
                ++counts["set"];
            } else {
                EXPECT_EQ(first.run.status, 1) << first.run.err;
                EXPECT_TRUE(first.run.err.starts_with("ERROR turn-month: ")) << first.run.err;
                ++counts["refused"];
            }
            const test::child_run again = test::month_in_child(sweep.dir, {}, 0, false);
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(same_tree(folder_now(sweep.dir), whole.folder)) << again.err;
        }
    }
    test::save_shard_counts("YearTwoProgramsSweep.month", GetParam(), counts);
}

// turn-check changes nothing, whatever fails or ends; it says "no errors" only over the folder
// as it is, and a failure is an error it names.
TEST_P(YearTwoProgramsSweep, TurnCheckChangesNothingAndNeverPassesWhatItCouldNotRead) {
    program_sweep sweep;
    const outcome whole = sweep.check(0, false);
    ASSERT_EQ(whole.run.status, 0) << whole.run.out << whole.run.err;
    const long calls = test::calls_of(sweep.dir, [] { return run_check({}); });
    const std::vector<std::string> trace = traced(sweep.dir, [] { return run_check({}); });
    ASSERT_EQ(static_cast<long>(trace.size()), calls);
    std::map<std::string, long> counts{{"calls", calls}};
    for (const long at : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "ended at call " : "failed call ") + std::to_string(at));
            ++counts["runs"];
            const outcome first = sweep.check(at, crash);
            EXPECT_TRUE(same_tree(first.folder, sweep.ready_before));
            if (crash) {
                EXPECT_EQ(first.run.status, 86) << first.run.err;
            } else if (first.run.status == 0) {
                EXPECT_EQ(first.run.out, whole.run.out);
                ++counts["passed"];
            } else {
                EXPECT_EQ(first.run.status, 1) << first.run.out << first.run.err;
                EXPECT_NE(first.run.out + first.run.err, whole.run.out + whole.run.err);
                // A file that stands is never told as missing.
                const std::string file = call_name(trace[static_cast<std::size_t>(at - 1)]);
                EXPECT_EQ(first.run.out.find(file + ": not found"), std::string::npos)
                    << first.run.out;
                ++counts["errors"];
            }
            const test::child_run again = test::check_in_child(sweep.dir, {}, 0, false);
            EXPECT_EQ(again.status, 0);
            EXPECT_EQ(again.out, whole.run.out);
        }
    }
    test::save_shard_counts("YearTwoProgramsSweep.check", GetParam(), counts);
}

// turn-orders: a refusal changes nothing and says why; a success is the whole letter written
// and recorded; whatever fails or ends, the letter applied again makes the folder the letter
// makes, and turn-check then says what it says of it.
TEST_P(YearTwoProgramsSweep, TurnOrdersWritesTheLetterWholeOrNothing) {
    program_sweep sweep;
    const outcome whole = sweep.orders(0, false);
    ASSERT_EQ(whole.run.status, orders_written) << whole.run.err;
    const test::child_run checked = test::check_in_child(sweep.dir, {}, 0, false);
    copy_tree(sweep.year.ready, sweep.dir);
    const auto apply = [] {
        std::istringstream in(letter);
        return run_orders({}, in);
    };
    const long calls = test::calls_of(sweep.dir, apply);
    copy_tree(sweep.year.ready, sweep.dir);
    const std::vector<std::string> trace = traced(sweep.dir, apply);
    ASSERT_EQ(static_cast<long>(trace.size()), calls);
    std::map<std::string, long> counts{{"calls", calls}};
    const auto without_record = [](tree_files files) {
        files.erase("history/orders.txt");
        return files;
    };
    for (const long at : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "ended at call " : "failed call ") + std::to_string(at));
            ++counts["runs"];
            const outcome first = sweep.orders(at, crash);
            const tree_files left = without_record(without_temporaries(first.folder));
            if (crash) {
                EXPECT_EQ(first.run.status, 86) << first.run.err;
                EXPECT_TRUE(left == without_record(sweep.ready_before) ||
                            left == without_record(whole.folder))
                    << test::joined_names(
                           test::differences(left, without_record(sweep.ready_before)));
            } else if (first.run.status == orders_refused) {
                EXPECT_TRUE(same_tree(first.folder, sweep.ready_before)) << first.run.err;
                EXPECT_TRUE(has_error(first.run.err)) << first.run.err;
                const std::string file = call_name(trace[static_cast<std::size_t>(at - 1)]);
                EXPECT_EQ(first.run.err.find(file + " (not found)"), std::string::npos)
                    << first.run.err;
                // The refusal passes on what the system said; the lock and the record of the
                // run under way tell only that they could not be had.
                EXPECT_TRUE(first.run.err.find("Input/output error") != std::string::npos ||
                            file == "history/lock" || file == "history/month.txt")
                    << first.run.err;
                ++counts["refused"];
            } else if (first.run.status == orders_written) {
                EXPECT_TRUE(same_tree(first.folder, whole.folder)) << first.run.err;
                EXPECT_EQ(first.run.out, whole.run.out);
                ++counts["written"];
            } else {
                // Written, but the check or the record could not be made: it says so.
                EXPECT_EQ(first.run.status, orders_wrong) << first.run.err;
                EXPECT_EQ(left, without_record(whole.folder));
                EXPECT_TRUE(has_error(first.run.err) ||
                            first.run.err.find("NOTE char2.tqf is written") != std::string::npos)
                    << first.run.err;
                ++counts["told"];
            }
            // The game master (or turn-mail) applies the letter again.
            const test::child_run again = test::orders_in_child(sweep.dir, {}, letter, 0, false);
            EXPECT_EQ(again.status, orders_written) << again.err;
            EXPECT_TRUE(
                same_tree(without_record(folder_now(sweep.dir)), without_record(whole.folder)));
            const test::child_run check = test::check_in_child(sweep.dir, {}, 0, false);
            EXPECT_EQ(check.status, checked.status) << check.out;
            EXPECT_EQ(without_letters(check.out), without_letters(checked.out));
            EXPECT_NE(check.out.find("char2.tqf LOUIS_FONTAINE\n  orders: letter"),
                      std::string::npos)
                << check.out;
        }
    }
    test::save_shard_counts("YearTwoProgramsSweep.orders", GetParam(), counts);
}

// Every look-up of one name failing, for each name of the folder and its record (the file
// layer's look-ups are no counted calls): no crash; turn-check changes nothing and passes only
// as it passes whole; turn-orders refuses changing nothing, or writes the letter whole.
TEST(YearTwo, AFailedLookUpOfAnyNameIsNoCrash) {
    program_sweep sweep;
    const outcome checked = sweep.check(0, false);
    const outcome applied = sweep.orders(0, false);
    std::vector<std::string> names{"history", "history/1632-APR", "history/1633-MAR"};
    for (const auto& [name, bytes] : sweep.ready_before) {
        names.push_back(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        copy_tree(sweep.year.ready, sweep.dir);
        const test::child_run check = test::check_in_child(sweep.dir, {}, 0, false, name);
        EXPECT_TRUE(check.status == 0 || check.status == 1) << check.status << check.err;
        if (check.status == 0) {
            EXPECT_EQ(check.out, checked.run.out);
        }
        EXPECT_TRUE(same_tree(folder_now(sweep.dir), sweep.ready_before));
        const test::child_run orders = test::orders_in_child(sweep.dir, {}, letter, 0, false, name);
        const tree_files after = folder_now(sweep.dir);
        if (orders.status == orders_refused) {
            EXPECT_TRUE(same_tree(after, sweep.ready_before));
            EXPECT_TRUE(has_error(orders.err)) << orders.err;
        } else {
            EXPECT_TRUE(orders.status == orders_written || orders.status == orders_wrong)
                << orders.status << orders.err;
            EXPECT_EQ(after.at("char2.tqf"), applied.folder.at("char2.tqf"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, YearTwoProgramsSweep, testing::Range(0, test::sweep_shards));

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class YearTwoProgramsSweepTotals : public testing::TestWithParam<int> {};

TEST_P(YearTwoProgramsSweepTotals, EveryCallOfEachProgramWasSweptAndEveryOutcomeSeen) {
    const struct {
        const char* program;
        std::vector<const char*> outcomes;
    } programs[] = {{"month", {"set", "refused"}},
                    {"check", {"passed", "errors"}},
                    {"orders", {"refused", "written", "told"}}};
    for (const auto& p : programs) {
        SCOPED_TRACE(p.program);
        const std::vector<test::sweep_counts> shards =
            test::shard_counts(std::string("YearTwoProgramsSweep.") + p.program);
        test::expect_every_call_swept(shards);
        for (const char* seen : p.outcomes) {
            EXPECT_GT(test::total(shards, seen), 0) << seen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, YearTwoProgramsSweepTotals,
                         testing::Values(test::sweep_shards));

} // namespace
namespace {

// A month cut short while it was put in place (the record in state committing), before and after
// the record of months names it: turn-month refuses, changing nothing, and names turn, which
// finishes the month; then turn-month moves CTRL.TQF on.
TEST(YearTwo, TurnMonthNeverMovesCTRLOnOverAMonthCutShort) {
    year_two year;
    const fs::path dir = year.root / "cut";
    copy_tree(year.ready, dir);
    const long calls = test::calls_of(dir, [] { return run_turn(); });
    std::map<bool, long> cut_at; // whether history/months.txt names the month already
    // The commit is in the second half of the run.
    for (long k = calls / 2; k <= calls && cut_at.size() < 2; ++k) {
        copy_tree(year.ready, dir);
        test::turn_in_child(dir, k, true);
        const tree_files now = test::whole_folder(dir);
        if (now.count("history/month.txt") != 0 &&
            now.at("history/month.txt").find("state committing") != std::string::npos) {
            cut_at.emplace(now.at("history/months.txt").find("month 1633-APR") != std::string::npos,
                           k);
        }
    }
    ASSERT_EQ(cut_at.size(), 2u);
    // The month played whole, and turn-month after it.
    const fs::path whole = year.root / "whole";
    copy_tree(year.ready, whole);
    ASSERT_EQ(test::turn_in_child(whole, 0, false).status, 0);
    ASSERT_EQ(test::month_in_child(whole, {}, 0, false).status, 0);
    const tree_files played = test::whole_folder(whole);
    for (const auto& [listed, at] : cut_at) {
        SCOPED_TRACE(listed ? "the record of months names it" : "not named yet");
        copy_tree(year.ready, dir);
        test::turn_in_child(dir, at, true);
        const tree_files cut = test::whole_folder(dir);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{}, std::vector<std::string>{"--dry-run"}}) {
            const test::child_run month = test::month_in_child(dir, args, 0, false);
            EXPECT_EQ(month.status, 1);
            EXPECT_EQ(month.out, "");
            EXPECT_EQ(month.err, "ERROR turn-month: the month APR 1633 was cut short; run turn (or "
                                 "turn-undo) first, which finishes it; CTRL.TQF was not changed\n");
            EXPECT_TRUE(same_tree(test::whole_folder(dir), cut));
        }
        const test::child_run turn = test::turn_in_child(dir, 0, false);
        EXPECT_EQ(turn.status, 0) << turn.err;
        const test::child_run month = test::month_in_child(dir, {}, 0, false);
        EXPECT_EQ(month.status, 0) << month.err;
        EXPECT_EQ(month.out, "CTRL.TQF set from APR 1633 to MAY 1633 (the month after APR 1633, "
                             "the last one played)\n");
        EXPECT_TRUE(same_tree(test::whole_folder(dir), played));
    }
}

} // namespace
