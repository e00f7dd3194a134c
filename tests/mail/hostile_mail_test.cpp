// Hostile mail: each message refused or answered as it should be, the folder's files unchanged
// by it, and nothing written outside the game folder but the mailbox's own moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

// Reads the messages the game has queued, parsed, in order of file name. A missing outbox/ gives
// an empty list rather than an error, because the tests below delete the folder before a run and a
// run that answers nobody need not make it again.
std::vector<test::got_mail> outbox(const fs::path& game) {
    std::vector<test::got_mail> got;
    if (!fs::is_directory(game / "outbox")) {
        return got;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(game / "outbox")) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    // The order of a directory walk is unspecified, so the paths are sorted before parsing;
    // otherwise the result could differ from one machine to the next.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        got.push_back(test::take_apart(test::read_file(file)));
    }
    return got;
}

// Builds a message whose text lies under many multipart containers. The outer header declares
// boundary b0 and each turn of the loop opens one part that declares the next: nested(2) opens b0,
// b1 and b2, puts the single text part inside b2, then closes b2, b1 and b0. So nested(20) has 21
// containers around one line of text. The first line break ends the Content-Type line, which is
// where the test cuts header from body.
std::string nested(int depth) {
    std::string head = "Content-Type: multipart/mixed; boundary=\"b0\"\r\n";
    std::string body;
    for (int k = 0; k < depth; ++k) {
        body += "--b" + std::to_string(k) + "\r\nContent-Type: multipart/mixed; boundary=\"b" +
                std::to_string(k + 1) + "\"\r\n\r\n";
    }
    body += "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ncharacter: 1\r\n";
    // Closing runs from the innermost boundary outwards, since a container has to end inside the
    // part that holds it. It counts down to 0 inclusive, one more step than the opening loop,
    // because b0 was declared in the header and not in that loop.
    for (int k = depth; k >= 0; --k) {
        body += "--b" + std::to_string(k) + "--\r\n";
    }
    return head + "\n" + body;
}

// Builds one flat multipart message with exactly as many text parts as asked, so a test can stand
// right on a limit: 32 gives "part 0" to "part 31". The container itself is not in the count. As
// with nested(), the Content-Type line comes first so that the caller can cut it off as a header.
std::string many_parts(int parts) {
    std::string body;
    for (int k = 0; k < parts; ++k) {
        body += "--p\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(k) + "\r\n";
    }
    return "Content-Type: multipart/mixed; boundary=\"p\"\r\n\n" + body + "--p--\r\n";
}

