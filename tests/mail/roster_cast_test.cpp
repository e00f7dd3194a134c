// The roster follows the cast: a campaign by mail with four players whose game master retires
// one, adds a newcomer, takes the add back and makes it again, and renames one with turn-cast;
// then each player's letter with his right password is applied to his own character and no
// other, the retired player's password commands nobody, and the newcomer's letter is refused
// until his password is set. A roster that others can read, or that names characters the cast
// does not know, stops turn-mail before it reads a letter.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

using orders = std::vector<std::string>;

const std::string date = "Tue, 22 Mar 2033 08:00:00 +0000";

test::run_result cast(const fs::path& game, const std::vector<std::string>& args) {
    return test::run_program(game, TURN_CAST_EXE, args);
}

// The orders of every character file of the folder, by number.
std::map<int, orders> all_orders(const fs::path& game) {
    std::map<int, orders> found;
    for (int n = 1; fs::exists(game / ("char" + std::to_string(n) + ".tqf")); ++n) {
        found[n] = test::orders_of(game / ("char" + std::to_string(n) + ".tqf"));
    }
    return found;
}

std::string new_password(const fs::path& game, int number) {
    const test::run_result made =
        test::mail_run(game, {"roster", "password", std::to_string(number)});
    EXPECT_EQ(made.status, 0) << made.err;
    const std::string prefix = "the new password of character " + std::to_string(number) + ": ";
    EXPECT_TRUE(made.out.starts_with(prefix)) << made.out;
    return made.out.substr(prefix.size(), made.out.find('\n') - prefix.size());
}

// A game by mail whose letters go to a stand-in for sendmail, the March month played.
struct played_game {
    test::mail_game g{3, ""};
    played_game() {
        const fs::path fake = g.dir / "sendmail";
        test::write_file(fake, "#!/bin/sh\ncat >>\"$0.got\"\n");
        fs::permissions(fake, fs::perms::owner_all);
        g.write_settings("send_with = \"sendmail\"\nsendmail = \"" + fake.string() + "\"\n");
        const test::run_result played = test::run_with_input(g.game, TURN_EXE, {}, "");
        EXPECT_EQ(played.status, 0) << played.err;
        std::string control = test::read_file(g.game / "CTRL.TQF");
        control.replace(control.find("MAR "), 4, "APR ");
        test::write_file(g.game / "CTRL.TQF", control);
    }
};

