// What each sync of a month stands for, beyond the new files of the commit: the folder that
// last month's sheets are set aside into, the record of months and its folder once the month is
// added to it, and the record of months cut back by the recovery of a month cut short. Each is
// made before what rests on it; a sync dropped shows here.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/dice.hpp"
#include "data/disk.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;

// The month of dir played in this process, each call of the file layer traced.
std::vector<std::string> traced_month(const fs::path& dir) {
    std::vector<std::string> trace;
    test::state_guard guard;
    set_dice(nullptr);
    test::enter(dir);
    disk::set_batched_sync(false); // every sync a call of its own
    disk::set_trace(&trace);
    EXPECT_EQ(run_turn(), 0) << guard.err.str();
    disk::set_trace(nullptr);
    disk::set_batched_sync(true);
    return trace;
}

// The example campaign's second month: last month's sheets are set aside for this month's.
void second_month(const fs::path& dir) {
    test::copy_campaign(dir);
    ASSERT_EQ(test::play_month(dir).status, 0);
    ASSERT_EQ(test::run_program(dir, TURN_MONTH_EXE).status, 0);
}

struct calls {
    const std::vector<std::string>& trace;
    // The place of the first call from `from` on, or -1.
    long first(const std::string& call, long from = 0) const {
        const auto found = std::find(trace.begin() + from, trace.end(), call);
        return found == trace.end() ? -1 : static_cast<long>(found - trace.begin());
    }
    long last_starting(const std::string& prefix) const {
        long last = -1;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            if (trace[k].starts_with(prefix)) {
                last = static_cast<long>(k);
            }
        }
        return last;
    }
};

TEST(SyncOrder, TheFolderOfFilesSetAsideAndTheRecordOfMonthsAreSyncedBeforeWhatRestsOnThem) {
    test::temp_dir dir;
    second_month(dir.path());
    const std::vector<std::string> trace = traced_month(dir.path());
    const calls at{trace};
    // Last month's sheets go into replaced/, which is synced before the kept month is named.
    const long set_aside = at.first("link char1.res history/work/keep/replaced/char1.res");
    ASSERT_GE(set_aside, 0);
    const long kept = at.first("link history/work/keep history/1632-APR");
    ASSERT_GT(kept, set_aside);
    const long replaced_synced = at.first("syncdir history/work/keep/replaced", set_aside);
    EXPECT_GT(replaced_synced, at.first("unlink char1.res", set_aside));
    EXPECT_LT(replaced_synced, kept);
    // The record of months: written, synced, its folder synced, and only then the record of the
    // month says it is complete.
    const long written = at.first("write history/months.txt", kept);
    ASSERT_GT(written, kept);
    const long synced = at.first("sync history/months.txt", written);
    const long folder = at.first("syncdir history", written);
    const long complete = at.first("rename history/month.txt.new history/month.txt", written);
    ASSERT_GT(complete, written);
    EXPECT_GT(synced, written);
    EXPECT_LT(synced, folder);
    EXPECT_GT(folder, synced);
    EXPECT_LT(folder, complete);
}

