// The [mail] table as turn-mail reads it: each value taken, each problem named by its line, the
// defaults where a key is left out, and the characters the parser mishandles read as written.
#include <gtest/gtest.h>

#include "mail/mail_settings.hpp"
#include "support/fixture.hpp"

namespace {

// One problem as "LINE: what", so that a table can list them.
std::vector<std::string> problem_texts(const std::vector<mail::settings_problem>& problems) {
    // The line number comes first, so a comparison checks both the place and the wording, in the
    // order the problems were reported.
    std::vector<std::string> texts;
    for (const mail::settings_problem& p : problems) {
        texts.push_back(std::to_string(p.line) + ": " + p.what);
    }
    return texts;
}

mail::mail_settings read_file(const std::string& text,
                              std::vector<mail::settings_problem>& problems) {
    // The name is relative, so the test must have entered its temporary folder first; each call
    // replaces the file of the one before.
    test::write_file("campaign.toml", text);
    return mail::read_mail_settings(problems);
}

TEST(MailSettings, NoFileOrNoTableGivesTheDefaults) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    std::vector<mail::settings_problem> problems;
    // No campaign.toml has been written yet: a missing file is no problem, only a game without
    // mail.
    mail::mail_settings s = mail::read_mail_settings(problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(s.present);

    s = read_file("[campaign]\nname = \"The Siege\"\n[game_master]\nname = \"Jean\"\n", problems);
    EXPECT_TRUE(problems.empty()) << testing::PrintToString(problem_texts(problems));
    // The names from [campaign] and [game_master] are taken even though there is no mail table.
    EXPECT_FALSE(s.present) << "no [mail] table: no campaign by mail";
    EXPECT_EQ(s.campaign, "The Siege");
    EXPECT_EQ(s.from_name, "Jean");
}

TEST(MailSettings, TakesEveryKeyAndKeepsTheDefaultsOfTheOthers) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    std::vector<mail::settings_problem> problems;
    // The sender's address alone is enough for a table without problems, so everything checked
    // below is a default.
    mail::mail_settings s = read_file("[mail]\nfrom = \"gm@example.org\"\n", problems);
    ASSERT_TRUE(problems.empty()) << testing::PrintToString(problem_texts(problems));
    EXPECT_TRUE(s.present);
    EXPECT_EQ(s.from, "gm@example.org");
    EXPECT_EQ(s.send_with, "smtp");
    EXPECT_EQ(s.sendmail, "/usr/sbin/sendmail");
    EXPECT_FALSE(s.plain_smtp);
    EXPECT_FALSE(s.attach_sheets);
    EXPECT_EQ(s.reminder_hours, 72);
    EXPECT_EQ(s.replies_per_hour, 5);
    EXPECT_EQ(s.wrong_passwords_per_hour, 5);
    EXPECT_EQ(s.message_limit, 262144u);
    EXPECT_EQ(s.part_limit, 65536u);
    EXPECT_EQ(s.parts_limit, 32);
    EXPECT_EQ(s.depth_limit, 8);

    // Every value here differs from its default, so a key that was ignored would show. maildir is
    // left out because it cannot stand beside imap, and plain_smtp = true is accepted only because
    // the server is 127.0.0.1.
    s = read_file("[campaign]\nname = \"The Siege\"\n[game_master]\nname = \"Jean Martin\"\n"
                  "[mail]\nfrom = \"gm@example.org\"\nimap = \"imaps://mail.example.org/INBOX\"\n"
                  "imap_user = \"gm\"\nimap_password_file = \"/home/gm/imap\"\n"
                  "send_with = \"sendmail\"\nsmtp = \"smtp://127.0.0.1:25\"\nsmtp_user = \"u\"\n"
                  "smtp_password_file = \"/home/gm/smtp\"\nplain_smtp = true\n"
                  "attach_sheets = true\nca_file = \"/etc/ca.pem\"\nsendmail = \"/bin/sm\"\n"
                  "deadline = \"the 25th\"\nreminder_hours = 24\nreplies_per_hour = 7\n"
                  "wrong_passwords_per_hour = 3\nmessage_limit = 2048\npart_limit = 1024\n"
                  "parts_limit = 9\ndepth_limit = 4\n",
                  problems);
    ASSERT_TRUE(problems.empty()) << testing::PrintToString(problem_texts(problems));
    EXPECT_EQ(s.campaign, "The Siege");
    EXPECT_EQ(s.from_name, "Jean Martin");
    EXPECT_EQ(s.imap, "imaps://mail.example.org/INBOX");
    EXPECT_EQ(s.imap_user, "gm");
    EXPECT_EQ(s.imap_password_file, "/home/gm/imap");
    EXPECT_EQ(s.send_with, "sendmail");
    EXPECT_EQ(s.smtp, "smtp://127.0.0.1:25");
    EXPECT_EQ(s.smtp_user, "u");
    EXPECT_EQ(s.smtp_password_file, "/home/gm/smtp");
    EXPECT_TRUE(s.plain_smtp);
    EXPECT_TRUE(s.attach_sheets);
    EXPECT_EQ(s.ca_file, "/etc/ca.pem");
    EXPECT_EQ(s.sendmail, "/bin/sm");
    EXPECT_EQ(s.deadline, "the 25th");
    EXPECT_EQ(s.reminder_hours, 24);
    EXPECT_EQ(s.replies_per_hour, 7);
    EXPECT_EQ(s.wrong_passwords_per_hour, 3);
    EXPECT_EQ(s.message_limit, 2048u);
    // 1024 is the least part_limit allowed, so the lower bound itself is shown to be taken.
    EXPECT_EQ(s.part_limit, 1024u);
    EXPECT_EQ(s.parts_limit, 9);
    EXPECT_EQ(s.depth_limit, 4);

