// The example campaign's month, checked by facts a game master can work out by hand from the
// character files, the ladies file and the rules — and, where dice decide, by facts that must
// agree between the duel log, the results sheets, the ladies file and next month's files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct sheet_row {
    std::string label;
    bool has_money = false;
    int money = 0;
    bool has_sp = false;
    int sp = 0;
};

struct sheet {
    std::vector<sheet_row> rows;
    int total_money = 0;
    int total_sp = 0;
    int wealth = 0;
    int sl = 0;
    std::string expertise;
    int endurance = 0;

    const sheet_row& row(const std::string& label) const {
        for (const auto& r : rows) {
            if (r.label == label) {
                return r;
            }
        }
        ADD_FAILURE() << "no row " << label;
        static const sheet_row none;
        return none;
    }
};

std::string trim_right(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Reads a results sheet: the item rows between the column heads and the dashes, the totals, and
// the closing values.
sheet read_sheet(const fs::path& file) {
    sheet s;
    std::istringstream in(test::read_file(file));
    std::string line;
    bool in_rows = false;
    bool totals_next = false;
    while (std::getline(in, line)) {
        if (line.find("COST's       SP's") != std::string::npos) {
            in_rows = true;
            continue;
        }
        if (line.find("----        ----") != std::string::npos) {
            in_rows = false;
            totals_next = true;
            continue;
        }
        if (totals_next) {
            std::istringstream numbers(line);
            numbers >> s.total_money >> s.total_sp;
            totals_next = false;
            continue;
        }
        if (in_rows && line.size() > 50) {
            sheet_row r;
            r.label = trim_right(line.substr(0, 50));
            const std::string rest = line.substr(50);
            const std::size_t first = rest.find_first_not_of(' ');
            std::istringstream numbers(rest);
            if (first != std::string::npos && first >= 8) {
                r.has_sp = static_cast<bool>(numbers >> r.sp);
            } else {
                r.has_money = static_cast<bool>(numbers >> r.money);
                r.has_sp = static_cast<bool>(numbers >> r.sp);
            }
            s.rows.push_back(r);
            continue;
        }
        if (line.rfind("Current Wealth\t      = ", 0) == 0) {
            s.wealth = std::stoi(line.substr(23));
        } else if (line.rfind("Current Social Level = ", 0) == 0) {
            s.sl = std::stoi(line.substr(23));
        } else if (line.rfind("Current Expertise    = ", 0) == 0) {
            s.expertise = line.substr(23);
        } else if (line.rfind("Current Endurance    = ", 0) == 0) {
            s.endurance = std::stoi(line.substr(23));
        }
    }
    return s;
}

char_rec read_char(const fs::path& file) {
    std::vector<text_line> lines;
    EXPECT_TRUE(read_text_lines(file.string(), lines)) << file;
    auto [rec, problems, rec_layout] = read_character(lines);
    EXPECT_TRUE(problems.empty()) << file;
    return rec;
}

std::map<std::string, std::string> suitors(const fs::path& ladies) {
    std::istringstream in(test::read_file(ladies));
    std::map<std::string, std::string> result;
    std::string name, suitor;
    int a = 0, b = 0, c = 0, d = 0;
    while (in >> name && name != "END" && in >> a >> b >> c >> d >> suitor) {
        result[name] = suitor;
    }
    return result;
}

int count_of(const std::string& text, const std::string& needle) {
    int count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

class ExampleMonth : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        game = new test::temp_dir;
        test::copy_campaign(game->path());
        result = new test::run_result(test::run_program(game->path()));
    }
    static void TearDownTestSuite() {
        delete result;
        delete game;
    }
    static fs::path at(const std::string& name) { return game->path() / name; }
    static fs::path original(const std::string& name) { return test::campaign_dir() / name; }

    static test::temp_dir* game;
    static test::run_result* result;
};

test::temp_dir* ExampleMonth::game = nullptr;
test::run_result* ExampleMonth::result = nullptr;

TEST_F(ExampleMonth, RunsToItsEndAndReportsTheUnansweredChallenge) {
    EXPECT_EQ(result->status, 0) << result->err;
    EXPECT_EQ(result->err, "");
    // Gaston (3) challenges Louis (5) in week 2; Louis toadies instead.
    EXPECT_NE(result->out.find("Processing week #2\nchar3.tqf in week 2 opponent fails to turn "
                               "up!Processing week #3\n"),
              std::string::npos)
        << result->out;
    EXPECT_NE(result->out.find("all done !!!, Hit any key to exit\n"), std::string::npos);
}

