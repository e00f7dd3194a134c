// What "this month" tells, line by line, of a month whose kept files hold every kind of action
// and every row of money and SP: the carousing, toadying answered and not, gambling won, lost
// and even, the bawdyhouse, practice with and without a regiment, war, duties, courting won, lost
// and of one's own mistress, an enemy meeting and a challenge, the house in a quarter month, the
// club, rank pay, posts, title, mentions, purchases and a mistress of every kind.
#include <gtest/gtest.h>

#include <array>

#include "base/console.hpp"
#include "support/fixture.hpp"
#include "support/kept_months.hpp"

namespace fs = std::filesystem;

namespace {

using orders = std::array<const char*, 4>;

struct cast_member {
    const char* name;
    const char* regt;
    const char* club;
    int sl;
    const char* mistress;
    orders weeks;
};

// June 1632, a quarter month.
const std::array<cast_member, 6> cast{{
    {"ALAIN", "KM", "HUNTERS", 5, "LOUISE", {"CAM", "TDY2", "CAR:GAM100", "BWD"}},
    {"BERNARD", "KM", "BOTHWELLS", 9, "NONE", {"DUT", "TDY1", "COU_MARIE+1", "GAM50:GAM50"}},
    {"CESAR", "NONE", "NONE", 3, "CLAIRE", {"PRA", "WAR", "GAM30:DUT", "TDM1"}},
    {"DENIS", "CG", "HUNTERS", 5, "NONE", {"CAR", "DUL5", "DUT", "COU_CLAIRE"}},
    {"EMILE", "KM", "RED_PHILLIPS", 4, "ANNE", {"BWD", "DUL4", "COU_ANNE", "DUT"}},
    {"FELIX", "RFG", "HUNTERS", 6, "NONE", {"DUT", "DUT", "DUT", "DUT"}},
}};

void write_june(const fs::path& dir, int wealth) {
    test::write_file(dir / "CTRL.TQF", strf("%-24d number of player characters\n"
                                            "%-24d number of non-player characters\n"
                                            "%-24d number of ladies\n"
                                            "%-24s month\n"
                                            "%-24d year\n",
                                            5, 1, 4, "JUN", 1632));
    // name, SL, no upkeep, column 4, extra SP, suitor
    test::write_file(dir / "ladies.tqf",
                     strf("%-25s%5d%5d%5d%5d    %-25s\n", "LOUISE", 8, 0, 0, 1, "ALAIN") +
                         strf("%-25s%5d%5d%5d%5d    %-25s\n", "MARIE", 4, 0, 0, 0, "NONE") +
                         strf("%-25s%5d%5d%5d%5d    %-25s\n", "CLAIRE", 3, 0, 0, 0, "CESAR") +
                         strf("%-25s%5d%5d%5d%5d    %-25s\n", "ANNE", 6, 1, 0, 0, "EMILE") +
                         "END\n");
    for (std::size_t k = 0; k < cast.size(); ++k) {
        const cast_member& c = cast[k];
        char_rec rec = test::sample_character(c.name);
        rec.regt = c.regt;
        rec.club = c.club;
        rec.sl = c.sl;
        rec.mistress = c.mistress;
        rec.wealth = wealth + static_cast<int>(k);
        for (std::size_t w = 0; w < 4; ++w) {
            rec.week_act[w] = c.weeks[w];
        }
        if (k == 0) {
            rec.consp = 1;
            rec.house = 2;
            rec.purchase = 40;
            rec.title = "COUNT";
            rec.mil_post = "QM_GENERAL";
            rec.civ_post = "MOS";
            rec.mid = 1;
            rec.mid1 = 2;
            rec.expertise = 30.0f; // every blow lands, none is parried
        }
        if (k == 2) {
            rec.rank = "PRIVATE";
        }
        test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(rec));
    }
}

// The letters of June as the month left them, each wrapped line joined to its sentence.
class KeptJune : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = new test::temp_dir;
        write_june(folder_->path(), 150); // dice that give an even throw and an unlucky night
        const test::kept_run run = test::play_and_keep(folder_->path());
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        ASSERT_EQ(run.id, "1632-JUN");
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static fs::path letters() { return folder_->path() / "history" / "1632-JUN" / "letters"; }
    static std::string this_month(int k) {
        std::string text = test::letter_section(test::read_file(letters() / strf("char%d.txt", k)),
                                                "THIS MONTH, June 1632");
        for (std::size_t at; (at = text.find("\n        ")) != std::string::npos;) {
            text.replace(at, 9, " ");
        }
        return "\n" + text;
    }

  private:
    static test::temp_dir* folder_;
};
test::temp_dir* KeptJune::folder_ = nullptr;