// Sends the cases one at a time through the same game, with a run of turn-mail for each, so that a
// wrong answer can be laid to its case. What must hold for all of them together, the unchanged
// game files and the unchanged folders, is checked once after the loop.
TEST(HostileMail, EachIsRefusedOrAnsweredAndChangesNothing) {
    test::mail_game g(2, "");
    const std::string date = "Mon, 21 Mar 2033 09:00:00 +0000";
    // Taken before the first message arrives, so the comparison at the end covers the effect of
    // every case and not just the last.
    const auto before = test::folder_contents(g.game);
    struct hostile_case {
        const char* what;
        std::string bytes;
        bool aside;              // moved aside, never answered
        const char* answered_to; // the one recipient of the answer; nullptr: none
    };
    // Fixes the date and puts the id first, as that is what differs in every row. Rows that must
    // lack a header altogether, such as the Message-ID or From, cannot come from letter_mail this
    // way and are written out as raw bytes.
    auto with = [&](const std::string& id, const std::string& from, const std::string& body,
                    const std::string& head = {}) {
        return test::letter_mail(from, id, date, body, head);
    };
    const std::string nest = nested(20);
    const std::string bomb = many_parts(200);
    const std::string parts32 = many_parts(32);
    const std::string parts33 = many_parts(33);
    // A letter that would be applied if its sender were accepted. The cases with a malformed From
    // use it so that nothing but the sender can stop them; were one applied, char1.tqf would
    // differ from the copy taken at the start.
    const std::string right = "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n";
    // The two expectations are separate: aside false with no recipient means a message that is
    // taken in but gets no reply, as for loops, bulk mail and the postmaster. In the base64 case,
    // four characters decode to three bytes, so 120000 of them become 90000 bytes of text; the
    // message is well under half the size of the "huge" one, and it is the decoded length that
    // must be caught.
    const hostile_case cases[] = {
        {"huge", with("huge@x", g.addresses[1], std::string(300000, 'a') + "\n"), true, nullptr},
        {"deeply nested",
         with("nest@x", g.addresses[1], nest.substr(nest.find('\n') + 1),
              nest.substr(0, nest.find('\n'))),
         true, nullptr},
        {"a part bomb",
         with("bomb@x", g.addresses[1], bomb.substr(bomb.find('\n') + 1),
              bomb.substr(0, bomb.find('\n'))),
         true, nullptr},
        {"a text part that decodes past its limit",
         with("wide@x", g.addresses[1], std::string(120000, 'Q') + "\n",
              "Content-Transfer-Encoding: base64\r\n"),
         true, nullptr},
        {"no message id", "From: " + g.addresses[1] + "\r\nSubject: x\r\n\r\ncharacter: 1\r\n",
         true, nullptr},
        {"header injection in the sender's name, encoded: read as a group, moved aside",
         with("inject@x", "=?utf-8?q?Evil=0D=0ABcc:_victim@example.org?= <" + g.addresses[1] + ">",
              "character: 1\npassword: not-it\nweek 1: DUT\n"),
         true, nullptr},
        {"header injection in the sender's name, folded: answered to his bare address alone",
         with("fold@x", "\"Evil\r\n Bcc: victim@example.org\" <" + g.addresses[1] + ">",
              "character: 1\npassword: not-it\nweek 1: DUT\n"),
         false, "player1@example.org"},
        {"a forged From with a wrong password",
         with("forged@x", g.addresses[2], "character: 2\npassword: guess\nweek 1: BWD\n"), false,
         "player2@example.org"},
        {"a path for a character",
         with("path@x", "someone@example.net",
              "character: ../../../etc/passwd\npassword: x\nweek 1: DUT\n"),
         false, "someone@example.net"},
        {"a loop: our own mark",
         with("loop@x", g.addresses[1], "character: 1\n", "X-Loop: turn-mail gm@example.org\r\n"),
         false, nullptr},
        {"a list's bulk mail",
         with("bulk@x", g.addresses[1], "character: 1\n", "Precedence: bulk\r\n"), false, nullptr},
        {"a postmaster", with("pm@x", "postmaster@example.org", "character: 1\n"), false, nullptr},
        // A sender that is not one plain address: moved aside, never applied, even with the
        // right password, and never answered.
        {"an encoded word in From holding his address, CR LF and Bcc, with his password",
         with("encoded-from@x",
              "=?utf-8?q?" + g.addresses[1] + "=0D=0ABcc:_victim@example.org?=", right),
         true, nullptr},
        {"a raw CR LF and Bcc in the quoted name of From, with his password",
         with("raw-name@x", "\"Evil\r\nBcc: victim@example.org\" <" + g.addresses[1] + ">", right),
         true, nullptr},
        {"a raw CR LF and Bcc after a bare name in From, with his password",
         with("raw-bare@x", "Evil\r\nBcc: victim@example.org <" + g.addresses[1] + ">", right),
         true, nullptr},
        {"two addresses in From, his first, with his password",
         with("two-from@x", g.addresses[1] + ", victim@example.org", right), true, nullptr},
        {"a group in From, with his password",
         with("group-from@x", "friends: " + g.addresses[1] + ", victim@example.org;", right), true,
         nullptr},
        {"a From without an address", with("no-address@x", "Nobody", right), true, nullptr},
        {"no From at all",
         "To: gm@example.org\r\nMessage-ID: <no-from@x>\r\nSubject: orders\r\n\r\n" + right, true,
         nullptr},
        // Our own address in an X-Loop, as filters stamp it: ours come back, not answered.
        {"a loop: our address bare",
         with("loop-bare@x", g.addresses[1], "character: 1\n", "X-Loop: gm@example.org\r\n"), false,
         nullptr},
        {"a loop: our address in capitals, in angle brackets, after a name",
         with("loop-name@x", g.addresses[1], "character: 1\n",
              "X-Loop: The Game Master <GM@EXAMPLE.ORG>\r\n"),
         false, nullptr},
        {"a loop: ours the second of two X-Loop lines, folded",
         with("loop-second@x", g.addresses[1], "character: 1\n",
              "X-Loop: list@lists.example.net\r\nX-Loop: turn-mail\r\n\tgm@example.org\r\n"),
         false, nullptr},
        // Exactly the limit of parts is taken (and answered); one more is moved aside.
        {"exactly the limit of parts",
         with("parts32@x", g.addresses[1], parts32.substr(parts32.find('\n') + 1),
              parts32.substr(0, parts32.find('\n'))),
         false, "player1@example.org"},
        {"a part past the limit",
         with("parts33@x", g.addresses[1], parts33.substr(parts33.find('\n') + 1),
              parts33.substr(0, parts33.find('\n'))),
         true, nullptr},
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the answers to earlier cases would still be queued, and the test for
        // exactly one answer, or none, would count them too.
        fs::remove_all(g.game / "outbox");
        // The place in the table makes the file name, m-0, m-1 and so on. It is unique in the
        // mailbox, so the check of aside/ below finds this case's message and no other.
        test::deliver(g.mailbox, std::string("m-") + std::to_string(&c - cases), c.bytes);
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        // Whatever the verdict, the message must have left new/; one that stayed there would be
        // met again by the next run.
        EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
        EXPECT_EQ(
            fs::exists(g.mailbox / "aside" / (std::string("m-") + std::to_string(&c - cases))),
            c.aside);
        const std::vector<test::got_mail> answers = outbox(g.game);
        // A wrong number of answers is recorded as a failure without leaving the test, so the
        // remaining cases still run, and answers[0] is read only where there is exactly one.
        if (c.answered_to == nullptr) {
            EXPECT_TRUE(answers.empty());
        } else if (answers.size() != 1) {
            ADD_FAILURE() << answers.size() << " answers, not one\n" << run.out << run.err;
        } else {
            // The whole field is compared, so a display name or a second recipient carried over
            // from the hostile From would fail here.
            EXPECT_EQ(answers[0].to, c.answered_to);
            // Searches the raw bytes of the answer rather than its parsed fields, so an injected
            // line is found wherever it landed. The first entry of the folder is the right file
            // because the count was just seen to be one.
            EXPECT_EQ(test::read_file(g.game / "outbox" /
                                      fs::directory_iterator(g.game / "outbox")->path().filename())
                          .find("Bcc"),
                      std::string::npos);
            EXPECT_NE(answers[0].body.find("changed"), std::string::npos) << answers[0].body;
        }
        const std::string log = test::read_file(g.game / "history/mail/log.txt");
        EXPECT_NE(log.find(c.aside ? "moved aside" : "\tin\t"), std::string::npos) << log;
    }
    // A message moved aside is logged with its Message-ID where it has one.
    const std::vector<std::string> logged =
        test::string_lines(test::read_file(g.game / "history/mail/log.txt"));
    // The log holds the lines of all the cases, so the id and the verdict must be found on the
    // same line. The tabs around the id make it match a whole field.
    for (const char* id : {"nest@x", "bomb@x", "wide@x"}) {
        EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
            return line.find("\t" + std::string(id) + "\t") != std::string::npos &&
                   line.find("moved aside") != std::string::npos;
        })) << id;
    }
    // The game's files are as they were; besides them only turn-mail's own files.
    EXPECT_EQ(test::differences(before, test::folder_contents(g.game), "outbox"),
              std::vector<std::string>{});
    // The temporary folder held just the game and the mailbox, so a file written beside them would
    // show as an extra name.
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(g.dir.path())) {
        top.push_back(entry.path().filename().string());
    }
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"game", "mailbox"}));
    // aside/ is expected next to the three Maildir folders because some of the cases were moved
    // there; any other name would be something turn-mail should not have made.
    std::vector<std::string> boxes;
    for (const auto& entry : fs::directory_iterator(g.mailbox)) {
        boxes.push_back(entry.path().filename().string());
    }
    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(boxes, (std::vector<std::string>{"aside", "cur", "new", "tmp"}));
}

