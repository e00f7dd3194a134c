// Incoming messages taken apart: the text part found and decoded to UTF-8, and the mail that is
// never answered known as such.
#include <gtest/gtest.h>

#include "mail/compose.hpp"
#include "mail/mail_game.hpp"
#include "mail/message.hpp"

namespace {

// Settings shared by the tests in this file. The address in from matters twice: incoming mail from
// it, or with it in an X-Loop line, must be known as our own, and campaign is the text that begins
// the subject of an answer. Tests that need other limits change a copy.
mail::mail_settings settings() {
    mail::mail_settings s;
    s.from = "gm@example.org";
    s.campaign = "The Siege";
    return s;
}

// Joins a fixed set of headers, the extra header lines in head, a blank line and the body. Each
// line in head must end with its own CRLF, because the CRLF added after head is the blank line
// that ends the headers. An empty head works too: the MIME-Version line is then followed directly
// by the blank line.
std::string message(const std::string& head, const std::string& body) {
    return "From: Pierre <Pierre@Example.org>\r\nTo: gm@example.org\r\nSubject: orders\r\n"
           "Date: Mon, 21 Mar 2033 09:00:00 +0100\r\nMessage-ID: <m1@example.org>\r\n"
           "MIME-Version: 1.0\r\n" +
           head + "\r\n" + body;
}

// Runs one message per encoding or structure through parse_message and compares the text byte for
// byte, line ends included. The sender, id and date come from message() and so must be the same in
// each case, whatever the body looks like.
TEST(MailMessage, TheTextPartIsFoundAndDecoded) {
    struct text_case {
        const char* what;
        std::string bytes;
        std::string text;
        // True when the message offers HTML but no plain text; text is then expected to be empty,
        // so a caller can tell this from an empty letter.
        bool html_only;
    };
    // Line ends differ between the cases for a reason. Text of a single-part message keeps its
    // CRLF, the base64 case yields the bare LF that was encoded, and text from a multipart has no
    // line end, since the CRLF before a boundary belongs to the boundary. In quoted-printable,
    // "D=" at a line end joins with "UT" to give DUT, and =3D gives "=". The unwanted part stands
    // first in both multipart cases, so taking simply the first part would fail.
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
        // Stops the test here when parsing fails, as the fields compared below would mean nothing;
        // why then tells the reason.
        ASSERT_TRUE(in.parsed) << in.why;
        EXPECT_EQ(in.text, c.text);
        EXPECT_EQ(in.html_only, c.html_only);
        // The address keeps the capitals it was written with; it is not put into small letters.
        EXPECT_EQ(in.from, "Pierre@Example.org");
        // The id is given without its angle brackets, the same form that outgoing::in_reply_to
        // takes.
        EXPECT_EQ(in.message_id, "m1@example.org");
        // 1994976000 is 21 March 2033, 00:00 UTC. The header says 09:00 at +0100, which is 08:00
        // UTC, so eight hours are added; ignoring the zone would give nine.
        EXPECT_EQ(in.date, 1994976000 + 8 * 3600);
        EXPECT_EQ(in.automatic, "");
    }
}

// Automatic mail is still parsed: parsed stays true and automatic carries the reason, or is empty
// for mail from a person. The cases come in pairs where the header alone does not decide, such as
// Auto-Submitted: no, or an X-Loop line with another program's mark.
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
        // All cases share one body with "--r" lines. It is a multipart just for the delivery
        // report, whose header names r as the boundary; for the others the same lines are plain
        // text.
        const std::string bytes = "From: " + c.from + "\r\nMessage-ID: <a@b>\r\n" + c.head +
                                  "\r\n--r\r\nContent-Type: text/plain\r\n\r\nx\r\n--r--\r\n";
        const mail::incoming in = mail::parse_message(bytes, settings());
        ASSERT_TRUE(in.parsed) << in.why;
        EXPECT_EQ(in.automatic, c.reason);
    }
}

