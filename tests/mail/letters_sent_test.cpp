// The letters of a month sent by turn-mail follow the play of the month: after turn-undo and the
// month played again, exactly the players whose letter changed get a corrected one, through the
// real SMTP server; a run cut short after queueing a correction queues it once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "data/disk.hpp"
#include "mail/mail_game.hpp"
#include "mail/mail_run.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int players = 3;

// Every exit status 1 of turn-mail says why.
void expect_done(const test::run_result& run) {
    EXPECT_TRUE(run.status == 0 ||
                (run.status == 1 && (("\n" + run.err).find("\nERROR ") != std::string::npos ||
                                     ("\n" + run.err).find("\nNOTE ") != std::string::npos)))
        << run.status << "\n"
        << run.out << run.err;
}

// The month's letters and welcome letters as the month kept them, by file name.
std::map<std::string, std::string> kept_letters(const fs::path& game) {
    std::map<std::string, std::string> letters;
    for (int n = 1; n <= players; ++n) {
        for (const std::string kind : {"char", "welcome"}) {
            const std::string name = kind + std::to_string(n) + ".txt";
            letters[name] = test::read_file(game / "history/1632-MAR/letters" / name);
        }
    }
    return letters;
}

// Which file a message carries: "char2.txt" for a letter to player 2, "welcome2.txt" for his
// welcome letter.
std::string letter_of(const test::got_mail& m) {
    const std::string address = m.envelope_to;
    const std::string number = address.substr(6, address.find('@') - 6);
    return (m.subject.find("welcome to the campaign") != std::string::npos ? "welcome" : "char") +
           number + ".txt";
}

std::vector<test::got_mail> received(const test::smtp_server& smtp) {
    std::vector<test::got_mail> got;
    for (const std::string& bytes : smtp.received()) {
        got.push_back(test::take_apart(bytes));
    }
    return got;
}

// The month played, its letters sent, the month taken back and played again with player 1's
// last order mended: the folder as it stands before the run that sends the corrections.
struct replayed_month {
    test::mail_game g{players, ""};
    bool certified = (test::make_certificate(g.dir.path()), true);
    test::smtp_server smtp{g.dir.path()};
    std::map<std::string, std::string> first;
    std::map<std::string, std::string> second;
    std::size_t sent_first = 0;

    replayed_month() {
        g.write_settings("smtp = \"smtp://127.0.0.1:" + std::to_string(smtp.port()) +
                         "\"\nsmtp_user = \"gm\"\n");
        const test::run_result played = test::run_with_input(g.game, TURN_EXE, {}, "");
        EXPECT_EQ(played.status, 0) << played.err;
        const test::run_result mailed = test::mail_run(g.game);
        expect_done(mailed);
        first = kept_letters(g.game);
        sent_first = smtp.received().size();
        EXPECT_EQ(sent_first, 2u * players) << mailed.out << mailed.err;
        const test::run_result undone = test::run_with_input(g.game, TURN_UNDO_EXE, {}, "");
        EXPECT_EQ(undone.status, 0) << undone.err;
        const test::run_result mended =
            test::run_with_input(g.game, TURN_ORDERS_EXE, {}, "character: 1\nweek 4: DUT\n");
        EXPECT_EQ(mended.status, 0) << mended.err;
        const test::run_result again = test::run_with_input(g.game, TURN_EXE, {}, "");
        EXPECT_EQ(again.status, 0) << again.err;
        second = kept_letters(g.game);
    }

