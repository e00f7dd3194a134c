// The second year: the same month of the next year sets last year's archives aside. A failure
// or the end of the process at any call of that month, or a record that cannot be trusted, must
// never bring last year's files back as this month's: the folder, history/ included, is as
// before the month, or the next turn plays the very same month.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/disk.hpp"
#include "history/month_record.hpp"
#include "history/undo.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "support/sweep.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;
using test::copy_tree;
using test::same_tree;
using tree_files = std::map<std::string, std::string>;

// The first `year` month names from the example campaign's MAR 1632 on, each played with new
// random orders; the folder is left with CTRL.TQF set to the month after and new orders typed.
void play_months(const fs::path& dir, int months, unsigned seed) {
    for (int m = 0; m < months; ++m) {
        if (m > 0) {
            test::advance_month(dir);
            test::enter_random_orders(dir, seed + static_cast<unsigned>(m));
        }
        const test::console_run run = test::play_month(dir);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    test::advance_month(dir);
    test::enter_random_orders(dir, seed + 1000u);
}

// A small busy campaign with MAR and APR 1632 played, then MAR 1633 set (the months between are
// left out to keep the sweeps short; the program asks no more): last year's MAR archives stand
// in the folder, kept in history/1632-MAR. Without ladies, ladies.tqf is the same file every
// month: this month's input, last year's archive and next month's file hold the same bytes, so
// only the record tells them apart.
//
// In memory when the system has one: the sweeps play the month over a thousand times, each run
// syncing its files.
struct second_year {
    test::scratch scratch;
    const fs::path& root = scratch.path;
    fs::path base = root / "base";
    tree_files before;
    tree_files complete;
    std::string console;
    long calls = 0;

    explicit second_year(int ladies = 2) {
        fs::create_directory(base);
        test::campaign_options options;
        options.seed = 23;
        options.characters = 3;
        options.ladies = ladies;
        test::generate_campaign(base, options);
        play_months(base, 2, 400);
        test::edit_value(base / "CTRL.TQF", 4, "MAR");
        test::edit_value(base / "CTRL.TQF", 5, "1633");
        before = test::whole_folder(base);
        const fs::path reference = root / "reference";
        copy_tree(base, reference);
        test::state_guard guard;
        set_dice(nullptr);
        test::enter(reference);
        disk::set_fault(1L << 40, false);
        EXPECT_EQ(run_turn(), 0) << guard.err.str();
        calls = disk::calls_counted();
        disk::set_fault(0, false);
        console = guard.out.str();
        complete = test::whole_folder(reference);
    }
};

// The first call from the middle of the month on at which the process, ended there, leaves the
// record in state committing and the folder as `wanted` says (0: none); cut holds that folder.
long cut_short_where(const second_year& year, const fs::path& cut,
                     const std::function<bool(const tree_files&)>& wanted) {
    for (long k = year.calls / 2; k <= year.calls; ++k) {
        copy_tree(year.base, cut);
        test::turn_in_child(cut, k, true);
        const tree_files now = test::whole_folder(cut);
        if (now.count("history/month.txt") != 0 &&
            now.at("history/month.txt").find("state committing") != std::string::npos &&
            wanted(now)) {
            return k;
        }
    }
    return 0;
}

TEST(SecondYear, TheMonthSetsLastYearsArchivesAsideAndKeepsThem) {
    second_year year;
    ASSERT_TRUE(year.before.count("char1.MAR") != 0);
    ASSERT_EQ(year.before.at("char1.MAR"), year.before.at("history/1632-MAR/char1.tqf"));
    // Played, the archive is this month's file, and last year's is kept with the month.
    EXPECT_EQ(year.complete.at("char1.MAR"), year.before.at("char1.tqf"));
    EXPECT_EQ(year.complete.at("history/1633-MAR/replaced/char1.MAR"), year.before.at("char1.MAR"));
    EXPECT_EQ(year.complete.at("history/1633-MAR/char1.tqf"), year.before.at("char1.tqf"));
    EXPECT_NE(year.complete.at("history/1633-MAR/char1.tqf"),
              year.complete.at("history/1632-MAR/char1.tqf"));
    EXPECT_TRUE(year.complete.count("history/1633-MAR/letters/char1.txt") != 0);
    EXPECT_GT(year.calls, 100);
}

// The sweeps of every call are cut into shards that run side by side; each shard plays the
// campaign for itself.
class SecondYearSweep : public testing::TestWithParam<int> {};

// Every call of the month failed, or the process ended there, in one shard: the folder is as
// before or as the month, and the next turn ends in the month. The counts are kept as `sweep`'s.
void sweep_month(const second_year& year, int shard, const std::string& sweep) {
    int stopped = 0;
    int recovered = 0;
    int letters_remade = 0;
    long runs = 0;
    for (const long at : test::shard_calls(year.calls, shard)) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "process ended at call " : "failure of call ") +
                         std::to_string(at));
            ++runs;
            const fs::path dir = year.root / "run";
            copy_tree(year.base, dir);
            const test::child_run first = test::turn_in_child(dir, at, crash);
            const tree_files after = test::whole_folder(dir);
            if (!crash) {
                if (after == year.before) {
                    EXPECT_NE(first.status, 0);
                    EXPECT_TRUE(first.err.starts_with("ERROR") ||
                                first.err.find("\nERROR") != std::string::npos)
                        << first.err;
                    ++stopped;
                } else if (first.status == 0) {
                    // A failure once the month is complete: its letters, its clean-up.
                    EXPECT_EQ(first.out, year.console);
                    EXPECT_NE(first.err.find("NOTE"), std::string::npos);
                } else {
                    ADD_FAILURE() << "a stop that changed"
                                  << test::joined_names(test::differences(after, year.before))
                                  << "\n"
                                  << first.err;
                }
            } else {
                EXPECT_EQ(first.status, 86) << first.err;
            }
            // The next turn puts back what was cut short and plays the same month again, or
            // finds it complete, makes its letters again if need be, and refuses to play it twice.
            const test::child_run again = test::turn_in_child(dir, 0, false);
            const tree_files replayed = test::whole_folder(dir);
            EXPECT_TRUE(same_tree(replayed, year.complete)) << first.err << again.err;
            if (again.status == 0) {
                EXPECT_EQ(again.out, year.console);
                recovered += again.err.find("NOTE the month MAR 1633 was cut short") == 0 ? 1 : 0;
            } else {
                EXPECT_NE(again.err.find("has already been processed"), std::string::npos)
                    << again.err;
                letters_remade += again.err.find("made again") != std::string::npos ? 1 : 0;
            }
        }
    }
    test::save_shard_counts(sweep, shard,
                            {{"calls", year.calls},
                             {"runs", runs},
                             {"stopped", stopped},
                             {"recovered", recovered},
                             {"letters_remade", letters_remade}});
}

