// A month played entirely by mail with the real servers: the players' letters delivered to the
// Maildir, turn-mail, turn, turn-mail; then every message the SMTP server took is checked.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

using test::got_mail;
using test::letter_mail;

// Encodes in standard base64 with padding, on one line however long, and ends with a line feed,
// even for empty text. Three bytes make 24 bits, which are cut into four groups of six, each an
// index into the table.
std::string base64(const std::string& text) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t k = 0;
    // Written as k + 2 < size because size is unsigned: size() - 2 would wrap to a huge number for
    // a text shorter than two bytes.
    for (; k + 2 < text.size(); k += 3) {
        // The casts to unsigned char matter for bytes above 127: where char is signed they would
        // widen to negative numbers and spoil the higher bits.
        const unsigned v = (static_cast<unsigned char>(text[k]) << 16) |
                           (static_cast<unsigned char>(text[k + 1]) << 8) |
                           static_cast<unsigned char>(text[k + 2]);
        out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], table[v & 63]};
    }
    // One byte left over: its 8 bits and 4 zero bits fill two characters, and two "=" complete the
    // group. "M" is 77, or 01001101, which splits into 19 and 16 and gives "TQ==".
    if (k + 1 == text.size()) {
        const unsigned v = static_cast<unsigned char>(text[k]) << 16;
        out += {table[(v >> 18) & 63], table[(v >> 12) & 63], '=', '='};
    } else if (k + 2 == text.size()) {
        // Two bytes left over: 16 bits and 2 zero bits fill three characters, with one "=" after
        // them.
        const unsigned v = (static_cast<unsigned char>(text[k]) << 16) |
                           (static_cast<unsigned char>(text[k + 1]) << 8);
        out += {table[(v >> 18) & 63], table[(v >> 12) & 63], table[(v >> 6) & 63], '='};
    }
    return out + "\n";
}

// Finds the first message that answers the given id, or null when there is none. Here in_reply_to
// still has its angle brackets, so they are added to the id. The pointer leads into got and holds
// while that vector is unchanged. Where two messages answer one id, as with the stranger's letter,
// the order in which the server took them decides which is found.
const got_mail* answer_to(const std::vector<got_mail>& got, const std::string& id) {
    const auto it = std::find_if(
        got.begin(), got.end(), [&](const got_mail& m) { return m.in_reply_to == "<" + id + ">"; });
    return it == got.end() ? nullptr : &*it;
}