TEST(RosterFollowsCast, EachPlayerCommandsHisOwnCharacterAfterEveryStepOfTurnCast) {
    played_game played;
    test::mail_game& g = played.g;
    // Four players: PIERRE (1), ARMAND (2), GASTON (3) and FRANCOIS (7), the last player.
    ASSERT_EQ(test::mail_run(g.game, {"roster", "add-address", "7", "player7@example.org"}).status,
              0);
    g.passwords[7] = new_password(g.game, 7);
    // The newcomer's file, made from RENE's (no mistress, no post) under a name of his own.
    std::string newcomer = test::read_file(g.game / "char6.tqf");
    newcomer.replace(newcomer.find("SOPHIE_MOREL   "), 15, "NINON_DE_LENCL ");
    newcomer.replace(newcomer.find("RENE_DUCLOS    "), 15, "NICOLAS_FOUQUET");
    const fs::path newcomer_file = g.dir / "nicolas.tqf";
    test::write_file(newcomer_file, newcomer);

    // ARMAND retires: FRANCOIS takes number 2, MAXIME (a non-player character) number 7.
    const test::run_result retired = cast(g.game, {"retire", "2"});
    ASSERT_EQ(retired.status, 0) << retired.err;
    EXPECT_NE(retired.out.find("roster.txt: the line of 2 ARMAND_DE_ROCHE goes"), std::string::npos)
        << retired.out;
    const std::string after_retire = test::read_file(g.game / "roster.txt");
    // The newcomer takes number 7, MAXIME goes to the end; taken back, and made again.
    ASSERT_EQ(cast(g.game, {"add", newcomer_file.string()}).status, 0);
    const std::string after_add = test::read_file(g.game / "roster.txt");
    ASSERT_EQ(cast(g.game, {"undo"}).status, 0);
    EXPECT_EQ(test::read_file(g.game / "roster.txt"), after_retire);
    ASSERT_EQ(cast(g.game, {"add", newcomer_file.string()}).status, 0);
    EXPECT_EQ(test::read_file(g.game / "roster.txt"), after_add);
    const test::run_result renamed = cast(g.game, {"rename", "3", "GASTON_LE_BRAVE"});
    ASSERT_EQ(renamed.status, 0) << renamed.err;
    struct stat st {};
    ASSERT_EQ(stat((g.game / "roster.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const test::run_result listed = test::mail_run(g.game, {"roster", "list"});
    EXPECT_EQ(listed.out, "  1 PIERRE_DU_VAL        password set player1@example.org\n"
                          "  2 FRANCOIS_VERNE       password set player7@example.org\n"
                          "  3 GASTON_LE_BRAVE      password set player3@example.org\n")
        << listed.err;

    const std::map<int, orders> before = all_orders(g.game);
    ASSERT_EQ(before.size(), 10u);
    const auto letter = [&](const std::string& name, const std::string& from, const std::string& id,
                            const std::string& body) {
        test::deliver(g.mailbox, name, test::letter_mail(from, id, date, body));
    };
    letter("1.pierre", "player1@example.org", "pierre@x",
           "character: PIERRE_DU_VAL\npassword: " + g.passwords[1] + "\nweek 1: CAR\n");
    letter("2.gaston", "player3@example.org", "gaston@x",
           "character: GASTON_LE_BRAVE\npassword: " + g.passwords[3] + "\nweek 2: CAR\n");
    letter("3.francois", "player7@example.org", "francois@x",
           "character: FRANCOIS_VERNE\npassword: " + g.passwords[7] + "\nweek 3: CAR\n");
    // The retired player, by the number he had and by his old name.
    letter("4.armand", "player2@example.org", "armand-number@x",
           "character: 2\npassword: " + g.passwords[2] + "\nweek 4: CAR\n");
    letter("5.armand", "player2@example.org", "armand-name@x",
           "character: ARMAND_DE_ROCHE\npassword: " + g.passwords[2] + "\nweek 4: CAR\n");
    // The newcomer, with FRANCOIS's password as the one number 7 had.
    letter("6.nicolas", "nicolas@example.org", "nicolas-early@x",
           "character: NICOLAS_FOUQUET\npassword: " + g.passwords[7] + "\nweek 1: CAM\n");
    const test::run_result first = test::mail_run(g.game);
    EXPECT_LE(first.status, 1) << first.out << first.err;
    EXPECT_TRUE(fs::is_empty(g.mailbox / "new")) << first.out << first.err;

    std::map<int, orders> expected = before;
    expected[1][0] = "CAR";
    expected[3][1] = "CAR";
    expected[2][2] = "CAR";
    EXPECT_EQ(all_orders(g.game), expected) << first.out << first.err;
    for (const char* id : {"armand-number@x", "armand-name@x", "nicolas-early@x"}) {
        const std::size_t at = first.out.find(id);
        ASSERT_NE(at, std::string::npos) << first.out;
        const std::string verdict = first.out.substr(at, first.out.find('\n', at) - at);
        EXPECT_TRUE(verdict.find("refused") != std::string::npos ||
                    verdict.find("names no character") != std::string::npos)
            << verdict;
    }

    // His password set, the newcomer's letter is applied to his character alone.
    ASSERT_EQ(test::mail_run(g.game, {"roster", "add-address", "7", "nicolas@example.org"}).status,
              0);
    const std::string nicolas = new_password(g.game, 7);
    letter("7.nicolas", "nicolas@example.org", "nicolas@x",
           "character: NICOLAS_FOUQUET\npassword: " + nicolas + "\nweek 1: CAM\n");
    const test::run_result second = test::mail_run(g.game);
    EXPECT_LE(second.status, 1) << second.out << second.err;
    expected[7][0] = "CAM";
    EXPECT_EQ(all_orders(g.game), expected) << second.out << second.err;
}

TEST(RosterFollowsCast, ARosterOthersCanReadIsRefusedAndLeftAsItIs) {
    test::mail_game g(1, "");
    test::deliver(
        g.mailbox, "1",
        test::letter_mail(g.addresses[1], "one@x", date,
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    const fs::path roster = g.game / "roster.txt";
    const std::string bytes = test::read_file(roster);
    for (const fs::perms loose : {fs::perms::group_read, fs::perms::others_read,
                                  fs::perms::group_write, fs::perms::others_write}) {
        SCOPED_TRACE(static_cast<unsigned>(loose));
        fs::permissions(roster, fs::perms::owner_read | fs::perms::owner_write | loose);
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {}, {"remind"}, {"roster", "list"}, {"roster", "password", "1"}}) {
            const test::run_result run = test::mail_run(g.game, args);
            EXPECT_EQ(run.status, 2) << run.out << run.err;
            EXPECT_NE(run.err.find("ERROR roster.txt can be read or written by others than its "
                                   "owner"),
                      std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find("chmod 600 roster.txt"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
        EXPECT_EQ(test::maildir_messages(g.mailbox).size(), 1u);
        EXPECT_FALSE(fs::is_empty(g.mailbox / "new"));
        EXPECT_EQ(test::read_file(roster), bytes);
        EXPECT_NE(static_cast<unsigned>(fs::status(roster).permissions() & loose), 0u);
    }
    fs::permissions(roster, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_LE(test::mail_run(g.game).status, 1);
    EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
}

TEST(RosterFollowsCast, ARosterTheCastDoesNotKnowStopsTurnMailUntilMended) {
    test::mail_game g(2, "");
    const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
    struct inconsistent_case {
        const char* what;
        std::string roster;
        std::string says; // the ERROR line starts so
        int drop;         // the number whose lines the mend drops
    };
    const inconsistent_case cases[] = {
        {"a number beyond the cast", "1 PIERRE_DU_VAL - a@example.org\n11 - k@example.org\n",
         "ERROR roster.txt:2: the line of character 11 is for no character of the folder: "
         "CTRL.TQF counts 10 characters, and char11.tqf is none of them; turn-mail roster drop "
         "11",
         11},
        {"another character's name", "2 PIERRE_DU_VAL " + hash + " a@example.org\n",
         "ERROR roster.txt:1: the line of character 2 names PIERRE_DU_VAL, but char2.tqf is "
         "ARMAND_DE_ROCHE (PIERRE_DU_VAL is char1.tqf now); turn-mail roster drop 2",
         2},
        {"a retired character's name", "# x\n2 MAXIME_LE_VIEUX - a@example.org\n",
         "ERROR roster.txt:2: the line of character 2 names MAXIME_LE_VIEUX, but char2.tqf is "
         "ARMAND_DE_ROCHE; turn-mail roster drop 2",
         2},
        {"two lines of one number", "1 - a@example.org\n1 - b@example.org\n",
         "ERROR roster.txt:2: a second line for character 1 (char1.tqf): line 1 is his "
         "already; turn-mail roster drop 1",
         1},
        {"two lines of one name",
         "1 PIERRE_DU_VAL - a@example.org\n3 PIERRE_DU_VAL - b@example.org\n",
         "ERROR roster.txt:2: the line of character 3 names PIERRE_DU_VAL, but char3.tqf is", 3},
    };
    test::deliver(
        g.mailbox, "1",
        test::letter_mail(g.addresses[1], "one@x", date,
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    const std::string good = test::read_file(g.game / "roster.txt");
    for (const inconsistent_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::write_file(g.game / "roster.txt", c.roster);
        fs::permissions(g.game / "roster.txt", fs::perms::owner_read | fs::perms::owner_write);
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{}, {"remind"}, {"--dry-run"}}) {
            const test::run_result run = test::mail_run(g.game, args);
            EXPECT_EQ(run.status, 2);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            // A number the folder does not have gets no address or password again.
            EXPECT_EQ(run.err.find("add-address " + std::to_string(c.drop)) == std::string::npos,
                      c.drop == 11)
                << run.err;
            EXPECT_NE(run.err.find("nothing was read or sent"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
        EXPECT_FALSE(fs::is_empty(g.mailbox / "new"));
        EXPECT_FALSE(fs::exists(g.game / "outbox"));
        // The roster's own commands still run, so that the game master can mend it.
        const test::run_result list = test::mail_run(g.game, {"roster", "list"});
        EXPECT_EQ(list.status, 0) << list.err;
        const test::run_result dropped =
            test::mail_run(g.game, {"roster", "drop", std::to_string(c.drop)});
        EXPECT_EQ(dropped.status, 0) << dropped.err;
        EXPECT_NE(dropped.out.find("no longer work"), std::string::npos) << dropped.out;
        const test::run_result mended = test::mail_run(g.game, {"--dry-run"});
        EXPECT_EQ(mended.err.find("ERROR roster.txt"), std::string::npos) << mended.err;
        EXPECT_EQ(mended.status, 0) << mended.err;
    }
    // The line another man's name took: dropped, it is gone, the other lines kept and named.
    test::write_file(g.game / "roster.txt",
                     "# mine\n1 " + hash + " a@example.org\n9 - n@example.org\n# end\n");
    fs::permissions(g.game / "roster.txt", fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_EQ(test::mail_run(g.game, {"roster", "drop", "9"}).status, 0);
    EXPECT_EQ(test::read_file(g.game / "roster.txt"),
              "# turn-mail's roster: character number, name, password hash (- for none), the "
              "player's addresses\n# mine\n1 PIERRE_DU_VAL " +
                  hash + " a@example.org\n# end\n");
    const test::run_result none = test::mail_run(g.game, {"roster", "drop", "9"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "character 9 has no line in roster.txt; nothing was changed\n");
    test::write_file(g.game / "roster.txt", good);
    fs::permissions(g.game / "roster.txt", fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