TEST_P(SecondYearSweep, EveryCallFailedOrCutShortEndsAsBeforeOrAsTheMonth) {
    sweep_month(second_year{}, GetParam(), "SecondYearSweep");
}

// The ladies' file unchanged for a year: an archive that holds the same bytes as this month's
// input is last year's or this month's only by where the record says the month had got to.
class SecondYearSameLadiesSweep : public testing::TestWithParam<int> {};

TEST_P(SecondYearSameLadiesSweep, EveryCallFailedOrCutShortEndsAsBeforeOrAsTheMonth) {
    const second_year year(0);
    ASSERT_EQ(year.before.at("ladies.tqf"), year.before.at("ladies.MAR"));
    ASSERT_EQ(year.complete.at("ladies.tqf"), year.before.at("ladies.tqf"));
    sweep_month(year, GetParam(), "SecondYearSameLadiesSweep");
}

INSTANTIATE_TEST_SUITE_P(Shards, SecondYearSameLadiesSweep, testing::Range(0, test::sweep_shards));

class SecondYearSameLadiesSweepTotals : public testing::TestWithParam<int> {};

TEST_P(SecondYearSameLadiesSweepTotals, EveryKindOfOutcomeWasSeen) {
    const std::vector<test::sweep_counts> shards = test::shard_counts("SecondYearSameLadiesSweep");
    test::expect_every_call_swept(shards);
    EXPECT_GT(test::total(shards, "stopped"), 50);
    EXPECT_GT(test::total(shards, "recovered"), 10);
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, SecondYearSameLadiesSweepTotals,
                         testing::Values(test::sweep_shards));

