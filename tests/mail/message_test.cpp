// Incoming messages taken apart: the text part found and decoded to UTF-8, and the mail that is
// never answered known as such.
#include <gtest/gtest.h>

#include "mail/compose.hpp"
#include "mail/mail_game.hpp"
#include "mail/message.hpp"

namespace {

// The address decides what counts as our own mail, both as a sender and in the X-Loop mark; the
// campaign's name opens the subjects.
mail::mail_settings settings() {
    mail::mail_settings s;
    s.from = "gm@example.org";
    s.campaign = "The Siege";
    return s;
}

// Fixed sender, date and id around a changing part, so that the loop can expect the same values in
// each case. head must be empty or end in CRLF, because the CRLF added after it has to make the
// blank line before the body.
std::string message(const std::string& head, const std::string& body) {
    return "From: Pierre <Pierre@Example.org>\r\nTo: gm@example.org\r\nSubject: orders\r\n"
           "Date: Mon, 21 Mar 2033 09:00:00 +0100\r\nMessage-ID: <m1@example.org>\r\n"
           "MIME-Version: 1.0\r\n" +
           head + "\r\n" + body;
}

// Each case gives one way of encoding or nesting the text and the UTF-8 expected from it. Line
// ends are part of the comparison.
TEST(MailMessage, TheTextPartIsFoundAndDecoded) {
    struct text_case {
        const char* what;
        std::string bytes;
        std::string text;
        bool html_only;
    };
    // In the quoted-printable case the "=" at the line's end joins "D" and "UT", and "=3D" gives
    // "=". The base64 case expects a bare LF: the decoded text keeps its own line end. In the
    // multipart cases the line break before a boundary belongs to the boundary, so the text ends
    // at "DUT". HTML alone still parses, with empty text and html_only set.
    const text_case cases[] = {
        {"plain ASCII without a content type", message("", "week 1: DUT\r\n"), "week 1: DUT\r\n",
         false},
        {"quoted-printable",
         message("Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                 "quoted-printable\r\n",
                 "week 1: D=\r\nUT =3D ok\r\n"),
         "week 1: DUT = ok\r\n", false},
        {"base64",
         message("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n",
                 "d2VlayAxOiBEVVQK\r\n"),
         "week 1: DUT\n", false},
        {"Latin-1 to UTF-8",
         message("Content-Type: text/plain; charset=iso-8859-1\r\n", "Tr\xe8s cher\r\n"),
         "Tr\xc3\xa8s cher\r\n", false},
        {"Windows-1252 quoted-printable to UTF-8",
         message("Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: "
                 "quoted-printable\r\n",
                 "=93ma=EEtre=94\r\n"),
         "\xe2\x80\x9cma\xc3\xaetre\xe2\x80\x9d\r\n", false},
        {"plain preferred to HTML in an alternative",
         message("Content-Type: multipart/alternative; boundary=\"a\"\r\n",
                 "--a\r\nContent-Type: text/html\r\n\r\n<p>week 1: CAM</p>\r\n--a\r\n"
                 "Content-Type: text/plain\r\n\r\nweek 1: DUT\r\n--a--\r\n"),
         "week 1: DUT", false},
        {"HTML only", message("Content-Type: text/html\r\n", "<p>week 1: DUT</p>\r\n"), "", true},
        {"an attachment is never the letter",
         message("Content-Type: multipart/mixed; boundary=\"m\"\r\n",
                 "--m\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; "
                 "filename=x.txt\r\n\r\nweek 1: CAM\r\n--m\r\nContent-Type: text/plain\r\n\r\n"
                 "week 1: DUT\r\n--m--\r\n"),
         "week 1: DUT", false},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.what);
        const mail::incoming in = mail::parse_message(c.bytes, settings());
        ASSERT_TRUE(in.parsed) << in.why;
        EXPECT_EQ(in.text, c.text);
        EXPECT_EQ(in.html_only, c.html_only);
        // The address loses its display name and angle brackets but keeps its capitals.
        EXPECT_EQ(in.from, "Pierre@Example.org");
        EXPECT_EQ(in.message_id, "m1@example.org");
        // 1994976000 is midnight UTC on 21 March 2033. The header says 09:00 at +0100, which is
        // 08:00 UTC, hence 8 * 3600 seconds more.
        EXPECT_EQ(in.date, 1994976000 + 8 * 3600);
        EXPECT_EQ(in.automatic, "");
    }
}