TEST_F(ExampleMonth, EverySheetAddsUpAndMovesWealthAndSocialLevel) {
    for (int k = 1; k <= 10; ++k) {
        const sheet s = read_sheet(at(strf("char%d.res", k)));
        const char_rec before = read_char(original(strf("char%d.tqf", k)));
        const char_rec after = read_char(at(strf("char%d.tqf", k)));
        ASSERT_EQ(s.rows.size(), 17u) << k;
        int money = 0;
        int sp = 0;
        for (const auto& r : s.rows) {
            money += r.money; // the gambling row always shows 0 money
            sp += r.sp;
        }
        EXPECT_EQ(s.total_money, money) << "char" << k;
        EXPECT_EQ(s.total_sp, sp) << "char" << k;
        EXPECT_EQ(s.wealth, before.wealth + s.total_money) << "char" << k;
        const int expected_sl = s.total_sp >= 3 * before.sl + 3 ? before.sl + 1
                                : s.total_sp < before.sl        ? before.sl - 1
                                                                : before.sl;
        EXPECT_EQ(s.sl, expected_sl) << "char" << k;
        // Next month's file carries the sheet's values and regimental duties.
        EXPECT_EQ(after.wealth, s.wealth) << "char" << k;
        EXPECT_EQ(after.sl, s.sl) << "char" << k;
        EXPECT_EQ(after.endurance, s.endurance) << "char" << k;
        EXPECT_EQ(strf("%4.2f", static_cast<double>(after.expertise)), s.expertise) << k;
        for (const auto& order : after.week_act) {
            EXPECT_EQ(order, "DUT") << "char" << k;
        }
        EXPECT_EQ(after.consp, 0);
        EXPECT_EQ(after.purchase, 0);
        // This month's file is kept unchanged as the archive.
        EXPECT_EQ(test::read_file(at(strf("char%d.MAR", k))),
                  test::read_file(original(strf("char%d.tqf", k))))
            << "char" << k;
    }
    EXPECT_FALSE(fs::exists(at("char1.upd")));
}

