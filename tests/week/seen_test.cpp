#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "court/court.hpp"
#include "data/rules.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"
#include "week/orders.hpp"
#include "week/toady.hpp"
#include "week/week.hpp"

namespace {

// Character 2 plays his week 1 between character 1, whose week is over, and character 3, whose
// week is still to come. What each handler of character 2 finds in the other's week decides
// toadying points, a courting rival and a chance meeting (which reads the first word).
TEST(WeekSeen, AHandlerSeesTheDescriptionOfALowerNumberAndTheOrderOfAHigher) {
    const struct {
        const char* what;
        int other; // index of the character looked at: 0 is played, 2 is not
        const char* order;
        int courting_draws; // the lower one courting rolls the courting die once
        const char* seen;   // the whole week as every handler and both sheets read it
        const char* first;  // its first word, as the meetings and the rival search read it
        int toady_gain;     // what tdy_chk credits character 2 for toadying to him
        int rival;          // whom who_else finds courting MARIE in week 1
    } cases[] = {
        {"a lower number toadying back", 0, "TDY2", 0, "Toadying with C2 ", "Toadying", 0, -1},
        {"a higher number toadying back", 2, "TDY2", 0, "TDY2", "TDY2", 1, -1},
        {"a lower number courting", 0, "COU_MARIE", 1, "Courting MARIE ", "Courting", 0, -1},
        {"a higher number courting", 2, "COU_MARIE", 0, "COU_MARIE", "COU_MARIE", 0, 2},
        {"a lower number carousing and toadying", 0, "CAR:TDY2", 0, "Carousing Toadying with C2 ",
         "Carousing", 0, -1},
        {"a higher number carousing and toadying", 2, "CAR:TDY2", 0, "CAR:TDY2", "CAR:TDY2", 1, -1},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        month_state& month = test::the_month();
        month.totnum = 3;
        month.pcnum = 3;
        for (std::size_t k = 0; k < 3; ++k) {
            month.charlist[k] = test::sample_character("C" + std::to_string(k + 1));
        }
        month.ladynum = 1;
        month.misses[0] = lady_rec{"MARIE", 4, 0, 0, 0, "NONE"};
        char_rec& other = month.charlist[static_cast<std::size_t>(c.other)];
        other.week_act[0] = c.order;
        for (int n = 0; n < c.courting_draws; ++n) {
            guard.draws.push(test::draw_for(courting_die, 1));
        }
        get_act(month, test::on_disk(), 0, 1); // the week of character 1 is over

        EXPECT_EQ(week_seen(other, 1), c.seen) << c.what;
        EXPECT_EQ(wk_act(month, c.other, 1), c.first) << c.what;
        int cost = 0;
        int sp = 0;
        tdy_chk(month, c.other, 1, 1, cost, sp);
        EXPECT_EQ(sp, c.toady_gain) << c.what;
        EXPECT_EQ(who_else(month, "MARIE", 1, 1), c.rival) << c.what;
        // Whatever the week shows, the order stays as it was read.
        EXPECT_EQ(other.week_act[0], c.order) << c.what;
        EXPECT_EQ(other.week_desc[0].has_value(), c.other == 0) << c.what;
        EXPECT_EQ(guard.draws.left(), 0u) << c.what;
    }
}

// Over the whole week every character's week shows its description, and the orders stay.
TEST(WeekSeen, AfterTheWeekEveryWeekShowsItsDescription) {
    test::state_guard guard;
    month_state& month = test::the_month();
    month.totnum = 3;
    month.pcnum = 3;
    const std::vector<std::string> orders{"TDY3", "CAR", "TDY1"};
    for (std::size_t k = 0; k < 3; ++k) {
        month.charlist[k] = test::sample_character("C" + std::to_string(k + 1));
        month.charlist[k].week_act[0] = orders[k];
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(month.charlist[static_cast<std::size_t>(i)].week_desc[0].has_value());
        get_act(month, test::on_disk(), i, 1);
    }
    const std::vector<std::string> seen{"Toadying with C3 ", "Carousing ", "Toadying with C1 "};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(week_seen(month.charlist[k], 1), seen[k]) << k;
        EXPECT_EQ(month.charlist[k].week_act[0], orders[k]) << k;
        EXPECT_EQ(week_seen(month.charlist[k], 2), "DUT") << "week 2 is still to come";
    }
    // Character 1 saw character 3's order TDY1 and gained; character 3 saw "Toadying with C1 ".
    EXPECT_EQ(month.char_res[0].wk_sp[0], 1 + 1);
    EXPECT_EQ(month.char_res[2].wk_sp[0], 1);
}

} // namespace