// Each case sets one sign of automatic mail, or one that only looks like it. An empty reason means
// that the message is a person's and may be answered.
TEST(MailMessage, MailThatIsNeverAnsweredIsKnown) {
    struct automatic_case {
        const char* what;
        std::string head;
        std::string from;
        const char* reason;
    };
    const automatic_case cases[] = {
        {"an auto-reply", "Auto-Submitted: auto-replied\r\n", "p@example.org",
         "Auto-Submitted: auto-replied"},
        {"Auto-Submitted: no is a person", "Auto-Submitted: no\r\n", "p@example.org", ""},
        {"bulk", "Precedence: bulk\r\n", "p@example.org", "Precedence: bulk"},
        {"junk", "Precedence: junk\r\n", "p@example.org", "Precedence: junk"},
        {"list", "Precedence: list\r\n", "p@example.org", "Precedence: list"},
        {"our own loop", "X-Loop: turn-mail gm@example.org\r\n", "p@example.org",
         "X-Loop: our own mark"},
        {"another program's loop mark", "X-Loop: someone else\r\n", "p@example.org", ""},
        {"a mailer daemon", "", "MAILER-DAEMON@example.org", "sent by MAILER-DAEMON@example.org"},
        {"a postmaster", "", "postmaster@example.org", "sent by postmaster@example.org"},
        {"our own address", "", "GM@example.org", "sent from our own address"},
        {"a delivery report",
         "Content-Type: multipart/report; report-type=delivery-status; boundary=r\r\n",
         "p@example.org", "a delivery report"},
    };
    for (const automatic_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The body is laid out for the boundary r that the delivery report declares. The other
        // cases declare no multipart, so for them these lines are ordinary text. There is no Date
        // header, and the message must parse even so.
        const std::string bytes = "From: " + c.from + "\r\nMessage-ID: <a@b>\r\n" + c.head +
                                  "\r\n--r\r\nContent-Type: text/plain\r\n\r\nx\r\n--r--\r\n";
        const mail::incoming in = mail::parse_message(bytes, settings());
        ASSERT_TRUE(in.parsed) << in.why;
        EXPECT_EQ(in.automatic, c.reason);
    }
}

// Builds one answer, reads it back with GMime instead of our own parser, and then damages one
// field at a time to see the message refused.
TEST(MailMessage, AnAnswerIsAWholeMessageAndRefusesHeaderInjection) {
    mail::outgoing m;
    m.to = {"player1@example.org"};
    m.subject = mail::subject_of(settings(), "MAR 1633", "PIERRE_DU_VAL", "orders received");
    // Blanks at a line's end and a line of 100 characters are what a careless encoding would trim
    // or wrap. The body must come back unchanged.
    m.body = "line one\nline two with blanks at its end   \n" + std::string(100, 'x') + "\n";
    m.in_reply_to = "m1@example.org";
    std::string bytes;
    std::string id;
    std::string why;
    // The time is passed in as a number, so the Date header can be compared exactly. ASSERT is
    // used because the checks below need the bytes.
    ASSERT_TRUE(mail::build_message(settings(), m, 1994976000, bytes, id, why)) << why;
    const test::got_mail got = test::take_apart(bytes);
    EXPECT_EQ(got.subject,
              "The Siege \xE2\x80\x94 MAR 1633 \xE2\x80\x94 PIERRE_DU_VAL: orders received");
    EXPECT_EQ(got.to, "player1@example.org");
    // The id is handed over bare and must gain its angle brackets in both headers.
    EXPECT_EQ(got.in_reply_to, "<m1@example.org>");
    EXPECT_EQ(got.references, "<m1@example.org>");
    EXPECT_EQ(got.x_loop, "turn-mail gm@example.org");
    EXPECT_EQ(got.auto_submitted, "auto-replied");
    EXPECT_EQ(got.message_id, id);
    EXPECT_EQ(got.body, m.body);
    EXPECT_NE(bytes.find("Date: Mon, 21 Mar 2033 00:00:00 +0000\r\n"), std::string::npos) << bytes;
    // Our answer, come back, is never answered.
    EXPECT_EQ(mail::parse_message(bytes, settings()).automatic, "Auto-Submitted: auto-replied");

    struct refused_case {
        const char* what;
        mail::outgoing m;
    };
    // Each bad message is a copy of the good one with a single field changed, so a refusal can
    // come from that field alone.
    mail::outgoing line_break = m;
    line_break.subject = "orders\r\nBcc: victim@example.org";
    mail::outgoing bad_to = m;
    // One entry holding "> ," would read as two addresses once put in the To header.
    bad_to.to = {"victim@example.org>, other@example.org"};
    mail::outgoing bad_reply = m;
    // A bare LF is tried here, where the subject above has a CRLF: either could start a header of
    // its own.
    bad_reply.in_reply_to = "a@b>\nBcc: x";
    mail::outgoing nobody = m;
    nobody.to.clear();
    const refused_case refused[] = {{"a line break in the subject", line_break},
                                    {"two addresses in one", bad_to},
                                    {"a line break in the id answered", bad_reply},
                                    {"no recipient", nobody}};
    for (const refused_case& c : refused) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case: after a refusal it must still be empty, so that no
        // half-built message can be sent.
        std::string out;
        EXPECT_FALSE(mail::build_message(settings(), c.m, 1994976000, out, id, why));
        EXPECT_TRUE(out.empty());
    }
}

} // namespace