// The smallest case of the fault: the month cut short while it renamed its files.
TEST(SecondYear, AMonthCutShortAtItsFourteenthUnlinkPlaysThisYearsFiles) {
    test::temp_dir root;
    const fs::path base = root / "base";
    fs::create_directory(base);
    test::copy_campaign(base);
    play_months(base, 12, 900);
    const tree_files before = test::whole_folder(base);
    // The 14th unlink of the month, by its place among the calls.
    const fs::path traced = root / "traced";
    copy_tree(base, traced);
    std::vector<std::string> trace;
    {
        test::state_guard guard;
        set_dice(nullptr);
        test::enter(traced);
        disk::set_trace(&trace);
        disk::set_fault(1L << 40, false);
        ASSERT_EQ(run_turn(), 0) << guard.err.str();
        disk::set_trace(nullptr);
        disk::set_fault(0, false);
    }
    const tree_files complete = test::whole_folder(traced);
    long at = 0;
    int unlinks = 0;
    for (std::size_t k = 0; k < trace.size() && at == 0; ++k) {
        if (trace[k].rfind("unlink ", 0) == 0 && ++unlinks == 14) {
            at = static_cast<long>(k) + 1;
        }
    }
    ASSERT_NE(at, 0);
    const fs::path dir = root / "cut";
    copy_tree(base, dir);
    EXPECT_EQ(test::turn_in_child(dir, at, true).status, 86);
    const test::child_run again = test::turn_in_child(dir, 0, false);
    EXPECT_EQ(again.status, 0) << again.err;
    const tree_files played = test::whole_folder(dir);
    EXPECT_EQ(played.at("history/1633-MAR/char1.tqf"), before.at("char1.tqf"));
    EXPECT_NE(played.at("history/1633-MAR/char1.tqf"), before.at("history/1632-MAR/char1.tqf"));
    EXPECT_TRUE(same_tree(played, complete));
}

// A look-up that fails is no "missing file": the month stops before it writes anything.
TEST(SecondYear, AFailedLookUpStopsTheMonthBeforeAnythingIsWritten) {
    second_year year;
    const char* const names[] = {"duels.tqf",  "history/months.txt", "char1.res",  "char2.MAR",
                                 "gossip.MAR", "history/1633-MAR",   "ladies.MAR", "history/work"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const fs::path dir = year.root / "looked";
        copy_tree(year.base, dir);
        const test::child_run run = test::turn_in_child(dir, 0, false, name);
        EXPECT_NE(run.status, 0);
        const auto error = run.err.find("ERROR ");
        ASSERT_NE(error, std::string::npos) << run.err;
        const std::string line = run.err.substr(error, run.err.find('\n', error) - error);
        EXPECT_NE(line.find(name), std::string::npos) << line;
        EXPECT_NE(line.find("look"), std::string::npos) << line;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), year.before));
        const test::child_run again = test::turn_in_child(dir, 0, false);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), year.complete));
    }
}

