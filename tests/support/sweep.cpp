/*
 * Splits a sweep's calls among the shards and passes their counts on through small text files, one
 * per sweep and shard, since the shards may run as separate processes. A shard saves its counts at
 * its end; the closing test loads them with shard_counts(), adds them up with total() and checks
 * them with expect_every_call_swept(). It must run after the shards, because missing or outdated
 * files count as failures.
 */
#include "support/sweep.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace test {

namespace {

// Beside the test program's build: every build folder has its own counts.
fs::path counts_dir() {
#ifdef TURN_SWEEP_COUNTS
    return TURN_SWEEP_COUNTS;
#else
    return fs::temp_directory_path() / "turn-sweep-counts";
#endif
}

fs::path counts_file(const std::string& sweep, int shard) {
    return counts_dir() / (sweep + "." + std::to_string(shard));
}

} // namespace

std::vector<long> shard_calls(long calls, int shard) {
    std::vector<long> mine;
    // With 10 calls and 8 shards, shard 0 takes 1 and 9, shard 1 takes 2 and 10, and shard 7 only
    // 8. A shard beyond the number of calls gets an empty list.
    for (long at = 1 + shard; at <= calls; at += sweep_shards) {
        mine.push_back(at);
    }
    return mine;
}

void save_shard_counts(const std::string& sweep, int shard, const sweep_counts& counts) {
    std::string text;
    for (const auto& [name, count] : counts) {
        // One "name count" pair a line. The names must hold no spaces, because they are read back
        // word by word.
        text += name + " " + std::to_string(count) + "\n";
    }
    fs::create_directories(counts_dir());
    // Written whole under another name first: a shard cut short leaves no counts behind.
    const fs::path file = counts_file(sweep, shard);
    const fs::path fresh = file.string() + ".new";
    write_file(fresh, text);
    fs::rename(fresh, file);
}

std::vector<sweep_counts> shard_counts(const std::string& sweep) {
    std::error_code failed;
    // The write time of the running test program itself. If it cannot be read, the age check is
    // skipped.
    const auto built = fs::last_write_time("/proc/self/exe", failed);
    std::vector<sweep_counts> shards;
    for (int shard = 0; shard < sweep_shards; ++shard) {
        const fs::path file = counts_file(sweep, shard);
        if (!fs::exists(file)) {
            ADD_FAILURE() << "no counts of shard " << shard << " of " << sweep << " in " << file;
            // A shard without usable counts is left out, so the result can be shorter than
            // sweep_shards and an index in it need not be the shard's number.
            continue;
        }
        if (!failed && fs::last_write_time(file) < built) {
            ADD_FAILURE() << "the counts of shard " << shard << " of " << sweep
                          << " are older than the test program: run the shards first";
            continue;
        }
        sweep_counts counts;
        std::istringstream in(read_file(file));
        std::string name;
        long count = 0;
        while (in >> name >> count) {
            counts[name] = count;
        }
        shards.push_back(counts);
    }
    return shards;
}

long total(const std::vector<sweep_counts>& shards, const std::string& name) {
    long sum = 0;
    for (const sweep_counts& counts : shards) {
        const auto found = counts.find(name);
        // A shard that never counted this name adds nothing.
        if (found != counts.end()) {
            sum += found->second;
        }
    }
    return sum;
}

void expect_every_call_swept(const std::vector<sweep_counts>& shards) {
    // ASSERT_EQ leaves the function on a mismatch, so front() below is not reached with an empty
    // list.
    ASSERT_EQ(shards.size(), static_cast<std::size_t>(sweep_shards));
    const long calls = shards.front().count("calls") != 0 ? shards.front().at("calls") : 0;
    EXPECT_GT(calls, 0);
    for (const sweep_counts& counts : shards) {
        // Each shard records the size of the whole sweep, not its own share, so these are compared
        // and not added.
        EXPECT_EQ(counts.count("calls") != 0 ? counts.at("calls") : 0, calls);
    }
    // The runs are each shard's own and do add up: 10 calls need 20 runs.
    EXPECT_EQ(total(shards, "runs"), 2 * calls);
}

} // namespace test
