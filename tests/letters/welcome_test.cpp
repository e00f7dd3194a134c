// The cast every letter carries, and the welcome letter of a new character: made at the end of
// the month he first appears (month one, or a month after he was added) and on request.
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "letters/cast_table.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "support/kept_months.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Seventy signs, the width of the letter's page: a letter is cut at the first such line to get its
// head, and the head's titles are centred in the same width.
const std::string rule(70, '=');

// The order of the list gives the numbers, and the second argument says how many from the top
// belong to players. With 2, Claude in third place is a non-player, and his row says so where a
// player's name would stand. NONE as regiment or club prints as a dash.
TEST(CastTable, NumbersEachCharacterAsOrdersNameHimAndMarksNonPlayers) {
    char_rec pierre = test::sample_character("PIERRE_DU_VAL");
    pierre.player = "JEAN_MARTIN";
    pierre.mistress = "MARIE";
    char_rec armand = test::sample_character("ARMAND");
    armand.regt = "NONE";
    armand.rank = "LT_COLONEL";
    armand.club = "FROG_&_PEACH";
    char_rec claude = test::sample_character("CLAUDE");
    claude.regt = "CG";
    claude.club = "NONE";
    // The whole text is compared, so the padding counts too: the Name column takes 15 places, 13
    // for Pierre Du Val and two spaces.
    EXPECT_EQ(letters::cast_table({pierre, armand, claude}, 2),
              "Orders name characters by these numbers: TDY6 toadies to number 6, DUL6\n"
              "challenges number 6.\n"
              "\n"
              "  No.  Name           Player         Regiment  Rank        Club          Mistress\n"
              "    1  Pierre Du Val  JEAN_MARTIN    KM        Captain     Hunters       Marie\n"
              "    2  Armand         PLAYER_ARMAND  -         Lt Colonel  Frog & Peach  -\n"
              "    3  Claude         non-player     CG        Captain     -             -\n");
    // Without a readable count every character is taken for a player's.
    EXPECT_EQ(letters::cast_table({claude}, -1).find("non-player"), std::string::npos);
}