// Ten letters from one address wait for a single run: nine wrong guesses a minute apart, then the
// right password. The first five, g0 to g4, are checked and refused; g5 to g8 and the right one
// are past the limit and go unchecked.
TEST(HostileMail, APasswordGuessedAgainAndAgainIsNoLongerCheckedAndNotAnsweredOften) {
    test::mail_game g(1, "");
    for (int k = 0; k < 9; ++k) {
        test::deliver(g.mailbox, "guess" + std::to_string(k),
                      test::letter_mail("guesser@example.net", "g" + std::to_string(k) + "@x",
                                        "Mon, 21 Mar 2033 09:0" + std::to_string(k) + ":00 +0000",
                                        "character: 1\npassword: guess" + std::to_string(k) +
                                            "\nweek 1: BWD\n"));
    }
    // The right one among them, after the limit: it waits, too, so a guesser cannot tell.
    test::deliver(
        g.mailbox, "right",
        test::letter_mail("guesser@example.net", "right@x", "Mon, 21 Mar 2033 09:59:00 +0000",
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: BWD\n"));
    const test::run_result run = test::mail_run(g.game);
    EXPECT_EQ(run.status, 0) << run.err;
    // All ten letters ask for BWD in week 1, so any other order here shows that none was applied,
    // the one with the right password included.
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "CAR:GAM50");
    const std::string log = test::read_file(g.game / "history/mail/log.txt");
    auto count = [&](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++n;
        }
        return n;
    };
    // The line break in the searched text matters: the verdict on an unchecked letter begins
    // "refused: wrong passwords, too many", and without the break a shorter search could match it
    // as well. Five refused and five not checked make up the ten letters.
    EXPECT_EQ(count("refused: wrong password\n"), 5u) << log;
    EXPECT_EQ(count("not checked"), 5u) << log;
    // The letters over the limit get no answer at all: the guesser cannot tell they were not
    // checked. The game master is told, on the console and in the log.
    EXPECT_EQ(count("queued reply"), 5u) << log;
    // These words belong to the note on the console, checked next; the log records such a letter
    // as not checked.
    EXPECT_EQ(count("not answered"), 0u) << log;
    EXPECT_NE(run.err.find("NOTE g5@x from guesser@example.net for char1.tqf is not checked and "
                           "not answered: 5 letters refused for wrong passwords from this address "
                           "in the last hour"),
              std::string::npos)
        << run.err;
    // Each wrong password's answer told the player's own address too, in a message of its own:
    // the guesser never learns the player's address.
    std::size_t to_guesser = 0;
    // Counted apart, because five refused letters must give ten messages: one to the guesser and
    // one to the player for each. The first check in the loop admits no third recipient, so the
    // else branch can only be the guesser's.
    std::size_t to_player = 0;
    for (const test::got_mail& m : outbox(g.game)) {
        EXPECT_TRUE(m.to == "guesser@example.net" || m.to == "player1@example.org") << m.to;
        if (m.to == "player1@example.org") {
            ++to_player;
            EXPECT_TRUE(m.body.starts_with("A letter about your character came from "
                                           "guesser@example.net"))
                << m.body;
        } else {
            ++to_guesser;
            EXPECT_EQ(m.body.find("player1@"), std::string::npos) << m.body;
        }
    }
    EXPECT_EQ(to_guesser, 5u);
    EXPECT_EQ(to_player, 5u);
}

