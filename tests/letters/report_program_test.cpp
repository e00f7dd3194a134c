// turn-report's answers to its arguments, to a folder that is no campaign and to one without
// kept months.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/wait.h>

#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// turn-report in dir with the arguments as a shell reads them.
test::run_result run_report(const fs::path& dir, const std::string& args) {
    // Both capture files stand inside dir itself, so they have to be gone again before a caller
    // lists the folder.
    const fs::path out = dir / ".out";
    const fs::path err = dir / ".err";
    // The arguments stand outside the quotes so that the shell splits them: "1633-MAR 1633-APR"
    // reaches the program as two arguments. Input comes from /dev/null, so a read ends at once
    // instead of waiting on a terminal.
    const std::string command = "cd '" + dir.string() + "' && '" + TURN_REPORT_EXE + "' " + args +
                                " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // std::system gives a wait status, not an exit code, hence the macros. 128 stands for a shell
    // that did not exit normally and equals none of the statuses expected here (0, 1 and 2).
    test::run_result run{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128, test::read_file(out),
                         test::read_file(err)};
    // Removed only after run has read them; left behind, they would show up as new names when a
    // test compares the folder before and after.
    fs::remove(out);
    fs::remove(err);
    return run;
}

// out_starts must open the standard output, while err_starts may stand anywhere in the error text.
struct program_case {
    const char* args;
    int status;
    const char* out_starts;
    const char* err_starts;
};

// Each case gets a new folder without a campaign. A status of 0 or 2 therefore shows that the
// arguments are judged before the folder, which would end the run with 1 as in the next test.
TEST(TurnReport, Arguments) {
    const program_case cases[] = {
        {"--help", 0, "usage: turn-report [YEAR-MON]\n", ""},
        {"-h", 0, "usage: turn-report [YEAR-MON]\n", ""},
        {"--version", 0, "turn-report 1.", ""},
        {"1633-XYZ", 2, "", "usage: turn-report"},
        {"1633-MAR 1633-APR", 2, "", "usage: turn-report"},
    };
    for (const program_case& c : cases) {
        test::temp_dir dir;
        const test::run_result run = run_report(dir.path(), c.args);
        EXPECT_EQ(run.status, c.status) << c.args << run.err;
        // Only as many characters as the expected text has are compared: for "turn-report 1." the
        // first 14, so the rest of the version may change freely.
        EXPECT_EQ(run.out.substr(0, std::string(c.out_starts).size()), c.out_starts) << c.args;
        EXPECT_NE(run.err.find(c.err_starts), std::string::npos) << c.args << ": " << run.err;
        EXPECT_FALSE(fs::exists(dir / "history")) << c.args << ": nothing made";
    }
}

// Every name below the folder: a file's bytes, or "folder".
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Paths are relative and use forward slashes, and the map sorts them, so two listings
        // compare equal whatever order the iterator visits the entries in.
        names[fs::relative(entry.path(), dir).generic_string()] =
            entry.is_directory() ? std::string("folder") : test::read_file(entry.path());
    }
    return names;
}

// A folder where no month was played: turn-report says what is missing and makes nothing, not
// even history/ or its lock.
TEST(TurnReport, AFolderThatIsNoCampaignIsLeftAsItIs) {
    // The flags say what is put into the folder; record writes inside history/, so it needs
    // history set too. The second row has both but no control file and still gets the CTRL.TQF
    // message: that check comes before those of history/ and months.txt.
    const struct {
        const char* what;
        bool control;
        bool history;
        bool record;
        const char* err;
    } cases[] = {
        {"an empty folder", false, false, false,
         "ERROR turn-report: there is no CTRL.TQF here: run turn-report in the game's folder\n"},
        {"a record without its control file", false, true, true,
         "ERROR turn-report: there is no CTRL.TQF here: run turn-report in the game's folder\n"},
        {"a folder before its first month", true, false, false,
         "ERROR turn-report: there is no folder history/ here: turn keeps its months there\n"},
        {"history/ without the record of months", true, true, false,
         "ERROR turn-report: there is no history/months.txt here: no month has been played in "
         "this folder\n"},
    };
    for (const auto& c : cases) {
        // Naming a month must not change the answer: the folder is checked first.
        for (const char* args : {"", "1633-MAR"}) {
            SCOPED_TRACE(std::string(c.what) + ", turn-report " + args);
            test::temp_dir dir;
            if (c.control) {
                test::copy_campaign(dir.path());
            }
            if (c.history) {
                fs::create_directory(dir / "history");
            }
            if (c.record) {
                test::write_file(dir / "history" / "months.txt", "# The months played\n");
            }
            // Taken after the set-up, so that any difference later comes from the run alone.
            const auto before = tree(dir.path());
            const test::run_result run = run_report(dir.path(), args);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
            EXPECT_EQ(tree(dir.path()), before);
        }
    }
}

// An empty page would pass for the campaign's: turn-report says there is nothing to make.
TEST(TurnReport, ARecordWithoutCompletedMonthsIsRefused) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    fs::create_directory(dir / "history");
    // The record exists but holds just a heading line, which gets the run past the three checks
    // for missing things and on to the count of completed months.
    test::write_file(dir / "history" / "months.txt", "# The months played in this folder\n");
    const test::run_result run = test::run_program(dir.path(), TURN_REPORT_EXE);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR turn-report: no completed month is kept in history/months.txt "
                       "(none was played, or every one was taken back); nothing was made\n");
    EXPECT_FALSE(fs::exists(dir / "history" / "index.html"));
}

TEST(TurnReport, ARecordNotAsTurnWritesItIsNamedAndNoLetterIsClaimed) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    // This run has to succeed first: it leaves the months.txt that the test then spoils.
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    const fs::path record = dir / "history" / "months.txt";
    // The record's own text is kept whole and one line added at its end, so the refusal can only
    // come from that line.
    test::write_file(record, test::read_file(record) + "a line outside any month\n");
    const test::run_result run = test::run_program(dir.path(), TURN_REPORT_EXE);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole error text is compared, so any further message, such as one about a letter, would
    // fail the test.
    EXPECT_EQ(run.err, "ERROR cannot read history/months.txt as turn writes it\n");
}

} // namespace