// A record of a month cut short that is itself cut short or damaged is refused whole: nothing
// is put back from it, nothing is removed.
TEST(SecondYear, ARecordCutShortOrDamagedIsRefusedAndNothingIsTouched) {
    second_year year;
    // A month cut short once its files were half in place: the record is in state committing.
    const fs::path cut = year.root / "cut";
    const long at = cut_short_where(year, cut, [&](const tree_files& now) {
        return now.count("char1.MAR") != 0 && now.at("char1.MAR") == year.before.at("char1.tqf");
    });
    ASSERT_NE(at, 0);
    const std::string record = test::read_file(cut / "history" / "month.txt");
    const fs::path saved = year.root / "saved";
    copy_tree(cut, saved);
    struct damage {
        std::string what;
        std::string text;
    };
    std::vector<damage> cases;
    for (std::size_t length : {record.size() - 2, record.size() - 20, record.size() / 2,
                               record.find("state"), std::size_t{0}}) {
        cases.push_back({"cut to " + std::to_string(length) + " bytes", record.substr(0, length)});
    }
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = record;
        const auto found = text.find(from);
        EXPECT_NE(found, std::string::npos) << from;
        if (found != std::string::npos) {
            text.replace(found, from.size(), to);
        }
        return text;
    };
    cases.push_back({"a name with a slash", replaced("move char1.tqf", "move ../char1.tqf")});
    cases.push_back({"a name of ..", replaced("move char1.tqf char1.MAR", "move char1.tqf ..")});
    cases.push_back({"an unknown key", replaced("state committing", "state committing\nremove *")});
    cases.push_back({"a length changed", replaced("log-length ", "log-length 1")});
    for (const damage& d : cases) {
        SCOPED_TRACE(d.what);
        copy_tree(saved, cut);
        test::write_file(cut / "history" / "month.txt", d.text);
        const tree_files damaged = test::whole_folder(cut);
        const test::child_run run = test::turn_in_child(cut, 0, false);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.err.rfind("ERROR history/month.txt", 0), 0u) << run.err;
        EXPECT_TRUE(same_tree(test::whole_folder(cut), damaged));
        const test::run_result check = test::run_program(cut, TURN_CHECK_EXE);
        EXPECT_NE(check.err.find("unreadable record"), std::string::npos) << check.err;
        EXPECT_TRUE(same_tree(test::whole_folder(cut), damaged));
    }
    // The whole record puts it back, and the month plays.
    copy_tree(saved, cut);
    const test::child_run run = test::turn_in_child(cut, 0, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(same_tree(test::whole_folder(cut), year.complete));
}

// The record of months cut short by hand or by a fault is refused, not read as fewer months.
TEST(SecondYear, ARecordOfMonthsCutShortIsRefused) {
    second_year year;
    const std::string months = test::read_file(year.base / "history" / "months.txt");
    const auto last_end = months.rfind("end ");
    ASSERT_NE(last_end, std::string::npos);
    for (const std::size_t length : {months.size() - 1, last_end + 6, last_end, last_end - 30}) {
        SCOPED_TRACE(length);
        const fs::path dir = year.root / "months";
        copy_tree(year.base, dir);
        test::write_file(dir / "history" / "months.txt", months.substr(0, length));
        const tree_files damaged = test::whole_folder(dir);
        const test::child_run run = test::turn_in_child(dir, 0, false);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find("history/months.txt"), std::string::npos) << run.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), damaged));
    }
    // A block whose lines were changed is refused as well.
    const fs::path dir = year.root / "months";
    copy_tree(year.base, dir);
    std::string edited = months;
    edited.replace(edited.find("characters 3"), 12, "characters 4");
    test::write_file(dir / "history" / "months.txt", edited);
    EXPECT_NE(test::turn_in_child(dir, 0, false).status, 0);
}

// Letters lost after the month (a power cut after a clean exit leaves them empty) are known by
// the record and made again by the next program; the check says so and changes nothing.
TEST(SecondYear, LettersLostAfterTheMonthAreMadeAgain) {
    second_year year;
    const fs::path dir = year.root / "letters";
    copy_tree(year.base, dir);
    ASSERT_EQ(test::turn_in_child(dir, 0, false).status, 0);
    test::write_file(dir / "history/1633-MAR/letters/char2.txt", "");
    fs::remove(dir / "history/index.html");
    const tree_files lost = test::whole_folder(dir);
    const test::run_result check = test::run_program(dir, TURN_CHECK_EXE);
    EXPECT_NE(check.err.find("NOTE history/1633-MAR/letters/char2.txt"), std::string::npos)
        << check.err;
    EXPECT_TRUE(same_tree(test::whole_folder(dir), lost));
    // turn makes them again before it refuses to play the month twice.
    const test::child_run again = test::turn_in_child(dir, 0, false);
    EXPECT_NE(again.status, 0);
    EXPECT_NE(again.err.find("made again"), std::string::npos) << again.err;
    EXPECT_TRUE(same_tree(test::whole_folder(dir), year.complete));
    // And turn-report does too, quietly but for its own lines.
    test::write_file(dir / "history/1633-MAR/letters/char1.txt", "half a let");
    const test::run_result report = test::run_program(dir, TURN_REPORT_EXE);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(same_tree(test::whole_folder(dir), year.complete));
    EXPECT_EQ(test::run_program(dir, TURN_CHECK_EXE).err.find("NOTE history"), std::string::npos);
}