// A password is read from the writer's own lines alone, by the rules that keep quoted text out
// of the orders: one quoted from another letter, in any form a mail program quotes, or below his
// signature, is no password of his.
TEST(HostileMail, APasswordInQuotedTextOrBelowTheSignatureIsNeverRead) {
    test::mail_game g(1, "");
    const std::string right = "password: " + g.passwords[1] + "\n";
    struct quoted_case {
        const char* what;
        std::string below; // below his own "character: 1" and "week 1: BWD"
        bool applied;
    };
    const quoted_case cases[] = {
        {"marked with '>'", "\nOn Mon, 1 Mar 2033, Jean Martin wrote:\n> " + right, false},
        {"marked with '>' alone", "\n> " + right, false},
        {"below an attribution, unmarked",
         "\nOn Mon, 1 Mar 2033 at 10:00, Jean Martin <jean@example.org> wrote:\n\n" + right, false},
        {"below an attribution in another language",
         "\nAm 01.03.2033 um 10:00 schrieb Jean Martin:\n" + right, false},
        {"below an Original Message separator", "\n-----Original Message-----\n" + right, false},
        {"below a forwarded message's header block",
         "\nFrom: Jean Martin <jean@example.org>\nSent: Monday, 1 March 2033\nSubject: x\n\n" +
             right,
         false},
        {"below the signature mark", "-- \nPierre\n" + right, false},
        {"his own, above a quote that holds another", right + "\n> password: not-it\n", true},
    };
    int sent = 0;
    for (const quoted_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(g.game / "outbox");
        // Read afresh for each case, so that a refused letter is compared with the file as it
        // stood just before it.
        const std::string before = test::read_file(g.game / "char1.tqf");
        // A new id for each case is needed because a message whose id was handled already is not
        // handled again, as the next test shows.
        const std::string id = "quoted" + std::to_string(++sent) + "@x";
        test::deliver(g.mailbox, id,
                      test::letter_mail(g.addresses[1], id, "Mon, 21 Mar 2033 09:00:00 +0000",
                                        "character: 1\nweek 1: BWD\n" + c.below));
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        // "none given" is the point of this check: it tells a letter in which no password was
        // found from one whose password was read and did not match. Seven such letters come from
        // the player's address, more than the five wrong guesses that stop a guesser, and the
        // eighth must still be applied.
        EXPECT_NE(
            run.out.find(id + " from " + g.addresses[1] +
                         (c.applied ? ": applied" : ": refused: wrong password (none given)")),
            std::string::npos)
            << run.out;
        if (c.applied) {
            EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "BWD");
        } else {
            EXPECT_EQ(test::read_file(g.game / "char1.tqf"), before);
        }
    }
}

