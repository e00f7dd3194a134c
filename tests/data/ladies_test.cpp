// The ladies file: read into misses, kept as the month's backup and written back.
#include <algorithm>
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

// Follows the ladies file through a month: getladies reads ladynum records from ladies.tqf in the
// current folder into the month's misses, and up_ladies keeps the old text as a backup and writes
// a new file from the misses. The tests share the one state behind the_month(), so each run begins
// with a state_guard, which also captures standard output and error. Tests that touch files work
// in a temp_dir of their own. The count must be set before reading and the month before writing.
// Malformed records give -1 and a line on standard error, while a missing file or an existing
// backup throws run_stop.
const char* const five_ladies =
    "MARIE                        8    0    0    0    PIERRE_DU_VAL            \n"
    "ISABELLE                    11    0    2    1    HENRI_DE_BRISSAC         \n"
    "CATHERINE                   15    0    1    0    NONE                     \n"
    "JEANNE                      13    1    0    1    ETIENNE                  \n"
    "MARIANNE                     6    0    0    0    NONE                     \n"
    "END\n";

// Compares all six fields of one record in the month's misses, with index counted from 0. The
// checks are EXPECT, so one wrong field does not hide the others, and each message carries the
// lady's name or index because the failing line is the same for every caller.
void expect_lady(int index, const char* name, int sl, int no_upkeep, int col4, int extra_sp,
                 const char* suitor) {
    const lady_rec& lady = test::the_month().lady(index);
    EXPECT_EQ(lady.lname, name) << "lady " << index;
    EXPECT_EQ(lady.lady_sl, sl) << name;
    EXPECT_EQ(lady.no_upkeep, no_upkeep) << name;
    EXPECT_EQ(lady.col4, col4) << name;
    EXPECT_EQ(lady.extra_sp, extra_sp) << name;
    EXPECT_EQ(lady.suitor, suitor) << name;
}

// A run of the ladies' part of a month in dir: read, then kept and rewritten.
int read_in(const test::temp_dir& dir, const std::string& content, int count, month_state& state) {
    // The file is written by its full path, but getladies opens it by its bare name, so the folder
    // has to be entered before the call below.
    test::write_file(dir / "ladies.tqf", content);
    test::enter(dir.path());
    test::the_month().ladynum = count;
    // up_ladies takes the backup's extension from this when it runs, so a test may still change it
    // between reading and writing.
    test::the_month().game_month = "MAR";
    return getladies(state);
}

TEST(Ladies, ReadsTheFirstLadynumRecords) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    ASSERT_EQ(read_in(dir, five_ladies, 5, state), 0);
    expect_lady(0, "MARIE", 8, 0, 0, 0, "PIERRE_DU_VAL");
    expect_lady(1, "ISABELLE", 11, 0, 2, 1, "HENRI_DE_BRISSAC");
    expect_lady(2, "CATHERINE", 15, 0, 1, 0, "NONE");
    expect_lady(3, "JEANNE", 13, 1, 0, 1, "ETIENNE");
    expect_lady(4, "MARIANNE", 6, 0, 0, 0, "NONE");
    // Slot 5 is the first one past the five records; its empty name shows that the END line was
    // not stored as a lady.
    EXPECT_EQ(test::the_month().misses[5].lname, "");
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
}

TEST(Ladies, ThreeOfFiveAreReadAndOnlyThoseAreWrittenBack) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    ASSERT_EQ(read_in(dir, five_ladies, 3, state), 0);
    expect_lady(2, "CATHERINE", 15, 0, 1, 0, "NONE");
    EXPECT_EQ(test::the_month().misses[3].lname, "");
    up_ladies(state, test::on_disk());
    // The backup is the whole old file, including the two ladies that the rewrite drops.
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), five_ladies);
    // This constructor takes a count of characters. A line is 75 bytes with its line end, so find
    // gives 225, which is exactly the first three lines.
    const std::string first_three(five_ladies, std::string(five_ladies).find("JEANNE"));
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), first_three + "END\n");
    EXPECT_EQ(guard.out.str(), "");
}

