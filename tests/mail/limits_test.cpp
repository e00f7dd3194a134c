// The limits on what mail may cost, each at its edge: the hour of the wrong passwords and of the
// answers, the period of the reminders (for each month anew), the bytes, parts and depth of a
// message, the record of ids handled, the numbers of the [mail] table, the id and sender the
// record of orders keeps. Most runs here are made in this process with their clock set by the
// test, so that a window is tried to the second.
#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "mail/inbox.hpp"
#include "mail/journal.hpp"
#include "mail/mail_game.hpp"
#include "mail/message.hpp"
#include "mail/post.hpp"
#include "mail/servers.hpp"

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
        if (e.time == run.now && e.direction == direction) {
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
        // The answers to the sender; his letters name a character whose roster address gets a
        // copy of each (logged apart, and counted against that address).
        std::vector<std::string> out = logged_now(run, "out");
        std::erase_if(out, [](const std::string& v) { return v.starts_with("queued copy"); });
        ASSERT_EQ(in.size(), 1u);
        // A letter over the limit of wrong passwords is not answered: the guesser learns nothing.
        ASSERT_EQ(out.size(), !c.replies && c.limited ? 0u : 1u);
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
            if (!c.limited) {
                EXPECT_EQ(out[0], "queued reply: wrong password");
            }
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

mail::mail_settings small_limits() {
    mail::mail_settings s;
    s.from = "gm@example.org";
    s.message_limit = 4096;
    s.part_limit = 1024;
    s.parts_limit = 4;
    s.depth_limit = 3;
    return s;
}

std::string head(const std::string& id = "edge@example.org") {
    return "From: player1@example.org\r\nTo: gm@example.org\r\nSubject: orders\r\n"
           "Date: Mon, 21 Mar 2033 09:00:00 +0000\r\nMessage-ID: <" +
           id + ">\r\nMIME-Version: 1.0\r\n";
}

// A plain message of exactly `size` bytes, most of them in a header.
std::string message_of_size(std::size_t size) {
    const std::string body = "Content-Type: text/plain\r\n\r\ncharacter: 1\r\n";
    const std::string pad = "X-Pad: \r\n";
    return head() + "X-Pad: " + std::string(size - head().size() - pad.size() - body.size(), 'x') +
           "\r\n" + body;
}

// A text part that decodes to exactly `size` bytes.
std::string text_of_size(std::size_t size) {
    const std::string text(size, 'x');
    gchar* coded = g_base64_encode(reinterpret_cast<const guchar*>(text.data()), text.size());
    std::string bytes = head() +
                        "Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                        coded + "\r\n";
    g_free(coded);
    return bytes;
}

// A message whose multipart body holds `texts` text parts: so many parts.
std::string with_parts(int texts) {
    std::string bytes = head() + "Content-Type: multipart/mixed; boundary=\"p\"\r\n\r\n";
    for (int k = 0; k < texts; ++k) {
        bytes += "--p\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(k) + "\r\n";
    }
    return bytes + "--p--\r\n";
}

// The text part `levels` multiparts deep: at depth levels + 1.
std::string nested_in(int levels) {
    std::string bytes = head() + "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n";
    for (int k = 1; k < levels; ++k) {
        bytes += "--b" + std::to_string(k) + "\r\nContent-Type: multipart/mixed; boundary=\"b" +
                 std::to_string(k + 1) + "\"\r\n\r\n";
    }
    bytes += "--b" + std::to_string(levels) + "\r\nContent-Type: text/plain\r\n\r\ntext\r\n";
    for (int k = levels; k >= 1; --k) {
        bytes += "--b" + std::to_string(k) + "--\r\n";
    }
    return bytes;
}

std::string id_of_size(std::size_t size) {
    return std::string(size - 12, 'i') + "@example.org";
}

// Each limit of a message takes its last byte, part or level and refuses one more.
TEST(MailLimits, AMessageTakesEachLimitToItsEdgeAndRefusesOneMore) {
    const mail::mail_settings s = small_limits();
    struct edge_case {
        const char* what;
        std::string bytes;
        std::string why; // empty: taken
    };
    const edge_case cases[] = {
        {"the message at its limit", message_of_size(4096), ""},
        {"the message a byte over", message_of_size(4097), "it is larger than 4096 bytes"},
        {"the text part at its limit", text_of_size(1024), ""},
        {"the text part a byte over", text_of_size(1025), "its text is larger than 1024 bytes"},
        {"parts at the limit", with_parts(4), ""},
        {"a part too many", with_parts(5), "it has more than 4 parts"},
        {"nested to the limit", nested_in(2), ""},
        {"nested a level deeper", nested_in(3), "its parts are nested deeper than 3"},
        {"a message id at its limit",
         test::letter_mail("player1@example.org", id_of_size(250),
                           "Mon, 21 Mar 2033 09:00:00 "
                           "+0000",
                           "character: 1\n"),
         ""},
        {"a message id a byte longer",
         test::letter_mail("player1@example.org", id_of_size(251),
                           "Mon, 21 Mar 2033 09:00:00 "
                           "+0000",
                           "character: 1\n"),
         "it has no usable Message-ID"},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.what);
        const mail::incoming in = mail::parse_message(c.bytes, s);
        EXPECT_EQ(in.parsed, c.why.empty()) << in.why;
        EXPECT_EQ(in.why, c.why);
    }
    EXPECT_EQ(mail::parse_message(text_of_size(1024), s).text, std::string(1024, 'x'));
}

