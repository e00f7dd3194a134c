// The rules tables: the properties the rules rely on and the lookups over them.
#include <gtest/gtest.h>

#include "data/tables.hpp"

namespace {

// Every enemy named in a row names that row back, and is a regiment of the table.
TEST(Tables, EnmityIsMutual) {
    // The row is taken by reference because its address is compared below; a copy would have
    // another address than the row in the table.
    for (const auto& row : rgt_list) {
        if (row.enemy == "NONE") {
            continue;
        }
        const rgt_rec* enemy = find_regiment_by_name(row.enemy);
        ASSERT_NE(enemy, nullptr) << row.name;
        EXPECT_EQ(enemy->enemy, row.name) << row.name;
        // A regiment that named itself would pass the check above, being its own enemy's enemy, so
        // that case is ruled out here.
        EXPECT_NE(enemy, &row);
    }
}

// "NONE" answers for a regiment without an enemy, for "NONE" itself and for an abbreviation not in
// the table. Case counts: "KM" has an enemy, "km" is unknown.
TEST(Tables, EnemyAbbreviations) {
    const struct {
        const char* own;
        const char* enemy;
    } cases[] = {{"53F", "CPC"},    {"CPC", "53F"}, {"KM", "CG"},     {"CG", "KM"},
                 {"ALC", "GDMD"},   {"PLLD", "GR"}, {"RM", "69A"},    {"RFG", "NONE"},
                 {"RNHBR", "NONE"}, {"FR", "NONE"}, {"NONE", "NONE"}, {"XYZ", "NONE"},
                 {"km", "NONE"}};
    for (const auto& c : cases) {
        EXPECT_EQ(enemy_abbrev(c.own), c.enemy) << c.own;
    }
}

// An unknown name gives a null pointer, but "NONE" is a real row among the clubs, titles and
// regiments. Among the cposts it is not, so a caller must check for null there. The checks against
// &clubs[6], &mposts[16] and &titles[0] also fix the places of those rows.
TEST(Tables, Lookups) {
    ASSERT_NE(find_club("NONE"), nullptr);
    EXPECT_EQ(find_club("NONE"), &clubs[6]);
    EXPECT_EQ(find_club("NONE")->dues, 0);
    EXPECT_EQ(find_club("FROG_&_PEACH")->gam_div, 150);
    EXPECT_EQ(find_club("hunters"), nullptr);
    EXPECT_TRUE(is_legal_rank("BRIG_GEN"));
    EXPECT_FALSE(is_legal_rank("BRIG_GENERAL"));
    EXPECT_TRUE(is_legal_rank("FLD_MARSHAL"));
    EXPECT_EQ(find_mpost_by_post("QM_GENERAL"), &mposts[16]);
    EXPECT_EQ(find_mpost_by_post("QM_GENERAL")->pay, 5);
    EXPECT_EQ(find_cpost("MOS")->pay, 150);
    EXPECT_EQ(find_cpost("NONE"), nullptr);
    EXPECT_EQ(find_title("COUNT")->income, 100);
    EXPECT_EQ(find_title("NONE"), &titles[0]);
    EXPECT_EQ(find_regiment_by_abbrev("GDMD")->standing, 6);
    EXPECT_EQ(find_regiment_by_abbrev("NONE")->standing, 0);
}

// The code is matched at the very start of the action and what follows is ignored, so "TDM7,8"
// gives 5. A leading blank, small letters or a text shorter than the code give -1.
TEST(Tables, ActionCodes) {
    const struct {
        const char* action;
        int number;
    } cases[] = {{"DUT", 0},   {"DUTY", 0},   {"WAR", 1},   {"CARX", 2},      {"CAM", 3},
                 {"TDY5", 4},  {"TDM7,8", 5}, {"DUL12", 6}, {"COU_MARIE", 7}, {"GAM-50", 8},
                 {"BWD", 9},   {"PRA", 10},   {"dut", -1},  {"DU", -1},       {"", -1},
                 {"XDUT", -1}, {" DUT", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(action_code_number(c.action), c.number) << c.action;
    }
    EXPECT_EQ(month[0], "JAN");
    EXPECT_EQ(month[11], "DEC");
}

} // namespace
