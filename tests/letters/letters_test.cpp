// The players' letters of a small campaign: what each letter tells of the month, and its copies
// of the month's files, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/wait.h>

#include "base/console.hpp"
#include "letters/campaign.hpp"
#include "letters/page.hpp"
#include "letters/reports.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "support/kept_months.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Plays one small campaign and checks what the program leaves under history/: the letters, the
// copies inside them, the campaign page, and the making of both a second time. The fixture plays
// the months once into a shared folder; its tests read that folder and work on a copy when they
// delete or write files. Most checks cut a titled section out of a letter, or a stretch out of the
// page, and compare it with a fixed text or with the month's own file. Three tests at the end need
// no shared campaign and build their own data.
const std::string rule(70, '=');

// One campaign for the whole suite: three months take a moment to play.
class SmallCampaign : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of the suite, while it makes a new fixture
    // object for each test. The folder must therefore hang on a static member: an ordinary one
    // would be gone after the first test, and the campaign would have to be played again.
    static void SetUpTestSuite() {
        folder_ = new test::temp_dir;
        letters_test::play_small_campaign(folder_->path());
    }
    // Runs once after the last test of the suite. The pointer is owned here alone, so this is the
    // one place that deletes it, and setting it to null keeps a stale address from being used
    // afterwards.
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    // Follows folder_ without a check, so it may be called only between the set-up and the
    // tear-down of the suite; a static initializer or a plain TEST must not use it. Tests treat
    // the folder as read-only, since a change would be seen by the tests that run after it.
    static fs::path dir() { return folder_->path(); }
    static fs::path month(const std::string& id) { return dir() / "history" / id; }
    // Takes the month's id and the character's number: letter("1632-MAR", 5) reads
    // history/1632-MAR/letters/char5.txt in the shared folder. The number is the one that orders
    // use, as in DUL5, and it counts from 1.
    static std::string letter(const std::string& id, int k) {
        return test::read_file(month(id) / "letters" / strf("char%d.txt", k));
    }

  private:
    static test::temp_dir* folder_;
};
// A static data member that is not inline needs this one definition outside the class, or the
// program would not link. It starts as null until the set-up fills it.
test::temp_dir* SmallCampaign::folder_ = nullptr;

// One expected section: the character's number and the whole text under the month's title, line
// breaks and indents included. The sums in the table below hang together, so change them together.
// Character 5 pays 5 for carousing and 180 for courting and gains 1 from the monthly rows, which
// makes -184 and takes 500 to 316. His status points are 7 + 6 + 11 = 24: the weeks bring 7 and 6,
// the rows 7 + 6 - 2. As 24 reaches the 18 asked at level 5, he rises to 6.
struct told {
    int character;
    const char* text;
};

