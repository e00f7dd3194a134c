// turn-check on tiny game folders: the exact report for each kind of problem, the exit status,
// the folder left as it was, and turn agreeing on whether the month could start.
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Runs turn-check in dir with the arguments; its output is kept outside the folder, so that
// the folder can be compared byte for byte.
test::run_result run_check(const fs::path& dir, const std::vector<std::string>& args = {}) {
    // This directory must outlive both read_file calls below, since it holds the two files that
    // the output is redirected into.
    test::temp_dir outside;
    // The && keeps turn-check from running in the wrong directory: if cd fails, the result carries
    // the shell's failure status instead. Paths and arguments go between single quotes, so blanks
    // and characters like & reach the program unchanged; they must not hold a single quote
    // themselves.
    std::string command = "cd '" + dir.string() + "' && '" + TURN_CHECK_EXE + "'";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    // The redirections bind to turn-check alone, not to cd. With /dev/null as input, a program
    // that tried to read would meet end of file at once instead of hanging the test.
    command +=
        " </dev/null >'" + (outside / "out").string() + "' 2>'" + (outside / "err").string() + "'";
    const int raw = std::system(command.c_str());
    test::run_result result;
    // std::system returns a wait status, not an exit code. A normal exit gives its own code; a
    // death by signal is folded into 128 plus the signal number, as shells do, so signal 11
    // becomes 139 and cannot be mistaken for the expected 0, 1 or 2.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = test::read_file(outside / "out");
    result.err = test::read_file(outside / "err");
    return result;
}

// Whether turn, run on a copy of the folder, gets past its checks into the month.
bool turn_starts_the_month(const fs::path& dir) {
    // The month writes into the folder it is played in, so turn gets a copy and the caller's
    // folder keeps the state that its snapshot describes.
    test::temp_dir copy;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // The recursive option matters for subdirectories: without it fs::copy would not bring
        // over what lies deeper inside them.
        fs::copy(entry.path(), copy / entry.path().filename(), fs::copy_options::recursive);
    }
    const test::run_result run = test::run_program(copy.path());
    // The message decides, not the exit status: a run that passes the checks and fails later in
    // the month still counts as started, and one that stops in the checks never prints this line.
    return run.out.find("done init proc, starting proc week\n") != std::string::npos;
}

// Replaces the value (the first word) of physical line n, keeping its comment.
void set_value(const fs::path& file, std::size_t n, const std::string& value) {
    // Line n counts from 1 and includes blank lines, so it is the same number that turn-check
    // prints after the file name.
    std::vector<std::string> lines = test::string_lines(test::read_file(file));
    // ASSERT_LE leaves only this helper; the calling test goes on with the file unchanged and is
    // marked as failed. It does not catch n = 0, which must not be passed.
    ASSERT_LE(n, lines.size()) << file;
    std::string& line = lines[n - 1];
    // The rest of the line is kept from its first blank or tab onwards: a line of "MAR", two
    // blanks and a remark, set to "mar", keeps both blanks and the remark. A line without blank or
    // tab is replaced whole, which also covers an empty one.
    line = value + line.substr(line.find_first_of(" \t") == std::string::npos
                                   ? line.size()
                                   : line.find_first_of(" \t"));
    test::write_file(file, test::joined_lines(lines));
}

// The new line becomes physical line number before, counted from 1, and the lines from there on
// move down by one. Later calls on the same file must use the shifted numbers.
void insert_blank_line(const fs::path& file, std::size_t before) {
    std::vector<std::string> lines = test::string_lines(test::read_file(file));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(before - 1), "");
    test::write_file(file, test::joined_lines(lines));
}

// Cuts the file after its first count lines. It relies on the file having at least that many,
// because resize would otherwise pad it with empty lines.
void keep_lines(const fs::path& file, std::size_t count) {
    std::vector<std::string> lines = test::string_lines(test::read_file(file));
    lines.resize(count);
    test::write_file(file, test::joined_lines(lines));
}

// These strings are spliced into the expected reports and must match turn-check's wording to the
// letter. They have to stay above problem_cases, which is built from them when the program starts,
// in the order of definition.
const std::string no_code = "does not begin with an action code (DUT, WAR, CAR, CAM, TDY, TDM, "
                            "DUL, COU, GAM, BWD or PRA)";
const std::string months = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC";
// Closes the summary when ladies.tqf itself is at fault: the orders and mistresses of the
// characters are judged against the ladies, so without a sound list their files are left for a
// later run.
const std::string ladies_first = "the character files can be checked once ladies.tqf is mended";

// One way to break a sound folder and the text it must produce. The test writes the folder with
// the given number of characters, hands its path to spoil, and compares all of standard output
// with report; what only labels a failure. A spoil that needs several changes makes them one after
// another on the same files.
struct problem_case {
    const char* what;
    int characters; // CHAR_1 .. CHAR_n, all on duties, and three ladies LADY_AA .. LADY_AC
    std::function<void(const fs::path&)> spoil;
    std::string report; // the whole standard output
};