// A message in the Maildir past the limit is never even read; one at the limit is.
TEST(MailLimits, AMaildirMessagePastTheLimitIsNotRead) {
    test::temp_dir dir;
    const fs::path box = dir / "box";
    test::make_maildir(box);
    test::deliver(box, "1.at", message_of_size(4096));
    test::deliver(box, "2.over", message_of_size(4097));
    std::string why;
    const std::vector<mail::inbox_item> items =
        mail::maildir_items(box.string(), small_limits(), why);
    EXPECT_EQ(why, "");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items[0].too_large);
    EXPECT_EQ(items[0].bytes, message_of_size(4096));
    EXPECT_TRUE(items[1].too_large);
    EXPECT_EQ(items[1].bytes, "");
}

// The record of ids outlives the run: a message handled once is handled already in every later
// run, known by its id alone, and only marked handled in its mailbox.
TEST(MailLimits, AMessageHandledOnceIsHandledAlreadyInEveryLaterRun) {
    test::mail_game g(1, "");
    test::state_guard guard;
    test::enter(g.game);
    const std::string bytes = test::letter_mail(
        "stranger@example.net", "once@x", "Mon, 21 Mar 2033 09:00:00 +0000", "character: 1\n");
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("run " + std::to_string(k + 1));
        mail::run_state run;
        start_run(run);
        run.now = now + 60 * k;
        int done = 0;
        std::vector<mail::inbox_item> items = {item_of("new/" + std::to_string(k), bytes)};
        items[0].done = [&done](std::string&) { return ++done > 0; };
        mail::take_in(run, items);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(logged_now(run, "in"),
                  k == 0 ? std::vector<std::string>{"refused: wrong password (none given)"}
                         : std::vector<std::string>{"not handled: a message of this id was "
                                                    "handled already (new/" +
                                                    std::to_string(k) + ")"});
        // The answer to the stranger and its copy to the character's roster address.
        EXPECT_EQ(logged_now(run, "out").size(), k == 0 ? 2u : 0u);
        EXPECT_EQ(test::read_file("history/mail/seen.txt"), "once@x\n");
    }
    EXPECT_NE(guard.out.str().find("  once@x: handled already\n"), std::string::npos)
        << guard.out.str();
}