// Builds an answer, takes it apart again and compares the fields, then breaks one field at a time
// and expects build_message to refuse.
TEST(MailMessage, AnAnswerIsAWholeMessageAndRefusesHeaderInjection) {
    mail::outgoing m;
    m.to = {"player1@example.org"};
    m.subject = mail::subject_of(settings(), "MAR 1633", "PIERRE_DU_VAL", "orders received");
    // Blanks at a line end and a line of 100 characters are what an encoding for mail can lose or
    // fold: quoted-printable, for one, allows 76 characters to a line. The body must still come
    // back unchanged.
    m.body = "line one\nline two with blanks at its end   \n" + std::string(100, 'x') + "\n";
    // Given without angle brackets; build_message adds them, as the In-Reply-To and References
    // checks below show.
    m.in_reply_to = "m1@example.org";
    std::string bytes;
    std::string id;
    std::string why;
    // The time is passed in rather than read from a clock, so the Date line can be checked
    // exactly.
    ASSERT_TRUE(mail::build_message(settings(), m, 1994976000, bytes, id, why)) << why;
    const test::got_mail got = test::take_apart(bytes);
    EXPECT_EQ(got.subject,
              "The Siege \xE2\x80\x94 MAR 1633 \xE2\x80\x94 PIERRE_DU_VAL: orders received");
    EXPECT_EQ(got.to, "player1@example.org");
    EXPECT_EQ(got.in_reply_to, "<m1@example.org>");
    EXPECT_EQ(got.references, "<m1@example.org>");
    EXPECT_EQ(got.x_loop, "turn-mail gm@example.org");
    EXPECT_EQ(got.auto_submitted, "auto-replied");
    // The id handed back to the caller must be the one written in the message, or a later reply
    // could not be matched to it.
    EXPECT_EQ(got.message_id, id);
    EXPECT_EQ(got.body, m.body);
    EXPECT_NE(bytes.find("Date: Mon, 21 Mar 2033 00:00:00 +0000\r\n"), std::string::npos) << bytes;
    // Our answer, come back, is never answered.
    EXPECT_EQ(mail::parse_message(bytes, settings()).automatic, "Auto-Submitted: auto-replied");

    struct refused_case {
        const char* what;
        mail::outgoing m;
    };
    // Each refused message is a copy of the one just accepted with a single field changed, so a
    // refusal can come from that field alone.
    mail::outgoing line_break = m;
    line_break.subject = "orders\r\nBcc: victim@example.org";
    mail::outgoing bad_to = m;
    // The list has one entry, but its ">" and comma would make it read as two recipients once
    // written into a header.
    bad_to.to = {"victim@example.org>, other@example.org"};
    mail::outgoing bad_reply = m;
    // A bare LF, without CR, must be refused as well as the CRLF in the subject above.
    bad_reply.in_reply_to = "a@b>\nBcc: x";
    mail::outgoing nobody = m;
    nobody.to.clear();
    const refused_case refused[] = {{"a line break in the subject", line_break},
                                    {"two addresses in one", bad_to},
                                    {"a line break in the id answered", bad_reply},
                                    {"no recipient", nobody}};
    for (const refused_case& c : refused) {
        SCOPED_TRACE(c.what);
        // Declared afresh for each case, so the check that it is empty is about this call and not
        // about bytes left from an earlier one.
        std::string out;
        EXPECT_FALSE(mail::build_message(settings(), c.m, 1994976000, out, id, why));
        EXPECT_TRUE(out.empty());
    }
}