// Each entry must make turn-check exit with 1 and must keep turn from starting the month, because
// the test demands both. A folder that only earns warnings exits with 0 and so does not belong
// here. The last line of a report counts the errors, and names warnings separately when there are
// some.
const problem_case problem_cases[] = {
    // The control file.
    {"no control file", 3, [](const fs::path& d) { fs::remove(d / "CTRL.TQF"); },
     "CTRL.TQF: not found; run turn-check in the game's folder\n"
     "1 error found; nothing else can be checked without CTRL.TQF\n"},
    {"month in small letters", 3, [](const fs::path& d) { set_value(d / "CTRL.TQF", 4, "mar"); },
     "CTRL.TQF:4: month \"mar\" is not one of " + months + "; it is written MAR\n1 error found\n"},
    {"unknown month and a year too late", 3,
     [](const fs::path& d) {
         // Both lines are wrong and both are reported in one run. XYZ resembles no month, so the
         // report lacks the hint "it is written MAR" that "mar" earns above; 1651 is the first
         // year past the upper bound of 1650.
         set_value(d / "CTRL.TQF", 4, "XYZ");
         set_value(d / "CTRL.TQF", 5, "1651");
     },
     "CTRL.TQF:4: month \"XYZ\" is not one of " + months +
         "\n"
         "CTRL.TQF:5: year \"1651\" is outside 1600..1650\n2 errors found\n"},
    {"year in roman numerals", 3,
     [](const fs::path& d) { set_value(d / "CTRL.TQF", 5, "MDCXXXII"); },
     "CTRL.TQF:5: year \"MDCXXXII\" is not a number; it must lie within 1600..1650\n"
     "1 error found\n"},
    {"control file of three lines", 3, [](const fs::path& d) { keep_lines(d / "CTRL.TQF", 3); },
     "CTRL.TQF: the file has 3 lines; line 4 must hold the month (" + months +
         ") and line 5 the year (1600..1650)\n1 error found\n"},
    {"control file of one line", 3, [](const fs::path& d) { keep_lines(d / "CTRL.TQF", 1); },
     "CTRL.TQF: the file has 1 line; line 4 must hold the month (" + months +
         ") and line 5 the year (1600..1650)\n1 error found\n"},
    {"empty control file", 3, [](const fs::path& d) { test::write_file(d / "CTRL.TQF", ""); },
     // No characters and no ladies: the rest of the folder does not matter.
     "CTRL.TQF: the file is empty; line 4 must hold the month (" + months +
         ") and line 5 the year (1600..1650)\n1 error found\n"},
    {"control file of four lines", 3, [](const fs::path& d) { keep_lines(d / "CTRL.TQF", 4); },
     "CTRL.TQF: the file has 4 lines; line 5 must hold the year (1600..1650)\n1 error found\n"},
    {"too many player characters", 3, [](const fs::path& d) { set_value(d / "CTRL.TQF", 1, "51"); },
     "CTRL.TQF:1: number of player characters \"51\" is outside 0..50\n"
     "1 error found; the other files can be checked once the counts of CTRL.TQF are mended\n"},
    {"negative number of ladies", 3, [](const fs::path& d) { set_value(d / "CTRL.TQF", 3, "-1"); },
     "CTRL.TQF:3: number of ladies \"-1\" is outside 0..50\n"
     "1 error found; the other files can be checked once the counts of CTRL.TQF are mended\n"},
    {"more than fifty characters in all", 3,
     [](const fs::path& d) {
         // Each count lies within 0..50 by itself and only their sum, 30 + 21 = 51, is one too
         // many. The fault belongs to no single line, which is why the report gives the file name
         // without a line number.
         set_value(d / "CTRL.TQF", 1, "30");
         set_value(d / "CTRL.TQF", 2, "21");
     },
     "CTRL.TQF: 30 player and 21 non-player characters make 51; there can be at most 50 "
     "characters\n"
     "1 error found; the other files can be checked once the counts of CTRL.TQF are mended\n"},
    {"a bad month does not hide the characters' problems", 3,
     [](const fs::path& d) {
         set_value(d / "CTRL.TQF", 4, "Mar");
         set_value(d / "char2.tqf", 4, "XYZ");
     },
     "CTRL.TQF:4: month \"Mar\" is not one of " + months +
         "; it is written MAR\n"
         "char2.tqf:4: week 1 order \"XYZ\" " +
         no_code + "\n2 errors found\n"},

    // The month already processed.
    {"month already processed", 3,
     [](const fs::path& d) {
         test::write_file(d / "ladies.MAR", "last run's ladies\n");
         test::write_file(d / "char2.MAR", "last run's character\n");
     },
     "CTRL.TQF:4: month MAR has already been processed in this folder: ladies.MAR and 1 more of "
     "its archives exist (for a new month, change this line)\n1 error found\n"},
    {"one archive of the month", 3,
     [](const fs::path& d) { test::write_file(d / "char3.MAR", "last run's character\n"); },
     "CTRL.TQF:4: month MAR has already been processed in this folder: char3.MAR exists (for a "
     "new month, change this line)\n1 error found\n"},

    // The ladies file.
    {"no ladies file", 3, [](const fs::path& d) { fs::remove(d / "ladies.tqf"); },
     "ladies.tqf: not found\n1 error found; " + ladies_first + "\n"},
    {"fewer ladies than counted", 3,
     [](const fs::path& d) { test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nEND\n"); },
     "ladies.tqf:2: END after 1 lady, but line 3 of CTRL.TQF names 3\n1 error found; " +
         ladies_first + "\n"},
    {"ladies file without END, too short", 3,
     [](const fs::path& d) {
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 NONE\n");
     },
     "ladies.tqf:2: the file ends after 2 ladies, but line 3 of CTRL.TQF names 3\n1 error found; " +
         ladies_first + "\n"},
    {"a lady's value that is not a number", 3,
     [](const fs::path& d) {
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE\n  x 0 0 0 NONE\n"
                                            "LOUISE 9 0 3 1 NONE\nEND\n");
     },
     "ladies.tqf:3: MARIE's social level \"x\" is not a whole number\n1 error found; " +
         ladies_first + "\n"},
    {"a lady's flag out of range", 3,
     [](const fs::path& d) {
         // 10000 is the first value above the upper bound of 9999. It is a proper number, so it is
         // reported as out of range and not as unreadable.
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 10000 0 0 NONE\n"
                                            "LOUISE 9 0 3 1 NONE\nEND\n");
     },
     "ladies.tqf:2: MARIE's no-upkeep flag 10000 is outside -999..9999\n1 error found; " +
         ladies_first + "\n"},
    {"the ladies file ends inside a record", 3,
     [](const fs::path& d) {
         // LOUISE still has her social level, 9, so the next value in the record, the no-upkeep
         // flag, is the first one missing and the one the report names. The values after it are
         // covered by the same error.
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 NONE\nLOUISE 9\n");
     },
     "ladies.tqf:3: the file ends inside the record of LOUISE: her no-upkeep flag and the values "
     "after it are missing\n1 error found; " +
         ladies_first + "\n"},
    {"a lady's name too long", 3,
     [](const fs::path& d) {
         // The name has 21 characters, two over the limit of 19. The report quotes it in full.
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 NONE\n"
                                            "LOUISE_DE_LA_VALLIERE 9 0 3 1 NONE\nEND\n");
     },
     "ladies.tqf:3: lady's name \"LOUISE_DE_LA_VALLIERE\" is longer than 19 characters\n"
     "1 error found; " +
         ladies_first + "\n"},

    // Character files that are missing or cannot be read as they stand.
    {"a missing character file", 3, [](const fs::path& d) { fs::remove(d / "char2.tqf"); },
     "char2.tqf: not found; CTRL.TQF names 3 characters, char1.tqf to char3.tqf\n"
     "1 error found\n"},
    {"two missing character files", 3,
     [](const fs::path& d) {
         // Both gaps are reported in one run, so the check does not stop at the first missing
         // file; char2.tqf between them is sound and adds no line.
         fs::remove(d / "char1.tqf");
         fs::remove(d / "char3.tqf");
     },
     "char1.tqf: not found; CTRL.TQF names 3 characters, char1.tqf to char3.tqf\n"
     "char3.tqf: not found; CTRL.TQF names 3 characters, char1.tqf to char3.tqf\n"
     "2 errors found\n"},
    {"a wealth that is no number", 3,
     [](const fs::path& d) { set_value(d / "char1.tqf", 20, "lots"); },
     "char1.tqf:20: no readable number for the wealth in \"lots\"\n1 error found\n"},
    {"a file that stops at its 25th line", 3,
     [](const fs::path& d) { keep_lines(d / "char2.tqf", 25); },
     // The club and the title it lacks are not named a second time.
     "char2.tqf:26: the file has only 25 value lines, 30 are needed (mentions of last month and "
     "the lines after it are missing)\n1 error found\n"},

    // Orders.
    {"a toadying partner beyond the count", 12,
     [](const fs::path& d) { set_value(d / "char3.tqf", 5, "CAR:TDY51"); },
     "char3.tqf:5: week 2 order \"CAR:TDY51\" names character 51, but there are 12\n"
     "1 error found\n"},
    {"an action without a code among others", 3,
     [](const fs::path& d) { set_value(d / "char1.tqf", 6, "DUT:XYZ"); },
     "char1.tqf:6: week 3 order \"DUT:XYZ\": action \"XYZ\" " + no_code + "\n1 error found\n"},
    {"a code in small letters", 3, [](const fs::path& d) { set_value(d / "char1.tqf", 4, "dut"); },
     "char1.tqf:4: week 1 order \"dut\" " + no_code + "\n1 error found\n"},
    {"a duel without a number", 3,
     [](const fs::path& d) { set_value(d / "char2.tqf", 7, "CAR:DUL"); },
     "char2.tqf:7: week 4 order \"CAR:DUL\": action \"DUL\" names no opponent (a duel is DUL and "
     "the opponent's number)\n1 error found\n"},
    {"courting an unknown lady with a bad effort", 3,
     [](const fs::path& d) { set_value(d / "char1.tqf", 5, "COU_CLARA+X"); },
     "char1.tqf:5: week 2 order \"COU_CLARA+X\" courts CLARA, who is not among the 3 ladies of "
     "ladies.tqf\n"
     "char1.tqf:5: week 2 order \"COU_CLARA+X\" has the effort \"X\" after '+', which is not a "
     "plain number\n2 errors found\n"},
    {"courting a lady whose lover is no character", 3,
     [](const fs::path& d) {
         // MARIE's lover is neither NONE nor a character, while LOUISE's lover CHAR_3 is one. The
         // first alone is a warning at her record; it becomes an error at the order of a character
         // who courts her.
         test::write_file(d / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 NOBODY\n"
                                            "LOUISE 9 0 3 1 CHAR_3\nEND\n");
         set_value(d / "char1.tqf", 5, "COU_MARIE");
         // The counterpart that must stay silent: LOUISE's lover is a real character and the
         // effort 2 is a plain number, so this order adds nothing to the report.
         set_value(d / "char2.tqf", 5, "COU_LOUISE+2");
     },
     "char1.tqf:5: week 2 order \"COU_MARIE\" courts MARIE, whose suitor NOBODY in ladies.tqf is "
     "no character's name\n"
     "ladies.tqf:2: warning: MARIE's lover \"NOBODY\" is no character's name (nor NONE); a "
     "character who courts her stops the month\n"
     "1 error and 1 warning found\n"},
    {"a stake too large", 3, [](const fs::path& d) { set_value(d / "char3.tqf", 7, "GAM1000000"); },
     "char3.tqf:7: week 4 order \"GAM1000000\" stakes 1000000, outside -999999..999999\n"
     "1 error found\n"},
    {"two wrong partners in one list", 3,
     [](const fs::path& d) { set_value(d / "char2.tqf", 4, "TDY0,4"); },
     "char2.tqf:4: week 1 order \"TDY0,4\" names character 0, but characters are numbered from 1\n"
     "char2.tqf:4: week 1 order \"TDY0,4\" names character 4, but there are 3\n2 errors found\n"},
    {"a partner number too large to read among others", 3,
     [](const fs::path& d) { set_value(d / "char2.tqf", 4, "CAR:TDY99999999999"); },
     "char2.tqf:4: week 1 order \"CAR:TDY99999999999\": action \"TDY99999999999\" names a "
     "character number too large to read\n1 error found\n"},
    {"blank lines move the physical lines", 3,
     [](const fs::path& d) {
         insert_blank_line(d / "char2.tqf", 3);
         insert_blank_line(d / "char2.tqf", 25);
         set_value(d / "char2.tqf", 5, "XYZ"); // the order of week 1
         set_value(d / "char2.tqf", 31, "WHITES");
     },
     "char2.tqf:5: week 1 order \"XYZ\" " + no_code +
         "\n"
         "char2.tqf:31: club \"WHITES\" is not one of BOTHWELLS HUNTERS HORSE_GUARDS BLUE_GABLES "
         "FROG_&_PEACH RED_PHILLIPS NONE\n2 errors found\n"},

    // Names.
    {"each name against its list", 3,
     [](const fs::path& d) {
         // Seven values on seven lines, and one error for each in line order. Where the intended
         // value can be recognised the report adds it: KINGS_MUSKETEERS leads to KM and Captain to
         // CAPTAIN, while the other five get no hint.
         const fs::path file = d / "char3.tqf";
         set_value(file, 11, "KINGS_MUSKETEERS");
         set_value(file, 12, "Captain");
         set_value(file, 21, "CLARA");
         // COP would be accepted one line further down, as a civil post; here it must fail, which
         // shows that the two lists of posts are kept apart.
         set_value(file, 23, "COP");
         set_value(file, 24, "BRIGADIER");
         set_value(file, 29, "WHITES");
         set_value(file, 30, "DUKE");
     },
     "char3.tqf:11: regiment \"KINGS_MUSKETEERS\" is not one of RFG KM CG DG QOC ALC CPC RM GDMD "
     "PM 13F PLLD 53F 27M 4A 69A GR RNHBR FR NONE; the regiment KINGS MUSKETEERS is written KM\n"
     "char3.tqf:12: rank \"Captain\" is not one of PRIVATE SUBALTERN CAPTAIN MAJOR LT_COLONEL "
     "COLONEL BRIG_GEN LT_GENERAL GENERAL FLD_MARSHAL; it is written CAPTAIN\n"
     "char3.tqf:21: mistress \"CLARA\" is neither NONE nor one of the 3 ladies of ladies.tqf\n"
     "char3.tqf:23: military post \"COP\" is neither NONE nor one of the military posts of the "
     "rules\n"
     "char3.tqf:24: civil post \"BRIGADIER\" is not one of NONE COP COE MWOP MOJ MOW MOS\n"
     "char3.tqf:29: club \"WHITES\" is not one of BOTHWELLS HUNTERS HORSE_GUARDS BLUE_GABLES "
     "FROG_&_PEACH RED_PHILLIPS NONE\n"
     "char3.tqf:30: title \"DUKE\" is not one of NONE SIR BARON MARQUIS EARL VISCOUNT COUNT\n"
     "7 errors found\n"},
    {"a mistress in small letters", 3,
     [](const fs::path& d) { set_value(d / "char1.tqf", 21, "lady_ab"); },
     "char1.tqf:21: mistress \"lady_ab\" is neither NONE nor one of the 3 ladies of ladies.tqf; "
     "it is written LADY_AB\n1 error found\n"},
    {"a mistress where there are no ladies", 3,
     [](const fs::path& d) {
         // Only the count becomes 0; the records stay in ladies.tqf. The mistress then has to be
         // NONE, and the first record left over earns one warning, not one for each of the three
         // ladies.
         set_value(d / "CTRL.TQF", 3, "0");
         set_value(d / "char2.tqf", 21, "LADY_AA");
     },
     "char2.tqf:21: mistress \"LADY_AA\" must be NONE: ladies.tqf holds no ladies\n"
     "ladies.tqf:1: warning: \"LADY_AA\": a record after the 0 ladies that line 3 of CTRL.TQF "
     "names is not read, and the rewritten file drops it\n"
     "1 error and 1 warning found\n"},

    // Several files: file by file, line by line within a file.
    {"problems of several files in order", 3,
     [](const fs::path& d) {
         set_value(d / "char3.tqf", 20, "rich");
         set_value(d / "char1.tqf", 29, "WHITES");
         // Of the four actions only XX is refused. PRAY passes because an action has only to begin
         // with a code, here PRA.
         set_value(d / "char1.tqf", 4, "CAR:GAM50:PRAY:XX");
     },
     "char1.tqf:4: week 1 order \"CAR:GAM50:PRAY:XX\": action \"XX\" " + no_code +
         "\n"
         "char1.tqf:29: club \"WHITES\" is not one of BOTHWELLS HUNTERS HORSE_GUARDS BLUE_GABLES "
         "FROG_&_PEACH RED_PHILLIPS NONE\n"
         "char3.tqf:20: no readable number for the wealth in \"rich\"\n3 errors found\n"},
};

