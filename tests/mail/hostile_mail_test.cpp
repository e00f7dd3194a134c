// Hostile mail: each message refused or answered as it should be, the folder's files unchanged
// by it, and nothing written outside the game folder but the mailbox's own moves.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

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
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        got.push_back(test::take_apart(test::read_file(file)));
    }
    return got;
}

std::string nested(int depth) {
    std::string head = "Content-Type: multipart/mixed; boundary=\"b0\"\r\n";
    std::string body;
    for (int k = 0; k < depth; ++k) {
        body += "--b" + std::to_string(k) + "\r\nContent-Type: multipart/mixed; boundary=\"b" +
                std::to_string(k + 1) + "\"\r\n\r\n";
    }
    body += "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ncharacter: 1\r\n";
    for (int k = depth; k >= 0; --k) {
        body += "--b" + std::to_string(k) + "--\r\n";
    }
    return head + "\n" + body;
}

std::string many_parts(int parts) {
    std::string body;
    for (int k = 0; k < parts; ++k) {
        body += "--p\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(k) + "\r\n";
    }
    return "Content-Type: multipart/mixed; boundary=\"p\"\r\n\n" + body + "--p--\r\n";
}

TEST(HostileMail, EachIsRefusedOrAnsweredAndChangesNothing) {
    test::mail_game g(2, "");
    const std::string date = "Mon, 21 Mar 2033 09:00:00 +0000";
    const auto before = test::folder_contents(g.game);
    struct hostile_case {
        const char* what;
        std::string bytes;
        bool aside;              // moved aside, never answered
        const char* answered_to; // the one recipient of the answer; nullptr: none
    };
    auto with = [&](const std::string& id, const std::string& from, const std::string& body,
                    const std::string& head = {}) {
        return test::letter_mail(from, id, date, body, head);
    };
    const std::string nest = nested(20);
    const std::string bomb = many_parts(200);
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
        {"header injection in the sender's name, encoded: no sender GMime can read",
         with("inject@x", "=?utf-8?q?Evil=0D=0ABcc:_victim@example.org?= <" + g.addresses[1] + ">",
              "character: 1\npassword: not-it\nweek 1: DUT\n"),
         false, nullptr},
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
    };
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(g.game / "outbox");
        test::deliver(g.mailbox, std::string("m-") + std::to_string(&c - cases), c.bytes);
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
        EXPECT_EQ(
            fs::exists(g.mailbox / "aside" / (std::string("m-") + std::to_string(&c - cases))),
            c.aside);
        const std::vector<test::got_mail> answers = outbox(g.game);
        if (c.answered_to == nullptr) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_EQ(answers.size(), 1u) << run.out << run.err;
            EXPECT_EQ(answers[0].to, c.answered_to);
            EXPECT_EQ(test::read_file(g.game / "outbox" /
                                      fs::directory_iterator(g.game / "outbox")->path().filename())
                          .find("Bcc"),
                      std::string::npos);
            EXPECT_NE(answers[0].body.find("changed"), std::string::npos) << answers[0].body;
        }
        const std::string log = test::read_file(g.game / "history/mail/log.txt");
        EXPECT_NE(log.find(c.aside ? "moved aside" : "\tin\t"), std::string::npos) << log;
    }
    // The game's files are as they were; besides them only turn-mail's own files.
    EXPECT_EQ(test::differences(before, test::folder_contents(g.game), "outbox"),
              std::vector<std::string>{});
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(g.dir.path())) {
        top.push_back(entry.path().filename().string());
    }
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"game", "mailbox"}));
    std::vector<std::string> boxes;
    for (const auto& entry : fs::directory_iterator(g.mailbox)) {
        boxes.push_back(entry.path().filename().string());
    }
    std::sort(boxes.begin(), boxes.end());
    EXPECT_EQ(boxes, (std::vector<std::string>{"aside", "cur", "new", "tmp"}));
}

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
    EXPECT_EQ(count("refused: wrong password\n"), 5u) << log;
    EXPECT_EQ(count("not checked"), 5u) << log;
    // The letters over the limit get no answer at all: the guesser cannot tell they were not
    // checked. The game master is told, on the console and in the log.
    EXPECT_EQ(count("queued reply"), 5u) << log;
    EXPECT_EQ(count("not answered"), 0u) << log;
    EXPECT_NE(run.err.find("NOTE g5@x from guesser@example.net for char1.tqf is not checked and "
                           "not answered: 5 wrong passwords from this address in the last hour"),
              std::string::npos)
        << run.err;
    // Each wrong password's answer told the player's own address, too.
    for (const test::got_mail& m : outbox(g.game)) {
        EXPECT_EQ(m.to, "guesser@example.net, player1@example.org");
    }
}

} // namespace
