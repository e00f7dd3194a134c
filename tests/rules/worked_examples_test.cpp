// The worked examples of docs/rules.md, played by the program with the dice they name.
#include <gtest/gtest.h>

#include "accounts/house.hpp"
#include "accounts/monthly.hpp"
#include "accounts/results.hpp"
#include "court/court.hpp"
#include "data/records.hpp"
#include "duel/duel.hpp"
#include "duel/duel_room.hpp"
#include "support/folders.hpp"
#include "week/actions.hpp"
#include "week/toady.hpp"
#include "week/week.hpp"

namespace {

using test::duel_room;

// Captain Pierre du Val of the rulebook: KM captain, SL 7, HUNTERS, house 2, SIR.
char_rec& place_pierre(duel_room& room) {
    // The reference points into the month's own record, so later changes by a test or by the rules
    // are seen on both sides.
    char_rec& pierre = room.place(0, "PIERRE_DU_VAL");
    pierre.sl = 7;
    pierre.consp = 1;
    pierre.strength = 14;
    pierre.constitution = 12;
    pierre.endurance = 168;
    pierre.expertise = 6.5f;
    pierre.allowance = 20;
    pierre.wealth = 480;
    pierre.house = 2;
    pierre.title = "SIR";
    pierre.mid1 = 2;
    return pierre;
}

// Adds a lady in the next free slot and counts her in ladynum. Call it after the duel_room is set
// up; the first lady then stands in slot 0, where the courting example reads her back as
// misses[0].
lady_rec& place_lady(const std::string& name, int sl, const std::string& suitor) {
    lady_rec& lady = test::the_month().lady(test::the_month().ladynum++);
    lady.lname = name;
    lady.lady_sl = sl;
    lady.suitor = suitor;
    return lady;
}

TEST(WorkedExamples, ACaptainsApril) {
    duel_room room; // no dice scripted: a single roll fails the test
    char_rec& pierre = place_pierre(room);
    pierre.mistress = "MARIE";
    pierre.week_act = {"CAR", "CAM", "DUT", "PRA"};
    place_lady("MARIE", 8, "PIERRE_DU_VAL");
    test::the_month().game_month = "APR";
    test::the_month().game_year = 1632;

    // The order matters: the weeks are played on the prepared month, the totals are then applied
    // to the character, and the sheet comes last because it must show the new social level.
    init_proc(test::the_month());
    proc_week(test::the_month(), test::on_disk());
    apply_month_totals(test::the_month());
    dump_results(test::the_month(), test::on_disk());

    const res_rec& r = test::the_month().char_res[0];
    EXPECT_EQ(r.supp_cost, -21);
    EXPECT_EQ(r.supp_sp, 1);
    EXPECT_EQ(r.rank_cost, 16);
    EXPECT_EQ(r.rank_sp, 7);
    EXPECT_EQ(r.club_cost, -20);
    EXPECT_EQ(r.club_sp, 6);
    EXPECT_EQ(r.horse_cost, -5);
    EXPECT_EQ(r.house_cost, -4);
    EXPECT_EQ(r.house_sp, 4);
    EXPECT_EQ(r.title_cost, 0);
    EXPECT_EQ(r.mid_sp, 2);
    EXPECT_EQ(r.miss_cost, 1);
    EXPECT_EQ(r.miss_sp, 2);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas. The entries follow week_act: CAR, CAM, DUT, PRA.
    EXPECT_EQ(r.wk_cost, (std::array<int, 4>{-7, -15, 0, 0}));
    EXPECT_EQ(r.wk_sp, (std::array<int, 4>{1, 1, 0, 0}));
    // The costs above add up to -55, and the remaining 20 equals the allowance: -55 + 20 = -35.
    // Wealth follows as 480 - 35 = 445.
    EXPECT_EQ(r.tot_cost, -35);
    // 1 + 7 + 6 + 4 + 2 + 2 from the monthly items and 1 + 1 from the weeks make 24.
    EXPECT_EQ(r.tot_sp, 24);
    EXPECT_EQ(pierre.sl, 8);
    EXPECT_EQ(pierre.wealth, 445);
    EXPECT_FLOAT_EQ(pierre.expertise, 6.75f);
    // File numbers start at 1, so the character in slot 0 has char1.res.
    const std::string sheet = test::read_file(room.dir / "char1.res");
    EXPECT_NE(sheet.find(std::string(50, ' ') + " -35         24\n"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("Current Social Level =  8\n"), std::string::npos) << sheet;
}

TEST(WorkedExamples, RentsInMarch) {
    duel_room room;
    char_rec& pierre = place_pierre(room);
    test::the_month().game_month = "MAR";
    // Four dice are scripted, and the check of left() at the end proves that all of them were
    // thrown. They add up to 3 + 4 + 2 + 5 = 14; with the -4 the same house costs in April, that
    // gives 10.
    for (int roll : {3, 4, 2, 5}) {
        room.roll(6, roll);
    }
    int cost = 0;
    int sp = 0;
    do_house(test::the_month(), cost, sp, 0);
    EXPECT_EQ(cost, 10);
    EXPECT_EQ(sp, 4);
    EXPECT_EQ(pierre.house, 2);
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

TEST(WorkedExamples, AnEveningAtTheTables) {
    struct row {
        int bank;
        int his;
        int money;
    };
    // The bank throws first. A higher bank loses him the stake of 100, a lower one wins it, and a
    // tie costs half, 50.
    for (const row& r : {row{5, 2, -100}, row{2, 5, 100}, row{3, 3, -50}}) {
        duel_room room;
        place_pierre(room);
        room.roll(6, r.bank);
        room.roll(6, r.his);
        int cost = 0;
        int sp = 0;
        gamble(test::the_month(), cost, sp, 0, "GAM100");
        EXPECT_EQ(cost, r.money) << r.bank << " and " << r.his;
        EXPECT_EQ(test::the_month().char_res[0].gam_sp, r.money > 0 ? 1 : -1)
            << r.bank << " and " << r.his;
        // The points of a throw go to gam_sp in the result record; the caller's sp stays as it
        // was.
        EXPECT_EQ(sp, 0);
    }
    duel_room room;
    char_rec& gambler = room.place(0, "GAMBLER");
    gambler.club = "BLUE_GABLES";
    // tot_gam works from the month's summed stakes and needs no dice, so none are scripted in this
    // fresh room.
    test::the_month().char_res[0].gam_stakes = 740;
    tot_gam(test::the_month(), 0);
    EXPECT_EQ(test::the_month().char_res[0].gam_sp, 3);
}

TEST(WorkedExamples, ToadyingUpAndDown) {
    struct row {
        int own_sl;
        int partner_sl;
        int sp;
    };
    // Toadying to someone higher earns 1 plus the gap: 5 to 9 gives 1 + 4 = 5. Downwards the loss
    // is 2 although the gap is 9: 1 - 2 = -1.
    for (const row& r : {row{5, 9, 1 + 4}, row{12, 3, 1 - 2}}) {
        duel_room room;
        // Eight characters are needed because TDY8 names the eighth, in slot 7.
        for (int k = 0; k < 8; ++k) {
            room.place(k, test::numbered_name(k + 1));
        }
        test::the_month().charlist[2].sl = r.own_sl;
        test::the_month().charlist[7].sl = r.partner_sl;
        // Each names the other in the same week. Action numbers count from 1 and slots from 0, so
        // TDY3 means slot 2.
        test::the_month().charlist[2].week_act[0] = "TDY8";
        test::the_month().charlist[7].week_act[0] = "TDY3";
        int cost = 0;
        int sp = 0;
        do_week(test::the_month(), test::on_disk(), 2, 1, "TDY8", cost, sp);
        EXPECT_EQ(sp, r.sp) << r.own_sl << " and " << r.partner_sl;
        EXPECT_EQ(cost, -r.own_sl);
    }
}

TEST(WorkedExamples, ADuel) {
    // The same fight with the same dice is played twice; the regiment alone changes, and with it
    // the points, 3 or 6.
    for (const char* bastiens_regiment : {"KM", "CG"}) {
        duel_room room;
        char_rec& armand = room.place(0, "ARMAND");
        armand.expertise = 8.5f;
        armand.strength = 10;
        armand.constitution = 10;
        armand.endurance = 100;
        char_rec& bastien = room.place(1, "BASTIEN");
        bastien.regt = bastiens_regiment;
        bastien.expertise = 5.0f;
        bastien.strength = 8;
        bastien.constitution = 8;
        bastien.endurance = 30;
        // The dice must stand in the order the duel throws them. 40 is within Armand's 65%, 90 is
        // beyond Bastien's 35%, so the blow lands. Bastien still strikes back in that round, but
        // 80 misses, and Armand therefore throws no parry.
        room.roll(100, 40); // Armand's attack
        room.roll(100, 90); // Bastien's parry
        room.roll(4, 4);    // the damage
        room.roll(100, 80); // Bastien's attack
        int sp = 0;
        do_duel(test::the_month(), test::on_disk(), sp, 0, 1, 1);
        const bool enemies = std::string(bastiens_regiment) == "CG";
        EXPECT_EQ(sp, enemies ? 6 : 3);
        // 30 - 40 points of damage; endurance may go below zero.
        EXPECT_EQ(bastien.endurance, -10);
        EXPECT_EQ(armand.endurance, 100);
        // The winner gains a full point, 8.5 to 9.5, while the loser's expertise stays.
        EXPECT_FLOAT_EQ(armand.expertise, 9.5f);
        EXPECT_FLOAT_EQ(bastien.expertise, 5.0f);
        EXPECT_EQ(room.guard.draws.left(), 0u);
        const std::string log = room.log();
        EXPECT_NE(log.find("ARMAND       has a 65% chance to hit/parry\n"
                           "BASTIEN      has a 35% chance to hit/parry\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("ARMAND       has hit doing 40 pts of damage on BASTIEN     's right "
                           "arm\nBASTIEN      misses ARMAND      \n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(room.log_count("Starting round"), 1);
        EXPECT_NE(log.find("BASTIEN      has yielded\n"), std::string::npos);
    }
}

TEST(WorkedExamples, CourtingWithEffort) {
    duel_room room;
    char_rec& pierre = place_pierre(room);
    pierre.sl = 9;
    pierre.week_act[0] = "CAR:COU_MARIE+2";
    place_lady("MARIE", 5, "NONE");
    room.roll(6, 3);
    // cost and sp are running totals that court() adds to: it takes 36 more here, -9 - 36 = -45,
    // and leaves sp alone.
    int cost = -9; // the evening out earlier that week
    int sp = 1;
    court(test::the_month(), test::on_disk(), cost, sp, 0, 1, "COU_MARIE+2");
    EXPECT_EQ(cost, -45);
    EXPECT_EQ(sp, 1);
    // Success is recorded on both sides, in his record and in the lady's.
    EXPECT_EQ(pierre.mistress, "MARIE");
    EXPECT_EQ(test::the_month().misses[0].suitor, "PIERRE_DU_VAL");
    EXPECT_EQ(room.guard.draws.left(), 0u);
}

} // namespace