// Drives the table above. The EXPECT checks let the loop go on after a failure, so one run shows
// every case that differs, each labelled by its what.
TEST(TurnCheck, EachKindOfProblemIsReportedWithFileLineAndReason) {
    for (const problem_case& c : problem_cases) {
        test::temp_dir dir;
        game::write(dir.path(), c.characters, 0, 3);
        c.spoil(dir.path());
        // Taken after spoil, so that the comparison below sees only what turn-check itself might
        // change.
        const game::snapshot before = game::take(dir.path());

        const test::run_result run = run_check(dir.path());

        EXPECT_EQ(run.out, c.report) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(game::take(dir.path()), before) << c.what << ": the folder changed";
        // Ties the report to the game: an error that turn would in fact play through fails here,
        // so turn-check cannot be stricter than turn without this test noticing.
        EXPECT_FALSE(turn_starts_the_month(dir.path())) << c.what << ": turn would play it";
    }
}

// What turn-check prints for a character whose four weeks are all duties.
std::string on_duty(int number) {
    // The number serves for both the file and the name, so on_duty(3) begins with "char3.tqf
    // CHAR_3". The blank before each line end is part of the text, because every action is printed
    // with one after it.
    return strf("char%d.tqf CHAR_%d\n", number, number) +
           "  week 1: Regimental Duties \n  week 2: Regimental Duties \n"
           "  week 3: Regimental Duties \n  week 4: Regimental Duties \n";
}