TEST_F(ExampleMonth, TheLieutenantGeneralsSheetRowByRow) {
    // Maxime Roland: LT_GENERAL of FR, SL 18, no conspicuous consumption, club HORSE_GUARDS,
    // house 5, CITY_MIL._GOV., MOS, COUNT, mentions 6+0+0+3, no mistress.
    const sheet s = read_sheet(at("char10.res"));
    const struct {
        const char* label;
        int money;
        int sp;
    } rows[] = {
        {"SUPPORT", -36, 0},          // -2 x SL
        {"ALLOWANCES", 200, 0},       //
        {"RANK: LT_GENERAL", 65, 17}, // brigadier + lt_gen, whatever the regiment
        {"CLUB: HORSE_GUARDS", -20, 4},
        {"MIL POST: CITY_MIL._GOV.", 10, 14},
        {"CIVIL POST: MOS", 150, 20},
        {"MISTRESS: NONE", 0, 0}, // at war in week 3: excused
        {"GAMBLING:", 0, 0},
        {"WEEK #1Toadying with ETIENNE_MARCEAU", -18, 1}, // Etienne toadied first: no SP
        {"WEEK #3at War", 0, 0},
        {"WEEK #4Regimental Duties", 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(s.row(r.label).money, r.money) << r.label;
        EXPECT_EQ(s.row(r.label).sp, r.sp) << r.label;
    }
    EXPECT_EQ(s.row("HORSES").money, -11);
    EXPECT_EQ(s.row("BUY").money, 0);
    EXPECT_EQ(s.row("TITLE: COUNT").money, 100);
    EXPECT_EQ(s.row("M i D's").sp, 9);
    // House level 5: -32 plus 25 dice of six in March; SP (27 - 18) / 2 + 5.
    EXPECT_EQ(s.row("HOUSE: House level 5").sp, 9);
    EXPECT_GE(s.row("HOUSE: House level 5").money, -32 + 25);
    EXPECT_LE(s.row("HOUSE: House level 5").money, -32 + 150);
    // The mutual challenge with Claude Bertin (9) is fought in Claude's turn; Maxime is the
    // second fighter, so his points (if he won) arrive straight in his week 2 entry.
    const std::string log = test::read_file(at("duels.tqf"));
    const bool maxime_won = log.find("CLAUDE_BERTIN has yielded") != std::string::npos;
    EXPECT_NE(maxime_won, log.find("MAXIME_ROLAND has yielded") != std::string::npos);
    EXPECT_EQ(s.row("WEEK #2Duel CLAUDE_BERTIN").sp, maxime_won ? 3 : 0);
    EXPECT_EQ(s.row("WEEK #2Duel CLAUDE_BERTIN").money, 0);
}

TEST_F(ExampleMonth, ToadyingPaysOnlyTheLowerNumberedOfAPair) {
    // Rene (6, SL 2) and Francois (7, SL 3) toady to each other in week 1; Henri (4, SL 12) and
    // Louis (5, SL 14) in week 2; Etienne (8, SL 16) toadies with his mistress to Maxime (10).
    EXPECT_EQ(read_sheet(at("char6.res")).row("WEEK #1Toadying with FRANCOIS_VERNE").sp, 1 + 1);
    EXPECT_EQ(read_sheet(at("char6.res")).row("WEEK #1Toadying with FRANCOIS_VERNE").money, -2);
    EXPECT_EQ(read_sheet(at("char7.res")).row("WEEK #1Toadying with RENE_DUCLOS").sp, 1);
    EXPECT_EQ(read_sheet(at("char4.res")).row("WEEK #2Toadying with LOUIS_FONTAINE").sp, 1 + 2);
    EXPECT_EQ(read_sheet(at("char5.res")).row("WEEK #2Toadying with HENRI_DE_BRISSAC").sp, 1);
    const sheet etienne = read_sheet(at("char8.res"));
    // Carousing with JEANNE (lady SL 13) costs SL + 13.
    EXPECT_EQ(etienne.row("WEEK #1Toadying with JEANNE & MAXIME_ROLAND").money, -16 - 13);
    EXPECT_EQ(etienne.row("WEEK #1Toadying with JEANNE & MAXIME_ROLAND").sp, 1 + 2);
}

TEST_F(ExampleMonth, PracticeAndCourtingOnesOwnMistress) {
    // Louis (5) practises in week 1 and courts his own mistress Catherine in week 3, which is
    // practice again: free in a regiment, 0.25 expertise each; he never carouses with her.
    const sheet louis = read_sheet(at("char5.res"));
    EXPECT_EQ(louis.expertise, "13.00");
    EXPECT_EQ(louis.row("WEEK #3Courting CATHERINE").money, 0);
    EXPECT_EQ(louis.row("WEEK #3Courting CATHERINE").sp, 0);
    EXPECT_EQ(louis.row("MISTRESS: CATHERINE").sp, -2);
    EXPECT_EQ(louis.row("MISTRESS: CATHERINE").money, 0);
    EXPECT_EQ(suitors(at("ladies.tqf"))["CATHERINE"], "LOUIS_FONTAINE");
    // Rene (6) serves in no regiment: practice costs him his SL.
    const sheet rene = read_sheet(at("char6.res"));
    EXPECT_EQ(rene.row("WEEK #2Weapon Practice").money, -2);
    EXPECT_EQ(rene.row("WEEK #4Regimental Duties Weapon Practice").money, -2);
}

TEST_F(ExampleMonth, PierreCarousesWithMarie) {
    // Pierre (1, SL 7) keeps Marie (lady SL 8): she outranks him, so she brings money.
    const sheet pierre = read_sheet(at("char1.res"));
    EXPECT_EQ(pierre.row("WEEK #2Carousing with MARIE").money, -7 - 8);
    EXPECT_EQ(pierre.row("MISTRESS: MARIE").money, 8 - 7);
    EXPECT_EQ(pierre.row("MISTRESS: MARIE").sp, 8 - 7 + 1);
    EXPECT_EQ(pierre.row("SUPPORT").money, -21);
    EXPECT_EQ(pierre.row("SUPPORT").sp, 1);
}

TEST_F(ExampleMonth, TheDuelLogHoldsTheMonthsThreeDuels) {
    const std::string log = test::read_file(at("duels.tqf"));
    EXPECT_EQ(count_of(log, "--------======== NEW DUEL ========--------\n"), 3);
    EXPECT_EQ(count_of(log, "has yielded\n"), 3);
    // Pierre (KM) and Armand (CG) are enemies in one club and both carouse in week 1.
    EXPECT_NE(log.find("--------========= ** =======--------\nEnemies meet and duel in week#1\n\n"
                       "--------======== NEW DUEL ========--------\n"
                       "--------======== WEEK #1 ========--------\n\n"
                       "PIERRE_DU_VAL has a 40% chance to hit/parry\n"
                       "ARMAND_DE_ROCHE has a 60% chance to hit/parry\n"),
              std::string::npos);
    // Claude (CG, expertise 5.25) and Maxime (FR, 16.75) challenged each other for week 2:
    // d = 5 - 16 = -11, so Claude's chance is 35 - 22.
    EXPECT_NE(log.find("--------======== WEEK #2 ========--------\n\n"
                       "CLAUDE_BERTIN has a 13% chance to hit/parry\n"
                       "MAXIME_ROLAND has a 87% chance to hit/parry\n"),
              std::string::npos);
    // Armand courts Isabelle in week 3 while her lover Henri carouses with her.
    EXPECT_NE(log.find("--------========= ** =======--------\nDuel on ISABELLE's doorstep in "
                       "week#3\n\n--------======== NEW DUEL ========--------\n"),
              std::string::npos);
}

TEST_F(ExampleMonth, WhoeverWonIsabelleIsRecordedEverywhere) {
    const auto ladies = suitors(at("ladies.tqf"));
    const char_rec armand = read_char(at("char2.tqf"));
    const char_rec henri = read_char(at("char4.tqf"));
    const std::string gossip = test::read_file(at("gossip.MAR"));
    if (ladies.at("ISABELLE") == "ARMAND_DE_ROCHE") {
        EXPECT_EQ(armand.mistress, "ISABELLE");
        EXPECT_EQ(henri.mistress, "NONE");
        // Henri carouses in week 3 after losing her.
        EXPECT_NE(gossip.find("HENRI_DE_BRISSAC          Carousing with NONE \n"),
                  std::string::npos);
    } else {
        EXPECT_EQ(ladies.at("ISABELLE"), "HENRI_DE_BRISSAC");
        EXPECT_EQ(armand.mistress, "NONE");
        EXPECT_EQ(henri.mistress, "ISABELLE");
    }
    // Francois courts Anne, who has no lover and no other suitor.
    const char_rec francois = read_char(at("char7.tqf"));
    if (ladies.at("ANNE") == "FRANCOIS_VERNE") {
        EXPECT_EQ(francois.mistress, "ANNE");
    } else {
        EXPECT_EQ(ladies.at("ANNE"), "NONE");
        EXPECT_EQ(francois.mistress, "NONE");
    }
    EXPECT_EQ(test::read_file(at("ladies.MAR")), test::read_file(original("ladies.tqf")));
}

TEST_F(ExampleMonth, TheGossipSheetAndTheSummaryList) {
    const std::string gossip = test::read_file(at("gossip.MAR"));
    const char* lines[] = {
        "-------======== WEEK #1 =======-------\n\nPIERRE_DU_VAL             Carousing Gamble "
        "50Cr \n",
        "LOUIS_FONTAINE            Weapon Practice Gamble  \n",
        "ETIENNE_MARCEAU           Toadying with JEANNE & MAXIME_ROLAND \n",
        "GASTON_LEBLANC            Duel LOUIS_FONTAINE \n",
        "FRANCOIS_VERNE            Gamble 10Cr Gamble 10Cr \n",
        "CLAUDE_BERTIN             Carousing Gamble -40Cr \n",
        "RENE_DUCLOS               Regimental Duties Weapon Practice \n"
        "FRANCOIS_VERNE            Courting ANNE \n",
    };
    for (const char* line : lines) {
        EXPECT_NE(gossip.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(count_of(gossip, "\n"), 4 * (2 + 10));

    const std::string list = test::read_file(at("MAR.LIS"));
    const sheet pierre = read_sheet(at("char1.res"));
    EXPECT_EQ(list.substr(0, list.find('\n') + 1),
              strf("      Captain Pierre Du Val                      KM   SL=%d\n", pierre.sl));
    EXPECT_NE(list.find("     Brig Gen Etienne Marceau                    RM   SL="),
              std::string::npos);
    EXPECT_EQ(count_of(list, "\n"), 10);
}

} // namespace