// Two players and a non-player play March; in April a third player's character joins.
class Newcomers : public ::testing::Test {
  protected:
    // GoogleTest runs this once, before the suite's first test, so both months are played a single
    // time and the tests share one folder. A test that makes turn-report write has to work on a
    // copy, or the others would see what it changed.
    static void SetUpTestSuite() {
        folder_ = new test::temp_dir;
        const fs::path dir = folder_->path();
        game::write(dir, 2, 1, 1);
        test::write_file(dir / "campaign.toml", "[campaign]\nname = \"The Siege of Words\"\n"
                                                "[game_master]\nname = \"Jean Martin\"\n"
                                                "address = \"\"\"\n12 rue des Lettres\n"
                                                "Paris\"\"\"\n");
        const test::kept_run march = test::play_and_keep(dir);
        ASSERT_EQ(march.status, 0) << march.out << march.err;
        // Read before April is played: the path names no month, and the tests want March's text.
        march_record_ = test::read_file(dir / "history" / "month.txt");
        test::advance_month(dir);
        // The non-player's file becomes char4; a new player's character takes number 3.
        fs::rename(dir / "char3.tqf", dir / "char4.tqf");
        // The rename has to come before this record is written, or char3.tqf would overwrite the
        // non-player's file.
        char_rec rec = test::sample_character("NEW_MAN");
        rec.player = "LUC_GIRARD";
        rec.mistress = "NONE";
        test::write_file(dir / "char3.tqf", test::character_file(rec));
        // The counts have to agree with the files: three players now, numbers 1 to 3, and one
        // non-player after them as number 4.
        test::write_file(dir / "CTRL.TQF", game::control(3, 1, 1, "APR"));
        const test::kept_run april = test::play_and_keep(dir);
        ASSERT_EQ(april.status, 0) << april.out << april.err;
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Usable only between SetUpTestSuite and TearDownTestSuite, since folder_ is null outside
    // them.
    static fs::path dir() { return folder_->path(); }
    static fs::path letters(const std::string& id) { return dir() / "history" / id / "letters"; }

    static std::string march_record_;

  private:
    static test::temp_dir* folder_;
};
test::temp_dir* Newcomers::folder_ = nullptr;
std::string Newcomers::march_record_;

// Number 3 is still the non-player in March, so two letters are made for three characters, and the
// month's record lists just those that exist.
TEST_F(Newcomers, MonthOneWelcomesEveryPlayerAndTheRecordNamesTheLetters) {
    EXPECT_TRUE(fs::exists(letters("1632-MAR") / "welcome1.txt"));
    EXPECT_TRUE(fs::exists(letters("1632-MAR") / "welcome2.txt"));
    EXPECT_FALSE(fs::exists(letters("1632-MAR") / "welcome3.txt")) << "a non-player";
    EXPECT_NE(march_record_.find("history/1632-MAR/letters/welcome1.txt"), std::string::npos)
        << march_record_;
    EXPECT_EQ(march_record_.find("welcome3.txt"), std::string::npos);
}

// The non-player moved from number 3 to number 4 for April, so the check on welcome4.txt shows
// that a number new to the month does not by itself earn a letter.
TEST_F(Newcomers, ALaterMonthWelcomesOnlyTheCharacterAddedToIt) {
    EXPECT_FALSE(fs::exists(letters("1632-APR") / "welcome1.txt"));
    EXPECT_FALSE(fs::exists(letters("1632-APR") / "welcome2.txt"));
    EXPECT_FALSE(fs::exists(letters("1632-APR") / "welcome4.txt"));
    const std::string welcome = test::read_file(letters("1632-APR") / "welcome3.txt");
    // Titles are centred in 70 columns: The Siege of Words has 18 characters, which leaves 52 and
    // so 26 spaces before it; Welcome, New Man has 16 and gets 27. April has been played, so the
    // first orders are May's.
    EXPECT_EQ(welcome.substr(0, welcome.find(rule)),
              std::string(26, ' ') + "The Siege of Words\n" + std::string(27, ' ') +
                  "Welcome, New Man\n\n"
                  "Player:     LUC_GIRARD\n"
                  "Character:  New Man (NEW_MAN)\n"
                  "Number:     3 (orders name you so: TDY3, DUL3)\n"
                  "First orders for May 1632\n\n");
    const std::string values =
        test::letter_section(welcome, "YOUR CHARACTER, as he stands for May 1632");
    // Each line is looked for on its own, so their order within the section is left open. The last
    // one comes from the NONE set in his record.
    for (const char* line : {
             "Regiment: Kings Musketeers (KM), of standing 2, sworn enemy of the CG.\n",
             "Rank: Captain.\n",
             "Club: Hunters.\n",
             "Lodgings (no house).\n",
             "Mistress: none.\n",
         }) {
        EXPECT_NE(values.find(line), std::string::npos) << line << "in:\n" << values;
    }
    EXPECT_NE(values.find("Strength 6 and constitution 5"), std::string::npos) << values;
    const std::string cast = test::letter_section(welcome, "THE CAST, as it stands for May 1632");
    // The leading newline ties the number to the start of a row. Char 3 keeps his name in row 4,
    // because the number follows the file and the name follows the record inside it.
    EXPECT_NE(cast.find("\n    3  New Man  LUC_GIRARD "), std::string::npos) << cast;
    EXPECT_NE(cast.find("\n    4  Char 3   non-player "), std::string::npos) << cast;
    const std::string orders = test::letter_section(welcome, "YOUR ORDERS");
    EXPECT_NE(orders.find("    character: NEW_MAN\n    week 1: CAR:TDY1\n    week 2: DUL1\n"),
              std::string::npos)
        << orders;
    EXPECT_NE(orders.find("    COU  courting a lady"), std::string::npos) << orders;
    // The address is the triple-quoted text of campaign.toml, each of its lines indented by four
    // spaces.
    EXPECT_EQ(test::letter_section(welcome, "WHERE YOUR ORDERS GO"),
              "Send your orders to Jean Martin:\n    12 rue des Lettres\n    Paris\n");
}

// With no month given the letter is made for the last completed month, April. Character 1 got none
// at April's end, so the file read here comes from this request.
TEST_F(Newcomers, TurnReportMakesAWelcomeLetterOnRequest) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    const fs::path april = copy.path() / "history" / "1632-APR" / "letters";
    const test::run_result made =
        test::run_program(copy.path(), TURN_REPORT_EXE, {"--welcome", "1"});
    EXPECT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(made.out, "welcome letter: history/1632-APR/letters/welcome1.txt\n");
    const std::string welcome = test::read_file(april / "welcome1.txt");
    EXPECT_NE(welcome.find("Welcome, Char 1\n"), std::string::npos) << welcome;
    // As he stands after April: the cast knows the newcomer.
    EXPECT_NE(welcome.find("\n    3  New Man "), std::string::npos) << welcome;
    // A month named: the letter as he stood after it, beside that month's letters.
    const test::run_result march =
        test::run_program(copy.path(), TURN_REPORT_EXE, {"--welcome", "2", "1632-MAR"});
    EXPECT_EQ(march.status, 0) << march.err;
    // The shared folder's letter was made when March ended, before the newcomer joined, so a match
    // means the request used March's state and not April's.
    EXPECT_EQ(test::read_file(copy.path() / "history/1632-MAR/letters/welcome2.txt"),
              test::read_file(dir() / "history/1632-MAR/letters/welcome2.txt"));
    // The same letter whether made at the month's end or again on request.
    fs::remove(april / "welcome3.txt");
    // The copy brought April's letter along; with it removed, the file compared next can only be
    // the one this run makes.
    EXPECT_EQ(test::run_program(copy.path(), TURN_REPORT_EXE, {"--welcome", "3"}).status, 0);
    EXPECT_EQ(test::read_file(april / "welcome3.txt"),
              test::read_file(dir() / "history/1632-APR/letters/welcome3.txt"));
}