// The sound counterpart of the table: unusual but valid orders must pass without a word, and the
// weeks are printed in place of errors. The three characters come from 2 players and 1 non-player,
// numbered in one run.
TEST(TurnCheck, AFolderThatIsRightShowsEachCharactersWeeks) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 1, 3);
    test::write_file(dir / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 CHAR_2\n"
                                         "LOUISE 9 0 3 1 NONE\nEND\n");
    const fs::path second = dir / "char2.tqf";
    // This matches the record of MARIE, which names CHAR_2 as her lover. Her name then appears
    // wherever an order involves his mistress, in TDM and CAM below.
    set_value(second, 21, "MARIE");
    // Only the first partner of a list is shown: TDM3,1 becomes "Toadying with MARIE & CHAR_3",
    // without CHAR_1. The negative stake is kept as -5Cr.
    set_value(second, 4, "TDM3,1:GAM-5");
    // The effort after the plus sign is checked but not printed, so the week reads only "Courting
    // LOUISE".
    set_value(second, 5, "COU_LOUISE+2");
    // Nothing but separators: the actions are empty, no error results, and the week's line ends
    // right after its label.
    set_value(second, 6, ":::");
    // TDY,3 has an empty first partner, so the name after "Toadying with" stays blank although 3
    // follows; GAM0 prints no stake. Both leave two blanks in a row in the expected text.
    set_value(second, 7, "DUL1:TDY,3:GAM0:CAM");
    // Archives of another month do not matter.
    test::write_file(dir / "ladies.FEB", "February's ladies\n");
    const game::snapshot before = game::take(dir.path());

    const test::run_result run = run_check(dir.path());

    EXPECT_EQ(run.out, on_duty(1) +
                           "char2.tqf CHAR_2\n"
                           "  week 1: Toadying with MARIE & CHAR_3 Gamble -5Cr \n"
                           "  week 2: Courting LOUISE \n"
                           "  week 3: \n"
                           "  week 4: Duel CHAR_1 Toadying with  Gamble  Carousing with MARIE \n" +
                           on_duty(3) + "no errors found\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game::take(dir.path()), before);
    // The other direction of the agreement: a folder that turn-check accepts must also get past
    // turn's own checks.
    EXPECT_TRUE(turn_starts_the_month(dir.path()));
}

