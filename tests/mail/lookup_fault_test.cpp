// A look-up or a read of turn-mail's files that fails with a real error of the system (an
// input/output error, no permission) is never taken for a file that is not there: the run stops
// or leaves that work for the next run, with an ERROR naming the file, and does nothing twice.
// The same holds for a handled message that cannot be moved into the Maildir's cur/.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "data/disk.hpp"
#include "mail/mail_game.hpp"
#include "mail/mail_run.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;
using test::copy_tree;

namespace {

// The lines of history/mail/letters.txt without the play and the fingerprint of what was sent
// ("1632-MAR 1 letter"), sorted; each line must carry both.
std::vector<std::string> letters_held(const std::string& text) {
    // Sorted so that the order of lines in the file does not matter; a duplicate stays in the
    // list, so a letter recorded twice makes the comparison fail.
    std::vector<std::string> held;
    for (const std::string& line : test::string_lines(text)) {
        // These are the second and third spaces of the line. In "1632-MAR 1 letter ..." the spaces
        // stand at 8, 10 and 17: the search from 9 gives 10, the search from 11 gives 17, and the
        // first 17 characters, "1632-MAR 1 letter", are kept.
        const std::size_t third = line.find(' ', line.find(' ') + 1);
        const std::size_t fourth = line.find(' ', third + 1);
        // A line with too few words fails the test but does not stop it: with no third space,
        // substr keeps the whole line, so the later comparison shows it too.
        EXPECT_NE(fourth, std::string::npos) << line;
        EXPECT_NE(line.find(' ', fourth + 1), std::string::npos) << line;
        held.push_back(line.substr(0, line.find(' ', third + 1)));
    }
    std::sort(held.begin(), held.end());
    return held;
}

// Each case of the table fills one of the two. A look-up is failed by its name; an opening is
// failed by its number among the file layer's calls, which the test first has to learn from a run
// without a fault.
struct fault {
    std::string lookup; // every look-up of this name fails
    std::string open;   // or the first opening of this file: "open NAME" of the file layer
};

// The status is the exit status, or -1 when the child did not end by itself. The calls stand in
// the order they were made, so the call at index k is number k + 1, the number mail_with_fault
// takes as fail_at.
struct child_run {
    int status = -1;
    std::string err;
    std::vector<std::string> calls; // the file layer's calls, "op name"
};

// turn-mail with these arguments in a child process in `game`, under the fault.
child_run mail_with_fault(const fs::path& game, const std::vector<std::string>& args,
                          const std::string& lookup, long fail_at, const fs::path& scratch) {
    // Both files lie outside the game folder, so they do not show up when the test compares that
    // folder before and after. The scratch path must be absolute: the child opens it after its
    // chdir, the parent from its own folder.
    const fs::path err = scratch / "err";
    const fs::path calls = scratch / "calls";
    // Text still in the stdio buffers would be copied by fork and could be written twice, once by
    // each process.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(game.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
            !std::freopen(err.c_str(), "w", stderr)) {
            // A status of its own, so that a failed set-up is not mistaken for the 0, 1 or 2 the
            // tests expect of turn-mail.
            _exit(120);
        }
        // The trace fills in the child's own memory, which the parent cannot see; that is why it
        // is written to a file after the run.
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        disk::set_lookup_fault(lookup);
        // With false the run goes on after the failed call and must deal with the error;
        // mail_in_child passes true to end the process at that call instead.
        disk::set_fault(fail_at, false);
        const int status = run_mail(args);
        // _exit does not flush the stdio buffers, so it is done by hand before the child ends.
        std::fflush(nullptr);
        if (FILE* out = std::fopen(calls.c_str(), "w")) {
            for (const std::string& call : trace) {
                std::fprintf(out, "%s\n", call.c_str());
            }
            std::fclose(out);
        }
        // Returning would carry on the test in a second process, and exit would run the handlers
        // the child inherited from the test program.
        _exit(status);
    }
    child_run run;
    int status = 0;
    // The files are read only after the child has ended, when they are complete.
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = test::read_file(err);
    run.calls = test::string_lines(test::read_file(calls));
    return run;
}

