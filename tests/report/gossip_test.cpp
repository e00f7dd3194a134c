/*
 * Pins down the weekly gossip report in two halves: the wording explain_wk gives an action code,
 * and the file make_gossip builds from finished descriptions. The tests set up the month shared
 * through test::the_month(), each declaring a state_guard before touching it, and the sheet tests
 * also enter a temporary directory because the sheet is written under a relative name ending in
 * game_month. Console text is then read back from the guard's out and err, and files from that
 * directory.
 */
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

#include "report/gossip.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace {

// Ten characters; character 5 is GASTON and character 7 is LOUIS.
void ten_characters() {
    test::the_month().totnum = 10;
    test::the_month().pcnum = 10;
    // Names count from 1 while charlist counts from 0, so an unchanged slot k holds CHAR(k+1),
    // matching the numbers used in action codes.
    for (std::size_t k = 0; k < 10; ++k) {
        test::the_month().charlist[k] = test::sample_character("CHAR" + std::to_string(k + 1));
    }
    test::the_month().charlist[4].name = "GASTON";
    test::the_month().charlist[6].name = "LOUIS";
}

// Numbers in TDY, TDM and DUL codes count from 1: TDY5 names charlist[4], GASTON. A number that is
// missing, zero or above totnum (12 of 10) leaves the name empty but keeps the spaces around it,
// hence the double space in "Toadying with  ". Reading stops at a comma, so TDY7,5 gives LOUIS.
// Unknown codes, including lower case, add a single space.
TEST(WeekDescription, WordsForEachAction) {
    const struct {
        const char* action;
        const char* mistress;
        const char* words;
    } cases[] = {
        {"DUT", "NONE", "Regimental Duties "},
        {"DUTY", "NONE", "Regimental Duties "},
        {"WAR", "NONE", "at War "},
        {"CAR", "NONE", "Carousing "},
        {"CAM", "MARIE", "Carousing with MARIE "},
        {"CAM", "NONE", "Carousing with NONE "},
        {"TDY5", "NONE", "Toadying with GASTON "},
        {"TDY5,7", "NONE", "Toadying with GASTON "},
        {"TDY7,5", "NONE", "Toadying with LOUIS "},
        {"TDY12", "NONE", "Toadying with  "},
        {"TDY,5", "NONE", "Toadying with  "},
        {"TDY0", "NONE", "Toadying with  "},
        {"TDY", "NONE", "Toadying with  "},
        {"TDY99999999999", "NONE", "Toadying with  "},
        {"TDM5", "MARIE", "Toadying with MARIE & GASTON "},
        {"TDM", "NONE", "Toadying with NONE &  "},
        {"DUL7", "NONE", "Duel LOUIS "},
        {"DUL11", "NONE", "Duel  "},
        {"DUL", "NONE", "Duel  "},
        {"COU_MARIE+2", "NONE", "Courting MARIE "},
        {"COU_MARIE", "NONE", "Courting MARIE "},
        {"COU_", "NONE", "Courting  "},
        {"COU", "NONE", "Courting  "},
        {"GAM100", "NONE", "Gamble 100Cr "},
        {"GAM-50", "NONE", "Gamble -50Cr "},
        {"GAM0", "NONE", "Gamble  "},
        {"GAM", "NONE", "Gamble  "},
        {"GAMX100", "NONE", "Gamble  "},
        {"BWD", "NONE", "Visit Bawdyhouse "},
        {"PRA", "NONE", "Weapon Practice "},
        {"dut", "NONE", " "},
        {"XYZ", "NONE", " "},
        {"DU", "NONE", " "},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        ten_characters();
        // Slot 2 matches the last argument of explain_wk, which is a zero-based index, unlike the
        // numbers inside the codes.
        test::the_month().charlist[2].mistress = c.mistress;
        // Starting with text already present shows that explain_wk appends and does not overwrite.
        std::string description = "Carousing ";
        explain_wk(test::the_month(), description, c.action, 2);
        EXPECT_EQ(description, std::string("Carousing ") + c.words) << c.action;
    }
}