// Runs the check on a full campaign of ten characters. The expected text follows from the
// campaign's files, so a change to a name, mistress or order there has to be made here as well.
TEST(TurnCheck, TheExampleCampaignIsRightAndItsWeeksAreForetold) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    const game::snapshot before = game::take(dir.path());

    const test::run_result run = run_check(dir.path());

    // The characters come in the order of their numbers, so char10.tqf stands after char9.tqf and
    // not after char1.tqf as it would in alphabetical order. An action given twice in a week is
    // printed twice, as in week 2 of char7.tqf.
    EXPECT_EQ(run.out, "char1.tqf PIERRE_DU_VAL\n"
                       "  week 1: Carousing Gamble 50Cr \n"
                       "  week 2: Carousing with MARIE \n"
                       "  week 3: Regimental Duties \n"
                       "  week 4: Weapon Practice Gamble 100Cr \n"
                       "char2.tqf ARMAND_DE_ROCHE\n"
                       "  week 1: Carousing Gamble -20Cr \n"
                       "  week 2: Regimental Duties \n"
                       "  week 3: Courting ISABELLE \n"
                       "  week 4: Visit Bawdyhouse \n"
                       "char3.tqf GASTON_LEBLANC\n"
                       "  week 1: Regimental Duties \n"
                       "  week 2: Duel LOUIS_FONTAINE \n"
                       "  week 3: Carousing \n"
                       "  week 4: Gamble 30Cr Carousing \n"
                       "char4.tqf HENRI_DE_BRISSAC\n"
                       "  week 1: Carousing with ISABELLE \n"
                       "  week 2: Toadying with LOUIS_FONTAINE \n"
                       "  week 3: Carousing with ISABELLE \n"
                       "  week 4: Regimental Duties \n"
                       "char5.tqf LOUIS_FONTAINE\n"
                       "  week 1: Weapon Practice Gamble  \n"
                       "  week 2: Toadying with HENRI_DE_BRISSAC \n"
                       "  week 3: Courting CATHERINE \n"
                       "  week 4: Toadying with CATHERINE & ETIENNE_MARCEAU \n"
                       "char6.tqf RENE_DUCLOS\n"
                       "  week 1: Toadying with FRANCOIS_VERNE \n"
                       "  week 2: Weapon Practice \n"
                       "  week 3: Visit Bawdyhouse \n"
                       "  week 4: Regimental Duties Weapon Practice \n"
                       "char7.tqf FRANCOIS_VERNE\n"
                       "  week 1: Toadying with RENE_DUCLOS \n"
                       "  week 2: Gamble 10Cr Gamble 10Cr \n"
                       "  week 3: Regimental Duties \n"
                       "  week 4: Courting ANNE \n"
                       "char8.tqf ETIENNE_MARCEAU\n"
                       "  week 1: Toadying with JEANNE & MAXIME_ROLAND \n"
                       "  week 2: Carousing with JEANNE Gamble 200Cr \n"
                       "  week 3: Regimental Duties \n"
                       "  week 4: Toadying with LOUIS_FONTAINE \n"
                       "char9.tqf CLAUDE_BERTIN\n"
                       "  week 1: Regimental Duties \n"
                       "  week 2: Duel MAXIME_ROLAND \n"
                       "  week 3: Carousing Gamble -40Cr \n"
                       "  week 4: Regimental Duties \n"
                       "char10.tqf MAXIME_ROLAND\n"
                       "  week 1: Toadying with ETIENNE_MARCEAU \n"
                       "  week 2: Duel CLAUDE_BERTIN \n"
                       "  week 3: at War \n"
                       "  week 4: Regimental Duties \n"
                       "no errors found\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(game::take(dir.path()), before);
    EXPECT_TRUE(turn_starts_the_month(dir.path()));
}

