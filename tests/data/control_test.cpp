// The control file and the driver's stops, seen as the game master sees them: the built
// program run in a game folder, its console and its exit status.
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

#include "data/control.hpp"
#include "data/files.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// The whole console output, line feed included, is compared with these texts, so any change to a
// message in the program has to be made here too.
const char* const bad_month = "ERROR invalid month, program stopped\n";
const char* const bad_year = "ERROR invalid year, program stopped\n";

// Builds the lines in memory, so read_control is tried without a file. Each line counts as ended,
// and a "\r" written in a text stays part of it.
std::vector<text_line> lines_of(std::initializer_list<const char*> texts) {
    std::vector<text_line> lines;
    for (const char* text : texts) {
        lines.push_back({text, true});
    }
    return lines;
}

TEST(ControlFile, ReadsEachLineValueBeforeItsComment) {
    const struct {
        const char* what;
        std::vector<text_line> lines;
        int pc, npc, ladies;
        const char* month;
        int year;
    } cases[] = {
        {"values with comments",
         lines_of({"7   players", "3 npcs", "8 ladies", "MAR  month", "1632 year"}), 7, 3, 8, "MAR",
         1632},
        {"leading blanks and tabs", lines_of({"  5", "\t2", " \t 0", "\t  OCT", "   1600"}), 5, 2,
         0, "OCT", 1600},
        {"a long month word gives its first three letters",
         lines_of({"1", "0", "0", "JANUARY", "1640"}), 1, 0, 0, "JAN", 1640},
        {"a short month word", lines_of({"1", "0", "0", "MA R", "1640"}), 1, 0, 0, "MA", 1640},
        {"carriage returns are white space", lines_of({"4\r", "1\r", "2\r", "DEC\r", "1650\r"}), 4,
         1, 2, "DEC", 1650},
        {"unreadable values stay 0", lines_of({"x", "three", "", "", "year 1632"}), 0, 0, 0, "", 0},
        {"a sign is read", lines_of({"+6", "-1", "-0", "MAY", "+1620"}), 6, -1, 0, "MAY", 1620},
        {"digits end the number", lines_of({"12abc", "3,4", "5.9", "JUN", "1625AD"}), 12, 3, 5,
         "JUN", 1625},
        {"three lines", lines_of({"2", "2", "2"}), 2, 2, 2, "", 0},
        {"no lines", {}, 0, 0, 0, "", 0},
    };
    for (const auto& c : cases) {
        // A guard for each case: take_control below changes the shared month, and the next case
        // expects totnum to be 0 again before its own values are taken.
        test::state_guard guard;
        const control_values read = read_control(c.lines).values;
        EXPECT_EQ(read.pcnum, c.pc) << c.what;
        EXPECT_EQ(read.npcnum, c.npc) << c.what;
        EXPECT_EQ(read.ladynum, c.ladies) << c.what;
        // The month is the first word, cut to three letters: "JANUARY" gives "JAN", and "MA R"
        // gives "MA" because the blank ends it. Reading does not judge it; the check for a valid
        // month comes later.
        EXPECT_EQ(read.month, c.month) << c.what;
        EXPECT_EQ(read.year, c.year) << c.what;
        // The total is the sum of both counts as read, signs included: "+6" and "-1" make 5.
        // Ladies are not part of it.
        EXPECT_EQ(read.totnum, c.pc + c.npc) << c.what;
        // Reading puts nothing in play and prints nothing; taking the values does.
        EXPECT_EQ(test::the_month().totnum, 0) << c.what;
        EXPECT_EQ(guard.out.str() + guard.err.str(), "") << c.what;
        take_control(test::the_month(), read);
        EXPECT_EQ(test::the_month().pcnum, c.pc) << c.what;
        EXPECT_EQ(test::the_month().npcnum, c.npc) << c.what;
        EXPECT_EQ(test::the_month().ladynum, c.ladies) << c.what;
        EXPECT_EQ(test::the_month().game_month, c.month) << c.what;
        EXPECT_EQ(test::the_month().game_year, c.year) << c.what;
        EXPECT_EQ(test::the_month().totnum, c.pc + c.npc) << c.what;
    }
}