struct told_line {
    int character;
    const char* line; // a whole line of "this month", its wrapped parts joined
};

const told_line june[] = {
    // Carousing with a mistress, an enemy met there and the duel's points and endurance.
    {1, "Week 1, CAM:"},
    {1, "    Carousing with Louise: -13 crowns and +1 SP; the evening earns her month-end "
        "upkeep and SP."},
    {1, "    You met an enemy there (see the duel below): +6 SP for winning."},
    {1, "    The week in all, as your results sheet shows: -13 crowns and +7 SP."},
    {1, "Week 1: you fought Denis, whose regiment is the enemy of yours, when you met in "
        "society. Denis yielded after 1 round: you won. You were not wounded. You wounded Denis: "
        "24 pts in the right arm. Endurance after the duel: yours 30, Denis's 6. The win brought "
        "you 6 SP and 1 of expertise."},
    // Toadying answered, and its SP by the two social levels.
    {1, "    Toadying to Bernard (number 2), who toadied to you: +4 SP."},
    // Gambling even; the bawdyhouse on an unlucky night.
    {1, "    Gambling a stake of 100 crowns: equal throws, half the stake, -50 crowns, and a "
        "point from the gambling row."},
    {1, "    The week in all, as your results sheet shows: -55 crowns and +1 SP."},
    {1, "    The bawdyhouse: -20 crowns on an unlucky night, which also cost you part of your "
        "endurance, +1 SP; it excuses you from your mistress this month."},
    // Every row that moved, with its reason.
    {1, "    Support at social level 5, showing it off: -15 crowns and +1 SP."},
    {1, "    Your allowance: +20 crowns."},
    {1, "    Rank pay as Captain of your regiment KM: +16 crowns and +7 SP."},
    {1, "    Your club Hunters, dues and standing: -20 crowns and +6 SP."},
    {1, "    Horses for a Captain: -5 crowns."},
    {1, "    Your purchases: -40 crowns."},
    {1, "    Your house of level 2: upkeep -4 crowns, the quarter's return +15 crowns, +5 SP "
        "(fewer as your social level grows)."},
    {1, "    Your military post Qm General: +5 crowns and +8 SP."},
    {1, "    Your civil post Mos: +150 crowns and +20 SP."},
    {1, "    Your title Count: +100 crowns."},
    {1, "    Mentions in despatches: +3 SP."},
    {1, "    Your mistress Louise: +3 crowns and +5 SP (you caroused with her; she outranks you "
        "(SL 8), so she keeps you)."},
    {1, "    Gambling: -1 SP (one point won or lost at your game, and one for every 300 crowns of "
        "the 100 you staked at your club; the money won and lost is in the weeks)."},
    {1, "    The month in all: +132 crowns and +68 SP."},
    // Toadying unanswered; courting won; two games told together by the week's sum.
    {2, "    Toadying to Alain (number 1), who did not toady to you that week: nothing."},
    {2, "    Courting Marie with an effort of 1: -24 crowns; she took you as her lover."},
    {2, "    Gambling a stake of 50 crowns: you lost the throw (or threw even) and a point from "
        "the gambling row; the week's sum tells the games together."},
    {2, "    The week in all, as your results sheet shows: -75 crowns and 0 SP."},
    // Why a new mistress cost 2 SP.
    {2, "    Your mistress Marie: -2 SP, because you did not carouse with her (CAM) this month; "
        "you won her only this month, and a lady counts for you from an evening of carousing "
        "with her."},
    {2, "    Gambling: -2 SP (one point won or lost at each of your 2 games, and one for every "
        "500 crowns of the 100 you staked at your club; the money won and lost is in the "
        "weeks)."},
    // Practice without a regiment, war, a game won whose money a later action set aside.
    {3, "    Weapon practice: expertise +0.25, -3 crowns for the lessons."},
    {3, "    At war: no money and no SP; it excuses you from your mistress this month."},
    {3, "    Gambling a stake of 30 crowns: you won the throw and a point for the gambling row; "
        "the week's money does not keep it."},
    {3, "    Regimental duties: no money and no SP; it sets the week's money and SP afresh, so "
        "what the actions before it brought no longer counts."},
    {3, "    Carousing with Claire: -6 crowns and +1 SP."},
    {3, "    Mistress: nothing, the bawdyhouse or a week at war excused the missing evening with "
        "a lady."},
    // A challenge answered between enemy regiments; courting refused; no mistress at all.
    {4, "    A challenge to Emile, who answered it: +6 SP for winning the duel."},
    {4, "Week 2: you fought Emile, a challenge you had both given. Emile yielded after 5 rounds: "
        "you won. You were not wounded. You wounded Emile: 18 pts in the chest and 18 pts in "
        "the left arm. Endurance after the duel: yours 11, Emile's -6. The win brought you 6 SP "
        "and 1 of expertise."},
    {4, "    Courting Claire: -9 crowns; she did not take you as her lover."},
    {4, "    No mistress: -2 SP, for a gentleman without a lady who neither visited the "
        "bawdyhouse nor went to war."},
    // The bawdyhouse on an ordinary night; a challenge fought in the other man's turn;
    // courting one's own mistress.
    {5, "    The bawdyhouse: -8 crowns, +1 SP; it excuses you from your mistress this month."},
    {5, "    A challenge to Denis, who had challenged you: the duel was fought in his turn "
        "(below)."},
    {5, "    Courting Anne, who is your mistress already: a week of weapon practice instead, "
        "expertise +0.25, free."},
    {5, "    Regimental duties: no money and no SP."},
};

