// The limits on what mail may cost, each at its edge: the hour of the wrong passwords and of the
// answers, the period of the reminders (for each month anew), the bytes, parts and depth of a
// message. The runs here are made in this process with their clock set by the test, so that a
// window is tried to the second.
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/inbox.hpp"
#include "mail/journal.hpp"
#include "mail/mail_game.hpp"
#include "mail/message.hpp"
#include "mail/post.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t now = 2000000000; // 2033-05-18T03:33:20Z

// A run of the folder (the working folder) as turn-mail starts one, its clock at `now`.
void start_run(mail::run_state& run) {
    run.now = now;
    std::vector<mail::settings_problem> problems;
    run.settings = mail::read_mail_settings(problems);
    EXPECT_TRUE(problems.empty());
    std::string why;
    EXPECT_TRUE(mail::read_roster(run.players, why)) << why;
    EXPECT_TRUE(run.record.open(why)) << why;
    EXPECT_TRUE(run.weeks.open(why)) << why;
}

// history/mail/log.txt made of these entries alone.
void write_log(const std::vector<mail::log_entry>& entries) {
    fs::create_directories("history/mail");
    std::string text;
    for (const mail::log_entry& e : entries) {
        text += mail::log_line(e) + "\n";
    }
    test::write_file("history/mail/log.txt", text);
}

mail::inbox_item item_of(const std::string& name, const std::string& bytes) {
    mail::inbox_item item;
    item.name = name;
    item.bytes = bytes;
    item.done = [](std::string&) { return true; };
    item.aside = [](std::string&) { return true; };
    return item;
}

// What the run logged at its own time in this direction (the verdicts, in order).
std::vector<std::string> logged_now(const mail::run_state& run, const std::string& direction) {
    std::vector<std::string> verdicts;
    for (const mail::log_entry& e : run.record.entries()) {
        if (e.time == now && e.direction == direction) {
            verdicts.push_back(e.verdict);
        }
    }
    return verdicts;
}

// The limits count what came in the last hour, its first second included: an entry just
// inside still counts, one a second older does not, and the limit is the number the settings
// give.
TEST(MailLimits, TheHourOfTheLimitsEndsToTheSecond) {
    test::mail_game g(1, "wrong_passwords_per_hour = 3\nreplies_per_hour = 2\n");
    test::state_guard guard;
    test::enter(g.game);
    const std::string guesser = "guesser@example.net";
    struct hour_case {
        const char* what;
        bool replies; // the entries are answers to the sender, else wrong passwords
        int entries;  // so many, the oldest `age` seconds old, the others a minute
        std::int64_t age;
        bool limited;
    };
    const hour_case cases[] = {
        {"wrong passwords at the limit, the oldest an hour old", false, 3, 3600, true},
        {"wrong passwords at the limit, the oldest older", false, 3, 3601, false},
        {"wrong passwords one short of the limit", false, 2, 60, false},
        {"answers at the limit, the oldest an hour old", true, 2, 3600, true},
        {"answers at the limit, the oldest older", true, 2, 3601, false},
        {"answers one short of the limit", true, 1, 60, false},
    };
    int made = 0;
    for (const hour_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<mail::log_entry> entries;
        for (int k = 0; k < c.entries; ++k) {
            const std::int64_t at = now - (k == 0 ? c.age : 60);
            entries.push_back(c.replies ? mail::log_entry{at, "out", "a@x", guesser, 1, "-",
                                                          "queued reply: wrong password"}
                                        : mail::log_entry{at, "in", "w@x", "other@example.net", 1,
                                                          "-", "refused: wrong password"});
        }
        write_log(entries);
        fs::remove_all("outbox");
        mail::run_state run;
        start_run(run);
        // No password at all: refused as wrong without the hash's work.
        std::vector<mail::inbox_item> items = {
            item_of("new/m", test::letter_mail(guesser, "hour" + std::to_string(++made) + "@x",
                                               "Mon, 21 Mar 2033 09:00:00 +0000",
                                               "character: 1\nweek 1: BWD\n"))};
        mail::take_in(run, items);
        const std::vector<std::string> in = logged_now(run, "in");
        const std::vector<std::string> out = logged_now(run, "out");
        ASSERT_EQ(in.size(), 1u);
        ASSERT_EQ(out.size(), 1u);
        if (c.replies) {
            EXPECT_EQ(in[0], "refused: wrong password (none given)");
            EXPECT_EQ(out[0].starts_with("not answered: 2 answers to this address in the last "
                                         "hour"),
                      c.limited)
                << out[0];
            EXPECT_EQ(fs::exists("outbox"), !c.limited);
        } else {
            EXPECT_EQ(in[0], c.limited ? "refused: wrong passwords, too many this hour; not checked"
                                       : "refused: wrong password (none given)");
            EXPECT_EQ(out[0], c.limited ? "queued reply: too many wrong passwords"
                                        : "queued reply: wrong password");
        }
    }
}

// At most one reminder a period, for each month anew: this month's reminder a period old, to the
// second, still stops another; one a second older, or one of another month, does not.
TEST(MailLimits, AReminderWaitsItsPeriodForTheSameMonthOnly) {
    test::mail_game g(1, "reminder_hours = 10\n");
    test::state_guard guard;
    test::enter(g.game);
    const std::string month = mail::current_month();
    ASSERT_EQ(month, "1632-MAR");
    struct period_case {
        const char* what;
        std::string month;
        std::int64_t age;
        bool reminded;
    };
    const period_case cases[] = {
        {"this month's reminder, the period old", month, 10 * 3600, false},
        {"this month's reminder, a second older", month, 10 * 3600 + 1, true},
        {"last month's reminder, a minute old", "1632-FEB", 60, true},
    };
    for (const period_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_log(
            {{now - c.age, "out", "r@x", "player1@example.org", 1, c.month, "queued reminder"}});
        fs::remove_all("outbox");
        mail::run_state run;
        start_run(run);
        mail::queue_reminders(run);
        EXPECT_EQ(logged_now(run, "out"), c.reminded ? std::vector<std::string>{"queued reminder"}
                                                     : std::vector<std::string>{});
        EXPECT_EQ(fs::exists("outbox"), c.reminded);
    }
}

} // namespace