TEST(ControlFile, NumbersTooLargeForAnIntAreRefusedByTheCountCheck) {
    test::state_guard guard;
    const control_read read = read_control(
        lines_of({"99999999999", "99999999999", "-99999999999", "MAR", "99999999999"}));
    // Only the side of the limit is checked, not an exact value: a number too large for an int
    // must stay out of range and keep its sign, or it could pass as a valid count.
    EXPECT_GT(read.values.pcnum, 50);
    EXPECT_GT(read.values.npcnum, 50);
    EXPECT_LT(read.values.ladynum, 0);
    // The sum must not wrap either. Two counts at the largest 32-bit int, 2147483647, would
    // overflow a plain int addition and could come out negative.
    EXPECT_GT(read.values.totnum, 50);
    EXPECT_FALSE(read.values.year >= 1600 && read.values.year <= 1650);
    // Each of the three counts, in the order of the lines, then the year.
    ASSERT_EQ(read.faults.size(), 4u);
    EXPECT_EQ(read.faults.back().console, bad_year);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(read.faults[k].found.line, static_cast<int>(k) + 1);
        // The fault of a count has no console text, unlike that of the year. This agrees with the
        // runs below, where refused counts print nothing on standard output and one line on
        // standard error.
        EXPECT_EQ(read.faults[k].console, "");
    }
}

// Stops of the control file: the console text, the status as the shell sees it, and a folder
// that the run left exactly as it was.
TEST(ControlFile, StopsOfTheControlFileAndTheirStatuses) {
    // The empty file and the one of three lines lack both month and year, yet the message is that
    // of the month: it is checked first. Four lines have a month but leave the year at 0, so there
    // the year is named.
    const struct {
        const char* what;
        std::optional<std::string> ctrl; // nullopt: no CTRL.TQF
        const char* out;
        int status;
    } cases[] = {
        {"no control file", std::nullopt, "ERROR CTRL.TQF not found, program stopped\n", 254},
        {"empty control file", "", bad_month, 254},
        {"month in lower case", game::control(1, 0, 0, "jan"), bad_month, 254},
        {"month capitalised", game::control(1, 0, 0, "Jan"), bad_month, 254},
        {"month unknown", game::control(1, 0, 0, "JUX"), bad_month, 254},
        {"month too short", game::control(1, 0, 0, "MA"), bad_month, 254},
        {"year 1599", game::control(1, 0, 0, "MAR", 1599), bad_year, 254},
        {"year 1651", game::control(1, 0, 0, "MAR", 1651), bad_year, 254},
        {"year 0", game::control(1, 0, 0, "MAR", 0), bad_year, 254},
        {"four lines", "1\n0\n0\nMAR\n", bad_year, 254},
        {"four lines without a final line end", "1\n0\n0\nMAR", bad_year, 254},
        {"three lines", "1\n0\n0\n", bad_month, 254},
        {"a blank fourth line", "1\n0\n0\n\n1632\n", bad_month, 254},
        // The month and the year are checked before the counts.
        {"bad month before bad counts", game::control(99, 0, 0, "jan"), bad_month, 254},
        {"bad year before bad counts", game::control(0, 0, -4, "MAR", 1700), bad_year, 254},
    };
    for (const auto& c : cases) {
        test::temp_dir dir;
        // Writes a complete folder for one character first, so that the control file put in or
        // removed next is the only reason to stop.
        game::write(dir.path(), 1, 0, 0);
        // An optional keeps a missing file apart from an empty one: "" writes a file of no bytes,
        // which gives a different message.
        if (c.ctrl) {
            test::write_file(dir / "CTRL.TQF", *c.ctrl);
        } else {
            fs::remove(dir / "CTRL.TQF");
        }
        // Taken after the control file is in place and before the run, so any difference
        // afterwards was made by the program.
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(game::take(dir.path()), before) << c.what << ": the folder changed";
    }
}