TEST(GossipSheet, TwoCharactersByteForByte) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 2;
    test::the_month().pcnum = 2;
    test::the_month().game_month = "MAR";
    test::the_month().charlist[0] = test::sample_character("GASTON");
    test::the_month().charlist[1] =
        test::sample_character("JEAN_BAPTISTE_DE_LA_FONTAINE"); // 28 letters, not cut
    // The sheet tells what each week turned out to be, not the order.
    test::the_month().charlist[0].week_act = {"CAR:GAM100", "", "DUT", "TDM2"};
    // Filled in by hand, so this test does not depend on explain_wk. The empty second week must
    // still produce a line with GASTON's name and its padding.
    test::the_month().charlist[0].week_desc = {
        "Carousing Gamble 100Cr ", "", "Regimental Duties ",
        "Toadying with MARIE & JEAN_BAPTISTE_DE_LA_FONTAINE "};
    test::the_month().charlist[1].week_act = {"DUT", "BAW:PRA", "WAR", "GAM"};
    test::the_month().charlist[1].week_desc = {
        "Regimental Duties ", "Visit Bawdyhouse Weapon Practice ", "at War ", "Gamble  "};
    // The comparison below covers the whole file, so old text left before or after the new sheet
    // would fail it.
    test::write_file(dir / "gossip.MAR", "last year's sheet, to be replaced\n");
    make_gossip(test::the_month(), test::on_disk());
    const std::string expected =
        "-------======== WEEK #1 =======-------\n"
        "\n"
        "GASTON                    Carousing Gamble 100Cr \n"
        "JEAN_BAPTISTE_DE_LA_FONTAINE  Regimental Duties \n"
        "-------======== WEEK #2 =======-------\n"
        "\n"
        "GASTON                    \n"
        "JEAN_BAPTISTE_DE_LA_FONTAINE  Visit Bawdyhouse Weapon Practice \n"
        "-------======== WEEK #3 =======-------\n"
        "\n"
        "GASTON                    Regimental Duties \n"
        "JEAN_BAPTISTE_DE_LA_FONTAINE  at War \n"
        "-------======== WEEK #4 =======-------\n"
        "\n"
        "GASTON                    Toadying with MARIE & JEAN_BAPTISTE_DE_LA_FONTAINE \n"
        "JEAN_BAPTISTE_DE_LA_FONTAINE  Gamble  \n";
    EXPECT_EQ(test::read_file(dir / "gossip.MAR"), expected);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
}

TEST(GossipSheet, ASheetThatCannotBeCreatedIsSkipped) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 1;
    test::the_month().game_month = "APR";
    test::the_month().charlist[0] = test::sample_character("GASTON");
    // A directory already holding the sheet's name makes creating the file fail without relying on
    // permissions.
    std::filesystem::create_directory(dir / "gossip.APR"); // in the way of the file
    make_gossip(test::the_month(), test::on_disk());       // returns: the run goes on
    EXPECT_EQ(guard.out.str(), "ERROR unable to open gossip file, ignoring error\n");
    EXPECT_EQ(guard.err.str(), "");
    // The obstacle must survive: make_gossip may not remove or replace it.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "gossip.APR"));
}

TEST(GossipSheet, AFailedWriteIsReportedAndTheRunGoesOn) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 1;
    test::the_month().game_month = "MAY";
    test::the_month().charlist[0] = test::sample_character("GASTON");
    {
        // The argument picks the second call to fail, which failed() confirms is the write to
        // gossip.MAY.new. The inner block ends the fault before the directory is listed below.
        const test::call_fault full_disk(2);
        make_gossip(test::the_month(), test::on_disk());
        EXPECT_EQ(full_disk.failed(), "write gossip.MAY.new");
    }
    EXPECT_EQ(guard.out.str(), "ERROR unable to open gossip file, ignoring error\n");
    // rfind with position 0 matches only at the start, so this checks that the error text begins
    // with "ERROR ".
    EXPECT_EQ(guard.err.str().rfind("ERROR ", 0), 0u) << guard.err.str();
    EXPECT_NE(guard.err.str().find("gossip.MAY"), std::string::npos) << guard.err.str();
    // Neither the partial gossip.MAY.new nor a final gossip.MAY may remain after the failed write.
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

} // namespace