// Plays the whole path: eleven letters are delivered, a first mail run applies and answers them,
// turn plays the month, and a second mail run sends the results and takes a late letter. A third
// run must send nothing. The server collects messages across all runs, so the checks near the end
// see the total.
TEST(MonthByMail, EveryLetterIsAnsweredAppliedOrLeftAsItShouldBe) {
    // Without the server tools the test is skipped, not failed, and the message lists what is
    // missing.
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing
                     << " (scripts/ensure-tools installs them)";
    }
    test::mail_game g(5, "");
    // Made before the server is started, which is given the same directory.
    test::make_certificate(g.dir.path());
    test::smtp_server smtp(g.dir.path());
    // The port is known once the server is running, so the settings can be written only after it
    // has been constructed.
    g.write_settings("smtp = \"smtp://127.0.0.1:" + std::to_string(smtp.port()) +
                     "\"\nsmtp_user = \"gm\"\n");
    // Indexed by character number from 1, like the addresses used further down: pw[1] belongs to
    // PIERRE_DU_VAL.
    auto& pw = g.passwords;
    const std::string day = "Mon, 21 Mar 2033 ";

    // A tidy letter; the same message id again later, with other orders, is a duplicate.
    test::deliver(g.mailbox, "01.tidy",
                  letter_mail("Pierre <player1@example.org>", "tidy@example.org",
                              day + "09:00:00 +0000",
                              "Dear master,\n\ncharacter: PIERRE_DU_VAL\npassword: " + pw[1] +
                                  "\nweek 1: DUT\nweek 2: DUT\n\nPierre\n"));
    // If this letter were applied, week 1 of the first character would become CAM; the check of
    // his orders expects DUT.
    test::deliver(g.mailbox, "02.duplicate",
                  letter_mail("Pierre <player1@example.org>", "tidy@example.org",
                              day + "09:30:00 +0000",
                              "character: PIERRE_DU_VAL\npassword: " + pw[1] + "\nweek 1: CAM\n"));
    // His new orders above the answer he replies to, quoted: the quoted weeks are not his now.
    test::deliver(g.mailbox, "03.quoted",
                  letter_mail("player2@example.org", "quoted@example.org", day + "09:10:00 +0000",
                              "character: ARMAND_DE_ROCHE\npassword: " + pw[2] +
                                  "\nweek 1: CAR\nweek 3: DUT\n\nOn Sunday, the master wrote:\n"
                                  "> character: ARMAND_DE_ROCHE\n> week 2: BWD\n"));
    // Quoted-printable, a soft line break and an encoded underscore.
    test::deliver(g.mailbox, "04.qp",
                  letter_mail("player3@example.org", "qp@example.org", day + "09:20:00 +0000",
                              "character: GASTON=5FLE=\nBLANC\npassword: " + pw[3] +
                                  "\nweek 1: CAR\nweek 2: =\nDUT\n",
                              "Content-Transfer-Encoding: quoted-printable\r\n"));
    // The character is given by number here instead of by name, and the answer must still name
    // HENRI_DE_BRISSAC.
    test::deliver(g.mailbox, "05.base64",
                  letter_mail("player4@example.org", "b64@example.org", day + "09:25:00 +0000",
                              base64("character: 4\npassword: " + pw[4] + "\nweek 4: CAR\n"),
                              "Content-Transfer-Encoding: base64\r\n"));
    // The bytes above 127 are Latin-1 and not valid UTF-8, so the letter must be converted by its
    // charset before its lines are read.
    test::deliver(g.mailbox, "06.latin1",
                  letter_mail("player5@example.org", "latin1@example.org", day + "09:26:00 +0000",
                              "Tr\xe8s cher ma\xeetre,\n\ncharacter: LOUIS_FONTAINE\npassword: " +
                                  pw[5] + "\nweek 1: DUT\n\n\xc0 vous,\nLouis\n",
                              "Content-Type: text/plain; charset=iso-8859-1\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n"));
    // HTML alone is not read for orders: the sender gets an answer asking for plain text, and week
    // 1 does not become CAM.
    test::deliver(g.mailbox, "07.html",
                  letter_mail("player1@example.org", "html@example.org", day + "09:40:00 +0000",
                              "<p>character: PIERRE_DU_VAL<br>week 1: CAM</p>\n",
                              "Content-Type: text/html; charset=utf-8\r\n"));
    // The sender's address is the right one, but that does not make up for a wrong password: he is
    // told so and BWD is not entered.
    test::deliver(g.mailbox, "08.wrong",
                  letter_mail("player2@example.org", "wrong@example.org", day + "09:50:00 +0000",
                              "character: ARMAND_DE_ROCHE\npassword: not-his\nweek 1: BWD\n"));
    // The reverse of the letter before: the right password from an address that is not the
    // roster's. The orders are applied, and two messages go out, one to the writer and one to the
    // roster's address.
    test::deliver(g.mailbox, "09.stranger",
                  letter_mail("Gaston <gaston.travels@example.net>", "stranger@example.org",
                              day + "10:00:00 +0000",
                              "character: GASTON_LEBLANC\npassword: " + pw[3] + "\nweek 4: DUT\n"));
    // Automatic on two counts, its sender and its report type, so it must get no answer.
    test::deliver(g.mailbox, "10.bounce",
                  letter_mail("MAILER-DAEMON@example.org", "bounce@example.org",
                              day + "10:05:00 +0000",
                              "--b\r\nContent-Type: text/plain\r\n\r\nDelivery failed.\r\n"
                              "--b\r\nContent-Type: message/delivery-status\r\n\r\n"
                              "Status: 5.1.1\r\n--b--\r\n",
                              "Content-Type: multipart/report; report-type=delivery-status; "
                              "boundary=\"b\"\r\n"));
    // Comes from a player's own address; the Auto-Submitted line is what marks it as mail to leave
    // unanswered.
    test::deliver(g.mailbox, "11.away",
                  letter_mail("player5@example.org", "away@example.org", day + "10:06:00 +0000",
                              "I am away until April.\n", "Auto-Submitted: auto-replied\r\n"));

    // The first run handles all eleven letters at once. A refused letter is no failure of the run,
    // so the status is still 0.
    const test::run_result first = test::mail_run(g.game);
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
    // All eleven are still in the Maildir after new has been emptied: letters are moved, not
    // deleted, even the duplicate and the automatic ones.
    EXPECT_EQ(test::maildir_messages(g.mailbox).size(), 11u);

    using orders = std::vector<std::string>;
    // One entry per week. The tidy letter named weeks 1 and 2; the later letters for this
    // character, with CAM for week 1, left no trace.
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf"), (orders{"DUT", "DUT", "DUT", "PRA:GAM100"}));
    // Weeks 1 and 3 come from the new text of the reply. Week 2 is DUT although the quoted line
    // says BWD, and week 1 is not the BWD sent with the wrong password.
    EXPECT_EQ(test::orders_of(g.game / "char2.tqf"), (orders{"CAR", "DUT", "DUT", "BWD"}));
    // Two letters meet here: weeks 1 and 2 from the quoted-printable letter and week 4 from the
    // stranger's. The second changes its own week and keeps the others.
    EXPECT_EQ(test::orders_of(g.game / "char3.tqf"), (orders{"CAR", "DUT", "CAR", "DUT"}));
    EXPECT_EQ(test::orders_of(g.game / "char4.tqf"), (orders{"CAM", "TDY5", "CAM", "CAR"}));
    EXPECT_EQ(test::orders_of(g.game / "char5.tqf"),
              (orders{"DUT", "TDY4", "COU_CATHERINE", "TDM8"}));

    // The month is played; a late letter comes for the next one.
    const test::run_result played = test::run_with_input(g.game, TURN_EXE, {}, "");
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    // The game master sets the control file to the next month, as after every month.
    std::string control = test::read_file(g.game / "CTRL.TQF");
    // Both names are four characters long with the blank, so the rest of the file keeps its place.
    // Should "MAR " be missing, find gives npos and replace throws, which fails the test.
    control.replace(control.find("MAR "), 4, "APR ");
    test::write_file(g.game / "CTRL.TQF", control);
    test::deliver(
        g.mailbox, "12.late",
        letter_mail("player4@example.org", "late@example.org", "Tue, 22 Mar 2033 08:00:00 +0000",
                    "character: HENRI_DE_BRISSAC\npassword: " + pw[4] + "\nweek 1: DUT\n"));
    // Has two jobs at once: sending what turn wrote for March and taking the late letter as orders
    // for April.
    const test::run_result second = test::mail_run(g.game);
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_EQ(test::orders_of(g.game / "char4.tqf").front(), "DUT");

    std::vector<got_mail> got;
    for (const std::string& bytes : smtp.received()) {
        got.push_back(test::take_apart(bytes));
    }
    // 9 answers (one of them copied to the roster's address of a letter's character from
    // another address), and each of the 5 players his letter of the month and his welcome
    // letter.
    ASSERT_EQ(got.size(), 20u) << first.out << second.out;
    for (const got_mail& m : got) {
        // The letters of the month carry the mark too, not just the answers, so any of them that
        // comes back can be known as our own.
        EXPECT_EQ(m.x_loop, "turn-mail gm@example.org");
        EXPECT_EQ(m.auto_submitted, "auto-replied");
        EXPECT_TRUE(m.subject.starts_with("The Siege \xE2\x80\x94 ")) << m.subject;
        // For an answer both hold the id of the letter; for a letter of the month, which answers
        // nothing, both are empty.
        EXPECT_EQ(m.references, m.in_reply_to);
    }
    struct answer_case {
        const char* id;
        const char* to;
        const char* subject_end;
        const char* body_has;
    };
    // The late letter is answered under APR because the control file had been moved on by then.
    // The HTML answer names no character, as none was read from it, while the one for a wrong
    // password does.
    const answer_case answers[] = {
        {"tidy@example.org", "player1@example.org",
         "MAR 1632 \xE2\x80\x94 PIERRE_DU_VAL: orders received", "week 1  DUT"},
        {"quoted@example.org", "player2@example.org",
         "MAR 1632 \xE2\x80\x94 ARMAND_DE_ROCHE: orders received", "week 3  DUT"},
        {"qp@example.org", "player3@example.org",
         "MAR 1632 \xE2\x80\x94 GASTON_LEBLANC: orders received", "week 2  DUT"},
        {"b64@example.org", "player4@example.org",
         "MAR 1632 \xE2\x80\x94 HENRI_DE_BRISSAC: orders received", "week 4  CAR"},
        {"latin1@example.org", "player5@example.org",
         "MAR 1632 \xE2\x80\x94 LOUIS_FONTAINE: orders received", "week 1  DUT"},
        {"html@example.org", "player1@example.org", "MAR 1632: plain text, please", "plain text"},
        {"wrong@example.org", "player2@example.org",
         "MAR 1632 \xE2\x80\x94 ARMAND_DE_ROCHE: wrong password", "Nothing was changed"},
        {"stranger@example.org", "gaston.travels@example.net",
         "MAR 1632 \xE2\x80\x94 GASTON_LEBLANC: orders received", "week 4  DUT"},
        {"late@example.org", "player4@example.org",
         "APR 1632 \xE2\x80\x94 HENRI_DE_BRISSAC: orders received", "week 1  DUT"},
    };
    for (const answer_case& c : answers) {
        SCOPED_TRACE(c.id);
        const got_mail* m = answer_to(got, c.id);
        // A missing answer ends the test here, before the pointer is used.
        ASSERT_NE(m, nullptr);
        // Compared with the address given to the SMTP server, which decides where the message
        // goes, and not with the To header.
        EXPECT_EQ(m->envelope_to, c.to);
        EXPECT_TRUE(m->subject.ends_with(c.subject_end)) << m->subject;
        EXPECT_NE(m->body.find(c.body_has), std::string::npos) << m->body;
    }
    // The roster's address gets the answer to the letter from the other address in a message of
    // its own, which names that address: the writer never learns the roster's.
    const auto copy = std::find_if(got.begin(), got.end(), [](const got_mail& m) {
        return m.in_reply_to == "<stranger@example.org>" && m.envelope_to == "player3@example.org";
    });
    ASSERT_NE(copy, got.end());
    EXPECT_TRUE(copy->body.starts_with(
        "A letter about your character came from gaston.travels@example.net"))
        << copy->body;
    // The copy also lists the orders, so the player can see what was entered in his name.
    EXPECT_NE(copy->body.find("week 4  DUT"), std::string::npos) << copy->body;
    // The duplicate is not in this list because it shares its id with the tidy letter; that it got
    // no answer shows in the total of 20.
    for (const char* never : {"bounce@example.org", "away@example.org"}) {
        EXPECT_EQ(answer_to(got, never), nullptr) << never;
    }
    // Each player's letter of the month, byte for byte as turn wrote it; none for the others.
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const std::string letter = test::read_file(g.game / "history/1632-MAR/letters" /
                                                   ("char" + std::to_string(n) + ".txt"));
        // An empty in_reply_to sets the letter of the month apart from the answers sent to the
        // same address, and the end of the subject sets it apart from the welcome letter.
        const auto it = std::find_if(got.begin(), got.end(), [&](const got_mail& m) {
            return m.in_reply_to.empty() && m.envelope_to == g.addresses[n] &&
                   m.subject.ends_with(": your letter");
        });
        ASSERT_NE(it, got.end());
        EXPECT_NE(it->subject.find("MAR 1632"), std::string::npos) << it->subject;
        EXPECT_EQ(it->body, letter);
        // The first month is every character's first: his welcome letter goes too.
        const auto welcome = std::find_if(got.begin(), got.end(), [&](const got_mail& m) {
            return m.in_reply_to.empty() && m.envelope_to == g.addresses[n] &&
                   m.subject.ends_with(": welcome to the campaign");
        });
        ASSERT_NE(welcome, got.end());
        EXPECT_EQ(welcome->body, test::read_file(g.game / "history/1632-MAR/letters" /
                                                 ("welcome" + std::to_string(n) + ".txt")));
    }
    // A third run finds nothing more to do.
    const test::run_result third = test::mail_run(g.game);
    EXPECT_EQ(third.status, 0) << third.err;
    // The server's count covers all three runs, so 20 again means that the third sent neither an
    // answer nor a letter a second time.
    EXPECT_EQ(smtp.received().size(), 20u);
}

} // namespace
