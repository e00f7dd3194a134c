// --help, -h and --version: every program answers and exits 0 without reading or writing a
// file of the folder, even in a folder whose month is ready to play.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "base/program_info.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// The program in dir with the blank-separated words of `args`.
test::run_result run_with(const fs::path& dir, const std::string& program,
                          const std::string& args) {
    // Splits at white space only, with no quoting, so a single argument cannot contain a blank. An
    // empty text gives no arguments at all.
    std::vector<std::string> words;
    std::istringstream split(args);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return test::run_with_input(dir, program, words, "");
}

TEST(ProgramInfo, HelpAndVersionAnswerAndTouchNothing) {
    const std::string version = TURN_VERSION;
    // Here program is what gets run, while name only labels a failure. The rows with a word before
    // --version show that the option need not come first: turn ignores extra, and turn-orders
    // answers with its version instead of handling letter.txt.
    const struct {
        const char* program;
        const char* name;
        const char* arg;
        std::string out_starts;
    } cases[] = {
        {TURN_EXE, "turn", "--help", "usage: turn\n"},
        {TURN_EXE, "turn", "-h", "usage: turn\n"},
        {TURN_EXE, "turn", "--version", "turn " + version + "\n"},
        {TURN_EXE, "turn", "extra --version", "turn " + version + "\n"},
        {TURN_CHECK_EXE, "turn-check", "--help", "usage: turn-check [--strict] [charN.tqf ...]\n"},
        {TURN_CHECK_EXE, "turn-check", "-h", "usage: turn-check [--strict] [charN.tqf ...]\n"},
        {TURN_CHECK_EXE, "turn-check", "--version", "turn-check " + version + "\n"},
        {TURN_ORDERS_EXE, "turn-orders", "--help",
         "usage: turn-orders [--reply FILE] [--message-id ID] [--from SENDER] [LETTER]\n"},
        {TURN_ORDERS_EXE, "turn-orders", "-h",
         "usage: turn-orders [--reply FILE] [--message-id ID] [--from SENDER] [LETTER]\n"},
        {TURN_ORDERS_EXE, "turn-orders", "--version", "turn-orders " + version + "\n"},
        {TURN_ORDERS_EXE, "turn-orders", "letter.txt --version", "turn-orders " + version + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.arg);
        // A new folder for each case, so a file changed by one program cannot hide or cause a
        // difference in the next.
        test::temp_dir dir;
        test::copy_campaign(dir.path());
        // Taken after the campaign is copied and before the program runs; the same listing
        // afterwards must be equal, so a file added, removed or rewritten would fail the case.
        const auto before = test::folder_contents(dir.path());
        const test::run_result run = run_with(dir.path(), c.program, c.arg);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind(c.out_starts, 0), 0u) << run.out;
        // For help only the usage line at the start is fixed and the text after it may change. A
        // version answer must match in full, with nothing after the line.
        if (std::string(c.arg).find("version") != std::string::npos) {
            EXPECT_EQ(run.out, c.out_starts);
        }
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(test::folder_contents(dir.path()), before);
    }
}

TEST(ProgramInfo, VersionIsTheProjectVersion) {
    EXPECT_EQ(program_version(), TURN_VERSION);
    // The line above compares with the version handed in by the build, this one with a written
    // number, so raising the version means changing this line as well.
    EXPECT_EQ(program_version(), "1.0.0");
}

} // namespace