TEST(Ladies, FewerRecordsThanLadynumBeforeEndOrTheEndOfTheFile) {
    const struct {
        const char* what;
        std::string content;
        int count;
    } cases[] = {
        {"five named, three before END",
         "A 1 0 0 0 NONE\nB 2 0 0 0 NONE\nC 3 0 0 0 NONE\nEND\n"
         "D 4 0 0 0 NONE\nE 5 0 0 0 NONE\n",
         5},
        {"one named, the file is empty", "", 1},
        {"one named, only END", "END\n", 1},
        {"two named, the file ends after one", "A 1 0 0 0 NONE\n", 2},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        test::temp_dir dir;
        month_state& state = test::the_month();
        EXPECT_EQ(read_in(dir, c.content, c.count, state), -1) << c.what;
        EXPECT_EQ(guard.out.str(), "") << c.what;
        // rfind from position 0 can match only at the very start, so a result of 0 means that the
        // text begins with ERROR.
        EXPECT_EQ(guard.err.str().rfind("ERROR", 0), 0u) << c.what << ": " << guard.err.str();
    }
}

TEST(Ladies, NoLadiesReadsNothingAndWritesOnlyEnd) {
    // With a count of 0 nothing is parsed, so even "broken x y", which would be refused as a
    // record, reads with status 0.
    for (const char* content : {"END\n", "", "MARIE 8 0 0 0 NONE\nEND\n", "broken x y\n"}) {
        test::state_guard guard;
        test::temp_dir dir;
        month_state& state = test::the_month();
        ASSERT_EQ(read_in(dir, content, 0, state), 0) << content;
        EXPECT_EQ(test::the_month().misses[0].lname, "");
        up_ladies(state, test::on_disk());
        EXPECT_EQ(test::read_file(dir / "ladies.tqf"), "END\n");
        // The backup repeats the old content byte for byte, also when that is an empty file.
        EXPECT_EQ(test::read_file(dir / "ladies.MAR"), content);
    }
}

// Any white space separates the values; the line structure does not matter.
TEST(Ladies, ValuesSeparatedByAnyWhiteSpace) {
    // Every layout holds the same two records. The last one has no END at all, which is accepted
    // because the count is reached first; others end in END without a line end, or use tabs, blank
    // lines and CR LF.
    const char* const layouts[] = {
        "MARIE 8 0 0 0 PIERRE\nANNE -3 1 9999 1 NONE\nEND",
        "MARIE\n8\n0\n0\n0\nPIERRE\n\nANNE\n-3\n1\n9999\n1\nNONE\nEND\n",
        "  MARIE\t8 0\t0 0 PIERRE ANNE -3 1 9999 1 NONE END",
        "MARIE 8 0 0 0 PIERRE\r\nANNE -3 1 9999 1 NONE\r\nEND\r\n",
        "MARIE +8 0 0 0 PIERRE ANNE -3 +1 9999 1 NONE",
    };
    for (std::size_t k = 0; k < std::size(layouts); ++k) {
        test::state_guard guard;
        test::temp_dir dir;
        month_state& state = test::the_month();
        ASSERT_EQ(read_in(dir, layouts[k], 2, state), 0) << layouts[k] << guard.err.str();
        expect_lady(0, "MARIE", 8, 0, 0, 0, "PIERRE");
        expect_lady(1, "ANNE", -3, 1, 9999, 1, "NONE");
    }
}

