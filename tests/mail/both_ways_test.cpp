// One table of letters, each given to turn-orders (as a saved mail, its Subject: line above it)
// and sent to turn-mail (the same words below the password line, the Subject: a header, so that
// the lines are numbered alike) in two copies of one folder: both
// ways in come to the same outcome, the same character and month, the same orders written or
// kept, and the same reply, which the mail wraps in its own first sentence at most.
#include <gtest/gtest.h>

#include "data/orders_record.hpp"
#include "mail/mail_game.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace {

struct both_case {
    const char* what;
    std::string subject; // the mail's Subject:
    std::string body;    // the letter; the mail adds the password line above it
    const char* kind;    // "applied", "kept" or "refused"
    int character;       // the character written or kept; 0 for a refusal
    const char* month;   // of the record's entry; "" for a refusal
    std::vector<int> weeks;
    const char* reply_has; // the player's reply holds it
};

// The received entries and kept lines of the record, without the time and the mail's words.
std::vector<std::string> recorded(const fs::path& game) {
    std::vector<std::string> lines;
    if (!fs::exists(game / "history/orders.txt")) {
        return lines;
    }
    for (orders_entry e :
         parse_orders_record(test::read_file(game / "history/orders.txt")).entries) {
        if (e.what == orders_entry::kind::refused) {
            continue;
        }
        e.when = "2026-01-01T00:00:00Z";
        e.message_id.clear();
        e.sender.clear();
        e.date = 0;
        lines.push_back(orders_entry_line(e));
    }
    return lines;
}

std::string kind_of(const std::vector<std::string>& lines, int status) {
    if (status == 2) {
        return "refused";
    }
    for (const std::string& line : lines) {
        if (line.starts_with("received ")) {
            return line.ends_with(" kept") ? "kept" : "applied";
        }
    }
    return "none";
}

TEST(BothWaysIn, OneTableOfLettersComesToTheSameOutcomeByTurnOrdersAndByMail) {
    test::mail_game g(5, "");
    const both_case cases[] = {
        {"a first name alone",
         "orders",
         "character: henri\nweek 1: DUT\n",
         "applied",
         4,
         "1632-MAR",
         {1},
         "week 1  DUT"},
        {"a misspelt name",
         "orders",
         "character: Gaston Leblnac\nweek 1: DUT\n",
         "refused",
         0,
         "",
         {},
         "did you mean GASTON_LEBLANC (char3.tqf)?"},
        {"a month played already, in the subject",
         "Orders for FEB 1632",
         "character: 1\nweek 1: DUT\n",
         "refused",
         0,
         "",
         {},
         "which has been played already"},
        {"a later month, in the subject",
         "Orders for APR 1632",
         "character: 1\nweek 2: CAR\n",
         "kept",
         1,
         "1632-APR",
         {2},
         "APR 1632"},
        {"a later month, in a month line",
         "orders",
         "character: 2\nmonth: MAY 1632\nweek 3: DUT\n",
         "kept",
         2,
         "1632-MAY",
         {3},
         "MAY 1632"},
        {"a month line before the subject's",
         "Orders for FEB 1632",
         "character: 2\nmonth: MAR 1632\nweek 3: DUT\n",
         "applied",
         2,
         "1632-MAR",
         {3},
         "week 3  DUT"},
        {"a quote marked with '>' below an attribution",
         "orders",
         "character: 2\nweek 3: DUT\n\nOn Mon, 1 Mar 2033, Jean Martin wrote:\n> week 1: BWD\n",
         "applied",
         2,
         "1632-MAR",
         {3},
         "week 3  DUT"},
        {"a quote below a separator, unmarked",
         "orders",
         "character: 3\nweek 2: DUT\n\n-----Original Message-----\nweek 4: BWD\n",
         "applied",
         3,
         "1632-MAR",
         {2},
         "week 2  DUT"},
        {"a signature",
         "orders",
         "character: 5\nweek 1: CAR\n-- \nweek 2: BWD\n",
         "applied",
         5,
         "1632-MAR",
         {1},
         "week 1  CAR"},
        {"a week that is none",
         "orders",
         "character: 1\nweek 6: DUT\n",
         "refused",
         0,
         "",
         {},
         "\"week 6\" is no week of the month"},
        {"a letter that names nobody",
         "orders",
         "week 1: DUT\n",
         "refused",
         0,
         "",
         {},
         "the letter names no character"},
    };
    const fs::path by_hand = g.dir / "by_hand";
    const fs::path by_mail = g.dir / "by_mail";
    int sent = 0;
    for (const both_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::copy_tree(g.game, by_hand);
        test::copy_tree(g.game, by_mail);
        fs::remove_all(g.mailbox);
        test::make_maildir(g.mailbox);
        // The same campaign.toml names the mailbox for the copy.
        const test::run_result hand = test::run_with_input(by_hand, TURN_ORDERS_EXE, {},
                                                           "Subject: " + c.subject + "\n" + c.body);
        const std::string id = "both" + std::to_string(++sent) + "@x";
        const int n = c.character == 0 ? 1 : c.character;
        std::string bytes = test::letter_mail(g.addresses[n], id, "Mon, 21 Mar 2033 09:00:00 +0000",
                                              "password: " + g.passwords[n] + "\n" + c.body);
        bytes.replace(bytes.find("Subject: orders"), 15, "Subject: " + c.subject);
        test::deliver(g.mailbox, "1", bytes);
        const test::run_result mail = test::mail_run(by_mail);
        ASSERT_EQ(mail.status, 0) << mail.err;

        // The outcome, the character and month, and the orders written or kept.
        const std::vector<std::string> hand_record = recorded(by_hand);
        EXPECT_EQ(kind_of(hand_record, hand.status), c.kind) << hand.err;
        EXPECT_EQ(recorded(by_mail), hand_record);
        if (c.character > 0) {
            std::string weeks;
            for (const int w : c.weeks) {
                weeks += (weeks.empty() ? "" : ",") + std::to_string(w);
            }
            ASSERT_FALSE(hand_record.empty());
            EXPECT_TRUE(hand_record.front().starts_with("received " + std::string(c.month) + " " +
                                                        std::to_string(c.character) + " weeks " +
                                                        weeks + " "))
                << hand_record.front();
        }
        for (int k = 1; k <= 5; ++k) {
            const std::string file = "char" + std::to_string(k) + ".tqf";
            EXPECT_EQ(test::orders_of(by_mail / file), test::orders_of(by_hand / file)) << file;
        }
        const std::string verdict = "  " + id + " from " + g.addresses[n] + ": ";
        const std::size_t at = mail.out.find(verdict);
        ASSERT_NE(at, std::string::npos) << mail.out;
        const std::string said = mail.out.substr(at + verdict.size());
        EXPECT_TRUE(said.starts_with(c.kind == std::string("applied") ? "applied\n"
                                     : c.kind == std::string("kept")  ? "kept for "
                                                                      : "refused: "))
            << said;

        // The reply: the mail's is turn-orders', below the mail's own first sentence.
        const std::vector<test::got_mail> answers = test::queued(by_mail);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_NE(hand.out.find(c.reply_has), std::string::npos) << hand.out;
        ASSERT_FALSE(hand.out.empty());
        EXPECT_TRUE(answers[0].body.ends_with(hand.out)) << answers[0].body << "\n--\n" << hand.out;
        const std::string head = "Your letter could not be applied; nothing was changed:\n\n";
        EXPECT_EQ(answers[0].body.size() - hand.out.size(),
                  c.kind == std::string("refused") ? head.size() : 0u);
    }
}

} // namespace
