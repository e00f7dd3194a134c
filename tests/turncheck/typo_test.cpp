// The typing mistakes a game master makes most: for each, the folder, the line turn-check
// prints, and what turn does with it. A warning leaves turn's month exactly as it was; an error
// stops turn as it stops turn-check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Line n (1-based) of the file becomes `text` (the whole line).
void set_line(const fs::path& file, std::size_t n, const std::string& text) {
    // n counts from 1, so line n sits at index n - 1. When n is past the end, ASSERT_LE records a
    // fatal failure and returns from this helper only: the file stays as it was and the calling
    // test goes on with it.
    std::vector<std::string> lines = test::string_lines(test::read_file(file));
    ASSERT_LE(n, lines.size()) << file;
    lines[n - 1] = text;
    test::write_file(file, test::joined_lines(lines));
}

// turn-check in dir, its output kept outside the folder so the folder can be compared.
test::run_result run_check(const fs::path& dir, const std::string& arg = "") {
    return test::run_with_input(
        dir, TURN_CHECK_EXE,
        arg.empty() ? std::vector<std::string>{} : std::vector<std::string>{arg}, "");
}

// Compares whole lines, so a message with a prefix or further text after it does not count, as it
// would with a plain find() on the output.
bool has_line(const std::string& out, const std::string& line) {
    for (const std::string& each : test::string_lines(out)) {
        if (each == line) {
            return true;
        }
    }
    return false;
}

// One row of the table: edit brings the mistake into a freshly written folder, and line must match
// the printed message to the last character. The label in what is only for SCOPED_TRACE, to name
// the case in a failure.
struct typo {
    const char* what;
    std::function<void(const fs::path&)> edit;
    std::string line; // the line turn-check prints for it
};

