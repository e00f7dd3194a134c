// What a run sends besides answers: reminders, the month's letters, a letter sent again and
// the orders as they stand; and a dry run, which changes nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

// The body follows the password line as it stands, so it must bring its own line ends, as in "week
// 1: DUT\n". All these letters bear the same date; a test in which the time of writing counts has
// to build its own.
std::string letter(test::mail_game& g, int n, const std::string& body) {
    // The counter lives as long as the test program, so no two letters from here share a message
    // id: q1@x, then q2@x, whichever test asks.
    static int sent = 0;
    return test::letter_mail(
        g.addresses[n], "q" + std::to_string(++sent) + "@x", "Mon, 21 Mar 2033 09:00:00 +0000",
        "character: " + std::to_string(n) + "\npassword: " + g.passwords[n] + "\n" + body);
}

TEST(MailRequests, RemindersGoOncePerPeriodToPlayersWhoseOrdersHaveNotCome) {
    test::mail_game g(3, "deadline = \"the 25th\"\nreminder_hours = 48\n");
    // A non-player character on the roster gets neither reminder nor letter.
    ASSERT_EQ(test::mail_run(g.game, {"roster", "add-address", "8", "npc@example.org"}).status, 0);
    test::deliver(g.mailbox, "one", letter(g, 1, "week 1: DUT\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    fs::remove_all(g.game / "outbox");

    const test::run_result remind = test::mail_run(g.game, {"remind"});
    EXPECT_EQ(remind.status, 0) << remind.err;
    const std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].to + " " + got[1].to, "player2@example.org player3@example.org");
    for (const test::got_mail& m : got) {
        EXPECT_TRUE(m.subject.ends_with(": your orders, please")) << m.subject;
        EXPECT_NE(m.body.find("They are due the 25th."), std::string::npos) << m.body;
        EXPECT_EQ(m.in_reply_to, "");
    }
    EXPECT_EQ(test::mail_run(g.game, {"remind"}).status, 0);
    EXPECT_EQ(test::queued(g.game).size(), 2u) << "a second reminder within the period";

    // The month played: each player's letter once, none for the non-player character.
    fs::remove_all(g.game / "outbox");
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    // His letter and, as the month is his first, his welcome letter.
    const std::vector<test::got_mail> letters = test::queued(g.game);
    ASSERT_EQ(letters.size(), 6u);
    for (const test::got_mail& m : letters) {
        EXPECT_NE(m.to, "npc@example.org");
        const int n = m.to[6] - '0';
        const bool welcome = m.subject.ends_with(": welcome to the campaign");
        EXPECT_TRUE(welcome || m.subject.ends_with(": your letter")) << m.subject;
        EXPECT_EQ(m.body,
                  test::read_file(g.game / "history/1632-MAR/letters" /
                                  ((welcome ? "welcome" : "char") + std::to_string(n) + ".txt")));
    }
}

// A month's reminders do not stand for the next month's: once the month is played and the next
// one set, its reminders go out at once, each again once.
TEST(MailRequests, RemindersComeAgainForTheNextMonth) {
    test::mail_game g(2, "");
    ASSERT_EQ(test::mail_run(g.game, {"remind"}).status, 0);
    ASSERT_EQ(test::queued(g.game).size(), 2u);
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    std::string control = test::read_file(g.game / "CTRL.TQF");
    control.replace(control.find("MAR "), 4, "APR ");
    test::write_file(g.game / "CTRL.TQF", control);
    fs::remove_all(g.game / "outbox");
    const test::run_result remind = test::mail_run(g.game, {"remind"});
    EXPECT_EQ(remind.status, 0) << remind.err;
    const std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 2u) << remind.out;
    for (const test::got_mail& m : got) {
        EXPECT_NE(m.body.find("Your orders for APR 1632 "), std::string::npos) << m.body;
    }
    EXPECT_EQ(test::mail_run(g.game, {"remind"}).status, 0);
    EXPECT_EQ(test::queued(g.game).size(), 2u)
        << "a second reminder for the month within the period";
}

// The record of orders tells whose orders are in, however they came: a letter by mail (kept
// there with its message id and sender), one the game master applied by hand, standing orders.
TEST(MailRequests, RemindersGoOnlyToThoseTheRecordOfOrdersHasNothingFrom) {
    test::mail_game g(4, "");
    g.write_settings("[orders]\nstanding = [3]\n");
    test::deliver(g.mailbox, "one", letter(g, 1, "week 1: CAR\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    ASSERT_EQ(
        test::run_with_input(g.game, TURN_ORDERS_EXE, {}, "character: 2\nweek 2: CAR\n").status, 0);
    const std::string record = test::read_file(g.game / "history/orders.txt");
    EXPECT_NE(record.find(" id <q"), std::string::npos) << record;
    EXPECT_NE(record.find("@x> from player1@example.org\n"), std::string::npos) << record;
    fs::remove_all(g.game / "outbox");

    ASSERT_EQ(test::mail_run(g.game, {"remind"}).status, 0);
    const std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].to, "player4@example.org");
}

