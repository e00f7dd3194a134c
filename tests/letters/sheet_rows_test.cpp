// The rows of a results sheet read back as the sheet writes them, also where a long label pushes
// its numbers right and a minus sign then follows the label directly.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "accounts/results.hpp"
#include "base/console.hpp"
#include "data/records.hpp"
#include "data/sheet_labels.hpp"
#include "letters/sheet_rows.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace {

// The sheet is built by hand from format strings, so the reader is checked against fixed columns
// and not against whatever the program's own writer happens to do.
TEST(SheetRows, EachRowGivesItsMoneyAndPoints) {
    // The label is 55 characters with its last blank. `%-50s` pads but never cuts, so the amount
    // starts at column 55 instead of 50, and -1234 overfills `% 4d`, leaving no padding before its
    // minus sign.
    const std::string long_week = "WEEK #3Toadying with PIERRE_DU_VAL_DE_LA_GRANDE_MAISON ";
    // Labels take 50 columns, then money 4, a gap of 8 and points 3. The M i D's row leaves the
    // money's 4 columns blank as well as the gap, so its lone number stands under the points.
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
    // A lone number is told by its column: the one of HORSES is money and leaves the points empty,
    // the one of M i D's is points and leaves the money empty. Empty differs from the 0 written
    // for ALLOWANCES.
    EXPECT_EQ(rows.horses.money, -5);
    EXPECT_EQ(rows.horses.sp, std::nullopt);
    EXPECT_EQ(rows.house.value, "2");
    EXPECT_EQ(rows.house.money, 11);
    EXPECT_EQ(rows.civil_post.value, "MOS");
    EXPECT_EQ(rows.civil_post.sp, 20);
    EXPECT_EQ(rows.mids.money, std::nullopt);
    EXPECT_EQ(rows.mids.sp, 3);
    EXPECT_EQ(rows.mistress.value, "LOUISE");
    // The 100 inside the text belongs to the value; the money is the -55 after it.
    EXPECT_EQ(rows.week[0].value, "Carousing Gamble 100Cr");
    EXPECT_EQ(rows.week[0].money, -55);
    EXPECT_EQ(rows.week[0].sp, 1);
    // Past column 50 the minus sign stands straight after the label's own blank.
    EXPECT_EQ(rows.week[2].value, "Toadying with PIERRE_DU_VAL_DE_LA_GRANDE_MAISON");
    EXPECT_EQ(rows.week[2].money, -1234);
    EXPECT_EQ(rows.week[2].sp, -2);
    EXPECT_FALSE(rows.week[1].present);
    EXPECT_FALSE(rows.club.present);
    // The rows add up to -1125 and 33, so 132 and 68 can only come from the line without a label
    // under the dashes.
    EXPECT_EQ(rows.total_money, 132);
    EXPECT_EQ(rows.total_sp, 68);
}

