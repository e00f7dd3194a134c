// The random folders themselves: the same seed gives the same folder, the folders pass the checks
// and hold what the campaigns are meant to exercise, and a planted fault is refused.
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include "base/console.hpp"
#include "campaign/month_checks.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"
#include "turn/run.hpp"
#include "week/orders.hpp"

namespace fs = std::filesystem;

namespace {

// The expected values pin the rule low + raw % (high - low + 1), worked out in the comments beside
// each call. Standard distributions may turn the same raw numbers into different results from one
// library to another, so a seed's folder would no longer be fixed if the draws went through them.
TEST(CampaignRng, RangesComeFromTheFixedSequenceOfTheGenerator) {
    // mt19937 seeded with 5489 starts 3499211612, 581869302, 3890346734, 3586334585.
    test::campaign_rng rng(5489);
    EXPECT_EQ(rng.between(0, 9), 2);   // 3499211612 % 10
    EXPECT_EQ(rng.between(1, 6), 1);   // 581869302 % 6 == 0
    EXPECT_EQ(rng.between(-5, 5), 5);  // 3890346734 % 11 == 10
    EXPECT_EQ(rng.between(7, 7), 7);   // an empty range draws nothing
    // This takes the fourth raw number of the sequence, which shows that the one-value range
    // before it consumed none. Had it drawn, every later value of a folder would shift.
    EXPECT_EQ(rng.between(0, 99), 85); // 3586334585 % 100
}

// Index k holds the character of file k + 1; the order test below relies on this when it turns an
// index into the number written in an order.
std::vector<char_rec> characters_of(const fs::path& dir, int count) {
    return campaign::read_characters(dir, count);
}

TEST(CampaignGenerator, TheSameSeedGivesTheSameFolderAndAnotherSeedAnother) {
    test::temp_dir a, b, c;
    test::generate_campaign(a.path(), {7, 12, 6, "APR", 1633});
    test::generate_campaign(b.path(), {7, 12, 6, "APR", 1633});
    test::generate_campaign(c.path(), {8, 12, 6, "APR", 1633});
    EXPECT_EQ(game::take(a.path()), game::take(b.path()));
    EXPECT_NE(game::take(a.path()), game::take(c.path()));
    // Both folders are equal at this point, so equal results show that the new orders depend on
    // nothing but the folder and the seed.
    test::enter_random_orders(a.path(), 99);
    test::enter_random_orders(b.path(), 99);
    EXPECT_EQ(game::take(a.path()), game::take(b.path()));
}

TEST(CampaignGenerator, AFullFolderHoldsEveryRankPostRegimentClubAndTitle) {
    test::temp_dir dir;
    test::generate_campaign(dir.path(), {11, 50, 50, "MAR", 1632});
    const std::vector<char_rec> chars = characters_of(dir.path(), 50);
    std::set<std::string> ranks, posts, civil, regiments, club_names, title_names, mistresses;
    std::set<std::string> names;
    int enemies_in_one_club = 0;
    for (const char_rec& c : chars) {
        ranks.insert(c.rank);
        posts.insert(c.mil_post);
        civil.insert(c.civ_post);
        regiments.insert(c.regt);
        club_names.insert(c.club);
        title_names.insert(c.title);
        mistresses.insert(c.mistress);
        names.insert(c.name);
        for (const char_rec& other : chars) {
            // The comparison adds 0 or 1. Both loops run over the whole list, so one pair of
            // enemies sharing a club adds 2.
            enemies_in_one_club += enemy_abbrev(c.regt) == other.regt && c.club == other.club;
        }
    }
    // The set drops duplicates, so its size reaches 50 only when no name repeats. The ladies file
    // refers to a lover by name, and two characters of one name could not be told apart there.
    EXPECT_EQ(names.size(), 50u) << "character names must be unique";
    for (const mpost_rec& p : mposts) {
        // On a set, count is 1 for present and 0 for absent; it does not ask that only one
        // character holds the rank.
        EXPECT_EQ(ranks.count(std::string(p.rank)), 1u) << p.rank;
        EXPECT_EQ(posts.count(std::string(p.post)), 1u) << p.post;
    }
    for (const cpost_rec& p : cposts) {
        EXPECT_EQ(civil.count(std::string(p.post)), 1u) << p.post;
    }
    EXPECT_EQ(civil.count("NONE"), 1u);
    for (const rgt_rec& r : rgt_list) {
        EXPECT_EQ(regiments.count(std::string(r.abbrev)), 1u) << r.abbrev;
    }
    for (const club_rec& c : clubs) {
        EXPECT_EQ(club_names.count(std::string(c.name)), 1u) << c.name;
    }
    for (const title_rec& t : titles) {
        EXPECT_EQ(title_names.count(std::string(t.name)), 1u) << t.name;
    }
    EXPECT_GE(enemies_in_one_club, 2); // each pair counts from both sides
    // NONE may be among these values, so five of them mean at least four ladies who are somebody's
    // mistress.
    EXPECT_GE(mistresses.size(), 5u);

    // The ladies include names whose first four letters agree, and one shorter than four.
    const std::string ladies = test::read_file(dir / "ladies.tqf");
    // The newline and the trailing space make each search match a whole name. Without the space
    // ANN would be found in ANNE, and without the newline "ANNE " would be found at the end of
    // MARIANNE.
    for (const char* name : {"MARIE ", "MARIANNE ", "ANN ", "ANNE "}) {
        EXPECT_NE(ladies.find(std::string("\n") + name), std::string::npos) << name;
    }
}

// The orders of a folder: every action code, several actions a week, and the encounters that
// need two orders to agree.
TEST(CampaignGenerator, OrdersUseEveryCodeAndBringCharactersTogether) {
    test::temp_dir dir;
    test::generate_campaign(dir.path(), {12, 40, 20, "MAY", 1630});
    std::set<int> codes;
    int several = 0, mutual_duels = 0, toady_pairs = 0, two_suitors = 0, lover_at_home = 0;
    // The first pass looks at the orders the generator wrote, the next two at orders entered with
    // seeds 501 and 502. No month is played in between, and the counters add up over all three
    // passes.
    for (int month = 0; month < 3; ++month) {
        if (month > 0) {
            test::enter_random_orders(dir.path(), 500u + static_cast<unsigned>(month));
        }
        const std::vector<char_rec> chars = characters_of(dir.path(), 40);
        // Each lady's lover, by his index.
        std::map<std::string, std::size_t> lover_of;
        std::istringstream ladies(test::read_file(dir / "ladies.tqf"));
        std::string name, sl, no_upkeep, col4, extra_sp, suitor;
        // The name is tested for END before the other five columns are read, so the closing line
        // is not taken for a lady. A suitor who matches no character leaves his lady out of the
        // map.
        while (ladies >> name && name != "END" &&
               ladies >> sl >> no_upkeep >> col4 >> extra_sp >> suitor) {
            for (std::size_t k = 0; k < chars.size(); ++k) {
                if (chars[k].name == suitor) {
                    lover_of[name] = k;
                }
            }
        }
        for (std::size_t w = 0; w < 4; ++w) {
            for (std::size_t i = 0; i < chars.size(); ++i) {
                const std::string& order = chars[i].week_act[w];
                EXPECT_LE(order.size(), 39u) << order;
                const std::vector<std::string> actions = split_actions(order);
                several += actions.size() > 1;
                for (const std::string& action : actions) {
                    codes.insert(action_code_number(action));
                }
                // Starting at i + 1 visits each pair once and never pairs a character with
                // himself.
                for (std::size_t j = i + 1; j < chars.size(); ++j) {
                    const std::string& other = chars[j].week_act[w];
                    const std::string me = std::to_string(i + 1);
                    const std::string him = std::to_string(j + 1);
                    mutual_duels += order.find("DUL" + him) != std::string::npos &&
                                    other.find("DUL" + me) != std::string::npos;
                    // rfind with position 0 matches only at the start of the order, and the target
                    // number follows the three-letter code. For i = 0 and j = 11, the first order
                    // must carry 12 from its fourth character and the second must carry 1 there.
                    toady_pairs += order.rfind("TD", 0) == 0 && other.rfind("TD", 0) == 0 &&
                                   order.substr(3, him.size()) == him &&
                                   other.substr(3, me.size()) == me;
                    // The prefix tests come first, so court_lady is given only courting actions.
                    two_suitors +=
                        order.rfind("COU_", 0) == 0 && other.rfind("COU_", 0) == 0 &&
                        court_lady(split_actions(order)[0]) == court_lady(split_actions(other)[0]);
                }
                // A lower-numbered suitor calls while her lover is out with a lady or courting.
                if (order.rfind("COU_", 0) == 0) {
                    // find is used because operator[] would add a missing lady with index 0 and
                    // make the first character her lover. The strict comparison also leaves out a
                    // suitor who is the lover himself.
                    const auto lover = lover_of.find(court_lady(split_actions(order)[0]));
                    if (lover != lover_of.end() && lover->second > i) {
                        const std::string& his = chars[lover->second].week_act[w];
                        lover_at_home += his.rfind("CAM", 0) == 0 || his.rfind("TDM", 0) == 0 ||
                                         his.rfind("COU", 0) == 0;
                    }
                }
            }
        }
    }
    for (int code = 0; code < 11; ++code) {
        EXPECT_EQ(codes.count(code), 1u) << legal[static_cast<std::size_t>(code)];
    }
    // An action that matches no known code yields -1, so no order may hold one.
    EXPECT_EQ(codes.count(-1), 0u);
    EXPECT_GT(several, 50);
    EXPECT_GT(mutual_duels, 3);
    EXPECT_GT(toady_pairs, 3);
    EXPECT_GT(two_suitors, 1);
    EXPECT_GT(lover_at_home, 1);
}

TEST(CampaignGenerator, AdvancingTheMonthTurnsTheYearAfterDecember) {
    test::temp_dir dir;
    test::generate_campaign(dir.path(), {13, 3, 2, "NOV", 1649});
    test::advance_month(dir.path());
    const std::string dec = test::read_file(dir / "CTRL.TQF");
    test::advance_month(dir.path());
    const std::string jan = test::read_file(dir / "CTRL.TQF");
    EXPECT_NE(dec.find("\nDEC "), std::string::npos) << dec;
    EXPECT_NE(dec.find("\n1649 "), std::string::npos) << dec;
    EXPECT_NE(jan.find("\nJAN "), std::string::npos) << jan;
    EXPECT_NE(jan.find("\n1650 "), std::string::npos) << jan;
}

// Each planted fault must stop the month at the checks: status -1, the check's own message,
// and not one file written or changed.
TEST(CampaignGenerator, EveryPlantedFaultStopsTheMonthBeforeAnythingIsWritten) {
    std::set<std::string> planted;
    for (unsigned seed = 1; seed <= 80; ++seed) {
        test::temp_dir dir;
        // The sizes run over 1 to 12 characters and 0 to 6 ladies. As 12 and 7 share no factor,
        // the 80 seeds give 80 different pairs; seed 7, for one, gives 8 characters and no lady.
        test::generate_campaign(dir.path(), {seed, 1 + static_cast<int>(seed % 12),
                                             static_cast<int>(seed % 7), "JUL", 1641});
        const test::planted_fault fault = test::plant_fault(dir.path(), seed * 31u);
        std::string kind;
        for (char ch : fault.what) {
            // Digits are dropped so that the same fault in another character or line counts as one
            // kind: char1 and char12 both become char.
            if (!is_digit(ch)) {
                kind += ch;
            }
        }
        planted.insert(kind);
        SCOPED_TRACE(fault.what);
        // Taken after the fault is planted, so the final comparison expects the faulty file itself
        // to remain as it is.
        const game::snapshot before = game::take(dir.path());
        test::state_guard guard;
        test::enter(dir.path());
        EXPECT_EQ(run_turn(), -1);
        const std::string out = guard.out.str();
        const std::string stop = "parsed data, starting initial processing\n"
                                 "ERROR checking char#.tqf, prog stopped\n";
        // A shorter output would make the unsigned subtraction below wrap round and substr throw,
        // so the test stops here instead.
        ASSERT_GE(out.size(), stop.size());
        EXPECT_EQ(out.substr(out.size() - stop.size()), stop);
        // The two streams are joined because the message may appear on either of them.
        EXPECT_NE((out + guard.err.str()).find(fault.console), std::string::npos)
            << out << guard.err.str();
        EXPECT_EQ(game::take(dir.path()), before);
    }
    EXPECT_GE(planted.size(), 20u);
}

} // namespace