// March 1632, as the log and the files of that month tell it, week by week and row by row.
const told march[] = {
    {1, "Week 1, COU_MARIE+9:\n"
        "    Courting Marie with an effort of 9: -120 crowns; she took you as her\n"
        "        lover.\n"
        "    The week in all, as your results sheet shows: -120 crowns and 0 SP.\n"
        "Week 2, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 3, DUL7:\n"
        "    A challenge to Noel, who did not answer: no duel was fought.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "You won the favour of Marie: she is your mistress now.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    Your mistress Marie: -2 SP, because you did not carouse with her (CAM)\n"
        "        this month; you won her only this month, and a lady counts for you\n"
        "        from an evening of carousing with her.\n"
        "    The month in all: -119 crowns and +11 SP.\n"
        "Wealth: 500 before the month, 381 after (-119).\n"
        "Social level: 5 before the month, 5 after; this month's status points: 11.\n"
        "Next month: 18 status points or more raise your social level to 6; 5 to 17\n"
        "        keep it at 5; fewer than 5 lower it to 4.\n"},
    {2, "Week 1, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 2, DUL4:\n"
        "    A challenge to Didier, who answered it: +3 SP for winning the duel.\n"
        "    The week in all, as your results sheet shows: 0 crowns and +3 SP.\n"
        "Week 2: you fought Didier, a challenge you had both given. Didier yielded\n"
        "        after 1 round: you won. You were not wounded. You wounded Didier:\n"
        "        24 pts in the left leg. Endurance after the duel: yours 30, Didier's\n"
        "        6. The win brought you 3 SP and 1 of expertise.\n"
        "Week 3, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    No mistress: -2 SP, for a gentleman without a lady who neither visited the\n"
        "        bawdyhouse nor went to war.\n"
        "    The month in all: +1 crown and +14 SP.\n"
        "Wealth: 500 before the month, 501 after (+1).\n"
        "Social level: 5 before the month, 5 after; this month's status points: 14.\n"
        "Next month: 18 status points or more raise your social level to 6; 5 to 17\n"
        "        keep it at 5; fewer than 5 lower it to 4.\n"},
    {3, "Week 1, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 2, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 3, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Your mistress Louise stays with you.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    Your mistress Louise: -2 SP, because you did not carouse with her (CAM)\n"
        "        this month.\n"
        "    The month in all: +1 crown and +11 SP.\n"
        "Wealth: 500 before the month, 501 after (+1).\n"
        "Social level: 5 before the month, 5 after; this month's status points: 11.\n"
        "Next month: 18 status points or more raise your social level to 6; 5 to 17\n"
        "        keep it at 5; fewer than 5 lower it to 4.\n"},
    {4, "Week 1, COU_LOUISE+9:\n"
        "    Courting Louise with an effort of 9: -150 crowns; she did not take you as\n"
        "        her lover.\n"
        "    The week in all, as your results sheet shows: -150 crowns and 0 SP.\n"
        "Week 2, DUL2:\n"
        "    A challenge to Bastien, who had challenged you: the duel was fought in his\n"
        "        turn (below).\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 2: you fought Bastien, a challenge you had both given. You yielded after\n"
        "        1 round: Bastien won. You were wounded: 24 pts in the left leg. You\n"
        "        did not wound Bastien. Endurance after the duel: yours 6, Bastien's\n"
        "        30.\n"
        "Week 3, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    No mistress: -2 SP, for a gentleman without a lady who neither visited the\n"
        "        bawdyhouse nor went to war.\n"
        "    The month in all: -149 crowns and +11 SP.\n"
        "Wealth: 500 before the month, 351 after (-149).\n"
        "Social level: 5 before the month, 5 after; this month's status points: 11.\n"
        "Next month: 18 status points or more raise your social level to 6; 5 to 17\n"
        "        keep it at 5; fewer than 5 lower it to 4.\n"},
    {5, "Week 1, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 2, CAR:\n"
        "    Carousing: -5 crowns and +1 SP.\n"
        "    You met an enemy there (see the duel below): +6 SP for winning.\n"
        "    The week in all, as your results sheet shows: -5 crowns and +7 SP.\n"
        "Week 2: you fought Fabien, whose regiment is the enemy of yours, when you met\n"
        "        in society. Fabien yielded after 3 rounds: you won. You were not\n"
        "        wounded. You wounded Fabien: 12 pts in the left arm, 6 pts in the left\n"
        "        arm and 18 pts in the abdomen. Endurance after the duel: yours 30,\n"
        "        Fabien's -6. The win brought you 6 SP and 1 of expertise.\n"
        "Week 3, COU_CLAIRE+9:\n"
        "    Courting Claire with an effort of 9: -180 crowns; she took you as her\n"
        "        lover; +6 SP for the duel on her doorstep.\n"
        "    The week in all, as your results sheet shows: -180 crowns and +6 SP.\n"
        "Week 3: you fought Fabien on Claire's doorstep, as rivals for her favour.\n"
        "        Fabien yielded before a blow was struck: you won. You were not\n"
        "        wounded. You did not wound Fabien. Endurance after the duel: yours 30,\n"
        "        Fabien's -1. The win brought you 6 SP and 1 of expertise.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "You won the favour of Claire: she is your mistress now.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    Your mistress Claire: -2 SP, because you did not carouse with her (CAM)\n"
        "        this month; you won her only this month, and a lady counts for you\n"
        "        from an evening of carousing with her.\n"
        "    The month in all: -184 crowns and +24 SP.\n"
        "Wealth: 500 before the month, 316 after (-184).\n"
        "Social level: 5 before the month, 6 after; this month's status points: 24.\n"
        "Next month: 21 status points or more raise your social level to 7; 6 to 20\n"
        "        keep it at 6; fewer than 6 lower it to 5.\n"},
    {6, "Week 1, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "Week 2, CAR:\n"
        "    Carousing: -5 crowns and +1 SP.\n"
        "    The week in all, as your results sheet shows: -5 crowns and +1 SP.\n"
        "Week 2: you fought Edmond, whose regiment is the enemy of yours, when you met\n"
        "        in society. You yielded after 3 rounds: Edmond won. You were wounded:\n"
        "        12 pts in the left arm, 6 pts in the left arm and 18 pts in the\n"
        "        abdomen. You did not wound Edmond. Endurance after the duel: yours -6,\n"
        "        Edmond's 30.\n"
        "Week 3, CAM:\n"
        "    Carousing, Claire no longer yours: -5 crowns and +1 SP.\n"
        "    The week in all, as your results sheet shows: -5 crowns and +1 SP.\n"
        "Week 3: you fought Edmond on Claire's doorstep, as rivals for her favour. You\n"
        "        yielded before a blow was struck: Edmond won. You were not wounded.\n"
        "        You did not wound Edmond. Endurance after the duel: yours -1, Edmond's\n"
        "        30.\n"
        "Week 4, DUT:\n"
        "    Regimental duties: no money and no SP.\n"
        "    The week in all, as your results sheet shows: 0 crowns and 0 SP.\n"
        "You lost Claire: she is Edmond's now.\n"
        "Your money and status points, row by row of your results sheet:\n"
        "    Support at social level 5: -10 crowns.\n"
        "    Your allowance: +20 crowns.\n"
        "    Rank pay as Captain of your regiment CG: +16 crowns and +7 SP.\n"
        "    Your club Hunters, dues and standing: -20 crowns and +6 SP.\n"
        "    Horses for a Captain: -5 crowns.\n"
        "    No mistress: -2 SP, for a gentleman without a lady who neither visited the\n"
        "        bawdyhouse nor went to war.\n"
        "    The month in all: -9 crowns and +13 SP.\n"
        "Wealth: 500 before the month, 491 after (-9).\n"
        "Social level: 5 before the month, 5 after; this month's status points: 13.\n"
        "Next month: 18 status points or more raise your social level to 6; 5 to 17\n"
        "        keep it at 5; fewer than 5 lower it to 4.\n"},
};

