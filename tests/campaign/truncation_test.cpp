// The example campaign with one of its files cut short at every byte length: each month either
// completes or stops with a message, never crashes, and the cut file is still there afterwards
// (under its own name, or under the month's archive name once the month is complete).
#include <gtest/gtest.h>

#include "base/dice.hpp"
#include "support/fixture.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace {

struct cut_outcome {
    int completed = 0;
    int stopped = 0;
};

cut_outcome cut_at_every_length(const std::string& name, const std::string& archive) {
    const std::string whole = test::read_file(test::campaign_dir() / name);
    EXPECT_FALSE(whole.empty()) << name;
    cut_outcome outcome;
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(name + " cut to " + std::to_string(length) + " bytes");
        const std::string cut = whole.substr(0, length);
        test::temp_dir dir;
        test::copy_campaign(dir.path());
        test::write_file(dir / name, cut);

        test::state_guard guard;
        set_dice(nullptr);
        test::enter(dir.path());
        const int status = run_turn();
        const std::string out = guard.out.str();
        const std::string err = guard.err.str();
        if (status == 0) {
            ++outcome.completed;
            const std::string done = "all done !!!, Hit any key to exit\n";
            EXPECT_TRUE(out.size() >= done.size() &&
                        out.compare(out.size() - done.size(), done.size(), done) == 0)
                << out;
            EXPECT_EQ(test::read_file(dir / archive), cut);
        } else {
            ++outcome.stopped;
            EXPECT_FALSE(out.empty() && err.empty()) << "status " << status << " without a word";
            EXPECT_NE((out + err).find("ERROR"), std::string::npos) << out << err;
            EXPECT_EQ(test::read_file(dir / name), cut);
        }
        if (testing::Test::HasFailure()) {
            ADD_FAILURE() << out << err;
            break;
        }
    }
    return outcome;
}

TEST(Truncation, ACharacterFileCutAtEveryLength) {
    // Character 5 keeps a mistress, courts, toadies and gambles; character 10 is the last one.
    for (const char* name : {"char5.tqf", "char10.tqf"}) {
        const std::string archive =
            std::string(name).substr(0, std::string(name).find('.')) + ".MAR";
        const cut_outcome outcome = cut_at_every_length(name, archive);
        // Only a cut within the comment of the last value line leaves a whole character.
        EXPECT_GT(outcome.completed, 0) << name;
        EXPECT_GT(outcome.stopped, 1000) << name;
    }
}

TEST(Truncation, TheLadiesFileCutAtEveryLength) {
    const cut_outcome outcome = cut_at_every_length("ladies.tqf", "ladies.MAR");
    EXPECT_GT(outcome.completed, 0);
    EXPECT_GT(outcome.stopped, 400);
}

TEST(Truncation, TheControlFileCutAtEveryLength) {
    const cut_outcome outcome = cut_at_every_length("CTRL.TQF", "CTRL.TQF");
    EXPECT_GT(outcome.completed, 0);
    EXPECT_GT(outcome.stopped, 50);
}

} // namespace
