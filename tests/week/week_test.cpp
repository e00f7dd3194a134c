/*
 * Plays single weeks through get_act and whole months through proc_week, then compares the totals
 * in char_res, the changed character fields, the week's description and the console text. Dice are
 * queued before the play or supplied by a recording source, so the number and order of rolls are
 * checked along with the results. get_act works on one character and one week; proc_week takes the
 * characters in index order within each of four weeks, heals them and settles the month's gambling
 * at the end. The cases share one month, so each fills it afresh.
 */
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "base/console.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"
#include "week/week.hpp"

namespace {

using rolls = std::vector<std::pair<int, int>>; // {n, roll} of die(n), in the order rolled

const std::array<const char*, 5> names{"ATHOS", "PORTHOS", "ARAMIS", "DARTAGNAN", "ROCHEFORT"};

// Five characters of SL 5, all in the King's Musketeers (so nobody meets an enemy) and the
// club HUNTERS; character 5 toadies to character 1 every week. MARIE (SL 4) is the first lady.
void five_characters() {
    test::the_month().totnum = 5;
    test::the_month().pcnum = 5;
    for (std::size_t k = 0; k < names.size(); ++k) {
        test::the_month().charlist[k] = test::sample_character(names[k]);
    }
    // As character 5 names character 1 here, an order "TDY5" of character 1 earns him the extra
    // point.
    test::the_month().charlist[4].week_act = {"TDY1", "TDY1", "TDY1", "TDY1"};
    test::the_month().ladynum = 1;
    test::the_month().misses[0] = lady_rec{"MARIE", 4, 0, 0, 0, "ATHOS"};
}

// Cost and sp run on from action to action within the week. Duties and carousing set them afresh,
// while gambling and the bawdyhouse add to them: with a win, "CAR:GAM100" ends at -5 + 100 = 95
// but "GAM100:CAR" at -5. gam_sp and the stakes are kept apart from these two, so a later action
// doesn't wipe them.
TEST(WeekLoop, OneWeekOfOrdersSharesTheAccumulators) {
    // In the gambles below, 2 then 5 wins the stake and gives gam_sp 1, while 5 then 2 loses it
    // and gives -1. A tie also gives -1 but loses half the stake, rounded towards zero, so 7 costs
    // 3. A negative stake turns the money round: losing -50 brings in 50, and the stakes total
    // falls to 100 - 50 = 50.
    const struct {
        const char* order;
        const char* mistress;
        rolls dice;
        int cost, sp, gam_sp, stakes, miss_sp, endurance;
        float expertise;
        const char* description;
    } cases[] = {
        // The carousing after the gamble replaces its money; the gamble's point stays.
        {"GAM100:CAR",
         "NONE",
         {{6, 2}, {6, 5}},
         -5,
         1,
         1,
         100,
         -2,
         30,
         3.0f,
         "Gamble 100Cr Carousing "},
        {"CAR:GAM100",
         "NONE",
         {{6, 2}, {6, 5}},
         -5 + 100,
         1,
         1,
         100,
         -2,
         30,
         3.0f,
         "Carousing Gamble 100Cr "},
        {"CAR:GAM100",
         "NONE",
         {{6, 5}, {6, 2}},
         -5 - 100,
         1,
         -1,
         100,
         -2,
         30,
         3.0f,
         "Carousing Gamble 100Cr "},
        {"BWD:DUT",
         "NONE",
         {{6, 1}},
         0,
         0,
         0,
         0,
         0,
         30,
         3.0f,
         "Visit Bawdyhouse Regimental Duties "},
        {"DUT:BWD",
         "NONE",
         {{6, 3}},
         -10,
         1,
         0,
         0,
         0,
         30,
         3.0f,
         "Regimental Duties Visit Bawdyhouse "},
        // Character 5 toadies back with equal SL: one more point on top of the carousing.
        {"CAR:TDY5", "NONE", {}, -5, 2, 0, 0, -2, 30, 3.0f, "Carousing Toadying with ROCHEFORT "},
        {"TDY5:CAR", "NONE", {}, -5, 1, 0, 0, -2, 30, 3.0f, "Toadying with ROCHEFORT Carousing "},
        {"", "NONE", {}, 0, 0, 0, 0, -2, 30, 3.0f, ""},
        {"DUT::PRA", "NONE", {}, 0, 0, 0, 0, -2, 30, 3.25f, "Regimental Duties Weapon Practice "},
        {":DUT:", "NONE", {}, 0, 0, 0, 0, -2, 30, 3.0f, "Regimental Duties "},
        {"CAM", "MARIE", {}, -9, 1, 0, 0, 99, 30, 3.0f, "Carousing with MARIE "},
        {"CAM", "NONE", {}, -5, 1, 0, 0, -2, 30, 3.0f, "Carousing with NONE "},
        {"BWD:CAM",
         "MARIE",
         {{6, 2}},
         -9,
         1,
         0,
         0,
         99,
         30,
         3.0f,
         "Visit Bawdyhouse Carousing with MARIE "},
        {"CAM:BWD",
         "MARIE",
         {{6, 2}},
         -19,
         2,
         0,
         0,
         99,
         30,
         3.0f,
         "Carousing with MARIE Visit Bawdyhouse "},
        // Toadying with the mistress carouses with her but leaves the mistress state alone.
        {"TDM5", "MARIE", {}, -9, 2, 0, 0, -2, 30, 3.0f, "Toadying with MARIE & ROCHEFORT "},
        {"WAR:BWD", "NONE", {{6, 1}}, -10, 1, 0, 0, 0, 30, 3.0f, "at War Visit Bawdyhouse "},
        {"WAR", "NONE", {}, 0, 0, 0, 0, 0, 30, 3.0f, "at War "},
        {"PRA:BWD",
         "NONE",
         {{6, 6}, {100, 50}},
         -20,
         1,
         0,
         0,
         0,
         15,
         3.25f,
         "Weapon Practice Visit Bawdyhouse "},
        {"GAM100:GAM-50",
         "NONE",
         {{6, 2}, {6, 5}, {6, 5}, {6, 2}},
         100 + 50,
         0,
         0,
         50,
         -2,
         30,
         3.0f,
         "Gamble 100Cr Gamble -50Cr "},
        {"GAM0", "NONE", {{6, 3}, {6, 3}}, 0, 0, -1, 0, -2, 30, 3.0f, "Gamble  "},
        {"GAM7", "NONE", {{6, 4}, {6, 4}}, -3, 0, -1, 7, -2, 30, 3.0f, "Gamble 7Cr "},
        {"GAM", "NONE", {}, 0, 0, 0, 0, -2, 30, 3.0f, "Gamble  "},
        {"TDY", "NONE", {}, -5, 1, 0, 0, -2, 30, 3.0f, "Toadying with  "},
        {"DUTY:CARX", "NONE", {}, -5, 1, 0, 0, -2, 30, 3.0f, "Regimental Duties Carousing "},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        five_characters();
        // The dice are queued in the order the actions should roll them; the check of draws.left()
        // below fails if a roll was left out.
        for (const auto& [n, roll] : c.dice) {
            guard.draws.push(test::draw_for(n, roll));
        }
        test::the_month().charlist[0].week_act[1] = c.order;
        test::the_month().charlist[0].mistress = c.mistress;
        // get_act is called without proc_week, so the starting state is set by hand. From -2, the
        // bawdyhouse or war brings it to 0, and carousing with MARIE sets 99, which a later
        // bawdyhouse visit leaves alone.
        test::the_month().char_res[0].miss_sp = -2;
        get_act(test::the_month(), test::on_disk(), 0, 2);
        EXPECT_EQ(test::the_month().char_res[0].wk_cost[1], c.cost) << c.order;
        EXPECT_EQ(test::the_month().char_res[0].wk_sp[1], c.sp) << c.order;
        EXPECT_EQ(test::the_month().char_res[0].gam_sp, c.gam_sp) << c.order;
        EXPECT_EQ(test::the_month().char_res[0].gam_stakes, c.stakes) << c.order;
        EXPECT_EQ(test::the_month().char_res[0].miss_sp, c.miss_sp) << c.order;
        EXPECT_EQ(test::the_month().charlist[0].endurance, c.endurance)
            << c.order << " (no healing in get_act)";
        EXPECT_FLOAT_EQ(test::the_month().charlist[0].expertise, c.expertise) << c.order;
        // The first three characters of an action choose what is done, so "DUTY:CARX" reads as DUT
        // and CAR. "GAM" and "GAM0" are described alike, with no amount, yet of the two only
        // "GAM0" rolls dice.
        EXPECT_EQ(week_seen(test::the_month().charlist[0], 2), c.description) << c.order;
        EXPECT_EQ(guard.draws.left(), 0u) << c.order;
        for (std::size_t w : {0u, 2u, 3u}) {
            EXPECT_EQ(test::the_month().char_res[0].wk_cost[w], 0)
                << c.order << " touched week " << w + 1;
            EXPECT_EQ(test::the_month().char_res[0].wk_sp[w], 0)
                << c.order << " touched week " << w + 1;
            EXPECT_EQ(test::the_month().charlist[0].week_act[w], "DUT") << c.order;
        }
        EXPECT_EQ(guard.out.str(), "") << c.order;
    }
}

TEST(WeekLoop, TheWeekAddsToPointsAlreadyCredited) {
    test::state_guard guard;
    five_characters();
    // A duel fought in another character's turn already gave him 3 points this week.
    test::the_month().char_res[2].wk_sp[0] = 3;
    test::the_month().char_res[2].wk_cost[0] = 7;
    test::the_month().charlist[2].week_act[0] = "CAR";
    // Carousing sets the cost of the week being played, but that result is then added to what
    // char_res already holds: 7 - 5 = 2, not -5.
    get_act(test::the_month(), test::on_disk(), 2, 1);
    EXPECT_EQ(test::the_month().char_res[2].wk_sp[0], 3 + 1);
    EXPECT_EQ(test::the_month().char_res[2].wk_cost[0], 7 - 5);
}

TEST(WeekLoop, ALongDescriptionIsKeptWhole) {
    test::state_guard guard;
    five_characters();
    test::the_month().charlist[1].mistress = "MARIE_ANTOINETTE_DE_LA_VALLIERE";
    // With the long name, these four actions make a description of 95 characters.
    test::the_month().charlist[1].week_act[0] = "PRA:CAM:PRA:PRA";
    get_act(test::the_month(), test::on_disk(), 1, 1);
    EXPECT_EQ(week_seen(test::the_month().charlist[1], 1),
              "Weapon Practice Carousing with "
              "MARIE_ANTOINETTE_DE_LA_VALLIERE Weapon Practice "
              "Weapon Practice ");
    EXPECT_EQ(test::the_month().charlist[2].week_act[0], "DUT")
        << "nothing spills into the next record";
    EXPECT_EQ(test::the_month().charlist[1].week_act[1], "DUT")
        << "nothing spills into the next week";
}

// A code must match in case and have all three letters, so "dut" and "DU" are refused. get_act
// prints the character's number, counted from 1, and the week before it throws.
TEST(WeekLoop, AnIllegalCodeStopsTheRun) {
    // The actions before the bad one have been carried out (the gamble rolls its two dice).
    for (const char* order : {"dut", "CAR:DU", "XYZ", "GAM5:Car"}) {
        test::state_guard guard;
        five_characters();
        // rfind from position 0 tests for a prefix. "GAM5:Car" is the one order here that rolls
        // before its bad code, so it alone gets dice; for the others a queued draw would be left
        // over and fail the check below.
        if (std::string(order).rfind("GAM", 0) == 0) {
            guard.draws.push(test::draw_for(6, 1));
            guard.draws.push(test::draw_for(6, 2));
        }
        test::the_month().charlist[2].week_act[3] = order;
        try {
            get_act(test::the_month(), test::on_disk(), 2, 4);
            ADD_FAILURE() << order << " did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -11) << order;
        }
        EXPECT_EQ(guard.out.str(), "ERROR in do_week() on char3 week4") << order;
        EXPECT_EQ(guard.draws.left(), 0u) << order;
    }
}

// Records, at every roll, what the console showed and everybody's endurance.
class watching_draws final : public draw_source {
  public:
    // Keeps a reference, so the console stream must outlive this object.
    explicit watching_draws(const std::ostringstream& console) : console_(console) {}
    struct moment {
        std::string console;
        std::array<int, 3> endurance;
    };
    std::vector<moment> seen;
    void seed(std::uint32_t) override {}
    // The snapshot is taken before the roll is returned, so it shows the middle of a turn: the
    // acting character hasn't healed yet.
    int draw() override {
        seen.push_back(
            {console_.str(),
             {test::the_month().charlist[0].endurance, test::the_month().charlist[1].endurance,
              test::the_month().charlist[2].endurance}});
        return test::draw_for(6, 1); // the bawdyhouse without mishap
    }