// The comparison is of whole sections, not of searched phrases, so an extra line, a lost one or a
// different wrapping fails as surely as a wrong number. One loop serves the six players, and the
// number added to the message tells whose letter differs.
TEST_F(SmallCampaign, EachLetterTellsWhatHappenedToHimInMarch) {
    for (const told& t : march) {
        const std::string text = letter("1632-MAR", t.character);
        // The title must match the heading in the letter, month and year included. Comparing a
        // std::string with a const char* compares the characters, not the addresses.
        EXPECT_EQ(test::letter_section(text, "THIS MONTH, March 1632"), t.text)
            << "char" << t.character;
    }
}

TEST_F(SmallCampaign, NonPlayerCharactersGetNoLetter) {
    // The control file counts six player characters: Noel (7) and Hugo (8) are the game
    // master's, and the record of each month names no letter for them.
    const std::string record = test::read_file(dir() / "history" / "month.txt");
    // Goes through the three months with the eight numbers, 24 cases in all. A letter that appears
    // for a non-player in a later month only would be caught too.
    for (const char* id : {"1632-MAR", "1632-APR", "1632-MAY"}) {
        SCOPED_TRACE(id);
        for (int k = 1; k <= 8; ++k) {
            // Comparing the two truth values checks both directions in one line: for 1 to 6 the
            // file must exist, for 7 and 8 it must not.
            EXPECT_EQ(fs::exists(month(id) / "letters" / strf("char%d.txt", k)), k <= 6)
                << "char" << k;
        }
    }
    // Finding number 6 first shows that the record writes its paths in this form. Without that,
    // the two searches for 7 and 8 could come back empty merely because the spelling of the paths
    // had changed.
    EXPECT_NE(record.find("history/1632-MAY/letters/char6.txt"), std::string::npos);
    EXPECT_EQ(record.find("history/1632-MAY/letters/char7.txt"), std::string::npos);
    EXPECT_EQ(record.find("history/1632-MAY/letters/char8.txt"), std::string::npos);
    // They stand in every letter's cast all the same, marked as the game master's.
    const std::string cast =
        test::letter_section(letter("1632-MAR", 1), "THE CAST, as it stands for April 1632");
    // The leading line break ties the match to the start of a row, so the number, the name and the
    // mark must stand in one line and in these columns. A name mentioned elsewhere in the section
    // does not count.
    EXPECT_NE(cast.find("\n    7  Noel     non-player"), std::string::npos) << cast;
    EXPECT_NE(cast.find("\n    8  Hugo     non-player"), std::string::npos) << cast;
}

TEST_F(SmallCampaign, TheHeadingNamesTheMonthThePlayerAndHisCharacter) {
    const std::string text = letter("1632-APR", 6);
    // Takes the letter up to its first line of seventy equals signs and compares that exactly,
    // blank lines included. The thirty spaces centre the month over such a line: "April 1632" has
    // 10 characters, and (70 - 10) / 2 is 30. A letter without the line would be compared whole
    // and so fail.
    EXPECT_EQ(text.substr(0, text.find(rule)), std::string(30, ' ') + "April 1632\n\n" +
                                                   "Player:     PLAYER_FABIEN\n"
                                                   "Character:  Fabien (FABIEN), Captain, "
                                                   "regiment CG\n"
                                                   "Number:     6 (orders name you so: TDY6, "
                                                   "DUL6)\n\n");
}