// A well-formed request that the game cannot meet ends with status 1 and an exact message;
// arguments that cannot be read as a number from 1 up, or as a month id, end with status 2.
TEST_F(Newcomers, TurnReportRefusesAWelcomeItCannotMake) {
    const struct {
        std::vector<std::string> args;
        int status;
        // Null where only the status is checked and the wording is left open.
        const char* err;
    } cases[] = {
        {{"--welcome", "4"},
         1,
         "ERROR turn-report: character 4 is a non-player character in 1632-APR: he gets no "
         "letter\n"},
        {{"--welcome", "9"},
         1,
         "ERROR turn-report: 1632-APR has no character number 9 (it has 4)\n"},
        {{"--welcome", "1", "1631-MAR"},
         1,
         "ERROR turn-report: history/months.txt lists no completed month 1631-MAR\n"},
        {{"--welcome", "x"}, 2, nullptr},
        {{"--welcome", "0"}, 2, nullptr},
        {{"--welcome"}, 2, nullptr},
        {{"--welcome", "1", "MARCH"}, 2, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        test::temp_dir copy;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        // Taken before the run, so that the last check can show a refusal left April's letters
        // folder with the same listing.
        const auto before = test::list_files(copy.path() / "history" / "1632-APR" / "letters");
        const test::run_result run = test::run_program(copy.path(), TURN_REPORT_EXE, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        if (c.err != nullptr) {
            EXPECT_EQ(run.err, c.err);
        }
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(test::list_files(copy.path() / "history" / "1632-APR" / "letters"), before);
    }
}

} // namespace