// A kept file that cannot be read while the letters are made: no letter goes out without it,
// the month stays complete, and a NOTE says so; the next turn-report makes them.
TEST(SecondYear, ALetterWithoutItsGossipSheetIsNeverMade) {
    second_year year;
    const fs::path dir = year.root / "gossip";
    copy_tree(year.base, dir);
    std::vector<std::string> trace;
    {
        test::state_guard guard;
        set_dice(nullptr);
        test::enter(dir);
        disk::set_trace(&trace);
        disk::set_fault(1L << 40, false);
        ASSERT_EQ(run_turn(), 0) << guard.err.str();
        disk::set_trace(nullptr);
        disk::set_fault(0, false);
    }
    const auto read = std::find(trace.begin(), trace.end(), "read history/1633-MAR/gossip.MAR");
    ASSERT_NE(read, trace.end());
    copy_tree(year.base, dir);
    const test::child_run run =
        test::turn_in_child(dir, static_cast<long>(read - trace.begin()) + 1, false);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("NOTE the month is complete, but its letters"), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "history/1633-MAR/letters"));
    EXPECT_NE(test::read_file(dir / "history/month.txt").find("reports pending"),
              std::string::npos);
    const test::run_result check = test::run_program(dir, TURN_CHECK_EXE);
    EXPECT_NE(check.err.find("NOTE the letters of 1633-MAR"), std::string::npos) << check.err;
    const test::run_result report = test::run_program(dir, TURN_REPORT_EXE);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_TRUE(same_tree(test::whole_folder(dir), year.complete));
}

} // namespace

namespace {

// The run that puts a month back can itself fail or be cut short at any call: the next turn
// still ends in the uninterrupted month.
TEST_P(SecondYearSweep, ARecoveryFailedOrCutShortAtAnyCallIsFinishedByTheNextTurn) {
    second_year year;
    // A month cut short among its renames, last year's archives half set aside.
    const fs::path cut = year.root / "cut";
    const long at = cut_short_where(year, cut, [](const tree_files& now) {
        return now.count("history/work/keep/replaced/char1.MAR") != 0;
    });
    ASSERT_NE(at, 0);
    const fs::path saved = year.root / "saved";
    copy_tree(cut, saved);
    // The calls of the recovering run (it puts the folder back, then plays the month).
    long calls = 0;
    std::vector<std::string> trace;
    {
        copy_tree(saved, cut);
        test::state_guard guard;
        set_dice(nullptr);
        test::enter(cut);
        disk::set_fault(1L << 40, false);
        disk::set_trace(&trace);
        EXPECT_EQ(run_turn(), 0) << guard.err.str();
        disk::set_trace(nullptr);
        calls = disk::calls_counted();
        disk::set_fault(0, false);
    }
    // The names put back are synced before the record that could put them back goes.
    const auto record_back =
        std::find(trace.begin(), trace.end(), "rename history/work/month.txt history/month.txt");
    ASSERT_NE(record_back, trace.end());
    const auto synced = std::find(trace.begin(), record_back, "syncdir .");
    EXPECT_NE(synced, record_back);
    for (auto call = synced; call != record_back; ++call) {
        EXPECT_FALSE(call->starts_with("link ") && call->find('/') == std::string::npos) << *call;
    }
    EXPECT_TRUE(same_tree(test::whole_folder(cut), year.complete));
    // The putting back and a few calls past it; the month played after is the sweep above's.
    calls = std::min(calls, static_cast<long>(record_back - trace.begin()) + 8);
    for (const long k : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "recovery ended at call " : "recovery failed at call ") +
                         std::to_string(k));
            copy_tree(saved, cut);
            const test::child_run first = test::turn_in_child(cut, k, crash);
            const test::child_run again = test::turn_in_child(cut, 0, false);
            EXPECT_TRUE(same_tree(test::whole_folder(cut), year.complete))
                << first.err << again.err;
            EXPECT_TRUE(again.status == 0 ||
                        again.err.find("has already been processed") != std::string::npos)
                << again.err;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, SecondYearSweep, testing::Range(0, test::sweep_shards));

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class SecondYearSweepTotals : public testing::TestWithParam<int> {};

