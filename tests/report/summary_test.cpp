/*
 * Checks the monthly character list that summary() writes as "<month>.LIS", and trim(), which
 * makes ranks and names readable. The Summary tests share one pattern: a state_guard captures the
 * console, a temp_dir becomes the working folder, the global month is filled, and summary() runs
 * inside stop_status. Entering the folder must come before the call, because summary() gets only
 * the month's name and the list is looked for in that folder. Afterwards the tests compare the
 * whole file, the console text and the status of a stop. The last two make the write fail and
 * expect a stop with -99.
 */
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "report/summary.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

// Turns a run_stop thrown by the call into its status, so that a test can compare it; nullopt
// means the call returned normally. Any other exception passes through and fails the test.
std::optional<int> stop_status(const std::function<void()>& call) {
    try {
        call();
    } catch (const run_stop& stop) {
        return stop.status;
    }
    return std::nullopt;
}

TEST(Trim, EachWordKeepsItsFirstLetterAndTheRestIsLowerCased) {
    struct example {
        const char* given;
        const char* trimmed;
    };
    const std::vector<example> examples{
        {"CAPTAIN", "Captain"},
        {"PRIVATE", "Private"},
        {"LT_COLONEL", "Lt Colonel"},
        {"FLD_MARSHAL", "Fld Marshal"},
        {"PIERRE_DU_VAL", "Pierre Du Val"},
        {"de_Brissac", "de Brissac"}, // mixed case: first letters keep their case
        {"JEAN PAUL", "Jean Paul"},   // a blank separates like an underscore
        {"JEAN_", "Jean "},           // a trailing separator ends in a blank
        {"JEAN__PAUL", "Jean _paul"}, // the second of two separators stays, the next letter
        {"A__B", "A _b"},             // is lower-cased
        {"_X", "_x"},                 // the first character is never a separator
        {"X", "X"},
        {"", ""},
        {"MC_2ND_FOOT", "Mc 2nd Foot"}, // characters without case pass through
    };
    for (const auto& e : examples) {
        std::string text = e.given;
        // Works in place, hence the copy of the example's text into a string of its own.
        trim(text);
        EXPECT_EQ(text, e.trimmed) << e.given;
    }
}

// One character line of the list for the given record fields.
std::string line_of(const std::string& rank, const std::string& name, const std::string& regt,
                    int sl) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    // totnum decides how many records are listed, so slot 0 is the only one that counts here.
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character(name);
    test::the_month().charlist[0].rank = rank;
    test::the_month().charlist[0].regt = regt;
    test::the_month().charlist[0].sl = sl;
    // An EXPECT rather than an ASSERT: a fatal assertion returns without a value, which does not
    // compile in a function that returns a string.
    EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "JUN"); }),
              std::nullopt);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
    EXPECT_EQ(test::the_month().charlist[0].rank, rank) << "the record itself must not be trimmed";
    EXPECT_EQ(test::the_month().charlist[0].name, name);
    return test::read_file(dir / "JUN.LIS");
}

TEST(Summary, TheLineOfACharacter) {
    struct example {
        const char* rank;
        const char* name;
        const char* regt;
        int sl;
        const char* line;
    };
    // Ranks are right-aligned: 6 blanks + 7 letters for "Captain", 3 + 10 for "Lt Colonel" and 2 +
    // 11 for "Fld Marshal" all end at column 13. The regiment keeps its underscore, as ROYAL_GUARD
    // shows; rank and name alone are trimmed.
    const std::vector<example> examples{
        {"CAPTAIN", "PIERRE_DU_VAL", "KM", 7,
         "      Captain Pierre Du Val                      KM   SL=7\n"},
        {"LT_COLONEL", "de_Brissac", "ROYAL_GUARD", 12,
         "   Lt Colonel de Brissac                   ROYAL_GUARD   SL=12\n"},
        {"FLD_MARSHAL", "X", "A", -3,
         "  Fld Marshal X                                   A   SL=-3\n"},
        // Too long for their columns: written in full, the rest of the line moves right.
        {"LIEUTENANT_GENERAL", "ALEXANDRE_DE_LA_ROCHEFOUCAULD_X", "KM", 0,
         " Lieutenant General Alexandre De La Rochefoucauld X      KM   SL=0\n"},
    };
    for (const auto& e : examples) {
        EXPECT_EQ(line_of(e.rank, e.name, e.regt, e.sl), e.line) << e.name;
    }
}