// The sender is one plain address or the message is not taken: an encoded word, a line break, a
// second address, a group or no address at all in From: could make the answer go elsewhere than
// the address the letter is judged by, or nowhere.
TEST(MailMessage, TheSenderIsOnePlainAddressOrTheMessageIsNotTaken) {
    struct sender_case {
        const char* what;
        std::string head; // the sender's header lines
        // The cases expect parsed to be true exactly when this is not null.
        const char* from; // the address taken; nullptr: the message is not taken
    };
    // The folded name and the raw line breaks differ in one character: a line that begins with a
    // blank continues the header before it, while "Bcc:" at the start of a line is a header of its
    // own. An encoded name is accepted beside a real address, but not when it decodes to a line
    // break, and an encoded word cannot itself supply the address.
    const sender_case cases[] = {
        {"a name and an address", "From: Pierre <Pierre@Example.org>\r\n", "Pierre@Example.org"},
        {"a bare address", "From: p@example.org\r\n", "p@example.org"},
        {"a comment after it", "From: p@example.org (Pierre)\r\n", "p@example.org"},
        {"an encoded name", "From: =?utf-8?q?Fran=C3=A7ois?= <f@example.org>\r\n", "f@example.org"},
        {"a quoted name folded on two lines", "From: \"Pierre\r\n du Val\" <p@example.org>\r\n",
         "p@example.org"},
        {"an encoded word holding an address, a line break and Bcc:",
         "From: =?utf-8?q?p@example.org=0D=0ABcc:_victim@example.org?=\r\n", nullptr},
        {"an encoded word holding an address alone", "From: =?utf-8?q?p@example.org?=\r\n",
         nullptr},
        {"an address in base64", "From: =?utf-8?b?cEBleGFtcGxlLm9yZw==?=\r\n", nullptr},
        {"an encoded name holding a line break and Bcc:",
         "From: =?utf-8?q?Evil=0D=0ABcc:_victim@example.org?= <p@example.org>\r\n", nullptr},
        {"a raw line break and Bcc: in a quoted name",
         "From: \"Evil\r\nBcc: victim@example.org\" <p@example.org>\r\n", nullptr},
        {"a raw line break and Bcc: in a bare name",
         "From: Evil\r\nBcc: victim@example.org <p@example.org>\r\n", nullptr},
        {"two addresses", "From: p@example.org, q@example.org\r\n", nullptr},
        {"two From lines", "From: p@example.org\r\nFrom: q@example.org\r\n", nullptr},
        {"a group", "From: friends: p@example.org;\r\n", nullptr},
        {"an empty group", "From: undisclosed-recipients:;\r\n", nullptr},
        {"a name without an address", "From: Nobody\r\n", nullptr},
        {"an empty address", "From: <>\r\n", nullptr},
        {"no From at all", "", nullptr},
        {"an address of letters no roster takes", "From: pi\xc3\xa8rre@example.org\r\n", nullptr},
    };
    for (const sender_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sender's lines come first and the rest is the same for all cases, so the empty head
        // gives a message with no From line at all.
        const std::string bytes = c.head + "To: gm@example.org\r\nMessage-ID: <s1@example.org>\r\n"
                                           "Subject: orders\r\n\r\ncharacter: 1\r\n";
        const mail::incoming in = mail::parse_message(bytes, settings());
        EXPECT_EQ(in.parsed, c.from != nullptr) << in.why;
        // A refused sender leaves from empty, so no half-read address can be used for an answer.
        EXPECT_EQ(in.from, c.from == nullptr ? "" : c.from);
        EXPECT_EQ(in.message_id, "s1@example.org") << "the id is given all the same";
        if (c.from == nullptr) {
            // The reason must speak of the address, which shows that the message was refused for
            // its sender and not for something else.
            EXPECT_NE(in.why.find("address"), std::string::npos) << in.why;
            // The reason stays on one line even when the From line holds an encoded or a raw line
            // break.
            EXPECT_EQ(in.why.find_first_of("\r\n"), std::string::npos) << in.why;
        }
    }
}

// A message that is not taken still gives its id when it has a readable one (one word of
// printable characters, at most 250), for the record of what was moved aside; never one that is
// not.
TEST(MailMessage, AMessageNotTakenGivesItsIdWhenItIsReadable) {
    // Lowered so that the two messages padded with 3000 characters are over the limit, while the
    // one with 40 parts stays under it.
    mail::mail_settings s = settings();
    s.message_limit = 2048;
    std::string parts = "Content-Type: multipart/mixed; boundary=\"p\"\r\n\r\n";
    // 40 parts are more than the 32 allowed. At 39 bytes each they take 1560 bytes, so with the
    // headers the message is still below 2048 and is refused for its parts, not its size.
    for (int k = 0; k < 40; ++k) {
        parts += "--p\r\nContent-Type: text/plain\r\n\r\npart\r\n";
    }
    parts += "--p--\r\n";
    struct id_case {
        const char* what;
        std::string bytes;
        const char* id; // the id given; "" for none
    };
    // parts is split at its blank line: +2 keeps the CRLF that ends the header line, and +4 skips
    // the blank line, which message() puts back. In the two cases of an unreadable id the sender
    // is valid, so the id alone causes the refusal. The id of 250 characters is readable, so that
    // case needs two senders to be refused.
    const id_case cases[] = {
        {"too many parts",
         message(parts.substr(0, parts.find("\r\n\r\n") + 2),
                 parts.substr(parts.find("\r\n\r\n") + 4)),
         "m1@example.org"},
        {"too large, the id in its head", message("", std::string(3000, 'x') + "\r\n"),
         "m1@example.org"},
        {"too large, its head too",
         message("X-Pad: " + std::string(3000, 'x') + "\r\n", "character: 1\r\n"), ""},
        {"a sender of two addresses",
         "From: p@example.org, q@example.org\r\nMessage-ID: <two@x>\r\n\r\nx\r\n", "two@x"},
        {"an id of two words", "From: p@example.org\r\nMessage-ID: <a b@x>\r\n\r\nx\r\n", ""},
        {"an id too long",
         "From: p@example.org\r\nMessage-ID: <" + std::string(251, 'i') + ">\r\n\r\nx\r\n", ""},
        {"an id at the longest",
         "From: p@example.org, q@example.org\r\nMessage-ID: <" + std::string(250, 'i') +
             ">\r\n\r\nx\r\n",
         nullptr},
    };
    for (const id_case& c : cases) {
        SCOPED_TRACE(c.what);
        const mail::incoming in = mail::parse_message(c.bytes, s);
        EXPECT_FALSE(in.parsed);
        EXPECT_FALSE(in.why.empty());
        // A null id in the table stands for the 250 letters, which are built here because the
        // table holds plain pointers and cannot own a string made at run time.
        EXPECT_EQ(in.message_id, c.id == nullptr ? std::string(250, 'i') : c.id);
    }
}

