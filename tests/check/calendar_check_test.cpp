// turn-check's word on the month of CTRL.TQF against the months played: a year the game does not
// play is the control file's fault, told once, not also as a year moved on too far or back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"

namespace {

TEST(CalendarCheck, AYearTheGameDoesNotPlayIsToldOnceByTheControlFile) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    for (const char* year : {"1651", "1599"}) {
        SCOPED_TRACE(year);
        test::edit_value(dir / "CTRL.TQF", 4, "APR");
        test::edit_value(dir / "CTRL.TQF", 5, year);
        const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
        EXPECT_EQ(check.status, 1);
        std::vector<std::string> year_lines;
        for (const std::string& line : test::string_lines(check.out)) {
            if (line.starts_with("CTRL.TQF:5:")) {
                year_lines.push_back(line);
            }
        }
        ASSERT_EQ(year_lines.size(), 1u) << check.out;
        EXPECT_NE(year_lines[0].find("1600..1650"), std::string::npos) << year_lines[0];
    }
}

} // namespace