// Three characters CHAR_1..CHAR_3 (strength 6, constitution 5), ladies LADY_AA..LADY_AC.
const std::vector<typo>& warnings() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid while a test walks it. The edits rely on fixed line numbers in the files game::write
    // makes: in a character file, 2 is the name, 4 to 7 take orders, 10 is the social level, 13 to
    // 15 are strength, constitution and endurance, 20 the wealth and 21 the mistress. A change to
    // that layout shifts the edits and the expected messages alike.
    static const std::vector<typo> cases = {
        {"a second action after a blank",
         [](const fs::path& d) { set_line(d / "char1.tqf", 4, "CAR GAM50"); },
         "char1.tqf:4: warning: \"CAR GAM50\": only the first word is read, so the gamble is not "
         "played (actions are joined by ':' without blanks)"},
        {"the first action code after a blank",
         [](const fs::path& d) { set_line(d / "char1.tqf", 4, "CAR DUT"); },
         "char1.tqf:4: warning: \"CAR DUT\": only the first word is read, so the duty is not "
         "played (actions are joined by ':' without blanks)"},
        {"a second action after ';'",
         [](const fs::path& d) { set_line(d / "char1.tqf", 4, "CAR;GAM50 week one"); },
         "char1.tqf:4: warning: \"CAR;GAM50\": ';' does not separate actions (':' does), so "
         "\"GAM50\" is not played"},
        {"a blank between GAM and the stake",
         [](const fs::path& d) { set_line(d / "char1.tqf", 5, "GAM 50"); },
         "char1.tqf:5: warning: \"GAM 50\": the number must follow GAM directly; only \"GAM\" is "
         "read, so nothing is staked"},
        {"GAM alone", [](const fs::path& d) { set_line(d / "char1.tqf", 5, "GAM"); },
         "char1.tqf:5: warning: \"GAM\": no stake follows GAM (a stake is GAM and a number, as "
         "GAM50), so nothing is staked"},
        {"a stake in words",
         [](const fs::path& d) { set_line(d / "char1.tqf", 5, "DUT:GAMfifty"); },
         "char1.tqf:5: warning: \"GAMfifty\": no stake follows GAM (a stake is GAM and a number, "
         "as GAM50), so nothing is staked"},
        {"a blank between TDY and the partner",
         [](const fs::path& d) { set_line(d / "char2.tqf", 6, "TDY 3"); },
         "char2.tqf:6: warning: \"TDY 3\": the number must follow TDY directly; only \"TDY\" is "
         "read, so he toadies to nobody"},
        {"TDM without a partner", [](const fs::path& d) { set_line(d / "char2.tqf", 6, "TDM"); },
         "char2.tqf:6: warning: \"TDM\": no partner's number follows, so he carouses but "
         "toadies to nobody"},
        {"a challenge of oneself", [](const fs::path& d) { set_line(d / "char1.tqf", 4, "DUL1"); },
         "char1.tqf:4: warning: \"DUL1\": a challenge of himself (this is char1.tqf); no duel is "
         "fought, though the sheets print \"Duel\""},
        {"toadying to oneself", [](const fs::path& d) { set_line(d / "char2.tqf", 7, "TDY3,2"); },
         "char2.tqf:7: warning: \"TDY3,2\": he toadies to himself (this is char2.tqf); it earns "
         "him 1 SP with nobody to keep the appointment"},
        {"PRA three times in a week, the fewest that are warned of",
         [](const fs::path& d) { set_line(d / "char3.tqf", 4, "PRA:PRA:PRA"); },
         "char3.tqf:4: warning: week 1 order \"PRA:PRA:PRA\": PRA 3 times in one week; each one "
         "is carried out"},
        {"PRA five times in a week",
         [](const fs::path& d) { set_line(d / "char3.tqf", 4, "PRA:PRA:PRA:PRA:PRA"); },
         "char3.tqf:4: warning: week 1 order \"PRA:PRA:PRA:PRA:PRA\": PRA 5 times in one week; "
         "each one is carried out"},
        {"a thousands comma in the wealth",
         [](const fs::path& d) { set_line(d / "char1.tqf", 20, "1,480 wealth"); },
         "char1.tqf:20: warning: wealth \"1,480\" is read as 1; the rest of the line is a comment "
         "(write whole numbers without ',' or '.')"},
        {"a decimal comma in the social level",
         [](const fs::path& d) { set_line(d / "char2.tqf", 10, "6,50"); },
         "char2.tqf:10: warning: social level \"6,50\" is read as 6; the rest of the line is a "
         "comment (write whole numbers without ',' or '.')"},
        {"a lady typed in before END without raising the count",
         [](const fs::path& d) {
             test::write_file(d / "ladies.tqf", "LADY_AA 3 0 0 0 NONE\nLADY_AB 4 0 0 0 NONE\n"
                                                "LADY_AC 5 0 0 0 NONE\nHELENE 4 0 0 0 NONE\nEND\n");
         },
         "ladies.tqf:4: warning: \"HELENE\": a record after the 3 ladies that line 3 of CTRL.TQF "
         "names is not read, and the rewritten file drops it"},
        {"a character file beyond the count",
         [](const fs::path& d) { fs::copy_file(d / "char3.tqf", d / "char4.tqf"); },
         "char4.tqf: warning: CTRL.TQF names 3 characters, so this file is not read and plays no "
         "part in the month"},
        {"two characters of one name",
         [](const fs::path& d) { set_line(d / "char3.tqf", 2, "CHAR_1"); },
         "char3.tqf:2: warning: name \"CHAR_1\" is also the name of char1.tqf; ladies name their "
         "lovers by name, so a lover or rival of this name is always char1.tqf"},
        {"a mistress whose lover line names nobody",
         [](const fs::path& d) { set_line(d / "char1.tqf", 21, "LADY_AB"); },
         "char1.tqf:21: warning: mistress \"LADY_AB\", but her lover line (ladies.tqf:2) names "
         "nobody (NONE); he pays her upkeep while any suitor courts her unopposed"},
        {"a mistress whose lover line names another",
         [](const fs::path& d) {
             test::write_file(d / "ladies.tqf", "LADY_AA 3 0 0 0 NONE\nLADY_AB 4 0 0 0 CHAR_3\n"
                                                "LADY_AC 5 0 0 0 NONE\nEND\n");
             set_line(d / "char3.tqf", 21, "LADY_AB");
             set_line(d / "char1.tqf", 21, "LADY_AB");
         },
         "char1.tqf:21: warning: mistress \"LADY_AB\", but her lover line (ladies.tqf:2) names "
         "CHAR_3; he pays her upkeep while her rivals meet CHAR_3"},
        {"two characters naming one mistress",
         [](const fs::path& d) {
             // Here the lover line backs CHAR_1, so his mistress line agrees with it and the
             // duplicate is reported for char2.tqf, the later of the two files.
             test::write_file(d / "ladies.tqf", "LADY_AA 3 0 0 0 NONE\nLADY_AB 4 0 0 0 CHAR_1\n"
                                                "LADY_AC 5 0 0 0 NONE\nEND\n");
             set_line(d / "char1.tqf", 21, "LADY_AB");
             set_line(d / "char2.tqf", 21, "LADY_AB");
         },
         "char2.tqf:21: warning: mistress \"LADY_AB\" is also the mistress of char1.tqf; both pay "
         "her upkeep and gain her SP"},
        {"a lover who is no character",
         [](const fs::path& d) {
             test::write_file(d / "ladies.tqf", "LADY_AA 3 0 0 0 NONE\nLADY_AB 4 0 0 0\n"
                                                "  NOBODY\nLADY_AC 5 0 0 0 NONE\nEND\n");
         },
         "ladies.tqf:3: warning: LADY_AB's lover \"NOBODY\" is no character's name (nor NONE); a "
         "character who courts her stops the month"},
        {"an endurance above strength x constitution",
         [](const fs::path& d) {
             // Strength and constitution are set as well, so the product does not depend on the
             // fixture's own values (6 x 5 = 30). 13 x 11 = 143 lies well below 500, and the
             // message has to show all four numbers.
             set_line(d / "char2.tqf", 13, "13");
             set_line(d / "char2.tqf", 14, "11");
             set_line(d / "char2.tqf", 15, "500 endurance");
         },
         "char2.tqf:15: warning: endurance 500 is above strength 13 x constitution 11 = 143, the "
         "most he heals to; he fights this month with more than he can have"},
        {"a thousands comma in a count of CTRL.TQF",
         [](const fs::path& d) { set_line(d / "CTRL.TQF", 2, "0,5 npcs"); },
         "CTRL.TQF:2: warning: \"0,5\": the non-player characters is read as 0; the rest is a "
         "comment (write whole numbers without ',' or '.')"},
    };
    return cases;
}