TEST_P(SecondYearSweepTotals, EveryKindOfOutcomeWasSeen) {
    const std::vector<test::sweep_counts> shards = test::shard_counts("SecondYearSweep");
    test::expect_every_call_swept(shards);
    // The table covers every kind of outcome.
    EXPECT_GT(test::total(shards, "stopped"), 50);
    EXPECT_GT(test::total(shards, "recovered"), 10);
    EXPECT_GT(test::total(shards, "letters_remade"), 0);
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, SecondYearSweepTotals,
                         testing::Values(test::sweep_shards));

// The files turn-undo gives back byte for byte: the folder outside history/, and the months
// kept before the one taken back.
tree_files given_back(const tree_files& all) {
    tree_files kept;
    for (const auto& [name, bytes] : all) {
        if (!name.starts_with("history/") || name.starts_with("history/1632-")) {
            kept.emplace(name, bytes);
        }
    }
    return kept;
}

// The recovery and turn-undo take a month back through the same steps: a month cut short among
// its renames, put back by the next turn and played again, is then taken back by turn-undo. A
// kept copy may be a hard link of the very file it copies; only its bytes prove the step.
TEST(SecondYear, AMonthPutBackByTheRecoveryAndPlayedAgainIsTakenBackByTurnUndo) {
    second_year year;
    const fs::path cut = year.root / "cut";
    // This month's char1.tqf renamed to its archive, last year's set aside.
    const long at = cut_short_where(year, cut, [&](const tree_files& now) {
        return now.count("char1.MAR") != 0 && now.at("char1.MAR") == year.before.at("char1.tqf") &&
               now.count("history/work/keep/replaced/char1.MAR") != 0;
    });
    ASSERT_NE(at, 0);
    const fs::path saved = year.root / "saved";
    copy_tree(cut, saved);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "the kept char1.tqf a hard link of char1.MAR" : "a copy of its own");
        copy_tree(saved, cut);
        if (linked) {
            fs::remove(cut / "history/work/keep/char1.tqf");
            fs::create_hard_link(cut / "char1.MAR", cut / "history/work/keep/char1.tqf");
        }
        const test::child_run played = test::turn_in_child(cut, 0, false);
        EXPECT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(played.err.rfind("NOTE the month MAR 1633 was cut short", 0), 0u) << played.err;
        EXPECT_TRUE(same_tree(test::whole_folder(cut), year.complete));
        const test::run_result undone = test::run_program(cut, TURN_UNDO_EXE);
        EXPECT_EQ(undone.status, 0) << undone.err;
        EXPECT_EQ(undone.out.rfind("took back 1633-MAR", 0), 0u) << undone.out;
        const tree_files now = test::whole_folder(cut);
        EXPECT_TRUE(same_tree(given_back(now), given_back(year.before)));
        EXPECT_EQ(now.at("char1.MAR"), year.before.at("history/1632-MAR/char1.tqf"));
        EXPECT_EQ(now.count("history/1633-MAR/char1.tqf"), 0u);
    }
}