TEST(SyncOrder, TheRecordOfMonthsCutBackByTheRecoveryIsSyncedBeforeTheRecordGoes) {
    test::temp_dir root;
    const fs::path base = root / "base";
    fs::create_directory(base);
    second_month(base);
    const fs::path played = root / "played";
    fs::copy(base, played, fs::copy_options::recursive);
    const std::vector<std::string> month = traced_month(played);
    // Ended right after the month is added to the record of months, before the record says so.
    const long added = calls{month}.first("sync history/months.txt");
    ASSERT_GE(added, 0);
    const fs::path cut = root / "cut";
    fs::copy(base, cut, fs::copy_options::recursive);
    disk::set_batched_sync(false);
    EXPECT_EQ(test::turn_in_child(cut, added + 2, true).status, 86);
    disk::set_batched_sync(true);
    const std::vector<std::string> recovery = traced_month(cut);
    const calls at{recovery};
    const long truncated = at.first("truncate history/months.txt");
    ASSERT_GE(truncated, 0);
    EXPECT_EQ(at.first("sync history/months.txt", truncated), truncated + 1);
    const long record_back = at.first("rename history/work/month.txt history/month.txt");
    ASSERT_GT(record_back, truncated);
    EXPECT_EQ(test::whole_folder(cut), test::whole_folder(played));
    // The cut itself failing stops the recovery, which the next turn finishes.
    for (const long failed : {truncated, truncated + 1}) {
        SCOPED_TRACE(recovery[static_cast<std::size_t>(failed)]);
        fs::remove_all(cut);
        fs::copy(base, cut, fs::copy_options::recursive);
        disk::set_batched_sync(false);
        EXPECT_EQ(test::turn_in_child(cut, added + 2, true).status, 86);
        const test::child_run stopped = test::turn_in_child(cut, failed + 1, false);
        disk::set_batched_sync(true);
        EXPECT_NE(stopped.status, 0);
        EXPECT_NE(stopped.err.find("cannot cut history/months.txt back"), std::string::npos)
            << stopped.err;
        EXPECT_NE(test::read_file(cut / "history/month.txt").find("state committing"),
                  std::string::npos);
        EXPECT_EQ(test::turn_in_child(cut, 0, false).status, 0);
        EXPECT_EQ(test::whole_folder(cut), test::whole_folder(played));
    }
}

} // namespace

namespace {

// The duel log a month made (there was none before) goes with the month put back, and a log
// that was there before but is gone now stops the recovery, changing nothing more: the month
// cannot tell what the game master's duels were.
TEST(SyncOrder, TheDuelLogOfAMonthCutShortIsRemovedOrRefusedAsTheRecordSays) {
    test::temp_dir root;
    const fs::path first = root / "first";
    fs::create_directory(first);
    test::copy_campaign(first);
    ASSERT_FALSE(fs::exists(first / "duels.tqf"));
    // The same month with a log before it (empty: the duels of earlier months are no matter).
    const fs::path second = root / "second";
    fs::create_directory(second);
    test::copy_campaign(second);
    test::write_file(second / "duels.tqf", "the duels of earlier months\n");
    for (const fs::path& base : {first, second}) {
        SCOPED_TRACE(base.filename().string());
        const fs::path played = root / "played";
        fs::remove_all(played);
        fs::copy(base, played, fs::copy_options::recursive);
        const std::vector<std::string> month = traced_month(played);
        // Ended right after the month's duels are in the log.
        const long logged = calls{month}.first("sync duels.tqf");
        ASSERT_GE(logged, 0);
        const fs::path cut = root / "cut";
        fs::remove_all(cut);
        fs::copy(base, cut, fs::copy_options::recursive);
        disk::set_batched_sync(false);
        EXPECT_EQ(test::turn_in_child(cut, logged + 2, true).status, 86);
        disk::set_batched_sync(true);
        ASSERT_TRUE(fs::exists(cut / "duels.tqf"));
        const fs::path gone = root / "gone";
        fs::remove_all(gone);
        fs::copy(cut, gone, fs::copy_options::recursive);
        // Put back and played again: the log is the month's own, once.
        traced_month(cut);
        EXPECT_EQ(test::whole_folder(cut), test::whole_folder(played));
        // The log deleted after the cut.
        fs::remove(gone / "duels.tqf");
        const auto before = test::whole_folder(gone);
        const test::child_run again = test::turn_in_child(gone, 0, false);
        if (base == first) {
            // It was the month's own: gone already, and the month plays.
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(test::whole_folder(gone), test::whole_folder(played));
        } else {
            EXPECT_NE(again.status, 0);
            EXPECT_NE(again.err.find("duels.tqf is missing"), std::string::npos) << again.err;
            EXPECT_EQ(test::whole_folder(gone), before);
            // Cut below its length before the month: neither the month's nor the game master's.
            test::write_file(gone / "duels.tqf", "the duels\n");
            const auto shorter = test::whole_folder(gone);
            const test::child_run cut_back = test::turn_in_child(gone, 0, false);
            EXPECT_NE(cut_back.status, 0);
            EXPECT_NE(cut_back.err.find("duels.tqf is shorter (10 bytes) than before MAR 1632"),
                      std::string::npos)
                << cut_back.err;
            EXPECT_EQ(test::whole_folder(gone), shorter);
        }
    }
}

} // namespace