    // Here maildir gets its turn, without imap. No [mail] header is written: the dotted keys alone
    // must set present.
    s = read_file("mail.from = \"gm@example.org\"\nmail.maildir = \"/var/mail/gm\"\n", problems);
    ASSERT_TRUE(problems.empty()) << testing::PrintToString(problem_texts(problems));
    EXPECT_TRUE(s.present) << "dotted keys make the table too";
    EXPECT_EQ(s.maildir, "/var/mail/gm");
}

TEST(MailSettings, NamesEachProblemByItsLine) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    struct bad_case {
        const char* what;
        std::string table; // below "[mail]\n" on line 1
        std::vector<std::string> problems;
    };
    const std::string from = "from = \"gm@example.org\"\n";
    const bad_case cases[] = {
        {"no sender address",
         "deadline = \"the 25th\"\n",
         {"0: [mail] needs from, the address the players' mail goes to and the answers come from"}},
        {"a sender with a name",
         "from = \"Jean <gm@example.org>\"\n",
         {"0: [mail] from must be a bare address such as gm@example.org"}},
        {"a number for text",
         from + "smtp = 25\n",
         {"3: [mail] smtp must be text in double quotes"}},
        {"a list for text",
         from + "maildir = [\n\"a\",\n\"b\"]\n",
         {"3: [mail] maildir must be text in double quotes"}},
        {"a control character in text",
         from + "deadline = \"the\\u0007 25th\"\n",
         {"3: [mail] deadline holds a control character"}},
        {"a number below its least",
         from + "\nreplies_per_hour = 0\n",
         {"4: [mail] replies_per_hour must be a whole number from 1 to 1000"}},
        {"a number of another kind",
         from + "depth_limit = 2.5\n",
         {"3: [mail] depth_limit must be a whole number from 1 to 100"}},
        {"text for true or false",
         from + "plain_smtp = \"yes\"\n",
         {"3: [mail] plain_smtp must be true or false"}},
        {"bytes past their most",
         from + "message_limit = 67108865\n",
         {"3: [mail] message_limit must be a number of bytes from 1024 to 67108864"}},
        {"bytes as text",
         from + "part_limit = \"64k\"\n",
         {"3: [mail] part_limit must be a number of bytes from 1024 to 67108864"}},
        {"a misspelt key", from + "smpt = \"smtp://x\"\n", {"3: unknown key \"smpt\" in [mail]"}},
        {"a quoted key with a control character, shown by its number",
         from + "\"sm\\u001btp\" = 1\n",
         {"3: unknown key \"sm\\u001Btp\" in [mail]"}},
        {"a table below [mail]",
         from + "[mail.office]\nstreet = \"x\"\n",
         {"3: unknown key \"office\" in [mail]"}},
        {"maildir and imap",
         from + "maildir = \"/m\"\nimap = \"imaps://h/INBOX\"\n",
         {"0: [mail] takes maildir or imap, not both"}},
        {"an imap of another scheme",
         from + "imap = \"pop3://h\"\n",
         {"0: [mail] imap must be an address such as imaps://mail.example.org/INBOX"}},
        {"a way of sending no one knows",
         from + "send_with = \"telnet\"\n",
         {"0: [mail] send_with must be \"smtp\" or \"sendmail\""}},
        {"an smtp of another scheme",
         from + "smtp = \"http://h\"\n",
         {"0: [mail] smtp must be an address such as smtp://mail.example.org:587"}},
        {"plain SMTP to another machine",
         from + "smtp = \"smtp://h:25\"\nplain_smtp = true\n",
         {"0: [mail] plain_smtp is allowed only for a server on this machine (127.0.0.1, ::1 or "
          "localhost); a server elsewhere needs STARTTLS"}},
        {"several, in the order of their keys, the file's checks last",
         "zeta = 1\nsmtp = 2\nalpha = 3\n",
         {"4: unknown key \"alpha\" in [mail]", "3: [mail] smtp must be text in double quotes",
          "2: unknown key \"zeta\" in [mail]",
          "0: [mail] needs from, the address the players' mail goes to and the answers come from"}},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<mail::settings_problem> problems;
        const mail::mail_settings s = read_file("[mail]\n" + c.table, problems);
        // A table with problems still counts as present, so a caller has to look at the problems
        // as well and not at this flag alone.
        EXPECT_TRUE(s.present);
        // The whole list is compared, so one mistake must not bring further problems with it.
        EXPECT_EQ(problem_texts(problems), c.problems);
    }
}