// The gossip lines of one week of a gossip sheet: the text after each name's column.
std::vector<std::string> gossip_of_week(const std::string& sheet, int w) {
    // Finds the week's header, then collects lines until the next line that begins with dashes. If
    // the header is not there, the second loop never runs and the result is empty, which the
    // caller's check of the size catches.
    const std::vector<std::string> lines = test::string_lines(sheet);
    std::vector<std::string> week;
    const std::string header = strf("-------======== WEEK #%d =======-------", w);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != header) {
        ++at;
    }
    // Adding 2 skips the header and the line below it. The rfind with position 0 tests only the
    // start of the line, so the header of the following week ends the loop, as does the end of the
    // sheet.
    for (at += 2; at < lines.size() && lines[at].rfind("-------", 0) != 0; ++at) {
        // The name fills the first 26 columns, and what follows is the text that the forecast
        // should equal. A line shorter than that would make substr throw, so each gossip line must
        // be at least 26 characters long.
        week.push_back(lines[at].substr(26));
    }
    return week;
}

// Compares the forecast with what turn really writes instead of with fixed text, so the two
// programs cannot drift apart in their wording.
TEST(TurnCheck, TheForecastIsWhatTheGossipSheetPrintsAfterTheMonth) {
    // No courting, so every mistress stays as she is and the words cannot differ.
    test::temp_dir dir;
    // Three characters are needed because the orders name partners and opponents up to 3.
    game::write(dir.path(), 3, 0, 3);
    test::write_file(dir / "ladies.tqf", "ANNE 3 0 0 0 CHAR_1\nMARIE 8 0 0 0 NONE\n"
                                         "LOUISE 9 0 3 1 NONE\nEND\n");
    // One row for each character and one column for each week. Together they use all the action
    // codes except COU, along with a missing partner, a missing stake and a stake of 0.
    const std::vector<std::vector<std::string>> orders = {
        {"CAM:GAM20", "TDM2", "DUL3", "WAR"},
        {"TDY1,3", "PRA:BWD", "GAM-7:CAR", "TDY,1"},
        {"CAR", "DUL1", "GAM", "DUT:GAM0"},
    };
    // CHAR_1 needs a mistress for CAM and TDM2; ANNE's record names him as her lover, so the two
    // files agree.
    set_value(dir / "char1.tqf", 21, "ANNE");
    for (std::size_t k = 0; k < orders.size(); ++k) {
        for (std::size_t w = 0; w < 4; ++w) {
            set_value(dir / strf("char%zu.tqf", k + 1), 4 + w, orders[k][w]);
        }
    }
    // The check has to run before turn: the month leaves its archives in this folder, and
    // turn-check would then report it as already processed.
    const test::run_result check = run_check(dir.path());
    // Warnings do not change the status, so 0 is expected here even though some of the orders are
    // warned of.
    ASSERT_EQ(check.status, 0) << check.out;
    std::vector<std::string> forecast = test::string_lines(check.out);
    // The odd orders are warned of; the forecast follows the warnings.
    std::erase_if(forecast, [](const std::string& line) {
        // The warnings must go because the loop below finds the forecast lines by position; one
        // left in front would shift them all.
        return line.find(": warning: ") != std::string::npos;
    });

    // This time turn plays in the folder itself and not in a copy, since the gossip sheet is read
    // from there afterwards.
    const test::run_result month = test::run_program(dir.path());
    ASSERT_EQ(month.status, 0) << month.out << month.err;
    const std::string sheet = test::read_file(dir / "gossip.MAR");
    for (int w = 1; w <= 4; ++w) {
        const std::vector<std::string> gossip = gossip_of_week(sheet, w);
        // Guards the indexing below, and fails with the whole sheet as its message if the week was
        // not found.
        ASSERT_EQ(gossip.size(), 3u) << sheet;
        for (std::size_t k = 0; k < 3; ++k) {
            // Each character takes five lines, a heading and four weeks, so week w of character k
            // + 1 is at k * 5 + w. For k = 2 and w = 3 that is 13: ten lines for the first two
            // characters, the heading at 10, and weeks 1 to 3 at 11 to 13.
            const std::string& line = forecast[k * 5 + static_cast<std::size_t>(w)];
            EXPECT_EQ(line, strf("  week %d: ", w) + gossip[k]) << "character " << k + 1;
        }
    }
}