// Each number of the [mail] table is taken from its least to its most, and refused one past.
TEST(MailLimits, TheSettingsTakeEachNumberFromItsLeastToItsMost) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    struct range {
        const char* key;
        long long least;
        long long most;
    };
    const range ranges[] = {
        {"reminder_hours", 1, 24 * 366},
        {"replies_per_hour", 1, 1000},
        {"wrong_passwords_per_hour", 1, 1000},
        {"parts_limit", 1, 1000},
        {"depth_limit", 1, 100},
        {"message_limit", 1024, 67108864},
        {"part_limit", 1024, 67108864},
    };
    auto value_of = [](const mail::mail_settings& s, const std::string& key) -> long long {
        if (key == "message_limit" || key == "part_limit") {
            return static_cast<long long>(key == "message_limit" ? s.message_limit : s.part_limit);
        }
        return key == "reminder_hours"             ? s.reminder_hours
               : key == "replies_per_hour"         ? s.replies_per_hour
               : key == "wrong_passwords_per_hour" ? s.wrong_passwords_per_hour
               : key == "parts_limit"              ? s.parts_limit
                                                   : s.depth_limit;
    };
    for (const range& r : ranges) {
        for (const long long value : {r.least - 1, r.least, r.most, r.most + 1}) {
            SCOPED_TRACE(std::string(r.key) + " = " + std::to_string(value));
            test::write_file("campaign.toml", "[mail]\nfrom = \"gm@example.org\"\n" +
                                                  std::string(r.key) + " = " +
                                                  std::to_string(value) + "\n");
            std::vector<mail::settings_problem> problems;
            const mail::mail_settings s = mail::read_mail_settings(problems);
            const bool taken = value >= r.least && value <= r.most;
            EXPECT_EQ(problems.size(), taken ? 0u : 1u);
            if (taken) {
                EXPECT_EQ(value_of(s, r.key), value);
            } else if (!problems.empty()) {
                EXPECT_EQ(problems[0].line, 3);
                EXPECT_NE(problems[0].what.find(std::to_string(r.least) + " to " +
                                                std::to_string(r.most)),
                          std::string::npos)
                    << problems[0].what;
            }
        }
    }
}

// The record of orders keeps a letter's id and sender when they fit its line (250 characters,
// the id in its angle brackets); a letter whose id or sender is longer is applied all the same.
TEST(MailLimits, TheRecordOfOrdersKeepsAnIdAndASenderUpToTheirLimit) {
    test::mail_game g(1, "");
    struct record_case {
        std::size_t id;   // characters of the id, without its brackets
        std::size_t from; // characters of the sender's address
        bool id_kept;
        bool from_kept;
    };
    const record_case cases[] = {
        {248, 250, true, true},
        {249, 251, false, false},
        {250, 30, false, true},
    };
    int minute = 0;
    for (const record_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " and " + std::to_string(c.from));
        const std::string id = id_of_size(c.id);
        const std::string from = std::string(c.from - 12, 'f') + "@example.net";
        const std::string date = "Mon, 21 Mar 2033 09:0" + std::to_string(++minute) + ":00 +0000";
        test::deliver(
            g.mailbox, "m" + std::to_string(minute),
            test::letter_mail(from, id, date,
                              "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
        const test::run_result run = test::mail_run(g.game);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(test::read_file(g.game / "history/mail/log.txt")
                      .find("\t" + id + "\t" + from + "\t1\t1632-MAR\tapplied\n"),
                  std::string::npos);
        const std::vector<std::string> record =
            test::string_lines(test::read_file(g.game / "history/orders.txt"));
        ASSERT_FALSE(record.empty());
        EXPECT_EQ(record.back().find(" id <" + id + ">") != std::string::npos, c.id_kept)
            << record.back();
        EXPECT_EQ(record.back().find(" from " + from) != std::string::npos, c.from_kept)
            << record.back();
    }
}

} // namespace