// A file the other programs refuse gives their problems, and no [mail] table.
TEST(MailSettings, AFileTheOtherProgramsRefuseIsRefusedWithTheirWords) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    std::vector<mail::settings_problem> problems;
    const mail::mail_settings s =
        read_file("[mail]\nfrom = \"gm@example.org\"\n[campaign]\ntitle = \"x\"\n", problems);
    EXPECT_FALSE(s.present);
    EXPECT_EQ(problem_texts(problems),
              std::vector<std::string>{"4: unknown key \"title\" in [campaign]; [campaign] takes "
                                       "only name"});
    // Emptied so that the count below covers the second file alone.
    problems.clear();
    EXPECT_FALSE(read_file("[mail]\nfrom = \"gm@example.org\n", problems).present);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 2);
    // Only the first 15 characters, "not valid TOML:", are compared; what follows is the parser's
    // own wording and may change with its version.
    EXPECT_EQ(problems[0].what.substr(0, 15), "not valid TOML:");
}

// The characters whose white-space test in the parser is undefined behaviour (an e acute, a
// CJK sign, a Hebrew presentation form...) are read as written wherever the [mail] table has
// them, and never reach the parser themselves: a line-ending backslash in a multi-line string
// makes it ask of the next character whether it is white space.
TEST(MailSettings, TheCharactersTheParserMishandlesAreReadAsWritten) {
    test::temp_dir dir;
    test::state_guard guard;
    test::enter(dir.path());
    // Written as UTF-8 bytes, so the test does not depend on the encoding of the source file. The
    // code points need two bytes in the first case and three in the others.
    const std::string e_acute = "\xc3\xa9";       // U+00E9
    const std::string cjk = "\xe3\x80\x81";       // U+3001
    const std::string hebrew = "\xef\xac\xb0";    // U+FB30
    const std::string past_mask = "\xef\xb9\xbf"; // U+FE7F
    struct accent_case {
        const char* what;
        std::string table; // below "[mail]\nfrom = ...\n" on line 2
        std::string deadline;
        std::vector<std::string> problems;
    };
    const accent_case cases[] = {
        {"in a string",
         "deadline = \"le 25 " + e_acute + cjk + "\"\n",
         "le 25 " + e_acute + cjk,
         {}},
        {"after a line-ending backslash",
         "deadline = \"\"\"le 25 \\\n" + e_acute + "t" + e_acute + "\"\"\"\n",
         "le 25 " + e_acute + "t" + e_acute,
         {}},
        {"after a line-ending backslash and blanks",
         "deadline = \"\"\"le 25 \\\n   " + hebrew + past_mask + "\"\"\"\n",
         "le 25 " + hebrew + past_mask,
         {}},
        {"after a line-ending backslash, a CJK sign",
         "deadline = \"\"\"\\\n" + cjk + "\"\"\"\n",
         cjk,
         {}},
        {"in a comment", "deadline = \"x\" # " + e_acute + cjk + hebrew + "\n", "x", {}},
        {"in a quoted key",
         "\"d" + e_acute + "lai\" = \"x\"\n",
         "",
         {"3: unknown key \"d" + e_acute + "lai\" in [mail]"}},
        {"in a quoted key after a backslash value",
         "deadline = \"\"\"\\\n" + hebrew + "\"\"\"\n\"" + past_mask + "\" = 1\n",
         hebrew,
         {"5: unknown key \"" + past_mask + "\" in [mail]"}},
    };
    // Both results are checked in every case: a refused key must not spoil the deadline read
    // before it, and a character in a comment must leave no trace in either.
    for (const accent_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<mail::settings_problem> problems;
        const mail::mail_settings s =
            read_file("[mail]\nfrom = \"gm@example.org\"\n" + c.table, problems);
        EXPECT_EQ(problem_texts(problems), c.problems);
        EXPECT_EQ(s.deadline, c.deadline);
    }
}

} // namespace
