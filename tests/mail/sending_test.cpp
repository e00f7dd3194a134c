// The outbox against an SMTP server that fails: a message leaves outbox/ only once the server
// took it; a temporary failure keeps it for the next run, a recipient refused for good moves it
// to outbox/refused/; an empty outbox asks nothing of the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

// Counts the .eml files lying directly in dir. Subfolders are not entered, so a count of outbox/
// leaves out what has moved on to outbox/sent/ or outbox/refused/.
std::size_t files_in(const fs::path& dir) {
    // directory_iterator throws on a folder that does not exist, and outbox/refused need not exist
    // when nothing was refused; a missing folder therefore counts as 0.
    if (!fs::is_directory(dir)) {
        return 0;
    }
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        n += entry.is_regular_file() && entry.path().extension() == ".eml" ? 1 : 0;
    }
    return n;
}

// Delivers one letter from each of players 1 and 2, so the game must have been made with at least
// two characters. Each letter carries its player's own password, so the run has two messages to
// send, and the tests count kept, refused and sent files against that total of 2.
void two_letters(test::mail_game& g) {
    for (int n = 1; n <= 2; ++n) {
        test::deliver(g.mailbox, "letter" + std::to_string(n),
                      test::letter_mail(g.addresses[n], "l" + std::to_string(n) + "@example.org",
                                        "Mon, 21 Mar 2033 09:0" + std::to_string(n) + ":00 +0000",
                                        "character: " + std::to_string(n) +
                                            "\npassword: " + g.passwords[n] + "\nweek 1: DUT\n"));
    }
}

TEST(MailSending, AFailingServerKeepsTheMessagesAndARefusedRecipientIsSetAside) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    // One way for sending to go wrong and where the two messages must lie after the run. What is
    // neither kept nor refused must have been sent.
    struct fault_case {
        const char* what;
        const char* mode; // nullptr: no server at all
        const char* password;
        // A piece of the error output that tells this failure from the others.
        const char* says;
        std::size_t kept;
        std::size_t refused;
    };
    // The first four rows fail without a final answer about a recipient, so both messages stay. In
    // the last row only player2 is refused: 0 kept, 1 refused, and 2 - 0 - 1 = 1 sent, which shows
    // that one bad recipient does not hold up the other message.
    const fault_case cases[] = {
        {"the server down", nullptr, "smtp-secret", "cannot reach the SMTP server", 2, 0},
        {"the login refused", "ok", "not-the-password", "refused the login", 2, 0},
        {"4xx for every message", "tempfail", "smtp-secret", "try again later (451", 2, 0},
        {"cut off in the middle of a message", "cut", "smtp-secret", "did not take it", 2, 0},
        {"5xx for one recipient", "refuse=player2@example.org", "smtp-secret",
         "refused it for good (550", 0, 1},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::mail_game g(2, "");
        // Made even for the row without a server, because the working server of the second run is
        // started in this same folder.
        test::make_certificate(g.dir.path());
        // Optional so that it can stay empty for the row without a server, and so that a failing
        // server can be ended before the working one starts.
        std::optional<test::smtp_server> server;
        // Without a server this port stays in the settings, and as no one listens on it the
        // connection fails.
        int port = test::free_port();
        if (c.mode != nullptr) {
            server.emplace(g.dir.path(), c.mode);
            port = server->port();
        }
        g.write_settings("smtp = \"smtp://127.0.0.1:" + std::to_string(port) +
                         "\"\nsmtp_user = \"gm\"\n");
        two_letters(g);
        const test::run_result run = test::mail_run(g.game, {}, c.password);
        // The status is 1 in the last row too, although one of its two messages was sent.
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // Neither the error output nor, below, the mail log may hold the password, whether it was
        // the right one or the wrong one.
        EXPECT_EQ(run.err.find(c.password), std::string::npos) << "the password is shown";
        EXPECT_EQ(files_in(g.game / "outbox"), c.kept);
        EXPECT_EQ(files_in(g.game / "outbox/refused"), c.refused);
        EXPECT_EQ(files_in(g.game / "outbox/sent"), 2 - c.kept - c.refused);
        EXPECT_EQ(test::read_file(g.game / "history/mail/log.txt").find(c.password),
                  std::string::npos);
        // The letters are applied whatever the server does.
        EXPECT_EQ(test::orders_of(g.game / "char2.tqf").front(), "DUT");
        // With nothing kept there is nothing for a second run to send; the refused message has
        // already left outbox/.
        if (c.kept == 0) {
            continue;
        }
        // The next run, with a server that works, sends each kept message once.
        server.reset();
        test::smtp_server good(g.dir.path());
        // The new server listens on a port of its own, so the settings must be written again
        // before the run.
        g.write_settings("smtp = \"smtp://127.0.0.1:" + std::to_string(good.port()) +
                         "\"\nsmtp_user = \"gm\"\n");
        const test::run_result again = test::mail_run(g.game);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(files_in(g.game / "outbox"), 0u);
        // The rows that get this far kept both messages and sent none, so both must now be in
        // outbox/sent/.
        EXPECT_EQ(files_in(g.game / "outbox/sent"), 2u);
        // Counted at the server as well: a message sent twice would give more than 2 here, though
        // the folders would look the same.
        EXPECT_EQ(good.received().size(), 2u);
    }
}