TEST(ControlFile, ControlFilesThatPassTheChecks) {
    const struct {
        const char* what;
        std::string ctrl;
    } cases[] = {
        {"JANUARY gives JAN", game::control(1, 0, 0, "JANUARY")},
        {"year 1600", game::control(1, 0, 0, "DEC", 1600)},
        {"year 1650", game::control(1, 0, 0, "FEB", 1650)},
        {"written on Windows", "1\r\n0\r\n0\r\nAPR\r\n1632\r\n"},
        {"values only, no comments, no final line end", "1\n0\n0\nSEP\n1640"},
        {"a single non-player character", game::control(0, 1, 0, "NOV")},
    };
    for (const auto& c : cases) {
        test::temp_dir dir;
        // The folder holds one character and no ladies, and every control file in the table asks
        // for just that, be it a player or a non-player. A case with other counts would need a
        // folder to match.
        game::write(dir.path(), 1, 0, 0);
        test::write_file(dir / "CTRL.TQF", c.ctrl);
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, game::complete_run) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        EXPECT_EQ(run.status, 0) << c.what;
    }
}

// Counts that the tables cannot hold are refused before any other file is read: the folder
// below has neither a ladies file nor character files, which would be the next stops.
TEST(ControlFile, CountsOutsideTheTablesStopBeforeAnyFileIsRead) {
    // 30 and 21 are each within the limit but make 51, so the total is checked too. In {-1, 51, 0}
    // and {51, -1, 0} the total is 50, so a check of the total alone would let them through.
    const struct {
        int pc, npc, ladies;
    } refused[] = {{51, 0, 0}, {0, 51, 0},  {0, 0, 51},  {-1, 0, 0},  {0, -1, 0},
                   {0, 0, -1}, {30, 21, 0}, {-1, 51, 0}, {51, -1, 0}, {1000, 1000, 1000}};
    for (const auto& c : refused) {
        const std::string what = strf("counts %d %d %d", c.pc, c.npc, c.ladies);
        test::temp_dir dir;
        test::write_file(dir / "CTRL.TQF", game::control(c.pc, c.npc, c.ladies));
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, "") << what;
        // rfind with position 0 looks only at the start, so this asks that the text begin with
        // "ERROR".
        EXPECT_EQ(run.err.rfind("ERROR", 0), 0u) << what << ": " << run.err;
        // One line in all, even for {1000, 1000, 1000}, where every count is out of range.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
        EXPECT_EQ(run.status, 254) << what;
        EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"CTRL.TQF"}) << what;
    }
}

TEST(ControlFile, FiftyCharactersAndFiftyLadiesAreAccepted) {
    // Fifty is the last total accepted, however it is divided: 25 and 25 pass where 30 and 21 were
    // refused. The fifty ladies have a limit of their own and do not add to it.
    for (const auto& [pc, npc] : {std::pair{50, 0}, std::pair{0, 50}, std::pair{25, 25}}) {
        test::temp_dir dir;
        game::write(dir.path(), pc, npc, 50);
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, game::complete_run) << pc << " + " << npc;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

// Zero is a valid count, not a sign of an unreadable file: the run completes with status 0.
TEST(ControlFile, NoCharactersAndNoLadiesMakeAMonth) {
    test::temp_dir dir;
    game::write(dir.path(), 0, 0, 0);
    const test::run_result run = test::run_program(dir.path());
    EXPECT_EQ(run.out, game::complete_run);
    EXPECT_EQ(run.status, 0);
    // With no ladies the END line is still written, and it is all that either ladies file holds.
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), "END\n");
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), "END\n");
}

} // namespace