// Each case gets its own folder, and the order of steps matters: the mistake goes in first, the
// snapshot is taken after it, both turn-check runs follow, and turn comes last because playing the
// month changes the files that turn-check has to read in their mistaken state.
TEST(Typos, EachWarningIsReportedAndTurnPlaysTheMonthUnchanged) {
    for (const typo& c : warnings()) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        game::write(dir.path(), 3, 0, 3);
        c.edit(dir.path());
        const game::snapshot before = game::take(dir.path());

        const test::run_result check = run_check(dir.path());
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_TRUE(has_line(check.out, c.line)) << check.out;
        EXPECT_NE(check.out.find("\nno errors found, "), std::string::npos) << check.out;
        // Equal snapshots show that the check is read-only: it neither repairs the mistake nor
        // leaves a file behind.
        EXPECT_EQ(game::take(dir.path()), before);

        // The same folder with --strict: the warning line is the same and the summary still counts
        // 0 errors, yet the exit status goes from 0 to 1.
        const test::run_result strict = run_check(dir.path(), "--strict");
        EXPECT_EQ(strict.status, 1) << strict.out;
        EXPECT_TRUE(has_line(strict.out, c.line)) << strict.out;
        EXPECT_NE(strict.out.find("\n0 errors and "), std::string::npos) << strict.out;
        EXPECT_NE(strict.out.find(" found (warnings count as errors with --strict)\n"),
                  std::string::npos)
            << strict.out;

        // A warning changes nothing in what turn does: the month runs, saying what it always
        // says, and turn shows turn-check's warnings on standard error, each line as a NOTE.
        const test::run_result turn = test::run_program(dir.path());
        EXPECT_EQ(turn.status, 0) << turn.out << turn.err;
        EXPECT_EQ(turn.out, game::complete_run);
        // The expected standard error is built from the first check's own output, not from c.line
        // alone, because one mistake may bring more than one warning. The colons in ": warning: "
        // pick out the message lines. The equality below then rejects an extra line, a lost note
        // or a changed order.
        std::string notes;
        for (const std::string& line : test::string_lines(check.out)) {
            if (line.find(": warning: ") != std::string::npos) {
                notes += "NOTE " + line + "\n";
            }
        }
        EXPECT_TRUE(has_line(turn.err, "NOTE " + c.line)) << turn.err;
        EXPECT_EQ(turn.err, notes);
    }
}

// The counterpart of the test above: the same folder without an edit. It shows that the warnings
// there come from the mistakes and not from what game::write puts down. With --strict a single
// warning would also make the status 1.
TEST(Typos, ACleanFolderHasNoWarnings) {
    test::temp_dir dir;
    game::write(dir.path(), 3, 0, 3);
    const test::run_result check = run_check(dir.path(), "--strict");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;
}

