// The players' mail read from Dovecot over IMAP with STARTTLS and a login: each message marked
// only once its letter is recorded, none read twice, a server that is down or refuses the login
// changing nothing.
#include <gtest/gtest.h>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

// The lines carry no table heading, so they belong straight after settings_head(), whose text ends
// inside the [mail] table. The login's password is not written here: mail_run passes it in the
// environment.
std::string imap_settings(int port) {
    return "imap = \"imap://127.0.0.1:" + std::to_string(port) + "/INBOX\"\nimap_user = \"gm\"\n";
}

// Takes the maildir line out of the head, so that IMAP is the one mail source the settings name,
// and appends rest in the still open [mail] table. The + 1 removes the line break too, so no blank
// line stays behind. The head must hold the key: with at equal to npos, erase would throw.
std::string without_maildir(const test::mail_game& g, const std::string& rest) {
    std::string head = g.settings_head();
    const std::size_t at = head.find("maildir = ");
    head.erase(at, head.find('\n', at) - at + 1);
    return head + rest;
}

// Runs turn-mail twice against one mailbox. The first run must apply two letters and record the
// bounce without an answer; the second must leave the log as it is and print nothing.
TEST(MailImap, LettersAreReadMarkedAndNeverReadTwice) {
    // GTEST_SKIP returns from the test body, so this stands before any folder, certificate or
    // server is made.
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    test::mail_game g(2, "");
    test::make_certificate(g.dir.path());
    test::imap_server imap(g.dir.path());
    // The settings are written after the server is started, because its port is known only then.
    test::write_file(g.game / "campaign.toml", without_maildir(g, imap_settings(imap.port())));
    imap.deliver("1.letter", test::letter_mail(
                                 g.addresses[1], "i1@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                                 "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    imap.deliver("2.letter", test::letter_mail(
                                 g.addresses[2], "i2@x", "Mon, 21 Mar 2033 09:01:00 +0000",
                                 "character: 2\npassword: " + g.passwords[2] + "\nweek 2: CAR\n"));
    imap.deliver("3.bounce", test::letter_mail("MAILER-DAEMON@example.org", "i3@x",
                                               "Mon, 21 Mar 2033 09:02:00 +0000", "failed\n"));
    const test::run_result first = test::mail_run(g.game);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    // The orders are indexed from week 1, so front() is week 1 and [1] is week 2, the weeks the
    // two letters name.
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "DUT");
    EXPECT_EQ(test::orders_of(g.game / "char2.tqf")[1], "CAR");
    const std::string log = test::read_file(g.game / "history/mail/log.txt");
    // The tabs and the final line break pin whole fields: id, sender, character, month, result. A
    // longer id or another result would not match.
    EXPECT_NE(log.find("\ti1@x\tplayer1@example.org\t1\t1632-MAR\tapplied\n"), std::string::npos)
        << log;
    // The sender is expected in lower case although the header has capitals, and a dash stands
    // where the character number would be. The pattern stops after "not answered", so whatever
    // follows is free.
    EXPECT_NE(log.find("\ti3@x\tmailer-daemon@example.org\t-\t1632-MAR\tnot answered"),
              std::string::npos)
        << log;
    // Every message is marked on the server: seen, with our keyword.
    EXPECT_TRUE(fs::is_empty(imap.maildir() / "new"));
    for (const auto& entry : fs::directory_iterator(imap.maildir() / "cur")) {
        // A Maildir name keeps its flags behind ":2,", as in "x:2,S". The search for S starts
        // there, so a capital S earlier in the name does not count; a name without ":2," makes
        // substr throw, which fails the test too.
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.substr(name.find(":2,")).find('S'), std::string::npos) << name;
    }
    // A second run reads nothing again.
    const test::run_result second = test::mail_run(g.game);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(test::read_file(g.game / "history/mail/log.txt"), log);
    EXPECT_EQ(second.out, "");
}