// Looks for single sentences instead of whole sections, as only the news that March did not have
// matters here. The line breaks and indents inside the searched texts still count, so a change in
// the wrapping width shows up here as well.
TEST_F(SmallCampaign, LaterMonthsTellTheirOwnNews) {
    // April: a lady won by a lover who keeps another's name; a challenge left unanswered.
    EXPECT_NE(
        test::letter_section(letter("1632-APR", 3), "THIS MONTH, April 1632")
            .find("You won the favour of Anne: she is your mistress now. Louise is no longer your\n"
                  "        mistress.\n"),
        std::string::npos);
    // The challenger's side of a challenge that came to nothing: Fabien's order DUL5 names Edmond
    // by his number. The next check reads the same event in Edmond's letter, where it must appear
    // although he gave no such order himself.
    EXPECT_NE(test::letter_section(letter("1632-APR", 6), "THIS MONTH, April 1632")
                  .find("Week 3, DUL5:\n"
                        "    A challenge to Edmond, who did not answer: no duel was fought.\n"),
              std::string::npos);
    EXPECT_NE(test::letter_section(letter("1632-APR", 5), "THIS MONTH, April 1632")
                  .find("Week 3: Fabien challenged you; you did not answer.\n"),
              std::string::npos);
    // Noel keeps falling, Hugo keeps rising: non-players, they are seen in the summary list.
    const std::string list =
        test::letter_section(letter("1632-APR", 1), "THE SUMMARY LIST, April 1632");
    // The row is built with the column widths of the list: the rank to the right in 12 places, the
    // name to the left in 29, the regiment to the right in 8. "Captain" has 7 letters, so five
    // spaces of padding go before it. The closing line break makes sure that nothing follows the
    // level, so SL=2 cannot match SL=20.
    EXPECT_NE(list.find(strf(" %12s %-29s%8s   SL=%d\n", "Captain", "Noel", "KM", 18)),
              std::string::npos)
        << list;
    EXPECT_NE(list.find(strf(" %12s %-29s%8s   SL=%d\n", "Captain", "Hugo", "KM", 2)),
              std::string::npos)
        << list;
}

// Each tuple carries the three ways a month is written: the id of its folder, the words in the
// titles, and the short name in the file names. For March these are 1632-MAR, "March 1632" and
// MAR, which leads to gossip.MAR and MAR.LIS.
TEST_F(SmallCampaign, TheCopiesAreTheMonthsFilesByteForByte) {
    for (const auto& [id, when, mon] :
         {std::tuple{"1632-MAR", "March 1632", "MAR"}, std::tuple{"1632-APR", "April 1632", "APR"},
          std::tuple{"1632-MAY", "May 1632", "MAY"}}) {
        SCOPED_TRACE(id);
        const std::string gossip = test::read_file(month(id) / (std::string("gossip.") + mon));
        const std::string list = test::read_file(month(id) / (std::string(mon) + ".LIS"));
        // Stops the test when there is no gossip text, because two empty texts would be equal and
        // the comparisons in the loop would then prove nothing.
        ASSERT_FALSE(gossip.empty());
        for (int k = 1; k <= 6; ++k) {
            const std::string text = letter(id, k);
            // The results sheet is the player's own, so the file is chosen by k, while the gossip
            // sheet and the list are the same for the six letters and are read once before the
            // loop.
            EXPECT_EQ(test::letter_section(text, std::string("YOUR RESULTS SHEET, ") + when),
                      test::read_file(month(id) / strf("char%d.res", k)))
                << "char" << k;
            EXPECT_EQ(test::letter_section(text, std::string("THE GOSSIP SHEET, ") + when), gossip);
            // The list ends the letter.
            const std::string tail = rule + "\nTHE SUMMARY LIST, " + when + "\n" + rule + "\n\n";
            // The start is counted back from the end of the letter by the length of the heading
            // and the list together. The piece taken runs to the last byte, so anything written
            // after the list, even one more line break, makes the comparison fail.
            EXPECT_EQ(text.substr(text.size() - list.size() - tail.size()), tail + list);
        }
    }
}

// The log is the measure: sections are cut from the letters and must add up to it byte for byte.
// That works only while the chosen letters hold each duel once and in the log's order, so a change
// to the campaign's duels means choosing the letters anew.
TEST_F(SmallCampaign, EachManGetsHisDuelsExactlyAsTheLogTellsThem) {
    const std::string march_log = test::read_file(month("1632-MAR") / "duels.tqf");
    const char* const duels = "YOUR DUELS, March 1632, as the duel log tells them";
    // Bastien fought the first duel of the month, Edmond the other two.
    EXPECT_EQ(test::letter_section(letter("1632-MAR", 2), duels) +
                  test::letter_section(letter("1632-MAR", 5), duels),
              march_log);
    // Both fighters must be given the same text, winner and loser alike: Edmond and Fabien here,
    // Didier and Bastien in the next check.
    EXPECT_EQ(test::letter_section(letter("1632-MAR", 5), duels),
              test::letter_section(letter("1632-MAR", 6), duels));
    EXPECT_EQ(test::letter_section(letter("1632-MAR", 4), duels),
              test::letter_section(letter("1632-MAR", 2), duels));
    // Character 3 fought nobody in March. The section still stands in his letter with this one
    // line, rather than being left out or empty.
    EXPECT_EQ(test::letter_section(letter("1632-MAR", 3), duels), "(no duels)\n");
    // April's only duel is Gaspard's and Bastien's; May's the enemies' meeting.
    const std::string april_log = test::read_file(month("1632-APR") / "duels.tqf");
    ASSERT_FALSE(april_log.empty());
    // With a single duel in the month, one fighter's section is already the whole log. The check
    // before it makes sure that the log is not empty.
    EXPECT_EQ(test::letter_section(letter("1632-APR", 1),
                                   "YOUR DUELS, April 1632, as the duel log tells them"),
              april_log);
    const std::string may_log = test::read_file(month("1632-MAY") / "duels.tqf");
    ASSERT_FALSE(may_log.empty());
    EXPECT_EQ(test::letter_section(letter("1632-MAY", 6),
                                   "YOUR DUELS, May 1632, as the duel log tells them"),
              may_log);
}