// Errors: turn-check names the line, turn refuses the month with the same verdict.
TEST(Typos, ErrorsStopTurnAsTheyStopTurnCheck) {
    // The check ends with status 1 for each of these, while turn's status depends on the file at
    // fault: 254 for the two CTRL.TQF cases, 255 for ladies.tqf. turn_err is the whole of turn's
    // standard error: the same line with "ERROR " before it and a newline after.
    const struct {
        const char* what;
        std::function<void(const fs::path&)> edit;
        std::string line;
        int turn_status;
        std::string turn_err;
    } cases[] = {
        {"a count in words", [](const fs::path& d) { set_line(d / "CTRL.TQF", 1, "four"); },
         "CTRL.TQF:1: number of player characters \"four\" is not a number", 254,
         "ERROR CTRL.TQF:1: number of player characters \"four\" is not a number\n"},
        {"an empty count line", [](const fs::path& d) { set_line(d / "CTRL.TQF", 3, ""); },
         "CTRL.TQF:3: line 3 holds no number of ladies (a blank line)", 254,
         "ERROR CTRL.TQF:3: line 3 holds no number of ladies (a blank line)\n"},
        {"a NUL byte in a lady's name",
         [](const fs::path& d) {
             // The name holds a real NUL, so the string needs an explicit length: built from the
             // literal alone it would end at "ISA", and there would be no NUL byte in the file to
             // find.
             test::write_file(d / "ladies.tqf", std::string("LADY_AA 3 0 0 0 NONE\nISA\0BEL 4 0 "
                                                            "0 0 NONE\nLADY_AC 5 0 0 0 NONE\nEND\n",
                                                            62));
         },
         "ladies.tqf:2: lady's name \"ISA...\" holds a NUL byte", 255,
         "ERROR ladies.tqf:2: lady's name \"ISA...\" holds a NUL byte\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        game::write(dir.path(), 3, 0, 3);
        c.edit(dir.path());
        // Taken after the edit and compared only once both programs have run, so one comparison
        // covers them both.
        const game::snapshot before = game::take(dir.path());
        const test::run_result check = run_check(dir.path());
        EXPECT_EQ(check.status, 1) << check.out;
        EXPECT_TRUE(has_line(check.out, c.line)) << check.out;
        const test::run_result turn = test::run_program(dir.path());
        EXPECT_EQ(turn.status, c.turn_status) << turn.out << turn.err;
        EXPECT_EQ(turn.err, c.turn_err);
        // Nothing of the month is written.
        EXPECT_EQ(game::take(dir.path()), before);
    }
}

// A byte-order mark at the start of every input file: the month plays all its characters and
// writes exactly what the same folder without the marks writes.
TEST(Typos, AByteOrderMarkChangesNothing) {
    test::temp_dir plain;
    test::temp_dir marked;
    test::copy_campaign(plain.path());
    test::copy_campaign(marked.path());
    for (const std::string& name : test::list_files(marked.path())) {
        // Puts the three bytes EF BB BF, the UTF-8 byte-order mark, before the content and leaves
        // the rest as it was.
        test::write_file(marked / name, "\xEF\xBB\xBF" + test::read_file(marked / name));
    }
    const test::run_result check = run_check(marked.path());
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;

    const test::run_result a = test::run_program(plain.path());
    const test::run_result b = test::run_program(marked.path());
    // An ASSERT, because without a month played in the plain folder there is nothing to compare
    // with, and two equal failures could pass the checks below.
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_EQ(b.status, a.status);
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(b.err, a.err);
    game::snapshot want = game::take(plain.path());
    game::snapshot got = game::take(marked.path());
    // The archives keep what each folder held; everything the month wrote is the same.
    for (const std::string& name : test::list_files(marked.path())) {
        // The control file is only read; the archives are last month's files as they were.
        if (name == "CTRL.TQF" ||
            (name.ends_with(".MAR") && name != "MAR.LIS" && name != "gossip.MAR")) {
            // A file that keeps its input bytes must differ by exactly the mark. Erasing it from
            // both snapshots leaves the other files, MAR.LIS and gossip.MAR among them, for the
            // last comparison, where no mark may have been carried over.
            EXPECT_EQ(got[name], "\xEF\xBB\xBF" + want[name]) << name;
            got.erase(name);
            want.erase(name);
        }
    }
    EXPECT_EQ(got, want);
}

} // namespace
