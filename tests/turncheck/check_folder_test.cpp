// The folder check in the process: it leaves turn's console, the dice and the orders alone.
#include <gtest/gtest.h>

#include "check/check_run.hpp"
#include "check/diagnostics.hpp"
#include "data/charfile.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace {

TEST(CheckFolder, RollsNoDieSaysNothingAndKeepsTheOrders) {
    test::state_guard guard; // its script holds no draws: a single roll fails the test
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    test::enter(dir.path());

    month_state& state = test::the_month();
    const folder_check result = check_folder(state, {});

    EXPECT_TRUE(result.problems.empty());
    EXPECT_EQ(result.cut_short, "");
    EXPECT_EQ(result.checked, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
    EXPECT_EQ(test::the_month().totnum, 10);
    EXPECT_EQ(test::the_month().charlist[0].week_act,
              (std::array<std::string, 4>{"CAR:GAM50", "CAM", "DUT", "PRA:GAM100"}));
    EXPECT_EQ(test::the_month().charlist[5].week_act[3], "DUT::PRA");
    EXPECT_EQ(week_forecast(test::the_month(), 5, 4), "Regimental Duties Weapon Practice ");
    EXPECT_EQ(test::the_month().charlist[5].week_act[3], "DUT::PRA");
}

// Character files read already (as turn-orders reads them) are judged as read, not read again.
TEST(CheckFolder, CharacterFilesHeldAreJudgedWithoutReadingThemAgain) {
    test::state_guard guard;
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    test::enter(dir.path());
    test::the_month().totnum = 10;
    month_state& state = test::the_month();
    for (int k = 1; k <= test::the_month().totnum; ++k) {
        ASSERT_TRUE(read_char_file(state, k));
    }
    state.inputs.characters_read = true;
    // On disk now a file the check would refuse, and a missing one.
    test::write_file(dir / "char3.tqf", "nothing of a character\n");
    std::filesystem::remove(dir / "char4.tqf");

    const folder_check result = check_folder(state, {3, 4});

    EXPECT_TRUE(result.problems.empty()) << diagnostic_text(result.problems.front());
    EXPECT_EQ(result.checked, (std::vector<int>{3, 4}));
    EXPECT_EQ(guard.err.str(), "");

    // A fresh check reads the folder as it stands.
    month_state fresh;
    const folder_check again = check_folder(fresh, {3, 4});
    ASSERT_FALSE(again.problems.empty());
    EXPECT_EQ(again.problems.front().file, "char3.tqf");
    EXPECT_EQ(again.checked, (std::vector<int>{3}));
}

TEST(CheckFolder, TheWordsOfTurnsStagesAreKeptAsideEvenWhenTheyStop) {
    test::state_guard guard;
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 2);
    test::write_file(dir / "ladies.tqf", "MARIE 8 x 0 0 NONE\nEND\n");
    test::write_file(dir / "ladies.MAR", "last month\n");
    test::enter(dir.path());

    month_state& state = test::the_month();
    const folder_check result = check_folder(state, {});

    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(diagnostic_text(result.problems[0]),
              "CTRL.TQF:4: month MAR has already been processed in this folder: ladies.MAR exists "
              "(for a new month, change this line)");
    EXPECT_EQ(diagnostic_text(result.problems[1]),
              "ladies.tqf:1: MARIE's no-upkeep flag \"x\" is not a whole number");
    EXPECT_EQ(result.cut_short, "the character files can be checked once ladies.tqf is mended");
    EXPECT_TRUE(result.checked.empty());
    // What the stages said for turn stays out of the console.
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
}

TEST(CheckFolder, TheReportGoesToStandardOutput) {
    test::state_guard guard;
    test::temp_dir dir;
    game::write(dir.path(), 1, 0, 0);
    test::enter(dir.path());
    EXPECT_EQ(run_check({}), 0);
    EXPECT_EQ(guard.out.str(), "char1.tqf CHAR_1\n"
                               "  week 1: Regimental Duties \n"
                               "  week 2: Regimental Duties \n"
                               "  week 3: Regimental Duties \n"
                               "  week 4: Regimental Duties \n"
                               "no errors found\n");
    EXPECT_EQ(guard.err.str(), "");
}

} // namespace
