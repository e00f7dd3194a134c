/*
 * Tests the end of the month and the result sheets. apply_month_totals() adds up each character's
 * items, stores the totals and changes his wealth and SL; write_results() and dump_results() then
 * only print what the records hold, so the totals have to be applied first. The tests fill the
 * global month by hand, work in a temporary directory, and compare either a whole sheet with a
 * stored one or single lines of it. The last ones make creating, writing or totalling fail and
 * check what is left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "accounts/results.hpp"
#include "base/console.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

// The character of the hand-written sheet tests/accounts/sheet_char1.res.
void sheet_character() {
    test::the_month().game_month = "MAR";
    test::the_month().game_year = 1632;
    test::the_month().totnum = 1;
    char_rec& c = test::the_month().charlist[0];
    c.player = "JEAN_MARTIN";
    c.name = "PIERRE_DU_VAL";
    c.regt = "KM";
    c.rank = "CAPTAIN";
    c.club = "HUNTERS";
    c.house = 2;
    c.mil_post = "CAPTAIN_KINGS_ESCORT";
    c.civ_post = "COP";
    c.title = "SIR";
    c.mistress = "MARIE";
    // The sheet shows what each week turned out to be, not the order.
    c.week_act = {"DUT", "CAR", "GAM100", "TDY2,3"};
    c.week_desc = {"Regimental duties", "Carousing", "Gamble 100",
                   "Toadying to GASTON_LEBLANC and HENRI_DE_BRISSAC at the club"};
    c.allowance = 20;
    c.wealth = 480;
    c.sl = 7;
    c.expertise = 6.5f;
    c.endurance = 168;

    // The values are set by hand and not worked out from the record above, so this test does not
    // depend on the functions that normally fill them.
    res_rec& r = test::the_month().char_res[0];
    r.supp_cost = -21;
    r.supp_sp = 1;
    r.allow = 20;
    r.rank_cost = 16;
    r.rank_sp = 7;
    r.club_cost = -20;
    r.club_sp = 6;
    r.horse_cost = -5;
    r.buy = 40;
    r.house_cost = 9;
    r.house_sp = 4;
    r.mpost_cost = 0;
    r.mpost_sp = 9;
    r.cpost_cost = 50;
    r.cpost_sp = 6;
    r.title_cost = 0;
    r.mid_sp = 2;
    r.miss_cost = 1;
    r.miss_sp = 2;
    r.gam_stakes = 100; // in neither total
    r.gam_sp = -1;
    r.wk_cost = {0, -7, 100, 0};
    r.wk_sp = {0, 1, 0, 0};
}

// A June 1640 month of `count` sample characters named CHAR_1, CHAR_2, ...
void june_month(int count) {
    test::the_month().game_month = "JUN";
    test::the_month().game_year = 1640;
    test::the_month().totnum = count;
    for (int k = 0; k < count; ++k) {
        test::the_month().character(k) = test::sample_character("CHAR_" + std::to_string(k + 1));
    }
}

TEST(ResultsSheet, MatchesTheHandWrittenSheet) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    sheet_character();
    // Has to run before the sheets are written, since they show the totals, wealth and SL that it
    // stores.
    apply_month_totals(test::the_month());
    dump_results(test::the_month(), test::on_disk());
    const std::string expected =
        test::read_file(fs::path(TURN_SOURCE_DIR) / "tests" / "accounts" / "sheet_char1.res");
    // Without this an empty reference sheet would match an empty result.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(test::read_file(dir / "char1.res"), expected);
    // The items without the weeks come to -21 + 20 + 16 - 20 - 5 - 40 + 9 + 50 + 1 = 10, and the
    // weeks add -7 + 100 = 93. The points are 1 + 7 + 6 + 4 + 9 + 6 + 2 + 2 - 1 = 36 plus 1 from
    // the second week.
    EXPECT_EQ(test::the_month().char_res[0].tot_cost, 103);
    EXPECT_EQ(test::the_month().char_res[0].tot_sp, 37);
    // 480 + 103 = 583, and 37 points are enough to go from SL 7 to 8, which takes 3 * 8 = 24.
    EXPECT_EQ(test::the_month().charlist[0].wealth, 583);
    EXPECT_EQ(test::the_month().charlist[0].sl, 8);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
}

// Writes one sheet whose only SP item is `sp` and whose only money item is `money`.
std::string sheet_with(int sl, int sp, int wealth, int money) {
    test::temp_dir dir;
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].sl = sl;
    test::the_month().charlist[0].wealth = wealth;
    // Cleared first, so that nothing but the two items set next can reach the totals.
    test::the_month().char_res[0] = res_rec{};
    test::the_month().char_res[0].gam_sp = sp;
    test::the_month().char_res[0].wk_cost[1] = money;
    apply_month_totals(test::the_month());
    text_writer out;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns a string.
    EXPECT_TRUE(out.open(test::on_disk(), (dir / "sheet").string()));
    write_results(test::the_month(), 0, out);
    EXPECT_TRUE(out.close());
    return test::read_file(dir / "sheet");
}

// The sheet is written from the month's values and changes none: written twice it is the same
// sheet, and the wealth, the social level and the totals stand as the month's step left them.
TEST(ResultsSheet, WritingASheetChangesNothing) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    sheet_character();
    apply_month_totals(test::the_month());
    // Copies taken after the totals were applied, so a later change by write_results() would show
    // against them.
    const char_rec before = test::the_month().charlist[0];
    const res_rec results = test::the_month().char_res[0];
    const std::string expected =
        test::read_file(fs::path(TURN_SOURCE_DIR) / "tests" / "accounts" / "sheet_char1.res");
    for (const char* name : {"first", "second"}) {
        SCOPED_TRACE(name);
        text_writer out;
        ASSERT_TRUE(out.open(test::on_disk(), name));
        write_results(test::the_month(), 0, out);
        ASSERT_TRUE(out.close());
        EXPECT_EQ(test::read_file(dir / name), expected);
        EXPECT_EQ(test::the_month().charlist[0].wealth, before.wealth);
        EXPECT_EQ(test::the_month().charlist[0].sl, before.sl);
        EXPECT_EQ(test::the_month().char_res[0].tot_cost, results.tot_cost);
        EXPECT_EQ(test::the_month().char_res[0].tot_sp, results.tot_sp);
    }
    // Fixed numbers as well as the copies: applying the 103 a second time would give 686.
    EXPECT_EQ(test::the_month().charlist[0].wealth, 583);
    EXPECT_EQ(test::the_month().charlist[0].sl, 8);
}

TEST(ResultsSheet, SocialLevelStepRule) {
    struct row {
        int sl, sp, new_sl;
    };
    // SL rises by one when the points reach 3 * (SL + 1), falls by one when they are below SL, and
    // otherwise stays: at SL 3 that means 12 or more, below 3, and 3 to 11. It never moves more
    // than one step, as -40 shows. The rise is decided first, which matters at negative levels: at
    // SL -2 the limit is -3, so -3 points raise him although they are below -2.
    const row rows[] = {
        {3, 12, 4},   {3, 13, 4},   {3, 11, 3},   {3, 3, 3},  {3, 2, 2},
        {3, -40, 2},  {0, 3, 1},    {0, 2, 0},    {0, 0, 0},  {0, -1, -1},
        {10, 33, 11}, {10, 32, 10}, {10, 10, 10}, {10, 9, 9}, {-2, -3, -1},
        {-2, -4, -3}, {-2, -2, -1}, {-1, -1, -1}, {1, 6, 2},
    };
    for (const row& r : rows) {
        test::state_guard guard;
        const std::string sheet = sheet_with(r.sl, r.sp, 100, 0);
        EXPECT_EQ(test::the_month().charlist[0].sl, r.new_sl) << "SL " << r.sl << " S " << r.sp;
        EXPECT_EQ(test::the_month().char_res[0].tot_sp, r.sp);
        EXPECT_NE(sheet.find(strf("Current Social Level = %2d\n\n", r.new_sl)), std::string::npos)
            << sheet;
    }
}

TEST(ResultsSheet, MoneyTotalChangesWealthEvenBelowZero) {
    test::state_guard guard;
    // 2 points at SL 2 leave the level alone, so only the money moves: 10 - 50 = -40, with no
    // floor at zero.
    const std::string sheet = sheet_with(2, 2, 10, -50);
    EXPECT_EQ(test::the_month().charlist[0].wealth, -40);
    EXPECT_EQ(test::the_month().char_res[0].tot_cost, -50);
    EXPECT_NE(sheet.find("Current Wealth\t      = -40\n\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find(strf("%50s -50          2\n", " ")), std::string::npos) << sheet;
}

TEST(ResultsSheet, PurchasesShownNegativeAndSubtracted) {
    test::state_guard guard;
    test::temp_dir dir;
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].wealth = 200;
    test::the_month().char_res[0].buy = 40;
    test::the_month().char_res[0].allow = 20;
    test::the_month().charlist[0].allowance = 20;
    apply_month_totals(test::the_month());
    text_writer out;
    ASSERT_TRUE(out.open(test::on_disk(), (dir / "sheet").string()));
    write_results(test::the_month(), 0, out);
    ASSERT_TRUE(out.close());
    const std::string sheet = test::read_file(dir / "sheet");
    // The label fills 50 columns, 3 letters and 47 blanks, and the amount takes the next 4. The
    // stored 40 is positive, and the minus sign appears only on the sheet.
    EXPECT_NE(sheet.find("\nBUY" + std::string(47, ' ') + " -40\n"), std::string::npos) << sheet;
    // 20 allowance less 40 for the purchase is -20, which takes 200 down to 180.
    EXPECT_EQ(test::the_month().char_res[0].tot_cost, -20);
    EXPECT_EQ(test::the_month().charlist[0].wealth, 180);
}

TEST(ResultsSheet, GamblingRowShowsNoMoney) {
    test::state_guard guard;
    test::temp_dir dir;
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().char_res[0].gam_sp = 1;
    test::the_month().char_res[0].gam_stakes = 300;
    test::the_month().char_res[0].wk_cost[1] = 50;
    apply_month_totals(test::the_month());
    text_writer out;
    ASSERT_TRUE(out.open(test::on_disk(), (dir / "sheet").string()));
    write_results(test::the_month(), 0, out);
    ASSERT_TRUE(out.close());
    const std::string sheet = test::read_file(dir / "sheet");
    // The row prints 0 for money whatever gam_stakes holds. Label and blanks again make 50
    // columns, 9 + 41 here and 10 + 40 in the week row.
    EXPECT_NE(sheet.find("\nGAMBLING:" + std::string(41, ' ') + "   0          1\n"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("\nWEEK #2DUT" + std::string(40, ' ') + "  50          0\n"),
              std::string::npos)
        << sheet;
    // Only the 50 of the second week counts; adding the stakes would give 350.
    EXPECT_EQ(test::the_month().char_res[0].tot_cost, 50);
}

TEST(ResultsSheet, OneSheetPerCharacterNamedByNumber) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    june_month(3);
    for (std::size_t k = 0; k < 3; ++k) {
        // A different wealth for each character, so that a sheet written from the wrong record
        // would be noticed.
        test::the_month().charlist[k].wealth = 100 * static_cast<int>(k + 1);
        test::the_month().char_res[k].allow = 5;
    }
    apply_month_totals(test::the_month());
    dump_results(test::the_month(), test::on_disk());
    // The full listing also proves that no helper file such as char1.res.new stays behind.
    EXPECT_EQ(test::list_files(dir.path()),
              (std::vector<std::string>{"char1.res", "char2.res", "char3.res"}));
    for (int k = 1; k <= 3; ++k) {
        const std::string sheet = test::read_file(dir / ("char" + std::to_string(k) + ".res"));
        EXPECT_EQ(sheet.rfind(std::string(30, ' ') + "JUN  1640\n\n", 0), 0u) << sheet;
        EXPECT_NE(sheet.find(strf("CHARACTER           CHAR_%d\n", k)), std::string::npos);
        // Wealth of 100 times the number plus the allowance of 5, so the sheet of the second
        // character shows 205.
        EXPECT_NE(sheet.find(strf("Current Wealth\t      = %d\n", 100 * k + 5)), std::string::npos);
    }
}

TEST(ResultsSheet, SheetThatCannotBeCreatedStops) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    june_month(3);
    fs::create_directory(dir / "char2.res"); // no file can be created under this name
    try {
        dump_results(test::the_month(), test::on_disk());
        ADD_FAILURE() << "no stop";
    } catch (const run_stop& stop) {
        EXPECT_EQ(stop.status, -10);
    }
    // The sheets are written in character order and the first failure ends the run: char1.res
    // stays on disk and char3.res is never begun.
    EXPECT_EQ(guard.out.str(), "ERROR cannot create char2.res \n");
    EXPECT_TRUE(fs::is_regular_file(dir / "char1.res"));
    EXPECT_FALSE(fs::exists(dir / "char3.res"));
}

TEST(ResultsSheet, FailedWriteStopsLikeAFailedCreate) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    june_month(2);
    {
        // char1.res is created, written, closed and renamed into place; then char2.res fails.
        const test::call_fault full_disk(6);
        try {
            dump_results(test::the_month(), test::on_disk());
            ADD_FAILURE() << "no stop";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -10);
        }
        // The sixth call is the write of the second sheet: four calls finish char1.res, the fifth
        // creates char2.res.new and the sixth fills it.
        EXPECT_EQ(full_disk.failed(), "write char2.res.new");
    }
    // Standard output carries the same message and the run the same status as when the file cannot
    // be created; only the error stream tells that the write failed.
    EXPECT_EQ(guard.out.str(), "ERROR cannot create char2.res \n");
    EXPECT_EQ(guard.err.str().rfind("ERROR writing char2.res failed", 0), 0u) << guard.err.str();
    // Listed after the inner block, when the fault object is gone. Neither char2.res nor the
    // half-written char2.res.new may remain, so a sheet under its final name is a complete one.
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"char1.res"});
}

// Totals beyond the numbers a file can hold refuse the month before any is applied, and so
// before any sheet is written.
TEST(ResultsSheet, TotalsTooLargeStopBeforeAnySheet) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    june_month(2);
    // Each number fits an int by itself, but together they make -1073741824 - 1200000000 =
    // -2273741824, which is below the int minimum of -2147483648.
    test::the_month().char_res[1].house_cost = -1073741824;
    test::the_month().char_res[1].wk_cost = {-300000000, -300000000, -300000000, -300000000};
    try {
        apply_month_totals(test::the_month());
        dump_results(test::the_month(), test::on_disk());
        ADD_FAILURE() << "no stop";
    } catch (const run_stop& stop) {
        EXPECT_EQ(stop.status, -1);
    }
    EXPECT_TRUE(test::list_files(dir.path()).empty());
    EXPECT_EQ(guard.err.str().rfind("ERROR char2.res: ", 0), 0u) << guard.err.str();
    // The first character's totals were fine, yet his wealth is untouched too: all characters have
    // to be checked before any change is made.
    EXPECT_EQ(test::the_month().charlist[0].wealth, 500);
    EXPECT_EQ(test::the_month().charlist[1].wealth, 500);
}

} // namespace