// What one run of the program left behind: its exit status and the two streams, kept apart so that
// a test can compare the normal output exactly and show the error text when the status is wrong.
struct report_run {
    int status = 0;
    std::string out;
    std::string err;
};

// turn-report run in dir with one argument.
report_run report(const fs::path& dir, const std::string& arg) {
    // Both streams go to files inside the folder of the run. They are read and then removed before
    // the function returns, so a later look at the folder does not find them.
    const fs::path out = dir / ".out";
    const fs::path err = dir / ".err";
    // The single quotes keep a path or argument with spaces in one piece; neither may contain a
    // single quote, which would end the quoting early. Input comes from /dev/null, so a program
    // that tries to read gets the end of the file at once instead of waiting on the terminal.
    const std::string command = "cd '" + dir.string() + "' && '" + TURN_REPORT_EXE + "' '" + arg +
                                "' </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    // On POSIX systems std::system returns a wait status, not the exit code, so the code has to be
    // unpacked with the macros. 128 stands for a run that did not end by a normal exit. The
    // members are filled from left to right, and both files are read here, before the removal
    // below.
    report_run run{WIFEXITED(raw) ? WEXITSTATUS(raw) : 128, test::read_file(out),
                   test::read_file(err)};
    fs::remove(out);
    fs::remove(err);
    return run;
}

// Everything under history/: a month's letters can be made again after later months.
std::map<std::string, std::string> tree(const fs::path& root) {
    // Maps each path below root to the bytes of the file, so comparing two maps with == finds a
    // missing file, an added one and a changed one alike. Times and rights are not compared, and
    // an empty folder leaves no trace because only regular files are entered.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            // The path is taken relative to root and written with forward slashes, as in
            // 1632-MAR/letters/char1.txt. Trees from two different temporary folders can thus be
            // compared.
            files[fs::relative(entry.path(), root).generic_string()] =
                test::read_file(entry.path());
        }
    }
    return files;
}

TEST_F(SmallCampaign, TurnReportMakesTheSameLettersAndPageAgain) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    // Taken before anything is deleted: this is the state that the program has to bring back. It
    // covers the whole of history/, so a change to a month's other files would show up just like a
    // wrong letter.
    const auto made = tree(copy.path() / "history");
    for (const char* id : {"1632-MAR", "1632-APR", "1632-MAY"}) {
        fs::remove_all(copy.path() / "history" / id / "letters");
    }
    fs::remove(copy.path() / "history" / "index.html");
    // The game folder's own files play no part: only its control file is left, and not as the
    // months read it.
    for (const auto& name : test::list_files(copy.path())) {
        fs::remove(copy.path() / name);
    }
    // A control file with different content takes the place of the real one. If letters or page
    // took anything from it, they would be likely to differ from the first ones, and the
    // comparison of the trees would show it.
    test::write_file(copy.path() / "CTRL.TQF", "12 not the control file the months read\n");
    // Without an argument the program goes through the completed months. The expected output fixes
    // the order too: the months from the earliest to the latest, one line each, and the page last.
    const test::run_result all = test::run_program(copy.path(), TURN_REPORT_EXE);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.err, "");
    EXPECT_EQ(all.out, "1632-MAR: 6 letters in history/1632-MAR/letters/\n"
                       "1632-APR: 6 letters in history/1632-APR/letters/\n"
                       "1632-MAY: 6 letters in history/1632-MAY/letters/\n"
                       "campaign page: history/index.html\n");
    EXPECT_EQ(tree(copy.path() / "history"), made);

    // One month: its letters only, and the page.
    fs::remove_all(copy.path() / "history" / "1632-APR" / "letters");
    // March's letters are deleted as well, although only April is asked for. Their absence after
    // the run is what shows that a named month is made alone.
    fs::remove_all(copy.path() / "history" / "1632-MAR" / "letters");
    const report_run april = report(copy.path(), "1632-APR");
    EXPECT_EQ(april.status, 0) << april.err;
    EXPECT_EQ(april.out, "1632-APR: 6 letters in history/1632-APR/letters/\n"
                         "campaign page: history/index.html\n");
    EXPECT_FALSE(fs::exists(copy.path() / "history" / "1632-MAR" / "letters"));
    for (int k = 1; k <= 6; ++k) {
        // Compares with the letters in the shared folder, which were made while the campaign was
        // played, and not with those the run before this one produced in the copy.
        EXPECT_EQ(test::read_file(copy.path() / "history/1632-APR/letters" / strf("char%d.txt", k)),
                  letter("1632-APR", k));
    }
}