TEST(Summary, CharactersInFileOrder) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 3;
    // Deliberately not alphabetical: a list sorted by name would start with Andre.
    const char* names[] = {"ZOE", "ANDRE", "MARC"};
    for (int k = 0; k < 3; ++k) {
        test::the_month().character(k) = test::sample_character(names[k]);
        // Gives 10, 9 and 8, so each line can be matched to its own record.
        test::the_month().character(k).sl = 10 - k;
    }
    // A record beyond totnum is not listed.
    test::the_month().charlist[3] = test::sample_character("GHOST");
    EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "OCT"); }),
              std::nullopt);
    EXPECT_EQ(test::read_file(dir / "OCT.LIS"),
              "      Captain Zoe                                KM   SL=10\n"
              "      Captain Andre                              KM   SL=9\n"
              "      Captain Marc                               KM   SL=8\n");
    // The list is first written as "<month>.LIS.new"; no such leftover may remain beside it.
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"OCT.LIS"});
}

TEST(Summary, NoCharactersGiveAnEmptyList) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 0;
    EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "JAN"); }),
              std::nullopt);
    // A month without characters still produces its file, with no bytes in it.
    EXPECT_TRUE(fs::is_regular_file(dir / "JAN.LIS"));
    EXPECT_EQ(test::read_file(dir / "JAN.LIS"), "");
}

TEST(Summary, AnEarlierListIsReplaced) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::write_file(dir / "JUN.LIS", "an earlier list that is longer than the new one\n\n\n");
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("PIERRE_DU_VAL");
    test::the_month().charlist[0].sl = 7;
    EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "JUN"); }),
              std::nullopt);
    // Comparing the whole content shows that nothing of the old text stays and that the new line
    // is not appended to it.
    EXPECT_EQ(test::read_file(dir / "JUN.LIS"),
              "      Captain Pierre Du Val                      KM   SL=7\n");
}

TEST(Summary, AListThatCannotBeCreatedStopsWithMinus99AndNothingOnTheConsole) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    // A folder that already bears the list's name keeps the file from being put there.
    fs::create_directory(dir / "JUN.LIS");
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("PIERRE_DU_VAL");
    EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "JUN"); }), -99);
    EXPECT_EQ(guard.out.str(), "");
    // rfind with position 0 can match at the very start only, so this is a "begins with" check.
    EXPECT_EQ(guard.err.str().rfind("ERROR ", 0), 0u) << guard.err.str();
    EXPECT_NE(guard.err.str().find("JUN.LIS"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(dir / "JUN.LIS"));
}

TEST(Summary, AFailedWriteStopsLikeAListThatCannotBeCreated) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("PIERRE_DU_VAL");
    {
        // Makes the second call to the file layer fail. The number depends on the order of calls
        // summary() makes, so a change there may need another number here; the check of failed()
        // below tells which call was really hit. The inner block ends the fault before the
        // remaining checks.
        const test::call_fault full_disk(2);
        EXPECT_EQ(stop_status([] { summary(test::the_month(), test::on_disk(), "JUN"); }), -99);
        EXPECT_EQ(full_disk.failed(), "write JUN.LIS.new");
    }
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str().rfind("ERROR ", 0), 0u) << guard.err.str();
    EXPECT_NE(guard.err.str().find("JUN.LIS"), std::string::npos);
    // Neither the list nor its half-written .new file may be left behind.
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

} // namespace