// Mail that holds our own address in an X-Loop line is our own come back, in whatever form a
// filter stamped it; another address that merely contains ours is not.
TEST(MailMessage, AnXLoopHoldingOurAddressInAnyFormIsOurs) {
    struct loop_case {
        const char* what;
        std::string head;
        bool ours;
    };
    // The two longer addresses contain ours as a substring, so a plain search would wrongly take
    // them for our own. The X-Mailer case shows that the address counts in an X-Loop line and not
    // in just any header.
    const loop_case cases[] = {
        {"our own mark", "X-Loop: turn-mail gm@example.org\r\n", true},
        {"our mark folded", "X-Loop: turn-mail\r\n\tgm@example.org\r\n", true},
        {"the bare address", "X-Loop: gm@example.org\r\n", true},
        {"in another case", "X-Loop: GM@Example.ORG\r\n", true},
        {"in angle brackets", "X-Loop: <gm@example.org>\r\n", true},
        {"after a name", "X-Loop: Game Master <gm@example.org>\r\n", true},
        {"after a name, folded", "X-Loop: \"Game Master\"\r\n  <gm@example.org>\r\n", true},
        {"in a second X-Loop", "X-Loop: list@lists.example.net\r\nX-Loop: gm@example.org\r\n",
         true},
        {"a header name in small letters", "x-loop: gm@example.org\r\n", true},
        {"in an encoded word", "X-Loop: =?utf-8?q?gm@example.org?=\r\n", true},
        {"a longer address ending in ours", "X-Loop: notgm@example.org\r\n", false},
        {"a longer address starting with ours", "X-Loop: gm@example.org.evil.net\r\n", false},
        {"another list's loop", "X-Loop: list@lists.example.net\r\n", false},
        {"our address in another header", "X-Mailer: gm@example.org\r\n", false},
    };
    for (const loop_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes =
            "From: p@example.org\r\nMessage-ID: <l@x>\r\n" + c.head + "\r\ncharacter: 1\r\n";
        const mail::incoming in = mail::parse_message(bytes, settings());
        ASSERT_TRUE(in.parsed) << in.why;
        // The reason is the same text whatever the form of the line, so it does not repeat what
        // the header held.
        EXPECT_EQ(in.automatic, c.ours ? "X-Loop: our own mark" : "");
    }
}

// The parts of a message are those its body holds: exactly the limit of them is taken, one more
// is not.
TEST(MailMessage, AMessageOfExactlyTheLimitOfPartsIsTaken) {
    // Builds a multipart with count text parts, numbered from 0 so that the test can tell which of
    // them was taken as the letter.
    auto with_parts = [](int count) {
        std::string body;
        for (int k = 0; k < count; ++k) {
            body += "--p\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(k) + "\r\n";
        }
        return message("Content-Type: multipart/mixed; boundary=\"p\"\r\n", body + "--p--\r\n");
    };
    const mail::mail_settings s = settings();
    // The counts 32 and 33 and the wording of the refusal below rest on this default; if it
    // changes, the test stops here rather than failing in a confusing way.
    ASSERT_EQ(s.parts_limit, 32);
    mail::incoming in = mail::parse_message(with_parts(32), s);
    EXPECT_TRUE(in.parsed) << in.why;
    // The first of several text parts is the letter. Acceptance of 32 also shows that the
    // multipart around them is not counted, as that would make 33.
    EXPECT_EQ(in.text, "part 0");
    in = mail::parse_message(with_parts(33), s);
    EXPECT_FALSE(in.parsed);
    EXPECT_EQ(in.why, "it has more than 32 parts");
    in = mail::parse_message(message("", "one part\r\n"), [] {
        // A separate copy with a limit of one, so s keeps its default. A message without a
        // multipart must count as one part, not as a part inside a container.
        mail::mail_settings one = settings();
        one.parts_limit = 1;
        return one;
    }());
    EXPECT_TRUE(in.parsed) << "a message of one text part has one part: " << in.why;
}

} // namespace
