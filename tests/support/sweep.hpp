// The long sweeps of every file-system call are cut into shards, each a test of its own, so
// that CTest runs them side by side: shard k takes calls k+1, k+1+N, k+1+2N, ... (N shards), and
// the shards together take every call once. Each shard keeps what it counted of the outcomes
// in the build folder; one test after the shards adds them up and checks that the sweep as a
// whole saw every kind of outcome.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test {

constexpr int sweep_shards = 8;

// The calls of shard `shard` of a sweep over the calls 1..calls.
std::vector<long> shard_calls(long calls, int shard);

using sweep_counts = std::map<std::string, long>;

// Keeps one shard's counts of the sweep named `sweep`.
void save_shard_counts(const std::string& sweep, int shard, const sweep_counts& counts);

// The counts every shard of the sweep kept, shard by shard; a test failure for a shard whose
// counts are missing or older than this test program (a sweep not run since the build).
std::vector<sweep_counts> shard_counts(const std::string& sweep);

// One count added up over the shards.
long total(const std::vector<sweep_counts>& shards, const std::string& name);

// Checks that all shards were kept, agree on the number of calls ("calls") and made two runs
// ("runs"), a failure and an end of the process, at each call.
void expect_every_call_swept(const std::vector<sweep_counts>& shards);

} // namespace test
