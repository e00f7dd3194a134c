// turn-mail ended at every call of the file layer in a run that reads letters, answers them and
// sends the month's letters; the next run then finishes the work. Afterwards nothing is lost, no
// letter counts twice (the record of orders has one line for each letter applied), and no message
// goes twice but one the server took before the end came and the run could move it to outbox/sent/
// (the window the guide names).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>

#include "data/disk.hpp"
#include "mail/mail_game.hpp"
#include "mail/mail_run.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;
using test::copy_tree;

namespace {

// What a received message is for: the message it answers, or its recipient and subject.
std::string purpose(const test::got_mail& m) {
    return m.in_reply_to.empty() ? m.envelope_to + " " + m.subject : m.in_reply_to;
}

std::set<std::string> outbox_ids(const fs::path& game) {
    std::set<std::string> ids;
    if (fs::is_directory(game / "outbox")) {
        for (const auto& entry : fs::directory_iterator(game / "outbox")) {
            if (entry.is_regular_file() && entry.path().extension() == ".eml") {
                ids.insert(test::take_apart(test::read_file(entry.path())).message_id);
            }
        }
    }
    return ids;
}

// How many lines of the record of orders each message id has.
std::map<std::string, int> record_lines(const fs::path& game) {
    std::map<std::string, int> lines;
    for (const std::string& line :
         test::string_lines(test::read_file(game / "history/orders.txt"))) {
        const std::size_t at = line.find(" id <");
        if (at != std::string::npos) {
            ++lines[line.substr(at + 5, line.find('>', at) - at - 5)];
        }
    }
    return lines;
}

// Cut into shards that CTest runs side by side, each with servers of its own: shard k ends the
// run at calls k+1, k+1+N, k+1+2N, ... of N shards, so the shards together end it at every call.
constexpr int mail_sweep_shards = 8;

class MailCrashSweep : public testing::TestWithParam<int> {};

TEST_P(MailCrashSweep, EndedAtEveryCallNothingIsLostOrDoneTwice) {
    if (const std::string missing = test::missing_mail_tools(); !missing.empty()) {
        GTEST_SKIP() << "the test mail servers cannot run: missing" << missing;
    }
    test::mail_game g(3, "");
    test::make_certificate(g.dir.path());
    test::smtp_server smtp(g.dir.path());
    const fs::path work = g.dir / "work";
    // The base folder's settings name the work copy's mailbox, where every run reads.
    std::string settings = g.settings_head();
    settings.replace(settings.find(g.mailbox.string()), g.mailbox.string().size(),
                     (work / "mailbox").string());
    test::write_file(g.game / "campaign.toml",
                     settings + "smtp = \"smtp://127.0.0.1:" + std::to_string(smtp.port()) +
                         "\"\nsmtp_user = \"gm\"\n");
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    // The game master sets the control file to the next month, as after every month: the
    // letters are for it.
    std::string control = test::read_file(g.game / "CTRL.TQF");
    control.replace(control.find("MAR "), 4, "APR ");
    test::write_file(g.game / "CTRL.TQF", control);
    const std::string date = "Mon, 21 Mar 2033 09:0";
    test::deliver(
        g.mailbox, "1",
        test::letter_mail(g.addresses[1], "c1@x", date + "1:00 +0000",
                          "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
    test::deliver(
        g.mailbox, "2",
        test::letter_mail(g.addresses[2], "c2@x", date + "2:00 +0000",
                          "character: 2\npassword: " + g.passwords[2] + "\nweek 2: CAR\n"));
    test::deliver(g.mailbox, "3",
                  test::letter_mail(g.addresses[3], "c3@x", date + "3:00 +0000",
                                    "character: 3\npassword: guess\nweek 1: BWD\n"));
    test::deliver(g.mailbox, "4",
                  test::letter_mail(g.addresses[3], "c4@x", date + "4:00 +0000", "away\n",
                                    "Auto-Submitted: auto-replied\r\n"));

    auto reset = [&] {
        copy_tree(g.game, work / "game");
        copy_tree(g.mailbox, work / "mailbox");
        smtp.clear();
    };
    auto received = [&] {
        std::vector<test::got_mail> got;
        for (const std::string& bytes : smtp.received()) {
            got.push_back(test::take_apart(bytes));
        }
        return got;
    };
    // The run without an end: what every other must come to.
    reset();
    ASSERT_EQ(test::mail_in_child(work / "game", 0, g.dir / "calls"), 0);
    const long calls = std::stol(test::read_file(g.dir / "calls"));
    const auto reference = test::folder_contents(work / "game");
    std::map<std::string, int> wanted;
    for (const test::got_mail& m : received()) {
        ++wanted[purpose(m)];
    }
    ASSERT_EQ(wanted.size(), 9u) << "3 answers, 3 letters and 3 welcome letters";
    // The two letters applied, once each; the wrong password and the auto-reply are no letters
    // the intake took.
    const std::map<std::string, int> one_each = {{"c1@x", 1}, {"c2@x", 1}};
    ASSERT_EQ(record_lines(work / "game"), one_each);
    ASSERT_GT(calls, 50);

    for (long at = 1 + GetParam(); at <= calls; at += mail_sweep_shards) {
        SCOPED_TRACE("ended at call " + std::to_string(at) + " of " + std::to_string(calls));
        reset();
        ASSERT_EQ(test::mail_in_child(work / "game", at, g.dir / "calls"), 86);
        // Taken by the server but still in the outbox: those may go again.
        std::set<std::string> window;
        const std::set<std::string> waiting = outbox_ids(work / "game");
        for (const test::got_mail& m : received()) {
            if (waiting.count(m.message_id) > 0) {
                window.insert(m.message_id);
            }
        }
        EXPECT_LE(window.size(), 1u);
        ASSERT_EQ(test::mail_in_child(work / "game", 0, g.dir / "calls"), 0)
            << test::read_file(g.dir / "calls.err");
        const auto now = test::folder_contents(work / "game");
        EXPECT_EQ(test::differences(reference, now, "outbox"), std::vector<std::string>{});
        EXPECT_TRUE(fs::is_empty(work / "mailbox/new"));
        EXPECT_TRUE(outbox_ids(work / "game").empty());
        EXPECT_EQ(record_lines(work / "game"), one_each) << "a letter recorded twice or lost";
        std::map<std::string, std::set<std::string>> ids;
        std::map<std::string, int> copies;
        for (const test::got_mail& m : received()) {
            ids[purpose(m)].insert(m.message_id);
            ++copies[m.message_id];
        }
        EXPECT_EQ(ids.size(), wanted.size());
        for (const auto& [what, set] : ids) {
            EXPECT_EQ(set.size(), 1u) << what << " was queued twice";
        }
        for (const auto& [id, count] : copies) {
            EXPECT_LE(count, window.count(id) > 0 ? 2 : 1) << id;
        }
        if (HasFailure()) {
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, MailCrashSweep, testing::Range(0, mail_sweep_shards));

} // namespace