// Strangers' wrong passwords for a character, however many addresses they come from, keep no
// letter from the player's own address from being checked: six strangers, then the player with
// his right password, which is applied. The game master is told of the guessing, the player's
// address hears of each letter checked, and the letters not checked are answered to nobody.
TEST(HostileMail, StrangersCannotLockThePlayerOut) {
    test::mail_game g(2, "");
    // Each stranger writes once from an address of his own, so no single address comes near five
    // refusals. What stops the sixth is the count kept for the character over all addresses not on
    // the roster.
    for (int k = 1; k <= 6; ++k) {
        const std::string n = std::to_string(k);
        test::deliver(g.mailbox, "s" + n,
                      test::letter_mail("stranger" + n + "@example.net", "s" + n + "@x",
                                        "Mon, 21 Mar 2033 09:0" + n + ":00 +0000",
                                        "character: 1\npassword: guess" + n + "\nweek 1: BWD\n"));
    }
    // Another character's player is no stranger to his own character: his letters are checked.
    test::deliver(
        g.mailbox, "other",
        test::letter_mail(g.addresses[2], "other@x", "Mon, 21 Mar 2033 09:30:00 +0000",
                          "character: 2\npassword: " + g.passwords[2] + "\nweek 1: CAR\n"));
    test::deliver(
        g.mailbox, "player",
        test::letter_mail(g.addresses[1], "player@x", "Mon, 21 Mar 2033 09:40:00 +0000",
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: BWD\n"));
    // The same message again: logged, never handled twice.
    test::deliver(
        g.mailbox, "player-again",
        test::letter_mail(g.addresses[1], "player@x", "Mon, 21 Mar 2033 09:40:00 +0000",
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: BWD\n"));
    const test::run_result run = test::mail_run(g.game);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::orders_of(g.game / "char1.tqf").front(), "BWD");
    EXPECT_EQ(test::orders_of(g.game / "char2.tqf").front(), "CAR");
    const std::string log = test::read_file(g.game / "history/mail/log.txt");
    // The searched text spans whole fields of a log line: message id, sender, character number,
    // month and verdict. The line break at the end keeps the verdict from matching a longer one.
    for (int k = 1; k <= 5; ++k) {
        EXPECT_NE(log.find("\ts" + std::to_string(k) + "@x\tstranger" + std::to_string(k) +
                           "@example.net\t1\t1632-MAR\trefused: wrong password\n"),
                  std::string::npos)
            << log;
    }
    EXPECT_NE(log.find("\ts6@x\tstranger6@example.net\t1\t1632-MAR\trefused: wrong passwords, "
                       "too many this hour; not checked\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\tplayer@x\tplayer1@example.org\t1\t1632-MAR\tapplied\n"),
              std::string::npos)
        << log;
    // The second copy gets a line of its own, with a dash where the character's number would
    // stand.
    EXPECT_NE(log.find("\tplayer@x\tplayer1@example.org\t-\t1632-MAR\tnot handled: a message of "
                       "this id was handled already"),
              std::string::npos)
        << log;
    EXPECT_NE(run.err.find("NOTE s1@x from stranger1@example.net, an address not on the roster "
                           "for char1.tqf, gives a wrong password\n"),
              std::string::npos)
        << run.err;
    // The reason differs from the one given to a single persistent guesser: here the five refusals
    // are counted for the character, not for the sending address.
    EXPECT_NE(
        run.err.find(
            "NOTE s6@x from stranger6@example.net for char1.tqf is not checked and "
            "not answered: 5 letters refused for wrong passwords for this character from addresses "
            "not on the roster in the last hour"),
        std::string::npos)
        << run.err;
    // Comparing the full sorted list proves absences as well: s6@x must have no message at all,
    // and player@x exactly one although it was delivered twice.
    std::vector<std::string> to;
    for (const test::got_mail& m : outbox(g.game)) {
        to.push_back(m.in_reply_to + " " + m.to);
    }
    std::sort(to.begin(), to.end());
    std::vector<std::string> wanted = {"<other@x> player2@example.org",
                                       "<player@x> player1@example.org"};
    // Two messages for each stranger's letter that was checked, one to the stranger and one to the
    // player whose character it named. With the two answers to applied letters that makes twelve.
    for (int k = 1; k <= 5; ++k) {
        wanted.push_back("<s" + std::to_string(k) + "@x> stranger" + std::to_string(k) +
                         "@example.net");
        wanted.push_back("<s" + std::to_string(k) + "@x> player1@example.org");
    }
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(to, wanted);
}

} // namespace
