/*
 * Runs the whole program in a scratch folder holding a control file, a ladies file and three
 * character files, two of them with faults, and compares exit status, both output streams and the
 * folder itself with what is expected. The folder is read after the last input is written and
 * again after the run, so a file added, removed or changed in between shows up.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fixture.hpp"

namespace {

// Every file of a folder with its content.
std::map<std::string, std::string> folder_contents(const std::filesystem::path& dir) {
    // Keyed by file name, so two readings compare equal whatever order the names were listed in.
    std::map<std::string, std::string> files;
    for (const std::string& name : test::list_files(dir)) {
        files[name] = test::read_file(dir / name);
    }
    return files;
}

// Order errors in one character and a bad club in another: both checks report everything,
// then the run stops before any die is rolled or any file is written.
TEST(CheckRun, OrderAndDataErrorsStopBeforeAnything) {
    test::temp_dir dir;
    test::write_file(dir / "CTRL.TQF", "2    player characters\n1    non-player characters\n"
                                       "1    ladies\nMAR  month\n1632 year\n");
    test::write_file(dir / "ladies.tqf", "MARIE 8 0 0 0 NONE\nEND\n");
    char_rec first = test::sample_character("ANDRE");
    first.week_act = {"DUT", "CAR:TDY2", "COU_MARIE+1", "GAM50"};
    char_rec second = test::sample_character("BERNARD");
    // Weeks 1 and 3 are wrong: XYZ is no action code, and TDY9 names a ninth character where
    // CTRL.TQF counts 2 + 1 = 3.
    second.week_act = {"XYZ", "TDY1", "CAR:TDY9", "DUT"};
    char_rec third = test::sample_character("CLAUDE");
    third.club = "BAD_CLUB";
    test::write_file(dir / "char1.tqf", test::character_file(first));
    test::write_file(dir / "char2.tqf", test::character_file(second));
    test::write_file(dir / "char3.tqf", test::character_file(third));
    // An earlier log, which would betray a run that emptied it or added to it.
    test::write_file(dir / "duels.tqf", "last month's duels\n");
    const auto before = folder_contents(dir.path());

    const test::run_result result = test::run_program(dir.path());

    // On POSIX the parent sees the low eight bits of an exit status, so -1 arrives as 255.
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(result.out, "Getting ladies\n"
                          "Got Ladies, getting characters\n"
                          "Got characters, parsing data\n"
                          "ERRORS found in char# 2  week#1\n"
                          "ERRORS found in char# 2  week#3\n"
                          "parsed weekly actions, parsing ranks etc.\n"
                          "ERROR in char# 3's club  not legal\n"
                          "parsed data, starting initial processing\n"
                          "ERROR checking char#.tqf, prog stopped\n");
    EXPECT_EQ(result.err, "ERROR char2.tqf week 1: action \"XYZ\" does not begin with an action "
                          "code (DUT, WAR, CAR, CAM, TDY, TDM, DUL, COU, GAM, BWD or PRA)\n"
                          "ERROR char2.tqf week 3: action \"TDY9\" names character 9, but there "
                          "are 3\n");
    EXPECT_EQ(folder_contents(dir.path()), before);
}

} // namespace