TEST_F(SmallCampaign, MakingThemTouchesNothingOutsideHistoryButLettersAndPage) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    // Two records are taken before the call, one of the game folder and one of history/ file by
    // file. Both must be equal again afterwards, so they have to be made before the working folder
    // changes and the reports run.
    const game::snapshot folder = game::take(copy.path());
    auto kept = tree(copy.path() / "history");
    const fs::path previous = fs::current_path();
    // make_month_reports is given a month but no folder, so it works in the current one. That
    // belongs to the whole process: it must be set back before other tests run, and the result is
    // kept in a variable so that the checks come after the return.
    fs::current_path(copy.path());
    std::string why;
    const bool made = make_month_reports("1632-APR", why);
    fs::current_path(previous);
    EXPECT_TRUE(made) << why;
    EXPECT_EQ(game::take(copy.path()), folder);
    // The letters of April are still in place, so this run writes over them. Equal trees mean that
    // a second making gives the same bytes and that no other file was added or lost.
    EXPECT_EQ(tree(copy.path() / "history"), kept) << "made again, the same";
    EXPECT_FALSE(fs::exists(copy.path() / "history" / "1632-APR" / "letters" / "char1.txt.new"));
}

// A month that must be refused and the full message expected for it. The message is compared
// exactly, so its wording is part of what the test fixes.
struct refusal {
    const char* month;
    const char* why;
};

// Covers two kinds of failure. A text that does not have the form of a month is refused with a
// short message that quotes it. A well-formed month that cannot be made is told with the reason
// after the colon: it is not in the list of completed months, or its folder cannot be used. In
// both cases the function returns false and fills why, and the loop goes on to the next case.
TEST_F(SmallCampaign, AMonthThatCannotBeMadeIsReportedNotStopped) {
    test::temp_dir copy;
    fs::copy(dir(), copy.path(), fs::copy_options::recursive);
    // May's letters cannot be written: a file stands where their folder goes.
    fs::remove_all(copy.path() / "history" / "1632-MAY" / "letters");
    // A regular file with the folder's name blocks the making of the letters whatever rights the
    // test runs with, which taking away write permission would not do for the superuser.
    test::write_file(copy.path() / "history" / "1632-MAY" / "letters", "in the way\n");
    const fs::path previous = fs::current_path();
    fs::current_path(copy.path());
    const refusal cases[] = {
        {"1632-JUN", "the letters of 1632-JUN are not all made: history/months.txt lists no "
                     "completed month 1632-JUN"},
        {"../../etc", "\"../../etc\" is no month such as 1633-MAR"},
        {"1632-Mar", "\"1632-Mar\" is no month such as 1633-MAR"},
        {"1632-MAY", "the letters of 1632-MAY are not all made: history/1632-MAY/letters is a "
                     "regular file, not a folder"},
    };
    for (const refusal& r : cases) {
        // A fresh text for each case, so that a message left over from the case before cannot pass
        // for the present one.
        std::string why;
        EXPECT_FALSE(make_month_reports(r.month, why)) << r.month;
        EXPECT_EQ(why, r.why);
    }
    fs::current_path(previous);
    // The page is still made from what is kept.
    EXPECT_TRUE(fs::exists(copy.path() / "history" / "index.html"));
}

} // namespace

