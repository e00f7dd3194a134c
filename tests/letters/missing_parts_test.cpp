// A letter lacks none of its parts quietly: when the kept month's results sheet, gossip sheet,
// summary list or duels cannot be read, turn-report names the file and fails. Only a gossip
// sheet the month never wrote is no loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <sys/stat.h>

#include "data/disk.hpp"
#include "history/month_record.hpp"
#include "support/fixture.hpp"
#include "turn/report_run.hpp"

namespace fs = std::filesystem;

namespace {

struct report_result {
    int status = 0;
    std::string out;
    std::string err;
};

// turn-report run in this process in dir.
report_result report_here(const fs::path& dir, const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* const was_out = std::cout.rdbuf(out.rdbuf());
    std::streambuf* const was_err = std::cerr.rdbuf(err.rdbuf());
    report_result result;
    {
        test::state_guard guard;
        test::enter(dir);
        result.status = run_report(args);
        release_folder_lock();
    }
    std::cout.rdbuf(was_out);
    std::cerr.rdbuf(was_err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// The example campaign after its first month, March 1632, kept in history/ by turn.
class KeptMarch : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        played_ = new test::temp_dir;
        test::copy_campaign(played_->path());
        const test::console_run run = test::play_month(played_->path());
        ASSERT_EQ(run.status, 0) << run.err;
    }
    static void TearDownTestSuite() {
        delete played_;
        played_ = nullptr;
    }
    // A fresh copy of the played folder.
    static void copy_to(const fs::path& dir) {
        fs::copy(played_->path(), dir, fs::copy_options::recursive);
    }

  private:
    static test::temp_dir* played_;
};
test::temp_dir* KeptMarch::played_ = nullptr;

const char* const kept = "history/1632-MAR/";
const char* const parts[] = {"char2.res", "gossip.MAR", "MAR.LIS", "duels.tqf"};

TEST_F(KeptMarch, EveryLetterHasAllItsParts) {
    test::temp_dir dir;
    copy_to(dir.path());
    const report_result run = report_here(dir.path(), {"1632-MAR"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Seven of the ten characters are players'; the other three get no letter.
    EXPECT_EQ(run.out, "1632-MAR: 7 letters in history/1632-MAR/letters/\n"
                       "campaign page: history/index.html\n");
}

TEST_F(KeptMarch, APartThatIsGoneOrUnreadableIsAnError) {
    const struct {
        const char* what;
        void (*plant)(const fs::path&);
        const char* reason; // after the file's name
    } ways[] = {
        {"gone", [](const fs::path& file) { fs::remove(file); }, " is missing"},
        {"a folder in its place",
         [](const fs::path& file) {
             fs::remove(file);
             fs::create_directory(file);
         },
         ": it is a folder"},
        {"a FIFO in its place",
         [](const fs::path& file) {
             fs::remove(file);
             ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
         },
         ": it is a FIFO"},
    };
    for (const char* part : parts) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(part) + ", " + way.what);
            test::temp_dir dir;
            copy_to(dir.path());
            way.plant(dir / kept / part);
            const report_result run = report_here(dir.path(), {"1632-MAR"});
            EXPECT_EQ(run.status, 1);
            const std::string name = std::string(kept) + part;
            const std::string reason = std::string(way.reason) == " is missing"
                                           ? name + way.reason
                                           : "cannot read " + name + way.reason;
            EXPECT_EQ(run.err.rfind("ERROR 1632-MAR: " + reason + "\n", 0), 0u) << run.err;
            EXPECT_EQ(run.out.find("letters in"), std::string::npos) << run.out;
        }
    }
}

// A kept file changed since the month (appended to in place, as any file of a campaign whose
// copies were second names of the folder's files could be) tells no letter: its fingerprint in
// the record of months says so, and turn-report names it.
TEST_F(KeptMarch, AKeptFileChangedSinceTheMonthIsNamedAndTellsNoLetter) {
    for (const char* part : {"char2.res", "gossip.MAR", "MAR.LIS", "char2.tqf", "ladies.tqf"}) {
        SCOPED_TRACE(part);
        test::temp_dir dir;
        copy_to(dir.path());
        const std::string letter = test::read_file(dir / kept / "letters/char2.txt");
        {
            std::ofstream out(dir / kept / part, std::ios::binary | std::ios::app);
            out << "added by hand\n";
        }
        const report_result run = report_here(dir.path(), {"1632-MAR"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ERROR 1632-MAR: " + std::string(kept) + part +
                                    " is not the file the month kept (its fingerprint in "
                                    "history/months.txt differs)",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(test::read_file(dir / kept / "letters/char2.txt"), letter);
    }
}

TEST_F(KeptMarch, EveryMissingPartIsNamedAtOnce) {
    test::temp_dir dir;
    copy_to(dir.path());
    for (const char* part : parts) {
        fs::remove(dir / kept / part);
    }
    const report_result run = report_here(dir.path(), {"1632-MAR"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("ERROR 1632-MAR: history/1632-MAR/char2.res is missing; "
                            "history/1632-MAR/duels.tqf is missing; history/1632-MAR/gossip.MAR "
                            "is missing; history/1632-MAR/MAR.LIS is missing\n",
                            0),
              0u)
        << run.err;
}

TEST_F(KeptMarch, AReadThatFailsIsAnError) {
    // The calls of a whole run, to find the read of each part.
    std::vector<std::string> trace;
    {
        test::temp_dir dir;
        copy_to(dir.path());
        disk::set_fault(0, false);
        disk::set_trace(&trace);
        const report_result run = report_here(dir.path(), {"1632-MAR"});
        disk::set_trace(nullptr);
        ASSERT_EQ(run.status, 0) << run.err;
    }
    for (const char* part : parts) {
        SCOPED_TRACE(part);
        const std::string name = std::string(kept) + part;
        const auto read = std::find(trace.begin(), trace.end(), "read " + name);
        ASSERT_NE(read, trace.end());
        test::temp_dir dir;
        copy_to(dir.path());
        disk::set_fault(static_cast<long>(read - trace.begin()) + 1, false);
        const report_result run = report_here(dir.path(), {"1632-MAR"});
        disk::set_fault(0, false);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ERROR 1632-MAR: cannot read " + name +
                                    ": Input/output error (injected)\n",
                                0),
                  0u)
            << run.err;
    }
}

// The gossip sheet cannot be opened (a folder stands at its name): the month plays without
// one, and its letters say so and are complete.
TEST(KeptMonth, AGossipSheetTheMonthNeverWroteIsNoLoss) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    fs::create_directory(dir / "gossip.MAR");
    const test::console_run month = test::play_month(dir.path());
    ASSERT_EQ(month.status, 0) << month.err;
    ASSERT_NE(month.out.find("ERROR unable to open gossip file, ignoring error\n"),
              std::string::npos);
    ASSERT_FALSE(fs::exists(dir / kept / "gossip.MAR"));
    const report_result run = report_here(dir.path(), {"1632-MAR"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(test::read_file(dir / kept / "letters" / "char1.txt")
                  .find("(No gossip sheet was written this month.)\n"),
              std::string::npos);
}

} // namespace