TEST(Ladies, RecordLineFormat) {
    test::state_guard guard;
    test::the_month().misses[0] = {"MARIE", 8, 0, 0, 0, "PIERRE_DU_VAL"};
    test::the_month().misses[1] = {"ANNE_DE_LA_TOUR_DU_", -999, 1, 9999, 1, "NONE"};
    // Name in 25 columns, four numbers in 5 each, four blanks, the suitor in 25 columns.
    EXPECT_EQ(lady_line(test::the_month(), 0), "MARIE" + std::string(20, ' ') +
                                                   "    8    0    0    0" + "    PIERRE_DU_VAL" +
                                                   std::string(12, ' ') + "\n");
    // The name has 19 characters, so 6 blanks follow it. Even -999 and 9999 fill only four of
    // their five columns, which leaves a blank between neighbours for the reader to split on.
    EXPECT_EQ(lady_line(test::the_month(), 1), "ANNE_DE_LA_TOUR_DU_" + std::string(6, ' ') +
                                                   " -999    1 9999    1" + "    NONE" +
                                                   std::string(21, ' ') + "\n");
}

// What is written reads back as the same records, at every limit of the fields.
TEST(Ladies, WrittenFileReadsBackTheSameRecords) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    // The rows sit on the limits: 19 characters for a name, 39 for a suitor, and -999 to 9999 for
    // the numbers. A suitor of 39 runs past its 25 columns and still reads back, since the values
    // are split at white space and not by column. The last row shows that a name merely starting
    // with END, or a suitor called END, does not close the list.
    const std::vector<lady_rec> ladies{
        {std::string(19, 'L'), 9999, 1, -999, 0, std::string(39, 'S')},
        {"A", -999, 0, 0, 1, "NONE"},
        {"MARIE", 0, 9999, 9999, 9999, "X"},
        {"END_OF_DAYS", 12, -1, -1, -1, "END"},
    };
    // Gives up_ladies an old file to back up. Its text need not be a valid record, because the
    // misses are filled by hand here and not read from it.
    test::write_file(dir / "ladies.tqf", "old\n");
    test::enter(dir.path());
    test::the_month().game_month = "NOV";
    test::the_month().ladynum = static_cast<int>(ladies.size());
    for (std::size_t k = 0; k < ladies.size(); ++k) {
        test::the_month().misses[k] = ladies[k];
    }
    up_ladies(state, test::on_disk());
    EXPECT_EQ(test::read_file(dir / "ladies.NOV"), "old\n");
    // Without this wipe the comparison below would pass on the records stored by the loop above,
    // even if getladies read nothing.
    test::the_month().misses.fill(lady_rec{});
    ASSERT_EQ(getladies(state), 0) << guard.err.str();
    for (std::size_t k = 0; k < ladies.size(); ++k) {
        expect_lady(static_cast<int>(k), ladies[k].lname.c_str(), ladies[k].lady_sl,
                    ladies[k].no_upkeep, ladies[k].col4, ladies[k].extra_sp,
                    ladies[k].suitor.c_str());
    }
    EXPECT_EQ(guard.out.str(), "");
}