TEST(MailRequests, TheSheetsGoWithTheLetterWhenTheSettingsAsk) {
    test::mail_game g(1, "attach_sheets = true\n");
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 2u) << "his letter and his welcome letter";
    if (!got[0].subject.ends_with(": your letter")) {
        std::swap(got[0], got[1]);
    }
    EXPECT_TRUE(got[1].subject.ends_with(": welcome to the campaign")) << got[1].subject;
    EXPECT_TRUE(got[1].attachments.empty()) << "the sheets go with the month's letter only";
    const fs::path kept = g.game / "history/1632-MAR";
    EXPECT_EQ(got[0].body, test::read_file(kept / "letters/char1.txt"));
    ASSERT_EQ(got[0].attachments.size(), 3u);
    for (const auto& [name, bytes] : got[0].attachments) {
        EXPECT_EQ(bytes, test::read_file(kept / name)) << name;
    }
    EXPECT_EQ(got[0].attachments[0].first, "char1.res");
    EXPECT_EQ(got[0].attachments[1].first, "gossip.MAR");
    EXPECT_EQ(got[0].attachments[2].first, "MAR.LIS");
}

TEST(MailRequests, ResendAndStatusAnswerWithoutChangingAnything) {
    test::mail_game g(2, "");
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    fs::remove_all(g.game / "outbox");
    const auto before = test::folder_contents(g.game);
    test::deliver(g.mailbox, "resend", letter(g, 1, "resend\n"));
    test::deliver(g.mailbox, "status",
                  test::letter_mail(g.addresses[2], "status@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                                    "character: 2\npassword: " + g.passwords[2] + "\n",
                                    "Subject: status\r\n"));
    const test::run_result run = test::mail_run(g.game);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::differences(before, test::folder_contents(g.game), "outbox"),
              std::vector<std::string>{});
    const std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 2u);
    for (const test::got_mail& m : got) {
        if (m.to == "player1@example.org") {
            EXPECT_TRUE(m.subject.ends_with(": your letter again")) << m.subject;
            EXPECT_EQ(m.body, test::read_file(g.game / "history/1632-MAR/letters/char1.txt"));
        } else {
            EXPECT_TRUE(m.subject.ends_with(": status")) << m.subject;
            const std::vector<std::string> orders = test::orders_of(g.game / "char2.tqf");
            EXPECT_NE(m.body.find("  week 1  " + orders[0] + "\n"), std::string::npos) << m.body;
            EXPECT_NE(m.body.find("  week 4  " + orders[3] + "\n"), std::string::npos) << m.body;
        }
    }
}

TEST(MailRequests, ALetterWrittenEarlierButComeLaterCountsOnlyForTheWeeksNoLaterOneGave) {
    test::mail_game g(1, "");
    auto written = [&](const std::string& id, const std::string& time, const std::string& weeks) {
        return test::letter_mail(g.addresses[1], id, "Mon, 21 Mar 2033 " + time + " +0000",
                                 "character: 1\npassword: " + g.passwords[1] + "\n" + weeks);
    };
    test::deliver(g.mailbox, "later", written("later@x", "10:00:00", "week 1: DUT\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    fs::remove_all(g.game / "outbox");
    // Written before it, come after it: week 1 stays, week 2 is taken.
    test::deliver(g.mailbox, "earlier",
                  written("earlier@x", "09:00:00", "week 1: CAM\nweek 2: CAR\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    using orders = std::vector<std::string>;
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf"), (orders{"DUT", "CAR", "DUT", "PRA:GAM100"}));
    std::vector<test::got_mail> got = test::queued(g.game);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].body.find("Your week 1 was given by a letter you wrote after this one"),
              std::string::npos)
        << got[0].body;
    // One that gives only such weeks changes nothing.
    fs::remove_all(g.game / "outbox");
    const auto before = test::folder_contents(g.game);
    test::deliver(g.mailbox, "oldest", written("oldest@x", "08:00:00", "week 1: BWD\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    EXPECT_EQ(test::differences(before, test::folder_contents(g.game), "outbox"),
              std::vector<std::string>{});
    got = test::queued(g.game);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_TRUE(got[0].subject.ends_with(": a later letter counts")) << got[0].subject;
}

TEST(MailRequests, ADryRunShowsWhatWouldBeDoneAndChangesNothing) {
    // No server is expected on port 1, so a real attempt to send would end the run with a status
    // other than 0.
    test::mail_game g(1, "smtp = \"smtp://127.0.0.1:1\"\nsmtp_user = \"gm\"\n");
    test::deliver(g.mailbox, "one", letter(g, 1, "week 1: DUT\n"));
    test::deliver(g.mailbox, "wrong",
                  test::letter_mail(g.addresses[1], "wrong@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                                    "character: 1\npassword: nope\nweek 1: BWD\n"));
    // Taken after both letters are delivered, and of g.dir rather than only the game. No folder is
    // left out of the comparison, so even a newly made outbox would be found.
    const auto before = test::whole_folder(g.dir.path());
    const test::run_result run = test::mail_run(g.game, {"--dry-run"});
    EXPECT_EQ(run.status, 0) << run.err;
    // One good letter and one with a wrong password take the run through both outcomes, and the
    // answers show the sending step.
    EXPECT_NE(run.out.find("would apply"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("refused: wrong password"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("would send The Siege"), std::string::npos) << run.out;
    EXPECT_EQ(test::differences(before, test::whole_folder(g.dir.path())),
              std::vector<std::string>{});
}

} // namespace
