// What turn-mail takes from the Maildir and how it answers: a name in new/ that starts with a
// dot is a mail program's own and is left alone, and the answer to a letter the intake refuses
// says first that nothing was changed.
#include <gtest/gtest.h>

#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/month_state.hpp"
#include "mail/inbox.hpp"
#include "mail/mail_game.hpp"
#include "mail/servers.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

const std::string refused_head = "Your letter could not be applied; nothing was changed:\n\n";

// A letter the intake refuses, for what it says or for the month it is for: the answer starts
// with the sentence that nothing was changed, then says why in the player's words (never the
// game master's file names), and his file is as it was.
TEST(MailInbox, TheAnswerToARefusedLetterSaysFirstThatNothingWasChanged) {
    test::mail_game g(1, "");
    struct refused_case {
        const char* what;
        std::string orders;
        std::string why;     // in the answer, after the first sentence
        const char* verdict; // in the log and on the console
    };
    const refused_case cases[] = {
        {"a week that is no week", "week 6: DUT\n", "\"week 6\" is no week of the month",
         "refused: the letter"},
        {"a month before the one in play", "month: FEB 1632\nweek 1: CAR\n",
         "is for FEB 1632, which has been played already", "refused: late"},
    };
    int sent = 0;
    for (const refused_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(g.game / "outbox");
        const std::string before = test::read_file(g.game / "char1.tqf");
        const std::string id = "refused" + std::to_string(++sent) + "@x";
        test::deliver(
            g.mailbox, id,
            test::letter_mail(g.addresses[1], id, "Mon, 21 Mar 2033 09:00:00 +0000",
                              "character: 1\npassword: " + g.passwords[1] + "\n" + c.orders));
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(id + " from " + g.addresses[1] + ": " + c.verdict),
                  std::string::npos)
            << run.out;
        const std::vector<test::got_mail> got = test::queued(g.game);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].subject.ends_with(": refused")) << got[0].subject;
        EXPECT_EQ(got[0].body.substr(0, refused_head.size()), refused_head) << got[0].body;
        EXPECT_NE(got[0].body.find(c.why, refused_head.size()), std::string::npos) << got[0].body;
        EXPECT_EQ(got[0].body.find("CTRL.TQF"), std::string::npos) << got[0].body;
        EXPECT_EQ(test::read_file(g.game / "char1.tqf"), before);
    }
}

// A name in new/ that starts with a dot is a mail program's temporary or hidden file: it is
// never taken as a letter, neither applied nor moved aside, and stays as it is, even when it
// holds a whole letter.
TEST(MailInbox, ANameInNewThatStartsWithADotIsLeftAlone) {
    test::mail_game g(1, "");
    const std::string date = "Mon, 21 Mar 2033 09:00:00 +0000";
    const std::string password = "password: " + g.passwords[1] + "\n";
    const std::string hidden_letter = test::letter_mail(
        g.addresses[1], "hidden@x", date, "character: 1\n" + password + "week 2: BWD\n");
    const std::string junk = "not a message at all\n";
    test::deliver(g.mailbox, ".1.part", hidden_letter);
    test::deliver(g.mailbox, ".hidden", junk);
    test::deliver(g.mailbox, "2.letter",
                  test::letter_mail(g.addresses[1], "shown@x", date,
                                    "character: 1\n" + password + "week 1: CAR\n"));
    const std::vector<std::string> orders_before = test::orders_of(g.game / "char1.tqf");
    ASSERT_NE(orders_before[1], "BWD");
    const test::run_result run = test::mail_run(g.game);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::read_file(g.mailbox / "new" / ".1.part"), hidden_letter);
    EXPECT_EQ(test::read_file(g.mailbox / "new" / ".hidden"), junk);
    EXPECT_EQ(test::maildir_messages(g.mailbox).size(), 3u);
    EXPECT_TRUE(fs::exists(g.mailbox / "cur" / "2.letter:2,S"));
    EXPECT_FALSE(fs::exists(g.mailbox / "aside"));
    const std::vector<std::string> orders = test::orders_of(g.game / "char1.tqf");
    ASSERT_EQ(orders.size(), 4u);
    EXPECT_EQ(orders[0], "CAR");
    EXPECT_EQ(orders[1], orders_before[1]);
    const std::string log = test::read_file(g.game / "history/mail/log.txt");
    EXPECT_NE(log.find("\tshown@x\t"), std::string::npos) << log;
    EXPECT_EQ(log.find("hidden"), std::string::npos) << log;
    EXPECT_EQ(log.find("moved aside"), std::string::npos) << log;
}

// The subject names the letter's month as its month line does; but the subject of our own
// answer, replied to, names the month of that answer, not the one his orders are for: a player
// who answers last month's letter with this month's orders is not refused as late.
TEST(MailInbox, TheSubjectOfOurOwnAnswerRepliedToNamesNoMonth) {
    test::mail_game g(1, "");
    struct subject_case {
        const char* subject;
        const char* verdict;
    };
    const subject_case cases[] = {
        {"Re: The Siege \xE2\x80\x94 FEB 1632 \xE2\x80\x94 PIERRE_DU_VAL: your letter", "applied"},
        {"RE: Fwd: The Siege \xE2\x80\x94 FEB 1632: your orders, please", "applied"},
        {"Re: orders for FEB 1632", "refused: late"},
        {"The Siege: orders for FEB 1632", "refused: late"},
    };
    int sent = 0;
    for (const subject_case& c : cases) {
        SCOPED_TRACE(c.subject);
        const std::string id = "subject" + std::to_string(++sent) + "@x";
        std::string bytes =
            test::letter_mail(g.addresses[1], id, "Mon, 21 Mar 2033 09:00:00 +0000",
                              "character: 1\npassword: " + g.passwords[1] + "\nweek 1: BWD\n");
        bytes.replace(bytes.find("Subject: orders"), 15, std::string("Subject: ") + c.subject);
        test::deliver(g.mailbox, id, bytes);
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(id + " from " + g.addresses[1] + ": " + c.verdict + "\n"),
                  std::string::npos)
            << run.out;
    }
}

// A character's name is looked up in his file read into a month of its own: the month in play
// keeps the records it holds.
TEST(MailInbox, ACharactersNameIsLookedUpWithoutTouchingTheMonthInPlay) {
    test::temp_dir dir;
    test::state_guard guard;
    game::write(dir.path(), 3, 0, 2);
    test::enter(dir.path());
    month_state& in_play = guard.month;
    get_control(in_play);
    ASSERT_EQ(chget(in_play), 0);
    in_play.numbered(2).name = "NAMED_IN_PLAY"; // the month's own value, not the file's
    EXPECT_EQ(mail::character_name(2), "CHAR_2");
    EXPECT_EQ(in_play.numbered(2).name, "NAMED_IN_PLAY");
    EXPECT_EQ(in_play.numbered(1).name, "CHAR_1");
}

} // namespace