// A record the reader cannot hold, or whose values would not read back once written, ends the
// reading with a line on standard error that names the record's line.
TEST(Ladies, MalformedRecords) {
    // Each second record breaks one rule. The numeric limits come from the written layout: 10000
    // fills all five columns, so after a 0 it would be written as "010000" and the two values
    // would read back as one.
    const struct {
        const char* what;
        std::string second_record;
    } cases[] = {
        {"name of 20 characters", std::string(20, 'N') + " 5 0 0 0 NONE"},
        {"suitor of 40 characters", "BELLE 5 0 0 0 " + std::string(40, 'S')},
        {"a word for the social level", "BELLE high 0 0 0 NONE"},
        {"a number followed by letters", "BELLE 5 0x1 0 0 NONE"},
        {"a sign alone", "BELLE 5 0 - 0 NONE"},
        {"a real number", "BELLE 5.5 0 0 0 NONE"},
        {"a value of 10000", "BELLE 5 0 10000 0 NONE"},
        {"a value of -1000", "BELLE -1000 0 0 0 NONE"},
        {"a value beyond an int", "BELLE 5 0 0 99999999999 NONE"},
        {"the file ends inside the record", "BELLE 5 0"},
        {"the file ends before the suitor", "BELLE 5 0 0 0"},
        {"END in place of a value", "BELLE 5 0 END"},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        test::temp_dir dir;
        month_state& state = test::the_month();
        EXPECT_EQ(read_in(dir, "MARIE 8 0 0 0 NONE\n" + c.second_record + "\n", 2, state), -1)
            << c.what;
        const std::string err = guard.err.str();
        EXPECT_EQ(err.rfind("ERROR", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(err.rfind("ERROR ladies.tqf:2: ", 0), 0u) << c.what << ": " << err;
        // One line end in the whole output means one report: the values after the first bad one
        // add no messages of their own.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        EXPECT_EQ(guard.out.str(), "") << c.what;
    }
}

TEST(Ladies, RecordsBeyondLadynumAreNotExamined) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    // The second line has a name of 30 characters and words for numbers, which would be refused
    // within the count. With a count of 1 it neither changes the status nor reaches standard
    // error.
    EXPECT_EQ(read_in(dir, "MARIE 8 0 0 0 NONE\n" + std::string(30, 'N') + " x y\n", 1, state), 0);
    EXPECT_EQ(guard.err.str(), "");
}

TEST(Ladies, AMissingFileStopsWithStatusMinusTen) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    test::enter(dir.path());
    // Even with no ladies to read, the file has to exist.
    test::the_month().ladynum = 0;
    try {
        getladies(state);
        // Reached only if nothing was thrown; the check in the catch block would then be skipped
        // without a trace.
        ADD_FAILURE() << "no stop";
    } catch (const run_stop& stop) {
        EXPECT_EQ(stop.status, -10);
    }
    // This message goes to standard output, unlike the refusals of malformed records, which go to
    // standard error.
    EXPECT_EQ(guard.out.str(), "ERROR ladies.tqf not found\n");
}

TEST(Ladies, AnExistingBackupStopsTheUpdateAndBothFilesStay) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    ASSERT_EQ(read_in(dir, five_ladies, 2, state), 0);
    // Planted after the reading, so that only up_ladies meets it. Overwriting it would lose the
    // copy kept by an earlier run of the same month.
    test::write_file(dir / "ladies.MAR", "first run's backup\n");
    try {
        up_ladies(state, test::on_disk());
        ADD_FAILURE() << "no stop";
    } catch (const run_stop& stop) {
        EXPECT_EQ(stop.status, -1);
    }
    EXPECT_EQ(guard.out.str(), "ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), "first run's backup\n");
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), five_ladies);
    // Comparing the full listing also catches any extra file left behind by the stopped update.
    EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"ladies.MAR", "ladies.tqf"}));
}

TEST(Ladies, TheBackupIsNamedAfterTheMonth) {
    for (const char* month : {"JAN", "JUN", "DEC"}) {
        test::state_guard guard;
        test::temp_dir dir;
        month_state& state = test::the_month();
        ASSERT_EQ(read_in(dir, five_ladies, 1, state), 0);
        // read_in has already set MAR; the new value must win, which shows that the name is taken
        // at the time of writing.
        test::the_month().game_month = month;
        up_ladies(state, test::on_disk());
        EXPECT_EQ(test::list_files(dir.path()),
                  (std::vector<std::string>{strf("ladies.%s", month), "ladies.tqf"}));
    }
}