// With file names given, faults in the other character files stay out of the report, and only the
// named characters' weeks are printed.
TEST(TurnCheck, NamedFilesAloneAreJudged) {
    test::temp_dir dir;
    game::write(dir.path(), 4, 0, 3);
    test::write_file(dir / "ladies.tqf", "ANNE 3 0 0 0 NONE\nMARIE 8 0 0 0 CHAR_4\n"
                                         "LOUISE 9 0 3 1 NONE\nEND\n");
    // These two faults must not appear in the first run, which names neither char1.tqf nor
    // char3.tqf; the second run below brings out only the one in char3.tqf.
    set_value(dir / "char1.tqf", 4, "XYZ");
    set_value(dir / "char3.tqf", 29, "WHITES");
    // Courting a lady whose lover is character 4: his file is read though not named.
    set_value(dir / "char2.tqf", 4, "COU_MARIE");
    const game::snapshot before = game::take(dir.path());

    // A name given twice is judged once, and a leading "./" is accepted and left out of the
    // heading.
    const test::run_result run = run_check(dir.path(), {"char2.tqf", "./char4.tqf", "char2.tqf"});

    EXPECT_EQ(run.out, "char2.tqf CHAR_2\n"
                       "  week 1: Courting MARIE \n"
                       "  week 2: Regimental Duties \n"
                       "  week 3: Regimental Duties \n"
                       "  week 4: Regimental Duties \n" +
                           on_duty(4) + "no errors found\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(game::take(dir.path()), before);

    // Shows that the fault was there all along: naming char3.tqf reports its club, while the bad
    // order in char1.tqf still goes unmentioned and is not counted.
    const test::run_result third = run_check(dir.path(), {"char3.tqf"});
    EXPECT_EQ(third.out, "char3.tqf:29: club \"WHITES\" is not one of BOTHWELLS HUNTERS "
                         "HORSE_GUARDS BLUE_GABLES FROG_&_PEACH RED_PHILLIPS NONE\n"
                         "1 error found\n");
    EXPECT_EQ(third.status, 1);
}

// Naming files narrows the check of the characters' contents but not of the folder: the archive of
// the month and the missing char3.tqf are reported although neither was named.
TEST(TurnCheck, NamedFilesStillMeetTheFolderProblems) {
    test::temp_dir dir;
    game::write(dir.path(), 3, 0, 3);
    // One beyond the three characters, in a file that is named, so this error has to be reported
    // too.
    set_value(dir / "char1.tqf", 5, "DUL4");
    fs::remove(dir / "char3.tqf");
    test::write_file(dir / "char2.MAR", "last run's character\n");
    const game::snapshot before = game::take(dir.path());

    // A missing file stops turn whichever files are named; a number beyond the count is named.
    const test::run_result run = run_check(dir.path(), {"char7.tqf", "char1.tqf"});

    // The order is that of the files, not of the arguments: char7.tqf was named first but comes
    // last. It gets a message of its own, because a number beyond the count is no missing file but
    // no character at all.
    EXPECT_EQ(run.out,
              "CTRL.TQF:4: month MAR has already been processed in this folder: char2.MAR exists "
              "(for a new month, change this line)\n"
              "char1.tqf:5: week 2 order \"DUL4\" names character 4, but there are 3\n"
              "char3.tqf: not found; CTRL.TQF names 3 characters, char1.tqf to char3.tqf\n"
              "char7.tqf: is no character of this game: CTRL.TQF names 3 characters\n"
              "4 errors found\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(game::take(dir.path()), before);
}

TEST(TurnCheck, AnArgumentThatIsNoCharacterFileIsRefused) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 0);
    const game::snapshot before = game::take(dir.path());
    // Each one misses the form charN.tqf in its own way: a leading zero, no suffix, no number,
    // another file of the game, a letter for the number, and an unknown option.
    for (const char* arg : {"char02.tqf", "char2", "char.tqf", "ladies.tqf", "charX.tqf", "-v"}) {
        // A good name goes first, to show that one bad argument refuses the whole run: the empty
        // output below means that char1.tqf was not judged either.
        const test::run_result run = run_check(dir.path(), {"char1.tqf", arg});
        // Status 2 marks a wrong call and keeps it apart from 1, which means that the folder has
        // errors.
        EXPECT_EQ(run.status, 2) << arg;
        EXPECT_EQ(run.out, "") << arg;
        // Searching backwards from position 0 tests for a prefix, so the message may go on after
        // these words without breaking the test.
        EXPECT_EQ(
            run.err.rfind(strf("ERROR turn-check: \"%s\" is not a character file name", arg), 0),
            0u)
            << arg << ": " << run.err;
        EXPECT_NE(run.err.find("usage: turn-check [--strict] [charN.tqf ...]\n"), std::string::npos)
            << arg;
    }
    // Asked for, the usage is a result: it goes to standard output with status 0. After a wrong
    // argument the same text goes to standard error.
    const test::run_result help = run_check(dir.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: turn-check [--strict] [charN.tqf ...]\n", 0), 0u) << help.out;
    EXPECT_EQ(game::take(dir.path()), before);
}

// With nobody to forecast, the summary is the whole output, and zero characters count as a valid
// game even though there are two ladies.
TEST(TurnCheck, AFolderOfNoCharactersIsRight) {
    test::temp_dir dir;
    game::write(dir.path(), 0, 0, 2);
    const test::run_result run = run_check(dir.path());
    EXPECT_EQ(run.out, "no errors found\n");
    EXPECT_EQ(run.status, 0);
}

} // namespace
