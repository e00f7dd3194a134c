// The rows of a results sheet read back as the sheet writes them, also where a long label pushes
// its numbers right and a minus sign then follows the label directly.
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "letters/sheet_rows.hpp"

namespace {

TEST(SheetRows, EachRowGivesItsMoneyAndPoints) {
    // The label is 55 characters with its closing blank, so %-50s adds no padding, and -1234 fills
    // more than the four places of its field. That one blank is all that parts the text from the
    // minus sign.
    const std::string long_week = "WEEK #3Toadying with PIERRE_DU_VAL_DE_LA_GRANDE_MAISON ";
    const std::string sheet =
        strf("%33s  %d\n\n", "JUN", 1632) + strf("%-20s%s\n", "PLAYER'S NAME ", "P") +
        strf("%-50sCOST's       SP's\n\n", " ") +
        strf("%-50s% 4d        % 3d\n", "SUPPORT", -15, 1) +
        strf("%-50s% 4d          0\n", "ALLOWANCES", 20) + strf("%-50s% 4d\n", "HORSES", -5) +
        strf("%-50s% 4d        % 3d\n", "HOUSE: House level 2", 11, 5) +
        strf("%-50s% 4d        % 3d \n", "CIVIL POST: MOS", 150, 20) +
        strf("%-50s            % 3d\n", "M i D's", 3) +
        strf("%-50s% 4d        % 3d\n", "MISTRESS: LOUISE", 3, 5) +
        strf("%-50s% 4d        % 3d\n", "WEEK #1Carousing Gamble 100Cr ", -55, 1) +
        strf("%-50s% 4d        % 3d\n", long_week.c_str(), -1234, -2) +
        strf("\n%50s----        ----\n", " ") + strf("%50s% 4d        % 3d\n", " ", 132, 68);
    const letters::sheet_rows rows = letters::read_sheet_rows(sheet);
    EXPECT_EQ(rows.support.money, -15);
    EXPECT_EQ(rows.support.sp, 1);
    EXPECT_EQ(rows.allowances.money, 20);
    EXPECT_EQ(rows.allowances.sp, 0);
    EXPECT_EQ(rows.horses.money, -5);
    // A number left out is not a zero: ALLOWANCES prints a 0 for its points and gives 0, HORSES
    // prints nothing there and gives no value.
    EXPECT_EQ(rows.horses.sp, std::nullopt);
    EXPECT_EQ(rows.house.value, "2");
    EXPECT_EQ(rows.house.money, 11);
    EXPECT_EQ(rows.civil_post.value, "MOS");
    EXPECT_EQ(rows.civil_post.sp, 20);
    // The row's single number counts as points because blanks fill the place of the money; in the
    // HORSES row the single number is money.
    EXPECT_EQ(rows.mids.money, std::nullopt);
    EXPECT_EQ(rows.mids.sp, 3);
    EXPECT_EQ(rows.mistress.value, "LOUISE");
    // The 100 inside the label stays part of the text, and the padding after it is dropped.
    EXPECT_EQ(rows.week[0].value, "Carousing Gamble 100Cr");
    EXPECT_EQ(rows.week[0].money, -55);
    EXPECT_EQ(rows.week[0].sp, 1);
    // Past column 50 the minus sign stands straight after the label's own blank.
    EXPECT_EQ(rows.week[2].value, "Toadying with PIERRE_DU_VAL_DE_LA_GRANDE_MAISON");
    EXPECT_EQ(rows.week[2].money, -1234);
    EXPECT_EQ(rows.week[2].sp, -2);
    // The index comes from the number in the label, not from the order of rows: WEEK #1 and WEEK
    // #3 fill 0 and 2, and the missing WEEK #2 leaves 1 absent.
    EXPECT_FALSE(rows.week[1].present);
    EXPECT_FALSE(rows.club.present);
    // The totals are read from the last line, not added up: the money rows above sum to -1125.
    EXPECT_EQ(rows.total_money, 132);
    EXPECT_EQ(rows.total_sp, 68);
}

// SUPPORT ends after its label, RANK has a letter where numbers belong, and the first number of
// CLUB exceeds 2147483647; its valid 1 does not save the row.
TEST(SheetRows, ARowWithoutItsNumbersIsAbsent) {
    const letters::sheet_rows rows =
        letters::read_sheet_rows("SUPPORT\nRANK: CAPTAIN                                      "
                                 "x\nCLUB: NONE 99999999999 1\n");
    EXPECT_FALSE(rows.support.present);
    EXPECT_FALSE(rows.rank.present);
    EXPECT_FALSE(rows.club.present) << "a number beyond int is no number";
    EXPECT_EQ(rows.total_money, std::nullopt);
}

} // namespace