// The reader only returns what it found; the month's stage names a refusal on standard error.
TEST(Ladies, TheReaderPrintsNothingAndReturnsWhatItFound) {
    // The ladies column counts the records read before any refusal, so a malformed second record
    // still leaves 1. A warning alone does not refuse: the record beyond the count is reported
    // while refused stays false.
    const struct {
        const char* what;
        std::string content;
        int count;
        bool refused;
        std::vector<std::string> problems; // problem_text of each
        std::size_t ladies;
    } cases[] = {
        {"all read", "MARIE 8 0 0 0 NONE\nANNE 3 1 0 1 PIERRE\nEND\n", 2, false, {}, 2},
        {"a record beyond the count",
         "MARIE 8 0 0 0 NONE\nANNE 3 1 0 1 PIERRE\nEND\n",
         1,
         false,
         {"ladies.tqf:2: warning: \"ANNE\": a record after the 1 lady that line 3 of CTRL.TQF "
          "names is not read, and the rewritten file drops it"},
         1},
        {"a malformed second record",
         "MARIE 8 0 0 0 NONE\nANNE x 1 0 1 PIERRE\nEND\n",
         2,
         true,
         {"ladies.tqf:2: ANNE's social level \"x\" is not a whole number"},
         1},
        {"too few before END",
         "MARIE 8 0 0 0 NONE\nEND\n",
         3,
         true,
         {"ladies.tqf:2: END after 1 lady, but line 3 of CTRL.TQF names 3"},
         1},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        // read_ladies takes the text and the count as arguments, so no folder or month is set up;
        // the guard is here to show that nothing is printed.
        const ladies_read read = read_ladies(c.content, c.count);
        EXPECT_EQ(read.refused, c.refused) << c.what;
        std::vector<std::string> texts;
        for (const problem& found : read.problems) {
            texts.push_back(problem_text(found));
        }
        EXPECT_EQ(texts, c.problems) << c.what;
        EXPECT_EQ(read.ladies.size(), c.ladies) << c.what;
        // Each lady read has one entry in places, which tells where she stood in the file, so both
        // lists must have the same length.
        EXPECT_EQ(read.places.size(), c.ladies) << c.what;
        EXPECT_FALSE(read.crlf) << c.what;
        EXPECT_EQ(guard.out.str(), "") << c.what;
        EXPECT_EQ(guard.err.str(), "") << c.what;
    }
}

TEST(Ladies, TheMonthNamesTheRefusalOnceAndKeepsWhatWasRead) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    const std::string content = "MARIE 8 0 0 0 NONE\nANNE x 1 0 1 PIERRE\nEND\n";
    EXPECT_EQ(read_in(dir, content, 2, state), -1);
    // The whole of standard error is compared, so reporting the same refusal a second time would
    // fail here.
    EXPECT_EQ(guard.err.str(), "ERROR ladies.tqf:2: ANNE's social level \"x\" is not a whole "
                               "number\n");
    EXPECT_EQ(guard.out.str(), "");
    // The lady before the malformed record is in play as read, and the file's bytes are kept.
    expect_lady(0, "MARIE", 8, 0, 0, 0, "NONE");
    EXPECT_EQ(state.inputs.lady_places[0].suitor_line, 1);
    ASSERT_EQ(state.inputs.ladies_problems.size(), 1u);
    EXPECT_EQ(state.inputs.ladies_problems[0].level, severity::error);
    EXPECT_EQ(state.inputs.bytes.at("ladies.tqf"), content);
}

// A file saved the Windows way is written back the Windows way, END line and all.
TEST(Ladies, CrlfLineEndsAreKeptInTheRewrite) {
    test::state_guard guard;
    test::temp_dir dir;
    month_state& state = test::the_month();
    ASSERT_EQ(read_in(dir, "MARIE 8 0 0 0 NONE\r\nEND\r\n", 1, state), 0);
    // The misses hold no line ends, so the style found in reading is kept beside them in the
    // inputs until the file is rewritten.
    EXPECT_TRUE(state.inputs.ladies_crlf);
    up_ladies(state, test::on_disk());
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), "MARIE" + std::string(20, ' ') +
                                                       "    8    0    0    0    NONE" +
                                                       std::string(21, ' ') + "\r\nEND\r\n");
}

} // namespace