namespace {

// Counts matches that do not overlap, because the search goes on behind the last match: "aa" is
// found twice in "aaaa", not three times. The searched text must not be empty, as an empty one
// matches without moving forward and the loop would not end.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// The text between the first `from` and the next `to` after it.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    // An absent start gives an empty text. Searches for something in it then fail, but a count of
    // 0 or a search that should find nothing would pass, so check for emptiness first where that
    // matters.
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(to, start);
    // The result begins with the start mark itself and stops before the end mark: from "[a]b;"
    // with "[a]" and ";" it is "[a]b". When no end mark follows, the rest of the text is returned.
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST_F(SmallCampaign, ThePageShowsStandingsChartsDuelsAndHallOfFame) {
    const std::string page = test::read_file(dir() / "history" / "index.html");
    // 16 is the length of the declaration with its line break, 15 characters and one. The page has
    // to open with it, since browsers turn to their older layout rules when it is missing.
    EXPECT_EQ(page.substr(0, 16), "<!DOCTYPE html>\n");
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // The first "http:" on the page must be the one in the SVG namespace. That is only a name
    // which browsers do not load, so it may stand in a page that has to work without a network.
    EXPECT_EQ(page.find("http:"), page.find("http://www.w3.org/2000/svg")) << "nothing fetched";
    EXPECT_EQ(page.find("https:"), std::string::npos);

    // Standings after May: by social level; Edmond (6) above the men of 5, Noel (17) first. Each
    // row has its place, then the number orders name him by; Noel and Hugo, numbers 7 and 8
    // beyond the six players, are marked as non-player characters.
    const std::string standings = between(page, "<table id=\"standings\">", "</table>");
    EXPECT_EQ(count(standings, "</tr>"), 9u) << "the heading and eight characters";
    // The first cell is the place in the table and the second the character's number: Noel is
    // first with number 7. Matching the cells as one run of text also fixes the order of the
    // columns up to the level.
    EXPECT_NE(standings.find("<tr class=\"npc\"><td class=\"n\">1</td><td class=\"n\">7</td>"
                             "<td>Noel</td><td>non-player</td><td>KM</td><td>Captain</td>"
                             "<td class=\"n\">17</td>"),
              std::string::npos)
        << standings;
    EXPECT_NE(standings.find("<tr><td class=\"n\">2</td><td class=\"n\">5</td><td>Edmond</td>"
                             "<td>PLAYER_EDMOND</td>"),
              std::string::npos)
        << standings;
    EXPECT_EQ(count(standings, "<td>non-player</td>"), 2u);
    // Positions in the text stand for the order of the rows: Edmond at level 6 must come before
    // Gaspard at 5. Both names are matched as whole cells, so a mention inside another text does
    // not disturb the comparison.
    EXPECT_LT(standings.find("<td>Edmond</td>"), standings.find("<td>Gaspard</td>"));
    EXPECT_NE(standings.find("<td>Claire</td>"), std::string::npos) << "Edmond's mistress";
    EXPECT_NE(standings.find("<td>Anne</td>"), std::string::npos) << "Charles's mistress";

    // Two charts, one line and one legend entry per character, three months on the axis.
    for (const char* id : {"sl-chart", "wealth-chart"}) {
        const std::string chart = between(page, std::string("<svg id=\"") + id, "</svg>");
        // Ends the test if the chart is not found, since the counts and labels that follow would
        // all fail for that one reason and hide it.
        ASSERT_FALSE(chart.empty()) << id;
        EXPECT_EQ(count(chart, "<polyline"), 8u) << id;
        // A point for each character after each month: 8 times 3 makes 24. The count of lines
        // alone would not notice a month missing from all of them.
        EXPECT_EQ(count(chart, "<circle"), 24u) << id;
        for (const char* label :
             {">MAR 1632<", ">APR 1632<", ">MAY 1632<", ">Month (after its turn)<"}) {
            EXPECT_NE(chart.find(label), std::string::npos) << id << " " << label;
        }
        // The legend stands outside the drawing and is found by the chart's id with "-legend"
        // added, so the two ids have to be changed together.
        const std::string legend =
            between(page, std::string("<ul class=\"legend\" id=\"") + id + "-legend\">", "</ul>");
        EXPECT_EQ(count(legend, "<li>"), 8u) << id;
        for (const char* label : {">Gaspard<", ">Hugo<"}) {
            EXPECT_NE(legend.find(label), std::string::npos) << id << " " << label;
        }
    }
    EXPECT_NE(page.find(">Social level (SL)</text>"), std::string::npos);
    EXPECT_NE(page.find(">Wealth</text>"), std::string::npos);

    // Hall of fame: Noel's 20 is never matched (he is a non-player character, and marked so);
    // Edmond won three duels (two in March, one in May).
    const std::string fame = between(page, "<table id=\"hall-of-fame\">", "</table>");
    // The row names the month in which the level was reached. Noel stands at 19 after March, 18
    // after April and 17 after May, so an entry taken from the latest standings would show the
    // wrong number and month.
    EXPECT_NE(fame.find("Highest social level reached</th><td>1</td><td>Noel</td>"
                        "<td>non-player</td><td class=\"n\">19</td><td>March 1632</td>"),
              std::string::npos)
        << fame;
    EXPECT_NE(fame.find("Most duels won</th><td>1</td><td>Edmond</td>"), std::string::npos) << fame;
    EXPECT_NE(fame.find("Richest</th><td>1</td>"), std::string::npos);

    // The duels of each month, the latest first, with their winners.
    const std::string march = between(page, "<h3>March 1632</h3>", "</table>");
    EXPECT_NE(march.find("<td>Bastien against Didier</td><td>challenge</td><td>Bastien</td>"),
              std::string::npos)
        << march;
    // The same two men fought twice in March, so the cause of the duel tells the rows apart: a
    // meeting of enemies here, the doorstep in the next check. There the apostrophe of Claire's
    // name has to appear in its escaped form.
    EXPECT_NE(march.find("<td>Edmond against Fabien</td><td>enemies met</td><td>Edmond</td>"),
              std::string::npos);
    EXPECT_NE(march.find("<td>Edmond against Fabien</td><td>on Claire&#39;s doorstep</td>"
                         "<td>Edmond</td>"),
              std::string::npos);
    EXPECT_LT(page.find("<h3>May 1632</h3>"), page.find("<h3>March 1632</h3>"));
}

// The last week's duel is told like the others, in both fighters' letters.
TEST(Letters, ADuelOfWeekFourIsInBothFightersLetters) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 1);
    // The two orders name each other, so the challenge is given from both sides and the duel is
    // fought. With only one of them the letters could not say that both had given it.
    test::set_value_line(dir / "char1.tqf", 7, "DUL2");
    test::set_value_line(dir / "char2.tqf", 7, "DUL1");
    const test::console_run month = test::play_month(dir.path());
    ASSERT_EQ(month.status, 0) << month.err;
    const std::string log = test::read_file(dir / "history" / "1632-MAR" / "duels.tqf");
    // Makes sure that the duel really fell in the fourth week. If these orders were read for
    // another week, the test would stop here and not blame the letters.
    ASSERT_NE(log.find("WEEK #4"), std::string::npos) << log;
    for (const auto& [k, other] : {std::pair{1, "Char 2"}, std::pair{2, "Char 1"}}) {
        SCOPED_TRACE(k);
        const std::string letter =
            test::read_file(dir / "history" / "1632-MAR" / "letters" / strf("char%d.txt", k));
        // The line break before "Week 4" asks for the sentence at the start of a line. Each
        // fighter must see the other's name: letter 1 names Char 2, and letter 2 names Char 1.
        EXPECT_NE(test::letter_section(letter, "THIS MONTH, March 1632")
                      .find(std::string("\nWeek 4: you fought ") + other +
                            ", a challenge you had both given."),
                  std::string::npos)
            << letter;
        EXPECT_EQ(
            test::letter_section(letter, "YOUR DUELS, March 1632, as the duel log tells them"),
            log);
    }
}

