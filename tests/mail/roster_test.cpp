// The roster: addresses and passwords set by the game master's commands, only the hash kept,
// the file readable by its owner alone; a malformed roster stops every run that needs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mail/mail_game.hpp"
#include "mail/roster.hpp"

namespace fs = std::filesystem;

namespace {

TEST(MailRoster, CommandsKeepOnlyTheHashAndListWithoutIt) {
    test::mail_game g(2, "");
    const std::string roster = test::read_file(g.game / "roster.txt");
    for (const auto& [n, password] : g.passwords) {
        EXPECT_EQ(roster.find(password), std::string::npos) << "the password is stored";
        // The length is fixed, and the reset further down counts on it when it cuts the new
        // password out of the output.
        EXPECT_EQ(password.size(), 23u) << password;
    }
    EXPECT_NE(g.passwords[1], g.passwords[2]);
    struct stat st {};
    ASSERT_EQ(stat((g.game / "roster.txt").c_str(), &st), 0);
    // The mask 077 keeps the rights of group and others: mode 0600 gives 0, while 0640 would give
    // 040 and fail.
    EXPECT_EQ(st.st_mode & 077, 0u);

    const test::run_result list = test::mail_run(g.game, {"roster", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, "  1 PIERRE_DU_VAL        password set player1@example.org\n"
                        "  2 ARMAND_DE_ROCHE      password set player2@example.org\n");
    EXPECT_EQ(list.out.find("argon2"), std::string::npos);

    // A second address, and a new password that replaces the old one.
    EXPECT_EQ(
        test::mail_run(g.game, {"roster", "add-address", "2", "armand@work.example.org"}).status,
        0);
    const test::run_result reset = test::mail_run(g.game, {"roster", "password", "2"});
    ASSERT_EQ(reset.status, 0);
    // The password is the last word printed: the text after the last space, cut to 23 characters
    // so that the line end is left off.
    const std::string fresh = reset.out.substr(reset.out.rfind(' ') + 1, 23);
    test::state_guard guard;
    // read_roster is given no path, so the game has to be entered before it is called.
    test::enter(g.game);
    mail::roster r;
    std::string why;
    ASSERT_TRUE(mail::read_roster(r, why)) << why;
    ASSERT_NE(r.find(2), nullptr);
    EXPECT_TRUE(mail::password_matches(r.find(2)->hash, fresh));
    EXPECT_FALSE(mail::password_matches(r.find(2)->hash, g.passwords[2]));
    // An empty password must not match a hash that is set.
    EXPECT_FALSE(mail::password_matches(r.find(2)->hash, ""));
    EXPECT_EQ(r.find(2)->addresses,
              (std::vector<std::string>{"player2@example.org", "armand@work.example.org"}));
    // The address is looked up without regard to case: the roster holds it in small letters.
    EXPECT_EQ(r.numbers_of("PLAYER2@example.org"), std::vector<int>{2});
}

TEST(MailRoster, WrongCommandsAndMalformedRostersAreRefused) {
    test::mail_game g(1, "");
    struct command_case {
        std::vector<std::string> args;
        const char* says;
    };
    const command_case commands[] = {
        {{"roster", "add-address", "1", "not an address"}, "is no mail address"},
        {{"roster", "add-address", "1", "a@b>,c@d"}, "is no mail address"},
        {{"roster", "password", "99"}, "N a character's file number"},
        {{"roster", "password", "42"}, "char42.tqf cannot be read"},
        {{"roster", "password", "50"}, "char50.tqf cannot be read"},
        {{"roster", "password", "51"}, "N a character's file number"},
        {{"roster", "add-address", "1", std::string(243, 'a') + "@example.org"},
         "is no mail address"},
        {{"roster", "password", "-1"}, "N a character's file number"},
        {{"roster", "forget", "1"}, "list, add-address N ADDRESS, password N or drop N"},
    };
    const std::string before = test::read_file(g.game / "roster.txt");
    for (const command_case& c : commands) {
        const test::run_result run = test::mail_run(g.game, c.args);
        EXPECT_EQ(run.status, 2) << c.args[1];
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(test::read_file(g.game / "roster.txt"), before);
    // The longest address a mail server takes.
    const std::string longest = std::string(242, 'a') + "@example.org";
    EXPECT_EQ(test::mail_run(g.game, {"roster", "add-address", "1", longest}).status, 0);
    EXPECT_NE(test::read_file(g.game / "roster.txt").find(" " + longest + "\n"), std::string::npos);

    const char* const malformed[] = {
        "x $argon2id$v=19 a@b.org\n",
        "1 secret a@b.org\n",
        "1 - a@b.org\n1 - c@d.org\n",
        "1 - not-an-address\n",
    };
    for (const char* text : malformed) {
        test::write_file(g.game / "roster.txt", text);
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_NE(run.err.find("ERROR roster.txt:"), std::string::npos) << run.err;
    }
}

} // namespace
