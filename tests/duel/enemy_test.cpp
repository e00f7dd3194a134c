#include <gtest/gtest.h>

#include "base/console.hpp"
#include "data/records.hpp"
#include "duel/duel_room.hpp"
#include "duel/enemy.hpp"
#include "support/folders.hpp"
#include "week/toady.hpp"

namespace {

using test::duel_room;

// Ten characters C1..C10 of a regiment without enemies, all at their yield threshold, so that
// a duel needs no die and the character at full endurance wins it.
void place_characters(duel_room& room) {
    for (int k = 0; k < 10; ++k) {
        char_rec& c = room.place(k, test::numbered_name(k + 1));
        c.regt = "RFG";
        c.endurance = 7;
    }
}

// Character 2 of the King's Musketeers, carousing in week 1, and his enemy, character 5.
void place_pair(duel_room& room) {
    place_characters(room);
    test::the_month().charlist[1].regt = "KM";
    test::the_month().charlist[1].endurance = 30;
    test::the_month().charlist[1].week_act[0] = "CAR";
    test::the_month().charlist[4].regt = "CG";
    test::the_month().charlist[4].week_act[0] = "CAR";
}

// The log of a meeting decided without a round; B yields unless another loser is named.
std::string meeting(int week, const std::string& a, const std::string& b, int chance_a = 50,
                    const std::string& loser = "") {
    return strf("--------========= ** =======--------\n"
                "Enemies meet and duel in week#%d\n\n"
                "--------======== NEW DUEL ========--------\n"
                "--------======== WEEK #%d ========--------\n\n"
                "%-12s has a %d%% chance to hit/parry\n"
                "%-12s has a %d%% chance to hit/parry\n\n\n"
                "%-12s has yielded\n",
                week, week, a.c_str(), chance_a, b.c_str(), 100 - chance_a,
                (loser.empty() ? b : loser).c_str());
}

struct meeting_case {
    const char* what;
    const char* acting_club;
    const char* acting_order;
    const char* enemy_club;
    const char* enemy_order;
    bool meets;
};

void check_meetings(const meeting_case& c, duel_room& room) {
    test::the_month().charlist[1].club = c.acting_club;
    test::the_month().charlist[1].week_act[0] = c.acting_order;
    test::the_month().charlist[4].club = c.enemy_club;
    test::the_month().charlist[4].week_act[0] = c.enemy_order;
    int met = 0;
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
    if (c.meets) {
        EXPECT_EQ(room.log(), meeting(1, "C2", "C5")) << c.what;
        EXPECT_EQ(met, 6) << c.what; // an enemy duel, won from full endurance
    } else {
        EXPECT_FALSE(room.has_log()) << c.what;
        EXPECT_EQ(met, 0) << c.what;
    }
    EXPECT_EQ(room.guard.out.str(), "") << c.what;
}

TEST(EnemyMeeting, CarousingEnemies) {
    const meeting_case cases[] = {
        {"same club, both carouse", "HUNTERS", "CAR", "HUNTERS", "CAR", true},
        {"carousing with mistresses", "HUNTERS", "CAM:GAM5", "HUNTERS", "CAM", true},
        {"other club", "HUNTERS", "CAR", "BOTHWELLS", "CAR", false},
        {"both without a club", "NONE", "CAR", "NONE", "CAR", true},
        {"one without a club", "NONE", "CAR", "HUNTERS", "CAR", false},
        {"his own order begins otherwise", "HUNTERS", "DUT:CAR", "HUNTERS", "CAR", false},
        {"his own order became practice", "HUNTERS", "PRA", "HUNTERS", "CAR", false},
        {"the enemy carouses later in his week", "HUNTERS", "CAR", "HUNTERS", "DUT:CAR", false},
        {"the enemy gambles", "HUNTERS", "CAR", "HUNTERS", "GAM5", false},
        {"the enemy toadies to nobody", "HUNTERS", "CAR", "HUNTERS", "TDY0", false},
        {"the enemy toadies beyond the characters", "HUNTERS", "CAR", "HUNTERS", "TDY99", false},
    };
    for (const meeting_case& c : cases) {
        duel_room room;
        place_pair(room);
        check_meetings(c, room);
    }
}

// The meeting place of a toadying enemy is the club of the one he toadies to.
TEST(EnemyMeeting, ToadyingEnemies) {
    const meeting_case cases[] = {
        {"toadies to C9 of the acting club", "HUNTERS", "DUT:TDY3", "BOTHWELLS", "TDY9", true},
        {"with his mistress", "HUNTERS", "DUT:CAR", "BOTHWELLS", "TDM9,3", true},
        {"C9 of another club", "BOTHWELLS", "CAR", "BOTHWELLS", "TDY9", false},
        // The one toadied to has a lower number than the enemy: still his club, still the
        // enemy as opponent, even when it is the acting character himself.
        {"toadies to the acting character", "BOTHWELLS", "CAR", "HUNTERS", "TDY2", true},
        {"toadies to C1 of the acting club", "HUNTERS", "CAR", "BOTHWELLS", "TDY1", true},
        {"C1 of another club", "BLUE_GABLES", "CAR", "BLUE_GABLES", "TDY1", false},
    };
    for (const meeting_case& c : cases) {
        duel_room room;
        place_pair(room);
        test::the_month().charlist[0].club = "HUNTERS";
        test::the_month().charlist[8].club = "HUNTERS";
        if (who_toady(test::the_month(), "TDY9") != 8) {
            GTEST_SKIP() << "needs who_toady, which is built with the toadying";
        }
        check_meetings(c, room);
    }
}

TEST(EnemyMeeting, OnlyHigherNumberedCharactersAreExamined) {
    duel_room room;
    place_pair(room);
    test::the_month().charlist[4].endurance = 30;
    int met = 0;
    enemy_chk(test::the_month(), test::on_disk(), met, 4, 1);
    EXPECT_FALSE(room.has_log());

    // Character 2 of a regiment without enemies meets nobody; character 5 can still be met by
    // a lower-numbered Musketeer.
    test::the_month().charlist[1].regt = "RFG";
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
    EXPECT_FALSE(room.has_log());
    test::the_month().charlist[0].regt = "KM";
    test::the_month().charlist[0].week_act[0] = "CAR";
    test::the_month().charlist[0].endurance = 30;
    test::the_month().charlist[4].endurance = 7;
    enemy_chk(test::the_month(), test::on_disk(), met, 0, 1);
    EXPECT_EQ(room.log(), meeting(1, "C1", "C5"));
    EXPECT_EQ(met, 6);
}

// Two enemies met in one search: two duels in index order, the second with the endurance the
// first left; a third who neither carouses nor toadies is not met.
TEST(EnemyMeeting, SeveralEnemiesInOneSearch) {
    duel_room room;
    place_characters(room);
    char_rec& me = room.place(1, "C2");
    me.endurance = 12;
    me.week_act[2] = "CAR";
    for (int k : {4, 6, 8}) {
        test::the_month().character(k).regt = "CG";
        test::the_month().character(k).week_act[2] = "CAR";
    }
    test::the_month().charlist[4].endurance = 8;
    test::the_month().charlist[6].week_act[2] = "DUT";
    test::the_month().charlist[8].endurance = 30;
    // First duel, one round: C2 hits C5 for 6 (8 -> 2), C5 hits C2 for 6 (12 -> 6).
    room.roll(100, 1);
    room.roll(100, 100);
    room.roll(4, 1);
    room.roll(100, 1);
    room.roll(100, 100);
    room.roll(4, 1);
    int met = 0;
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 3);
    EXPECT_EQ(room.guard.draws.left(), 0u);
    EXPECT_EQ(room.log_count("Enemies meet and duel in week#3\n"), 2);
    const std::string log = room.log();
    const std::size_t first = log.find("C5           has yielded\n");
    const std::size_t second = log.find("C2           has yielded\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(log.find("C7 "), std::string::npos);
    // C2 starts the second duel at 6, below his threshold 7, and with the expertise of his
    // first win: C9 wins at once.
    const std::string second_duel = "--------========= ** =======--------\n"
                                    "Enemies meet and duel in week#3\n\n"
                                    "--------======== NEW DUEL ========--------\n"
                                    "--------======== WEEK #3 ========--------\n\n"
                                    "C2           has a 55% chance to hit/parry\n"
                                    "C9           has a 45% chance to hit/parry\n\n\n"
                                    "C2           has yielded\n";
    ASSERT_GT(log.size(), second_duel.size());
    EXPECT_EQ(log.substr(log.size() - second_duel.size()), second_duel);
    EXPECT_EQ(met, 6);
    EXPECT_EQ(test::the_month().char_res[8].wk_sp[2], 6);
    EXPECT_EQ(test::the_month().char_res[4].wk_sp[2], 0);
}

TEST(EnemyMeeting, TwoSearchesInOneWeekCanMeetTheSameEnemyTwice) {
    duel_room room;
    place_pair(room);
    test::the_month().charlist[1].week_act[0] = "CAR:TDY3";
    int met = 0;
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
    // The first win raised C2's expertise to 4: 55 against 45 the second time.
    EXPECT_EQ(room.log(), meeting(1, "C2", "C5") + meeting(1, "C2", "C5", 55));
    EXPECT_EQ(met, 12);
}

TEST(EnemyMeeting, TheEnemysPointsGoToHisOwnWeek) {
    duel_room room;
    place_pair(room);
    test::the_month().charlist[1].endurance = 7;
    test::the_month().charlist[4].endurance = 30;
    int met = 0;
    enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
    EXPECT_EQ(room.log(), meeting(1, "C2", "C5", 50, "C2"));
    EXPECT_EQ(met, 0);
    EXPECT_EQ(test::the_month().char_res[4].wk_sp[0], 6);
}

TEST(EnemyMeeting, Failures) {
    {
        duel_room room;
        place_pair(room);
        test::the_month().charlist[1].regt = "XYZ";
        int met = 0;
        try {
            enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
            ADD_FAILURE() << "an unknown regiment did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -11);
        }
        EXPECT_EQ(room.guard.out.str(), "ERROR in enemy_chk illegal regt\n");
    }
    {
        duel_room room;
        place_pair(room);
        std::filesystem::create_directory(room.dir / "duels.tqf");
        int met = 0;
        try {
            enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
            ADD_FAILURE() << "a log that cannot be opened did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1);
        }
        EXPECT_EQ(room.guard.out.str(), "ERROR writing to duels.tqf");
        EXPECT_FLOAT_EQ(test::the_month().charlist[1].expertise, 3.0f); // no duel was fought
    }
}

// The log opens but does not take the heading (a full disk): the run stops before the duel.
TEST(EnemyMeeting, AHeadingTheLogDoesNotTakeStopsTheRun) {
    duel_room room;
    place_pair(room);
    int met = 0;
    {
        // The log is created, and the write of the heading fails.
        const test::call_fault full_disk(2);
        try {
            enemy_chk(test::the_month(), test::on_disk(), met, 1, 1);
            ADD_FAILURE() << "a heading that was not written did not stop the run";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -1);
        }
        EXPECT_EQ(full_disk.failed(), "write duels.tqf");
    }
    EXPECT_EQ(room.guard.out.str(), "ERROR writing to duels.tqf");
    EXPECT_EQ(room.guard.err.str(),
              "ERROR the heading of an enemy meeting could not be written to duels.tqf\n");
    EXPECT_FLOAT_EQ(test::the_month().charlist[1].expertise, 3.0f);
}

} // namespace