// Names come from the game master's files: nothing in them may make markup.
TEST(CampaignPage, EscapesEveryTextFromTheFiles) {
    // Covers the five characters that matter in HTML text and in quoted attributes. The ampersand
    // of an entity must not be escaped a second time: "<" becomes one entity, not an escaped
    // ampersand followed by "lt;".
    EXPECT_EQ(letters::html_escape("A&B <i>\"x\" 'y'</i>"),
              "A&amp;B &lt;i&gt;&quot;x&quot; &#39;y&#39;&lt;/i&gt;");
    // The month is built in memory, without playing or reading files, so that names can be used
    // which hold markup. They reach the page by two ways: through the character's record and
    // through the text of the duel log.
    letters::kept_month month;
    ASSERT_TRUE(month_key::from_id("1633-JAN", month.id));
    letters::kept_character c;
    c.number = 1;
    c.has_after = true;
    c.after = test::sample_character("<b>BOLD</b>");
    c.after.player = "TOM&JERRY";
    c.after.mistress = "<MARIE>";
    month.characters.push_back(c);
    // A short duel in the form of the log, with the character's name and a second one that holds a
    // "<" without being a tag. The fighters' names in the list of duels come from this text, so
    // they need escaping as much as the standings do.
    month.log = "--------======== NEW DUEL ========--------\n"
                "--------======== WEEK #1 ========--------\n\n"
                "<b>BOLD</b> has a 50% chance to hit/parry\n"
                "X<Y         has a 50% chance to hit/parry\n\n\n"
                "X<Y          has yielded\n";
    const std::string page = letters::make_page({month});
    // The search goes over the whole page, so the page's own layout must do without a plain bold
    // tag, or this check would fail although the names are escaped.
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("X<Y"), std::string::npos);
    EXPECT_EQ(page.find("<MARIE"), std::string::npos);
    EXPECT_NE(page.find("TOM&amp;JERRY"), std::string::npos);
    // The name goes in with BOLD in capitals and is looked for in small letters, so the escaping
    // has to hold together with the page's change of case. Checks for the escaped forms are needed
    // besides those above, which a page that dropped the names would also pass.
    EXPECT_NE(page.find("&lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
}

// An empty list of months is a valid input: the page is still made, with a sentence in place of
// the content and with no charts, which would have no points to draw.
TEST(CampaignPage, WithoutMonthsSaysSo) {
    const std::string page = letters::make_page({});
    EXPECT_NE(page.find("<p>No month has been completed yet.</p>"), std::string::npos);
    EXPECT_EQ(page.find("<svg"), std::string::npos);
}

} // namespace