  private:
    const std::ostringstream& console_;
};

// The rolls serve as a clock. Each bawdyhouse turn rolls once, so the recorded moments show that
// play goes week by week through the characters, not character by character through the month.
TEST(WeekLoop, OrderOfPlay) {
    test::state_guard guard;
    // Declared after the guard, so the console it refers to outlives it.
    watching_draws watch(guard.out);
    set_dice(&watch); // the guard puts the standard source back at the end
    test::the_month().totnum = 3;
    test::the_month().pcnum = 3;
    for (std::size_t k = 0; k < 3; ++k) {
        test::the_month().charlist[k] = test::sample_character(names[k]);
        test::the_month().charlist[k].week_act = {"BWD", "BWD", "BWD", "BWD"};
        test::the_month().charlist[k].strength = 6;
        test::the_month().charlist[k].constitution = 5;
        // Four healings of 5 take 10 exactly to 30, so the limit cuts nothing off the values
        // expected below.
        test::the_month().charlist[k].endurance = 10; // heals 5 a week up to 30
    }
    proc_week(test::the_month(), test::on_disk());

    const std::array<const char*, 4> headers{"Processing week #1\n", "Processing week #2\n",
                                             "Processing week #3\n", "Processing week #4\n"};
    // The loop below indexes up to (4 - 1) * 3 + 2 = 11, so a wrong count has to end the test
    // here.
    ASSERT_EQ(watch.seen.size(), 12u) << "one roll per character and week";
    std::string printed;
    for (int w = 1; w <= 4; ++w) {
        // The week's heading must be out before its first roll, and nothing else is printed
        // between turns.
        printed += headers[static_cast<std::size_t>(w - 1)];
        for (int c = 0; c < 3; ++c) {
            const auto& now = watch.seen[static_cast<std::size_t>((w - 1) * 3 + c)];
            EXPECT_EQ(now.console, printed) << "week " << w << " character " << c;
            // For example, in week 2 with index 1 acting, index 0 stands at 10 + 5 * 2 = 20, while
            // 1 and 2 are still at 15.
            for (int k = 0; k < 3; ++k) {
                // Those before him this week have already acted and healed.
                const int expected = 10 + 5 * (k < c ? w : w - 1);
                EXPECT_EQ(now.endurance[static_cast<std::size_t>(k)], expected)
                    << "week " << w << " character " << c << " looking at " << k;
            }
        }
    }
    EXPECT_EQ(guard.out.str(), printed);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(test::the_month().charlist[k].endurance, 30);
        for (std::size_t w = 0; w < 4; ++w) {
            EXPECT_EQ(week_seen(test::the_month().charlist[k], static_cast<int>(w) + 1),
                      "Visit Bawdyhouse ");
            EXPECT_EQ(test::the_month().char_res[k].wk_cost[w], -10);
            EXPECT_EQ(test::the_month().char_res[k].wk_sp[w], 1);
        }
    }
}