// Only a campaign's folder gets a history/: a program run elsewhere makes none.
TEST(SecondYear, NoProgramMakesHistoryOutsideACampaign) {
    test::temp_dir dir;
    test::write_file(dir / "letter.txt", "character: 1\nweek 1: CAR\n");
    const std::vector<std::pair<std::string, std::vector<std::string>>> programs{
        {TURN_EXE, {}},        {TURN_UNDO_EXE, {}},  {TURN_ORDERS_EXE, {"letter.txt"}},
        {TURN_REPORT_EXE, {}}, {TURN_CHECK_EXE, {}}, {TURN_CAST_EXE, {"list"}}};
    for (const auto& [program, args] : programs) {
        SCOPED_TRACE(program);
        const test::run_result run = test::run_program(dir.path(), program, args);
        EXPECT_NE(run.status, 0);
        EXPECT_FALSE(fs::exists(dir / "history"));
    }
}

} // namespace

namespace {

// The month played in this process with the look-ups of `name` failing from its `from`-th on,
// with `error`; how many failed.
struct faulted_month {
    int status = 0;
    std::string out;
    std::string err;
    long faults = 0;
};
faulted_month play_with_lookup_fault(const fs::path& dir, const std::string& name, long from,
                                     int error) {
    test::state_guard guard;
    set_dice(nullptr);
    test::enter(dir);
    disk::set_lookup_fault(name, from, error);
    faulted_month run;
    run.status = run_turn();
    run.faults = disk::lookup_faults_made();
    disk::set_lookup_fault({});
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// A look-up of the duel log or of the gossip sheet that fails, at any of its look-ups, is no
// "cannot open": the month stops before anything is written, or, where the failed look-up was
// not needed, is the month whole. Only a permission refused on the file itself is the game's
// own "cannot open" (the gossip sheet's "ignoring error").
TEST(SecondYear, AFailedLookUpOfTheDuelLogOrTheGossipSheetNeverDropsThem) {
    second_year year;
    ASSERT_NE(year.complete.at("duels.tqf"), year.before.at("duels.tqf"));
    ASSERT_NE(year.before.count("gossip.MAR"), 0u); // last year's, set aside by the month
    const fs::path dir = year.root / "faulted";
    for (const std::string name : {"duels.tqf", "gossip.MAR"}) {
        for (const int error : {EIO, EACCES, ELOOP}) {
            int stops = 0;
            for (long from = 1;; ++from) {
                SCOPED_TRACE(name + ", look-up " + std::to_string(from) + " on failing with " +
                             std::strerror(error));
                ASSERT_LT(from, 100);
                copy_tree(year.base, dir);
                const faulted_month run = play_with_lookup_fault(dir, name, from, error);
                const tree_files after = test::whole_folder(dir);
                if (run.faults == 0) {
                    EXPECT_EQ(run.status, 0) << run.err;
                    EXPECT_TRUE(same_tree(after, year.complete));
                    break;
                }
                if (run.status != 0) {
                    ++stops;
                    EXPECT_TRUE(same_tree(after, year.before)) << run.err;
                    // Named, in our words or the game's own.
                    EXPECT_NE((run.out + run.err).find(name), std::string::npos)
                        << run.out << run.err;
                } else if (after != year.complete) {
                    // Only the write permission of the gossip sheet itself, refused.
                    EXPECT_EQ(error, EACCES) << run.err;
                    EXPECT_EQ(name, "gossip.MAR");
                    EXPECT_NE(run.out.find("ERROR unable to open gossip file, ignoring error"),
                              std::string::npos)
                        << run.out;
                }
            }
            EXPECT_GT(stops, 0) << name << " " << std::strerror(error);
        }
    }
}

} // namespace

namespace {

// turn-undo takes back a month whose ladies' file holds last year's bytes, and, cut short at any
// call, is finished by the next turn-undo: the archive name gets last year's file back, the
// ladies' file this month's.
TEST(SecondYear, AMonthWhoseLadiesFileIsLastYearsIsTakenBackByTurnUndoEvenCutShort) {
    const second_year year(0);
    const fs::path played = year.root / "played";
    copy_tree(year.base, played);
    ASSERT_EQ(test::turn_in_child(played, 0, false).status, 0);
    const fs::path traced = year.root / "traced";
    copy_tree(played, traced);
    long calls = 0;
    {
        test::state_guard guard;
        test::enter(traced);
        disk::set_fault(1L << 40, false);
        EXPECT_EQ(run_undo({}), 0) << guard.err.str();
        calls = disk::calls_counted();
        disk::set_fault(0, false);
    }
    EXPECT_TRUE(same_tree(given_back(test::whole_folder(traced)), given_back(year.before)));
    const fs::path dir = year.root / "undo";
    for (long at = 1; at <= calls; ++at) {
        for (const bool crash : {false, true}) {
            SCOPED_TRACE((crash ? "ended at call " : "failure of call ") + std::to_string(at));
            copy_tree(played, dir);
            test::undo_in_child(dir, at, crash);
            if (given_back(test::whole_folder(dir)) == given_back(year.before)) {
                continue; // a failure after the month was taken back
            }
            // Taken back by the second run, never half.
            const test::run_result again = test::run_program(dir, TURN_UNDO_EXE);
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_TRUE(same_tree(given_back(test::whole_folder(dir)), given_back(year.before)))
                << again.err;
        }
    }
}

} // namespace

namespace {

// Last year's archives are taken out of the way only when each is the file the kept month
// read, its own number's or another's (renumbered since): one the game master changed, or made
// himself, is his own, and the month refuses to touch it.
TEST(SecondYear, AnArchiveThatIsNotLastYearsFileIsRefusedAndLeftAlone) {
    const second_year year;
    for (const std::string name : {"char2.MAR", "ladies.MAR"}) {
        SCOPED_TRACE(name);
        const fs::path dir = year.root / "own";
        copy_tree(year.base, dir);
        test::write_file(dir / name, test::read_file(dir / name) + "the game master's line\n");
        const tree_files before = test::whole_folder(dir);
        const test::child_run run = test::turn_in_child(dir, 0, false);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(" already exists: MAR has already been processed"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), before));
    }
}

} // namespace