TEST(MailSending, PlainSmtpOnlyWhenAllowedAndOnlyToThisMachine) {
    struct plain_case {
        const char* table;
        int status;
        const char* says;
    };
    // Settings that are wrong in themselves end with status 2. The missing password file ends with
    // 1, since its settings can be read and the trouble comes only when there is something to
    // send.
    const plain_case cases[] = {
        {"smtp = \"smtp://mail.example.org:25\"\nplain_smtp = true\n", 2,
         "plain_smtp is allowed only for a server on this machine"},
        {"smtp = \"smtp://127.0.0.1:1\"\nsmtp_password_file = \"/nonexistent\"\nsmtp_user = "
         "\"gm\"\n",
         1, "the password file /nonexistent is no regular file"},
        {"smtp = \"smtp://127.0.0.1:1\"\nsecret = \"x\"\n", 2, "unknown key \"secret\" in [mail]"},
        {"send_with = \"telnet\"\n", 2, "send_with must be \"smtp\" or \"sendmail\""},
    };
    for (const plain_case& c : cases) {
        SCOPED_TRACE(c.table);
        test::mail_game g(1, c.table);
        // No password in the environment: the settings alone decide.
        const test::run_result run = test::run_with_input(g.game, TURN_MAIL_EXE, {}, "");
        // The run needs something to send: with an empty mailbox and outbox the missing password
        // file would not be mentioned at all, as the last test of the file shows.
        test::deliver(g.mailbox, "x",
                      test::letter_mail(g.addresses[1], "x@example.org",
                                        "Mon, 21 Mar 2033 09:00:00 +0000",
                                        "character: 1\nweek 1: DUT\n"));
        const test::run_result second = test::run_with_input(g.game, TURN_MAIL_EXE, {}, "");
        EXPECT_EQ(second.status, c.status) << second.err;
        EXPECT_NE(second.err.find(c.says), std::string::npos) << second.err;
        (void)run;
    }
}