    // The letters the new play changed; the others are byte for byte the ones sent.
    std::vector<std::string> changed() const {
        std::vector<std::string> names;
        for (const auto& [name, bytes] : second) {
            if (first.at(name) != bytes) {
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST(LettersSent, AfterAnUndoAndANewPlayEachChangedLetterGoesOnceAsACorrection) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    replayed_month m;
    const test::smtp_server& smtp = m.smtp;
    const std::vector<std::string> changed = m.changed();
    // The mended order shows in every letter of the month (the summary list), and in his own
    // welcome letter alone: some letters change, some do not.
    ASSERT_FALSE(changed.empty());
    ASSERT_LT(changed.size(), m.second.size());

    const test::run_result corrected = test::mail_run(m.g.game);
    expect_done(corrected);
    const std::vector<test::got_mail> got = received(smtp);
    // The server's order of messages taken within a second is not theirs: the corrections are
    // known by their subjects.
    std::vector<std::string> corrections;
    for (const test::got_mail& mail : got) {
        if (mail.subject.find("(corrected)") == std::string::npos) {
            continue;
        }
        const std::string name = letter_of(mail);
        SCOPED_TRACE(name);
        corrections.push_back(name);
        const std::string what = name.starts_with("welcome") ? "welcome to the campaign (corrected)"
                                                             : "your letter (corrected)";
        EXPECT_TRUE(mail.subject.ends_with(what)) << mail.subject;
        EXPECT_NE(mail.subject.find("MAR 1632"), std::string::npos) << mail.subject;
        const std::string head = "This letter replaces the one sent on ";
        EXPECT_TRUE(mail.body.starts_with(head)) << mail.body.substr(0, 200);
        const std::size_t end = mail.body.find('\n');
        EXPECT_TRUE(mail.body.substr(0, end).ends_with(" for MAR 1632."))
            << mail.body.substr(0, end);
        // The new letter whole below that line.
        EXPECT_EQ(mail.body.substr(mail.body.find("\n\n") + 2), m.second.at(name));
    }
    std::sort(corrections.begin(), corrections.end());
    EXPECT_EQ(corrections, changed);
    EXPECT_EQ(got.size(), m.sent_first + changed.size());

    // A third run sends nothing more.
    const test::run_result third = test::mail_run(m.g.game);
    EXPECT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(smtp.received().size(), got.size());
    EXPECT_EQ(third.out.find("queued"), std::string::npos) << third.out;
}

std::size_t corrections_in(const fs::path& folder) {
    std::size_t n = 0;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            n += entry.path().extension() == ".eml" &&
                         test::take_apart(test::read_file(entry.path()))
                                 .subject.find("(corrected)") != std::string::npos
                     ? 1
                     : 0;
        }
    }
    return n;
}

// Ended after the first correction is in outbox/, before letters.txt has its line: the next run
// takes the one queued for it and queues no second.
TEST(LettersSent, ARunEndedAfterQueueingACorrectionQueuesItOnce) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    replayed_month m;
    const test::smtp_server& smtp = m.smtp;
    const std::size_t wanted = m.changed().size();
    const fs::path work = m.g.dir / "work";
    const std::string record = "history/mail/letters.txt";
    const std::string lines_before = test::read_file(m.g.game / record);
    long at = 1;
    for (;; ++at) {
        ASSERT_LT(at, 2000) << "no call ends the run between the queueing and the record";
        test::copy_tree(m.g.game, work);
        ASSERT_EQ(test::mail_in_child(work, at, m.g.dir / "calls"), 86);
        if (corrections_in(work / "outbox") == 1 &&
            test::read_file(work / record) == lines_before) {
            break;
        }
    }
    SCOPED_TRACE("ended at call " + std::to_string(at));
    EXPECT_EQ(smtp.received().size(), m.sent_first) << "nothing was sent before the end";
    ASSERT_EQ(test::mail_in_child(work, 0, m.g.dir / "calls"), 0)
        << test::read_file(m.g.dir / "calls.err");
    EXPECT_EQ(corrections_in(work / "outbox"), 0u);
    EXPECT_EQ(corrections_in(work / "outbox/sent"), wanted);
    const std::vector<test::got_mail> got = received(smtp);
    ASSERT_EQ(got.size(), m.sent_first + wanted);
    std::vector<std::string> names;
    for (const test::got_mail& mail : got) {
        if (mail.subject.find("(corrected)") != std::string::npos) {
            names.push_back(letter_of(mail));
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, m.changed());
}

// A change of the cast after the month: a retirement moves the last player's character (7) into
// the retired man's number, and a newcomer added takes number 7, or number 8, a non-player's in
// the month. The month's letters under those numbers are other men's or none, and go to no one;
// every NOTE says why. The retired man's roster line goes with him, so no one is on the roster
// for number 2 (the last player had no line) and his letters are not even looked at.
TEST(LettersSent, AMonthsLetterOfAnotherManThanTheNumberHoldsNowIsNotSent) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    const std::string kept = "NOTE history/1632-MAR/letters/";
    struct cast_case {
        const char* what;
        bool retire;
        int newcomer;
        std::vector<std::string> notes;
        std::vector<std::string> sent;
    };
    const cast_case cases[] = {
        {"retire 2, then add",
         true,
         7,
         {kept + "char7.txt is FRANCOIS_VERNE's, and number 7 is NEW_MAN's now",
          kept + "welcome7.txt is FRANCOIS_VERNE's, and number 7 is NEW_MAN's now (turn-cast "
                 "changed the cast after MAR 1632); it is not sent to his player (turn-report "
                 "--welcome 7 says whether his can be made)"},
         {"char1.txt", "char3.txt", "welcome1.txt", "welcome3.txt"}},
        {"add",
         false,
         8,
         {kept + "char8.txt is missing: number 8 was no player's in MAR 1632, and turn-cast "
                 "changed the cast after it; his letters begin with the next month played"},
         {"char1.txt", "char2.txt", "char3.txt", "welcome1.txt", "welcome2.txt", "welcome3.txt"}},
    };
    for (const cast_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::mail_game g(players, "");
        test::make_certificate(g.dir.path());
        test::smtp_server smtp(g.dir.path());
        g.write_settings("smtp = \"smtp://127.0.0.1:" + std::to_string(smtp.port()) +
                         "\"\nsmtp_user = \"gm\"\n");
        ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
        if (c.retire) {
            const test::run_result retired =
                test::run_with_input(g.game, TURN_CAST_EXE, {"retire", "2"}, "");
            ASSERT_EQ(retired.status, 0) << retired.err;
        }
        test::write_file(g.dir / "newcomer.tqf",
                         test::character_file(test::sample_character("NEW_MAN")));
        const test::run_result added = test::run_with_input(
            g.game, TURN_CAST_EXE, {"add", (g.dir / "newcomer.tqf").string()}, "");
        ASSERT_EQ(added.status, 0) << added.err;
        const std::string number = std::to_string(c.newcomer);
        ASSERT_EQ(test::mail_run(
                      g.game, {"roster", "add-address", number, "player" + number + "@example.org"})
                      .status,
                  0);
        const test::run_result run = test::mail_run(g.game);
        expect_done(run);
        for (const std::string& note : c.notes) {
            EXPECT_NE(run.err.find(note), std::string::npos) << note << "\n" << run.err;
        }
        std::vector<std::string> sent;
        for (const test::got_mail& m : received(smtp)) {
            sent.push_back(letter_of(m));
            // Each letter names the man who holds the number it goes to.
            const std::string& to = sent.back();
            const std::string number_now = to.substr(
                to.find_first_of("0123456789"), to.size() - 4 - to.find_first_of("0123456789"));
            const std::string line =
                test::string_lines(test::read_file(g.game / ("char" + number_now + ".tqf"))).at(1);
            EXPECT_NE(m.body.find("(" + line.substr(0, line.find(' ')) + ")"), std::string::npos)
                << to;
        }
        std::sort(sent.begin(), sent.end());
        EXPECT_EQ(sent, c.sent);
    }
}

} // namespace