// Two failures in a row, first no server and then a refused login, are held against one snapshot
// of the game folder. A third run with the right password shows that the letter was still waiting.
TEST(MailImap, AServerDownOrALoginRefusedChangesNothing) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    test::mail_game g(1, "");
    test::make_certificate(g.dir.path());
    // Taken before the first run, so the comparison further down covers both failures together.
    const auto before = test::folder_contents(g.game);
    {
        test::write_file(g.game / "campaign.toml",
                         without_maildir(g, imap_settings(test::free_port())));
        const test::run_result down = test::mail_run(g.game);
        EXPECT_EQ(down.status, 1);
        EXPECT_NE(down.err.find("ERROR the IMAP server: "), std::string::npos) << down.err;
        EXPECT_NE(down.err.find("no mail was read"), std::string::npos) << down.err;
    }
    test::imap_server imap(g.dir.path());
    test::write_file(g.game / "campaign.toml", without_maildir(g, imap_settings(imap.port())));
    imap.deliver("1.letter", test::letter_mail(
                                 g.addresses[1], "i1@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                                 "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    // The empty list keeps turn-mail without arguments; the last value replaces the IMAP password
    // and leaves the SMTP one at its default.
    const test::run_result refused = test::mail_run(g.game, {}, "smtp-secret", "not-it");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("ERROR the IMAP server: "), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("not-it"), std::string::npos) << "the password is shown";
    // campaign.toml is named as the exception because the test itself rewrites it between the
    // runs.
    EXPECT_EQ(test::differences(before, test::folder_contents(g.game), "campaign.toml"),
              std::vector<std::string>{});
    // A message still in new/ has not been taken up by the refused run, so a later run can find
    // it.
    EXPECT_FALSE(fs::is_empty(imap.maildir() / "new"));
    // With the right password the letter comes in after all.
    EXPECT_EQ(test::mail_run(g.game).status, 0);
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "DUT");
}

// A proxy breaks the connection during the second of two letters. The first must be applied and
// stay applied, the second must change nothing until a run with a whole connection reads it.
TEST(MailImap, AFetchCutOffInTheMiddleLeavesThatMessageForTheNextRun) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    test::mail_game g(2, "");
    test::make_certificate(g.dir.path());
    test::imap_server imap(g.dir.path());
    imap.deliver("1.small", test::letter_mail(
                                g.addresses[1], "small@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                                "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    // The second letter carries a long signature: its fetch is what the cut falls in.
    imap.deliver("2.large",
                 test::letter_mail(g.addresses[2], "large@x", "Mon, 21 Mar 2033 09:01:00 +0000",
                                   "character: 2\npassword: " + g.passwords[2] +
                                       "\nweek 2: CAR\n-- \n" + std::string(60000, 'x') + "\n"));
    {
        // The limit of 30000 lies well below the 60000 filler characters of the second letter and
        // well above the size of the first, so the small letter gets through whole.
        test::cut_proxy cut(g.dir.path(), imap.port(), 30000);
        // turn-mail is given the proxy's port here; the server's own port comes back in the
        // settings for the second run.
        test::write_file(g.game / "campaign.toml", without_maildir(g, imap_settings(cut.port())));
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("1 message read, the rest waits for the next run"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "DUT");
    // DUT is what the example campaign already has for week 2 of this character. The letter asks
    // for CAR, so the value tells whether the broken letter was applied.
    EXPECT_EQ(test::orders_of(g.game / "char2.tqf")[1], "DUT");
    test::write_file(g.game / "campaign.toml", without_maildir(g, imap_settings(imap.port())));
    const test::run_result again = test::mail_run(g.game);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(test::orders_of(g.game / "char2.tqf")[1], "CAR");
    const std::string log = test::read_file(g.game / "history/mail/log.txt");
    // The first and the last place of the id coincide when it stands in the log once; a second
    // reading would add a later one.
    EXPECT_EQ(log.find("small@x"), log.rfind("small@x")) << "read twice: " << log;
}

} // namespace