// The sheet as the month writes it, read back: every row of the one table of labels is found,
// with the amounts written and no others.
TEST(SheetRows, ASheetAsWrittenIsReadBackRowByRow) {
    // What is set through `test::the_month()` lasts from one call to the next, so the guard stands
    // before the first change.
    test::state_guard guard;
    test::temp_dir dir;
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = test::sample_character("A");
    test::the_month().charlist[0].allowance = 20;
    res_rec& r = test::the_month().char_res[0];
    // Start from an empty record, so that amounts not set below, such as the gambling money, are
    // expected as 0.
    r = res_rec{};
    r.supp_cost = -21;
    r.supp_sp = 1;
    r.allow = 20;
    r.rank_cost = 16;
    r.rank_sp = 7;
    r.club_cost = -20;
    r.club_sp = 6;
    r.horse_cost = -5;
    // Set as a positive price but expected as -40 on the sheet, whereas `horse_cost` already
    // carries its sign.
    r.buy = 40;
    r.house_cost = 9;
    r.house_sp = 4;
    r.mpost_cost = 3;
    r.mpost_sp = 9;
    r.cpost_cost = 50;
    r.cpost_sp = 8;
    r.title_cost = 12;
    r.mid_sp = 2;
    r.miss_cost = 11;
    r.miss_sp = 5;
    r.gam_sp = -1;
    r.wk_cost = {13, -7, 100, 14};
    r.wk_sp = {15, 1, 16, 17};
    // Runs once all amounts are set and before the sheet is written. `r` refers to the month's own
    // record, so the last two checks compare the sheet with the totals held there.
    apply_month_totals(test::the_month());
    text_writer out;
    ASSERT_TRUE(out.open(test::on_disk(), (dir / "sheet").string()));
    write_results(test::the_month(), 0, out);
    ASSERT_TRUE(out.close());
    letters::sheet_rows rows = letters::read_sheet_rows(test::read_file(dir / "sheet"));
    using amounts = std::pair<std::optional<int>, std::optional<int>>;
    // The entries point into `rows`, which must stay in place while they are used. The money
    // amounts all differ, so a row read into another's place shows up.
    const std::map<sheet_item, std::pair<const letters::sheet_row*, amounts>> expected = {
        {sheet_item::support, {&rows.support, {-21, 1}}},
        {sheet_item::allowances, {&rows.allowances, {20, 0}}},
        {sheet_item::rank, {&rows.rank, {16, 7}}},
        {sheet_item::club, {&rows.club, {-20, 6}}},
        {sheet_item::horses, {&rows.horses, {-5, std::nullopt}}},
        {sheet_item::buy, {&rows.buy, {-40, std::nullopt}}},
        {sheet_item::house, {&rows.house, {9, 4}}},
        {sheet_item::mil_post, {&rows.mil_post, {3, 9}}},
        {sheet_item::civil_post, {&rows.civil_post, {50, 8}}},
        {sheet_item::title, {&rows.title, {12, std::nullopt}}},
        {sheet_item::mids, {&rows.mids, {std::nullopt, 2}}},
        {sheet_item::mistress, {&rows.mistress, {11, 5}}},
        {sheet_item::gambling, {&rows.gambling, {0, -1}}},
        {sheet_item::week_1, {&rows.week[0], {13, 15}}},
        {sheet_item::week_2, {&rows.week[1], {-7, 1}}},
        {sheet_item::week_3, {&rows.week[2], {100, 16}}},
        {sheet_item::week_4, {&rows.week[3], {14, 17}}},
    };
    // A label added to the table without an entry here fails at this count, before `at` could
    // throw for it.
    ASSERT_EQ(expected.size(), sheet_labels.size());
    for (const sheet_label& label : sheet_labels) {
        SCOPED_TRACE(label.label);
        const auto& [row, written] = expected.at(label.item);
        EXPECT_TRUE(row->present);
        // `rfind` from position 0 tests for a prefix, since a row's label may run on with its
        // value.
        EXPECT_EQ(row->label.rfind(label.label, 0), 0u) << row->label;
        EXPECT_EQ(row->money, written.first);
        EXPECT_EQ(row->sp, written.second);
    }
    EXPECT_EQ(rows.total_money, r.tot_cost);
    EXPECT_EQ(rows.total_sp, r.tot_sp);
}

TEST(SheetRows, ARowWithoutItsNumbersIsAbsent) {
    const letters::sheet_rows rows =
        letters::read_sheet_rows("SUPPORT\nRANK: CAPTAIN                                      "
                                 "x\nCLUB: NONE 99999999999 1\n");
    EXPECT_FALSE(rows.support.present);
    EXPECT_FALSE(rows.rank.present);
    // 99999999999 is above 2147483647; the 1 after it does not save the row, which counts as
    // absent as a whole.
    EXPECT_FALSE(rows.club.present) << "a number beyond int is no number";
    EXPECT_EQ(rows.total_money, std::nullopt);
}

} // namespace