namespace {

// An archive, or the kept copy that tells it is last year's, that cannot be looked at or read
// is no archive of the game master's own: turn and turn-check say what failed, and nothing is
// written.
TEST(SecondYear, AnArchiveThatCannotBeReadIsNamedNotTakenForTheGameMastersOwn) {
    const second_year year;
    const fs::path traced = year.root / "traced";
    copy_tree(year.base, traced);
    const std::vector<std::string> trace = test::traced_run(traced, [] {
        const int status = run_turn();
        EXPECT_EQ(status, 0);
        return status;
    });
    for (const std::string name : {"history/1632-MAR/char1.tqf", "char2.MAR"}) {
        SCOPED_TRACE(name);
        const auto read = std::find(trace.begin(), trace.end(), "open " + name);
        ASSERT_NE(read, trace.end());
        const fs::path dir = year.root / "unread";
        copy_tree(year.base, dir);
        const tree_files before = test::whole_folder(dir);
        const test::child_run run =
            test::turn_in_child(dir, static_cast<long>(read - trace.begin()) + 1, false);
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find("ERROR cannot read " + name + ": Input/output error"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("cannot tell whether the archives of MAR in this folder are last "
                               "year's"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), before));
    }
}

} // namespace

namespace {

// A name the month writes that cannot be looked at is refused before the month begins, as a
// link there is: nothing is read, nothing printed of the month.
TEST(SecondYear, ANameTheMonthWritesThatCannotBeLookedAtIsRefusedBeforeTheMonth) {
    const second_year year;
    for (const std::string name : {"char1.res", "gossip.MAR", "duels.tqf", "char2.MAR"}) {
        SCOPED_TRACE(name);
        const fs::path dir = year.root / "unlookable";
        copy_tree(year.base, dir);
        const faulted_month run = play_with_lookup_fault(dir, name, 1, EIO);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("ERROR cannot look at " + name + ": Input/output error", 0), 0u)
            << run.err;
        EXPECT_TRUE(same_tree(test::whole_folder(dir), year.before));
    }
}

} // namespace