// Subfolders are neither counted nor entered, and a folder that is not there counts as 0.
std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            n += entry.is_regular_file() ? 1 : 0;
        }
    }
    return n;
}

// Each case starts from the same played game, runs turn-mail once under its fault, checks the
// status, the ERROR line and what changed, then runs it again without the fault to see the rest
// done. Cases that fail an opening have one more run before, only to find the number of that call.
TEST(MailLookupFault, AFailedLookUpOrReadIsNeverTakenForAMissingFile) {
    test::mail_game g(1, "");
    const fs::path fake = g.dir / "sendmail";
    test::write_file(fake, "#!/bin/sh\ncat >>\"$0.got\"\n");
    fs::permissions(fake, fs::perms::owner_all);
    // Sheets are attached so that the month's letter has to open gossip.MAR, which one of the
    // cases makes fail.
    g.write_settings("send_with = \"sendmail\"\nsendmail = \"" + fake.string() +
                     "\"\nattach_sheets = true\n");
    // Orders from character 1 with his right password; the id must differ from one letter to the
    // next, as turn-mail keeps a record of the ids it has seen.
    auto letter = [&](const std::string& id, const std::string& body) {
        return test::letter_mail(g.addresses[1], id, "Mon, 21 Mar 2033 09:00:00 +0000",
                                 "character: 1\npassword: " + g.passwords[1] + "\n" + body);
    };
    // Every file of turn-mail there: a letter applied and answered, the month played and its
    // letters sent.
    test::deliver(g.mailbox, "1", letter("one@x", "week 1: DUT\n"));
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    ASSERT_EQ(test::run_with_input(g.game, TURN_EXE, {}, "").status, 0);
    ASSERT_EQ(test::mail_run(g.game).status, 0);
    // A fault on a file that is really missing would prove nothing, so these must exist before the
    // cases begin.
    for (const char* file : {"roster.txt", "history/mail/log.txt", "history/mail/seen.txt",
                             "history/mail/letters.txt"}) {
        ASSERT_TRUE(fs::is_regular_file(g.game / file)) << file;
    }
    // The answer to the orders, the welcome letter and the month's letter.
    ASSERT_EQ(files_in(g.game / "outbox/sent"), 3u);
    // Whichever name the folder gives first; the cases that use it work with any of the three
    // messages.
    const std::string sent_name = fs::directory_iterator(g.game / "outbox/sent")->path().filename();
    // The played game is copied once and not run again; every case works on a fresh copy of it in
    // work/.
    const fs::path base = g.dir / "base";
    copy_tree(g.game, base);
    const std::string io = "Input/output error (injected)";
    // The Maildir lies outside the game folder, so its messages are looked up by their full path,
    // while the game's files are named relative to the game folder.
    const std::string inbox = (g.mailbox / "new/late").string();
    const std::string kept = "history/1632-MAR/";
    const fs::path password = g.dir / "smtp-password";

    // One fault and what must come of it. Status 2 stands for a run that stops before it changes
    // anything in the game folder, which is checked below; with status 1 the run may still do its
    // other work.
    struct fault_case {
        const char* what;
        fault at;
        std::vector<std::string> args;
        int status;
        std::string error; // a line of standard error starts with it
        // What prepare adds to the copied game so that the run reaches the faulty file at all:
        // none leaves the game as it was after its letters were sent.
        enum { none, sent_linked, letters_due, mail_waits, resend, password_file } setting = none;
    };
    // The message for a failed look-up differs from that for a failed opening: the first says the
    // file "cannot be looked at", or that turn-mail "cannot look at" it, the second gives the
    // error straight after the name.
    const fault_case cases[] = {
        {"the log",
         {"history/mail/log.txt", ""},
         {},
         2,
         "ERROR cannot read history/mail/log.txt: it cannot be looked at: " + io},
        {"the record of ids",
         {"history/mail/seen.txt", ""},
         {},
         2,
         "ERROR cannot read history/mail/seen.txt: it cannot be looked at: " + io},
        {"the record of months",
         {"history/months.txt", ""},
         {},
         1,
         "ERROR cannot read history/months.txt: it cannot be looked at: " + io},
        {"the roster",
         {"roster.txt", ""},
         {},
         2,
         "ERROR roster.txt: cannot be read: it cannot be looked at: " + io},
        {"the mail folder",
         {"history/mail", ""},
         {},
         2,
         "ERROR cannot make history/mail: it cannot be looked at: " + io},
        {"the control file", {"CTRL.TQF", ""}, {}, 2, "ERROR cannot look at CTRL.TQF: " + io},
        {"the record of letters sent",
         {"history/mail/letters.txt", ""},
         {},
         1,
         "ERROR cannot read history/mail/letters.txt: it cannot be looked at: " + io},
        {"a message's name in sent/",
         {"outbox/sent/" + sent_name, ""},
         {},
         1,
         "ERROR cannot look at outbox/sent/" + sent_name + ": " + io,
         fault_case::sent_linked},
        {"a message waiting",
         {"outbox/" + sent_name, ""},
         {},
         1,
         "ERROR cannot look at outbox/" + sent_name + ": " + io,
         fault_case::sent_linked},
        {"a character's file",
         {"char1.tqf", ""},
         {},
         1,
         "ERROR cannot read char1.tqf: it cannot be looked at: " + io + "; the mail waits",
         fault_case::mail_waits},
        {"the SMTP password's file",
         {password.string(), ""},
         {},
         1,
         "ERROR cannot look at the password file " + password.string() + ": " + io,
         fault_case::password_file},
        {"the record of orders",
         {"history/orders.txt", ""},
         {"remind"},
         1,
         "ERROR history/orders.txt: cannot be looked at: " + io},
        {"a message in the Maildir",
         {inbox, ""},
         {},
         1,
         "ERROR cannot look at " + inbox + ": " + io,
         fault_case::mail_waits},
        {"the month's letter",
         {"", kept + "letters/char1.txt"},
         {},
         1,
         "ERROR cannot read " + kept + "letters/char1.txt: " + io,
         fault_case::letters_due},
        {"a sheet it carries",
         {"", kept + "gossip.MAR"},
         {},
         1,
         "ERROR cannot read " + kept + "gossip.MAR: " + io,
         fault_case::letters_due},
        {"the letter sent again",
         {"", kept + "letters/char1.txt"},
         {},
         1,
         "ERROR cannot read " + kept + "letters/char1.txt: " + io,
         fault_case::resend},
    };
    const fs::path game = g.dir / "work";
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Called before the traced run and again before the faulty one: both must start from the
        // same files, or the call number found in the first would point to another call in the
        // second.
        auto prepare = [&] {
            copy_tree(base, game);
            fs::remove_all(g.mailbox);
            test::make_maildir(g.mailbox);
            if (c.setting == fault_case::sent_linked) {
                // Sent, and its move to sent/ cut short: under both names.
                fs::create_hard_link(game / "outbox/sent" / sent_name, game / "outbox" / sent_name);
            } else if (c.setting == fault_case::letters_due) {
                // Without the record of letters and the outbox the welcome and the month's letter
                // are due again, so the run has to open the letter and its sheets.
                fs::remove(game / "history/mail/letters.txt");
                fs::remove_all(game / "outbox");
            } else if (c.setting == fault_case::mail_waits) {
                test::deliver(g.mailbox, "late", letter("late@x", "week 2: DUT\n"));
            } else if (c.setting == fault_case::password_file) {
                test::write_file(password, "secret\n");
                fs::permissions(password, fs::perms::owner_read | fs::perms::owner_write);
                // Written into the work copy alone, so the next case gets its sendmail settings
                // back from base.
                test::write_file(game / "campaign.toml",
                                 g.settings_head() +
                                     "smtp = \"smtp://127.0.0.1:1\"\nsmtp_user = \"gm\"\n"
                                     "smtp_password_file = \"" +
                                     password.string() + "\"\n");
                // A message has to wait in the outbox, or the run would have nothing to send and
                // no need of the password.
                test::write_file(game / "outbox/000000000001-0000-x-reply.eml",
                                 test::read_file(game / "outbox/sent" / sent_name));
            } else if (c.setting == fault_case::resend) {
                test::deliver(g.mailbox, "again", letter("again@x", "resend\n"));
            }
        };
        // A case that fails a look-up goes by the name and needs no call number, so this stays 0.
        long fail_at = 0;
        if (!c.at.open.empty()) {
            prepare();
            const child_run traced = mail_with_fault(game, c.args, "", 0, g.dir.path());
            ASSERT_EQ(traced.status, 0) << traced.err;
            // The first opening of the file is the one to fail. The calls are numbered from 1 and
            // the trace is indexed from 0: found at index 41, it is call 42.
            const auto at =
                std::find(traced.calls.begin(), traced.calls.end(), "open " + c.at.open);
            ASSERT_NE(at, traced.calls.end());
            fail_at = at - traced.calls.begin() + 1;
        }
        // The traced run has sent and recorded letters; without a new copy nothing would be left
        // for the faulty run to do.
        prepare();
        const auto before = test::whole_folder(game);
        // Read after the traced run, whose messages are in the file as well.
        const std::string got_before =
            fs::exists(fake.string() + ".got") ? test::read_file(fake.string() + ".got") : "";
        const child_run run = mail_with_fault(game, c.args, c.at.lookup, fail_at, g.dir.path());
        EXPECT_EQ(run.status, c.status) << run.err;
        // The line break put before both strings ties the match to the start of a line, the first
        // line included.
        EXPECT_NE(("\n" + run.err).find("\n" + c.error), std::string::npos) << run.err;
        // Nothing sent but the welcome letter and the answer that the letter cannot be read.
        const std::string got_after =
            fs::exists(fake.string() + ".got") ? test::read_file(fake.string() + ".got") : "";
        // In these two settings some mail is rightly sent under the fault, the welcome letter or
        // the answer to "resend", so the file may grow.
        if (c.setting != fault_case::letters_due && c.setting != fault_case::resend) {
            EXPECT_TRUE(got_after == got_before) << "a message went twice";
        }
        const auto after = test::whole_folder(game);
        // A run that stopped with 2 must leave every file as it was. A message under both names
        // must keep both, since turn-mail could not tell whether it had been sent.
        if (c.status == 2 || c.setting == fault_case::sent_linked) {
            EXPECT_EQ(test::differences(before, after), std::vector<std::string>{});
        }
        // Taking the record for missing would start a new one and lose the letters already sent,
        // which would then go out again.
        if (c.at.lookup == "history/mail/letters.txt") {
            EXPECT_EQ(after.at("history/mail/letters.txt"), before.at("history/mail/letters.txt"));
        }
        // The message must stay in new/, where the next run finds it.
        if (c.setting == fault_case::mail_waits) {
            EXPECT_TRUE(fs::exists(g.mailbox / "new/late"));
        }
        if (c.setting == fault_case::letters_due) {
            // The letter waits whole for the next run; the welcome letter went.
            EXPECT_EQ(letters_held(after.count("history/mail/letters.txt") > 0
                                       ? after.at("history/mail/letters.txt")
                                       : std::string()),
                      std::vector<std::string>{"1632-MAR 1 welcome"});
        }
        if (c.setting == fault_case::resend) {
            EXPECT_NE(got_after.find("Your last letter cannot be read just now"),
                      std::string::npos);
        }
        // The fault gone, the next run does what was left, and nothing twice.
        if (c.setting != fault_case::password_file) {
            const child_run next = mail_with_fault(game, c.args, "", 0, g.dir.path());
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
            // Each letter is recorded once, whether it went before the fault, during the faulty
            // run or only now.
            EXPECT_EQ(letters_held(test::read_file(game / "history/mail/letters.txt")),
                      (std::vector<std::string>{"1632-MAR 1 letter", "1632-MAR 1 welcome"}));
            const std::string got_next =
                fs::exists(fake.string() + ".got") ? test::read_file(fake.string() + ".got") : "";
            // The next run has only to finish the cut-short move into sent/; the message itself
            // must not go out again.
            if (c.setting == fault_case::sent_linked) {
                EXPECT_TRUE(got_next == got_after) << "a message went twice";
            }
        }
    }
}