// Three wins give gam_sp 3, and the month end adds 2 for the 100 + 100 + 200 = 400 staked, which
// makes 5. The winnings stay in the wk_cost of their own weeks.
TEST(WeekLoop, TheMonthEndClosesTheGambling) {
    test::state_guard guard;
    five_characters();
    test::the_month().charlist[1].club = "BLUE_GABLES";
    test::the_month().charlist[1].week_act = {"GAM100", "GAM100", "DUT", "GAM200"};
    // Stale values from before the month: the loop starts the mistress state afresh.
    test::the_month().charlist[1].mistress = "MARIE";
    test::the_month().char_res[1].miss_sp = 99;
    // Three gambles take six rolls. Week 3 has duties and takes none, and nobody else's orders
    // roll dice, so the whole queue is for character 2.
    for (int week = 0; week < 3; ++week) {
        guard.draws.push(test::draw_for(6, 2));
        guard.draws.push(test::draw_for(6, 5));
    }
    proc_week(test::the_month(), test::on_disk());
    EXPECT_EQ(test::the_month().char_res[1].gam_stakes, 400);
    EXPECT_EQ(test::the_month().char_res[1].gam_sp, 3 + 400 / 200);
    EXPECT_EQ(test::the_month().char_res[1].wk_cost[0], 100);
    EXPECT_EQ(test::the_month().char_res[1].wk_cost[1], 100);
    EXPECT_EQ(test::the_month().char_res[1].wk_cost[2], 0);
    EXPECT_EQ(test::the_month().char_res[1].wk_cost[3], 200);
    // Never caroused with her: the state the month end sees is the fresh -2.
    EXPECT_EQ(test::the_month().char_res[1].miss_sp, -2);
    EXPECT_EQ(test::the_month().char_res[1].miss_cost, 0);
    EXPECT_EQ(week_seen(test::the_month().charlist[1], 4), "Gamble 200Cr ");
    EXPECT_EQ(week_seen(test::the_month().charlist[0], 1), "Regimental Duties ");
    EXPECT_EQ(guard.draws.left(), 0u);
}

} // namespace