TEST_F(KeptJune, ThisMonthTellsEveryActionAndEveryRow) {
    for (const told_line& t : june) {
        const std::string text = this_month(t.character);
        EXPECT_NE(text.find("\n" + std::string(t.line) + "\n"), std::string::npos)
            << "char" << t.character << " lacks:\n"
            << t.line << "\nin:\n"
            << text;
    }
}

TEST_F(KeptJune, EveryWeekEndsWithItsSumAsTheSheetShowsIt) {
    // Nothing the letter cannot account for is passed off as told: every week of this month
    // adds up, so no week carries the caveat.
    for (int k = 1; k <= 5; ++k) {
        const std::string text = this_month(k);
        std::size_t weeks = 0;
        for (std::size_t at = 0; (at = text.find("The week in all, as your results sheet shows: ",
                                                 at)) != std::string::npos;
             ++at) {
            ++weeks;
        }
        EXPECT_EQ(weeks, 4u) << "char" << k;
        EXPECT_EQ(text.find("the kept files do not tell"), std::string::npos) << text;
    }
}

TEST_F(KeptJune, TheNonPlayerGetsNoLetter) {
    EXPECT_TRUE(fs::exists(letters() / "char5.txt"));
    EXPECT_FALSE(fs::exists(letters() / "char6.txt"));
}

// A month without dice: two evenings with mistresses of two kinds.
TEST(KeptApril, AMistressOfEachKindIsToldWithHerReason) {
    test::temp_dir dir;
    test::write_file(dir / "CTRL.TQF", strf("%-24d number of player characters\n"
                                            "%-24d number of non-player characters\n"
                                            "%-24d number of ladies\n"
                                            "%-24s month\n"
                                            "%-24d year\n",
                                            2, 0, 2, "APR", 1632));
    test::write_file(dir / "ladies.tqf",
                     strf("%-25s%5d%5d%5d%5d    %-25s\n", "MARIE", 3, 0, 0, 0, "ALAIN") +
                         strf("%-25s%5d%5d%5d%5d    %-25s\n", "ANNE", 4, 1, 0, 1, "BERNARD") +
                         "END\n");
    for (const auto& [k, name, lady] :
         {std::tuple{1, "ALAIN", "MARIE"}, std::tuple{2, "BERNARD", "ANNE"}}) {
        char_rec rec = test::sample_character(name);
        rec.mistress = lady;
        rec.club = k == 1 ? "HUNTERS" : "BOTHWELLS"; // no meeting of enemies, no dice
        rec.week_act = {"CAM", "DUT", "DUT", "DUT"};
        test::write_file(dir / strf("char%d.tqf", k), test::character_file(rec));
    }
    const test::kept_run run = test::play_and_keep(dir.path());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const fs::path letters = dir / "history" / "1632-APR" / "letters";
    const told_line april[] = {
        {1, "    Carousing with Marie: -8 crowns and +1 SP; the evening earns her month-end "
            "upkeep and SP."},
        {1, "    Your mistress Marie: -9 crowns and +1 SP (you caroused with her; her upkeep is "
            "three times her SL of 3)."},
        {2, "    Your mistress Anne: +2 SP (you caroused with her; she asks no upkeep)."},
    };
    for (const told_line& t : april) {
        std::string text = test::letter_section(
            test::read_file(letters / strf("char%d.txt", t.character)), "THIS MONTH, April 1632");
        for (std::size_t at; (at = text.find("\n        ")) != std::string::npos;) {
            text.replace(at, 9, " ");
        }
        EXPECT_NE(("\n" + text).find("\n" + std::string(t.line) + "\n"), std::string::npos)
            << "char" << t.character << " lacks:\n"
            << t.line << "\nin:\n"
            << text;
    }
}

} // namespace