// A letter handled whose move into cur/ fails is not taken for done: the run says so and fails,
// the message stays in new/, and the next run moves it without handling it again.
TEST(MailLookupFault, AHandledMessageThatCannotBeMovedIntoCurWaitsAndIsNotHandledTwice) {
    // Both rounds do the same: a run without a fault finds the two calls of the move, a second run
    // fails one of them, and a third, with no fault, must finish the move and nothing else.
    test::mail_game g(1, "");
    const fs::path fake = g.dir / "sendmail";
    test::write_file(fake, "#!/bin/sh\ncat >>\"$0.got\"\n");
    fs::permissions(fake, fs::perms::owner_all);
    g.write_settings("send_with = \"sendmail\"\nsendmail = \"" + fake.string() + "\"\n");
    const fs::path base = g.dir / "base";
    copy_tree(g.game, base);
    const fs::path game = g.dir / "work";
    const std::string from = (g.mailbox / "new/1").string();
    const fs::path got = fake.string() + ".got";
    auto prepare = [&] {
        copy_tree(base, game);
        fs::remove_all(g.mailbox);
        test::make_maildir(g.mailbox);
        test::deliver(
            g.mailbox, "1",
            test::letter_mail(g.addresses[1], "one@x", "Mon, 21 Mar 2033 09:00:00 +0000",
                              "character: 1\npassword: " + g.passwords[1] + "\nweek 1: DUT\n"));
        // Each run starts with no answers, so whatever the file holds afterwards comes from that
        // run; removing a file that is not there is no error.
        fs::remove(got);
    };
    // The move is a new name made in cur/, then the old one removed; either may fail.
    for (const int step : {0, 1}) {
        SCOPED_TRACE(step == 0 ? "the new name" : "the old name removed");
        prepare();
        const std::vector<std::string> orders_before = test::orders_of(game / "char1.tqf");
        const child_run traced = mail_with_fault(game, {}, "", 0, g.dir.path());
        ASSERT_EQ(traced.status, 0) << traced.err;
        // The traced call reads "link OLD NEW". The space after the old name keeps new/1 from
        // matching a longer name such as new/10, and /cur/ picks the move out of any other link.
        const auto link =
            std::find_if(traced.calls.begin(), traced.calls.end(), [&](const auto& c) {
                return c.starts_with("link " + from + " ") && c.find("/cur/") != std::string::npos;
            });
        ASSERT_NE(link, traced.calls.end());
        ASSERT_LT(link + 1, traced.calls.end());
        // The removal must follow the link directly, because step 1 counts on it being the very
        // next call.
        ASSERT_EQ(*(link + 1), "unlink " + from);
        // With the link at index 57, step 0 fails call 58, the link, and step 1 fails call 59, the
        // unlink.
        const long fail_at = (link - traced.calls.begin()) + 1 + step;

        prepare();
        const child_run run = mail_with_fault(game, {}, "", fail_at, g.dir.path());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.err.find("ERROR cannot mark new/1 handled: Input/output error (injected)"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(fs::exists(from));
        // This holds for step 1 as well, where the name in cur/ had already been made: it must be
        // taken back when the old name cannot be removed, or the message would stand in both
        // folders.
        EXPECT_TRUE(fs::is_empty(g.mailbox / "cur"));
        const std::vector<std::string> orders = test::orders_of(game / "char1.tqf");
        // The orders are written before the message is moved, so a failed move comes after the
        // work is done; the next run must know this without the help of the Maildir.
        EXPECT_NE(orders, orders_before) << "the letter was handled";
        ASSERT_TRUE(fs::exists(got));
        const std::string answered = test::read_file(got);

        const child_run next = mail_with_fault(game, {}, "", 0, g.dir.path());
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_TRUE(fs::is_empty(g.mailbox / "new"));
        // One message in all, so the move neither lost it nor left a second copy.
        EXPECT_EQ(test::maildir_messages(g.mailbox).size(), 1u);
        EXPECT_EQ(test::orders_of(game / "char1.tqf"), orders);
        EXPECT_TRUE(test::read_file(got) == answered) << "it was answered twice";
    }
}

} // namespace