TEST(MailSending, SendmailGetsEachMessageWithoutAShellAndAFailureKeepsIt) {
    for (const int exit_status : {0, 75}) {
        SCOPED_TRACE(exit_status);
        test::mail_game g(2, "");
        // The blank in the name is deliberate: a shell given this path unquoted would split it
        // into two words and find no such program.
        const fs::path fake = g.dir / "fake sendmail";
        // The script writes beside itself, as $0 is its own path. printf repeats its format for
        // each argument, so one call with -t and -oi adds "-t|-oi|". Both files are appended to,
        // so the two calls add up there.
        test::write_file(fake,
                         "#!/bin/sh\nprintf '%s|' \"$@\" >>\"$0.args\"\ncat >>\"$0.got\"\nexit " +
                             std::to_string(exit_status) + "\n");
        // A file just written is not executable, and the script could not be started without this.
        fs::permissions(fake, fs::perms::owner_all);
        g.write_settings("send_with = \"sendmail\"\nsendmail = \"" + fake.string() + "\"\n");
        two_letters(g);
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, exit_status == 0 ? 0 : 1) << run.err;
        // Each message a call of its own with exactly these two arguments.
        EXPECT_EQ(test::read_file(g.dir / "fake sendmail.args"), "-t|-oi|-t|-oi|");
        EXPECT_EQ(files_in(g.game / "outbox"), exit_status == 0 ? 0u : 2u);
        EXPECT_EQ(files_in(g.game / "outbox/sent"), exit_status == 0 ? 2u : 0u);
        std::string sent;
        // The messages are compared where they ended up: in outbox/sent after success, still in
        // outbox after a failure.
        const fs::path folder = g.game / (exit_status == 0 ? "outbox/sent" : "outbox");
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".eml") {
                files.push_back(entry.path());
            }
        }
        // directory_iterator gives the files in no particular order. Sorted by name, they must
        // match the order in which the messages were handed to the script.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            sent += test::read_file(file);
        }
        // The script's input must equal the stored files byte for byte, also when it then reports
        // a failure.
        EXPECT_EQ(test::read_file(g.dir / "fake sendmail.got"), sent);
        if (exit_status != 0) {
            EXPECT_NE(run.err.find("ended with status 75"), std::string::npos) << run.err;
        }
    }
}

TEST(MailSending, APasswordFileReadableByOthersIsRefused) {
    test::mail_game g(1, "");
    test::write_file(g.dir / "smtp-password", "smtp-secret\n");
    // The permissions are replaced, leaving the file readable by owner and group. Its content is
    // the usual test password, so the group's read permission is what the run must object to.
    fs::permissions(g.dir / "smtp-password", fs::perms::owner_read | fs::perms::group_read);
    g.write_settings("smtp = \"smtp://127.0.0.1:1\"\nsmtp_user = \"gm\"\nsmtp_password_file = \"" +
                     (g.dir / "smtp-password").string() + "\"\n");
    // A letter with the right password gives the run something to send; otherwise the password
    // file would not be asked for.
    test::deliver(
        g.mailbox, "x",
        test::letter_mail(g.addresses[1], "x@example.org", "Mon, 21 Mar 2033 09:00:00 +0000",
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    const test::run_result run = test::run_with_input(g.game, TURN_MAIL_EXE, {}, "");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("can be read by others than its owner"), std::string::npos) << run.err;
    // The message may name the file's fault but not show what the file holds.
    EXPECT_EQ(run.err.find("smtp-secret"), std::string::npos);
}

// With nothing to send a run neither asks for the SMTP password nor speaks of the server.
TEST(MailSending, NothingToSendSaysNothingOfTheServer) {
    struct quiet_case {
        const char* what;
        const char* table;
    };
    // Both tables would be trouble if there were a message to send; the second is the one that
    // ends with status 1 in the plain SMTP test, where a letter was delivered.
    const quiet_case cases[] = {
        {"no smtp server named", "smtp = \"\"\n"},
        {"a password that cannot be had",
         "smtp = \"smtp://127.0.0.1:1\"\nsmtp_user = \"gm\"\nsmtp_password_file = "
         "\"/nonexistent\"\n"},
    };
    for (const quiet_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::mail_game g(1, c.table);
        // No password in the environment, and nothing in the Maildir nor the outbox.
        const test::run_result run = test::run_with_input(g.game, TURN_MAIL_EXE, {}, "");
        EXPECT_EQ(run.status, 0) << run.err;
        // The error output must be empty, so even a note or warning about the server fails the
        // test.
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(files_in(g.game / "outbox"), 0u);
    }
}

} // namespace
