// The order letter's form: every way a player or his mail program writes it, and every letter
// that cannot be taken as written.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "orders/letter.hpp"

namespace {

// The letter as read, in one text: "character@line=text", "week w@line=order" and
// "problem@line: message", one per line, in that order.
std::string summary(const order_letter& letter) {
    std::string text;
    // Every name is printed, not just the first, so a letter with two character lines gives two
    // lines here.
    for (const letter_name& name : letter.names) {
        text += "character@" + std::to_string(name.line) + "=" + name.text + "\n";
    }
    // Weeks are numbered from 1 and the array from 0, so week 3 is read from index 2. A week
    // without an accepted order prints nothing: "week 2:" with no order shows up only as a problem
    // line.
    for (int w = 1; w <= 4; ++w) {
        const auto& week = letter.week[static_cast<std::size_t>(w - 1)];
        if (week) {
            text += "week " + std::to_string(w) + "@" + std::to_string(week->line) + "=" +
                    week->order + "\n";
        }
    }
    // The test is whether the line was given, not what it says: a plain "no" prints "show
    // off@2=0", while a letter without the line prints nothing.
    if (letter.show_off) {
        text += "show off@" + std::to_string(letter.show_off->line) + "=" +
                std::to_string(letter.show_off->consp) + "\n";
    }
    if (letter.spend) {
        text += "spend@" + std::to_string(letter.spend->line) + "=" +
                std::to_string(letter.spend->amount) + "|" + letter.spend->words + "\n";
    }
    for (const letter_problem& problem : letter.problems) {
        text += "problem@" + std::to_string(problem.line) + ": " + problem.message + "\n";
    }
    return text;
}

// One row of a table: the name shown when the case fails, the letter as it arrives, and the exact
// text summary() must give for it. Each line of the expected text ends in a newline, the last one
// too.
struct letter_case {
    const char* what;
    std::string letter;
    std::string read;
};

// One character over the 39 an order line holds. The round brackets matter: in braces, 40 and 'D'
// would be taken as a list of two characters.
const std::string forty(40, 'D');
// Exactly the longest order allowed: seven actions of three letters make 21, two of five make 10,
// and the eight colons bring it to 39. Changing an action here moves the case off the limit.
const std::string thirty_nine = "CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD";

const letter_case letter_cases[] = {
    {"the plain form",
     "character: PIERRE_DU_VAL\nweek 1: CAR:GAM50\nweek 2: CAM\nweek 3: DUT\n"
     "week 4: PRA:GAM100\n",
     "character@1=PIERRE_DU_VAL\nweek 1@2=CAR:GAM50\nweek 2@3=CAM\nweek 3@4=DUT\n"
     "week 4@5=PRA:GAM100\n"},
    {"every way of writing a week's key",
     "CHARACTER : Pierre du Val\nWeek1:DUT\n  wk #2 :  CAM  \nweek three: BWD\n4: PRA\n",
     "character@1=Pierre du Val\nweek 1@2=DUT\nweek 2@3=CAM\nweek 3@4=BWD\nweek 4@5=PRA\n"},
    {"char and #n", "Char: 3\n#2: DUT\nweek #4: WAR\n",
     "character@1=3\nweek 2@2=DUT\nweek 4@3=WAR\n"},
    {"tabs and CRLF", "character:\tPIERRE_DU_VAL\r\n  week 1:\tCAR\r\nweek 2: CAM \r\n",
     "character@1=PIERRE_DU_VAL\nweek 1@2=CAR\nweek 2@3=CAM\n"},
    {"orders that are all quoted are not read",
     "Dear GM, as before.\n\n> character:\tPIERRE_DU_VAL\r\n>> week 1:\tCAR\r\n> > week 2: CAM "
     "\r\n",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" (his "
     "name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"; those "
     "on line 3 and below are quoted from an earlier letter, and quoted text is never read as "
     "orders\n"},
    {"a byte order mark, extra blank lines, a greeting and a signature",
     "\xEF\xBB\xBF"
     "Re: my orders\nDear GM,\n\ncharacter: PIERRE_DU_VAL\n\n\nweek 3: DUT\n\n"
     "Yours ever: Jean\nSent at 10:15\n",
     "character@4=PIERRE_DU_VAL\nweek 3@7=DUT\n"},
    {"orders only after a signature mark are not called quoted", "Dear GM\n-- \nweek 2: CAM\n",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" (his "
     "name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"\n"},
    {"a signature mark ends the letter", "character: X\nweek 1: CAR\n-- \nweek 2: CAM\n",
     "character@1=X\nweek 1@2=CAR\n"},
    {"a quoted signature mark is quoted text", "character: X\nweek 1: CAR\n> --\nweek 2: CAM\n",
     "character@1=X\nweek 1@2=CAR\nweek 2@4=CAM\n"},
    {"the same week twice alike", "character: X\nweek 1: CAR\nweek 1: CAR\n",
     "character@1=X\nweek 1@2=CAR\n"},
    {"the same week twice with two orders", "character: X\nweek 1: CAR\n\nweek 1: DUT\n",
     "character@1=X\nweek 1@2=CAR\nproblem@4: week 1 is given twice: \"DUT\" here and \"CAR\" on "
     "line 2; keep one of them\n"},
    {"a quoted week among the orders is not read",
     "character: X\nweek 1: CAR\n> week 1: DUT\n> week 2: CAM\nweek 3: BWD\n",
     "character@1=X\nweek 1@2=CAR\nweek 3@5=BWD\n"},
    {"two character lines are both kept", "character: X\ncharacter: 3\nweek 1: CAR\n",
     "character@1=X\ncharacter@2=3\nweek 1@3=CAR\n"},
    {"a mistyped key inside the orders", "character: X\nweek 1: CAR\nwek 2: CAM\nweek 3: DUT\n",
     "character@1=X\nweek 1@2=CAR\nweek 3@4=DUT\nproblem@3: \"wek 2: CAM\" is no line of orders; "
     "they read \"character: NAME\" and \"week 1: ORDER\" to \"week 4: ORDER\"\n"},
    {"a week that is none", "character: X\nweek 5: CAR\n",
     "character@1=X\nproblem@2: \"week 5\" is no week of the month; the weeks are week 1 to "
     "week 4\n"},
    {"a week without an order", "character: X\nweek 2:\n",
     "character@1=X\nproblem@2: week 2 gives no order\n"},
    {"an order of two words", "character: X\nweek 2: CAR GAM50\n",
     "character@1=X\nproblem@2: week 2 order \"CAR GAM50\" has a blank in it; an order is one "
     "word, its actions joined by ':' (such as CAR:GAM50)\n"},
    {"a control character", "character: X\nweek 2: CAR\x01\n",
     "character@1=X\nproblem@2: week 2 order holds a control character (byte 1)\n"},
    {"the longest order", "character: X\nweek 1: " + thirty_nine + "\n",
     "character@1=X\nweek 1@2=" + thirty_nine + "\n"},
    {"an order one character too long", "character: X\nweek 4: " + forty + "\n",
     "character@1=X\nproblem@2: week 4 order \"" + forty +
         "\" is 40 characters long, but an order line holds 39; give the week fewer actions\n"},
    {"no character", "week 1: CAR\n",
     "week 1@1=CAR\nproblem@0: the letter names no character; it needs a line such as "
     "\"character: PIERRE_DU_VAL\" (his name, his file number or his player's name)\n"},
    {"a character line naming nobody", "character:\nweek 1: CAR\n",
     "week 1@2=CAR\nproblem@1: \"character:\" names nobody\nproblem@0: the letter names no "
     "character; it needs a line such as \"character: PIERRE_DU_VAL\" (his name, his file "
     "number or his player's name)\n"},
    {"no week", "character: X\nI shall write again.\n",
     "character@1=X\nproblem@0: the letter gives no week's orders; they read \"week 1: DUT\" and "
     "so on\n"},
    {"no orders at all", "Dear GM,\nI am away this month.\n",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" "
     "(his name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"\n"},
    {"an empty letter", "",
     "problem@0: the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" "
     "(his name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"\n"},
    {"a bare number that is no week is text", "10: the time\ncharacter: X\n1: DUT\n",
     "character@2=X\nweek 1@3=DUT\n"},
    {"the reply's own table quoted back is no order",
     "character: X\nweek 2: BWD\n\n>   week 2  CAM:XYZ                   cannot be played\n",
     "character@1=X\nweek 2@2=BWD\n"},
    {"a week number of many digits", "character: X\nweek 00012345: DUT\n",
     "character@1=X\nproblem@2: \"week 00012345\" is no week of the month; the weeks are week 1 "
     "to week 4\n"},
    {"an order keeps its case and its colons", "character: X\nweek 1: car::gam50:\n",
     "character@1=X\nweek 1@2=car::gam50:\n"},
    // Show off (value line 3) and spend (value line 8).
    {"show off and spend", "character: X\nshow off: yes\nspend: 120 crowns for a new coat\n",
     "character@1=X\nshow off@2=1\nspend@3=120|for a new coat\n"},
    {"every way of writing them",
     "character: X\nShow-Off : NO\nPurchases: 0\nweek 1: CAR\nconspicuous consumption: y\n",
     "character@1=X\nweek 1@4=CAR\nshow off@2=0\nspend@3=0|\nproblem@5: show off is given twice: "
     "\"yes\" here and \"no\" on line 2; keep one of them\n"},
    {"the largest purchase, leading zeros and a unit", "character: X\nspend: 0099999cr\n",
     "character@1=X\nspend@2=99999|\n"},
    {"a purchase too large", "character: X\nspend: 100000\n",
     "character@1=X\nproblem@2: \"spend: 100000\" is more than a month's purchases may be (99999 "
     "crowns at most)\n"},
    {"a purchase of less than nothing", "character: X\nspend: -50\n",
     "character@1=X\nproblem@2: \"spend: -50\" is less than nothing; spend gives the crowns you "
     "spend, 0 to 99999\n"},
    {"a purchase in words", "character: X\nspend: a hundred\n",
     "character@1=X\nproblem@2: \"spend: a hundred\" gives no amount of crowns; write it in "
     "digits, such as \"spend: 120 for a new coat\"\n"},
    {"spend twice, otherwise", "character: X\nspend: 50\nspend: 50 for wine\n",
     "character@1=X\nspend@2=50|\nproblem@3: spend is given twice: \"50 for wine\" here and "
     "\"50\" on line 2; keep one of them\n"},
    {"show off neither yes nor no", "character: X\nshow off: maybe\nshow off:\n",
     "character@1=X\nproblem@2: \"show off: maybe\" says neither yes nor no\nproblem@3: \"show "
     "off:\" says neither yes nor no\n"},
    {"what the purchase is for, too long", "character: X\nspend: 5 " + std::string(101, 'w') + "\n",
     "character@1=X\nproblem@2: \"spend:\" says in 101 characters what it is for; 100 are "
     "enough\n"},
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// letter_case. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const letter_case& c, std::ostream* out) {
    *out << c.what;
}

// Holds no state of its own; it ties the test below to letter_case, so that both tables can run
// through the same body.
class letter_form : public testing::TestWithParam<letter_case> {};

// The whole summary is compared as one string, so an extra problem, a missing week or a wrong line
// number fails the case as surely as a wrong order. The letter is read without a subject here.
TEST_P(letter_form, ReadsAsExpected) {
    const letter_case& c = GetParam();
    EXPECT_EQ(summary(read_letter(c.letter)), c.read) << c.what;
}

// Cases are numbered by their place in the table, from 0, so a row put in the middle shifts the
// test names of the rows after it.
INSTANTIATE_TEST_SUITE_P(Letters, letter_form, testing::ValuesIn(letter_cases));

// A new letter above a quoted earlier one, in each form mail programs write: only the new
// letter's orders are read (the quoted one gives week 1 otherwise, and week 4 as well).
const std::string new_letter = "Dear GM,\n\ncharacter: PIERRE_DU_VAL\nweek 1: CAR\n\nJean\n\n";
// Reading any of this by mistake shows in the summary: a second character line, a week 1 that
// contradicts CAR and so adds a problem, and a week 4 the new letter does not have.
const std::string old_letter = "character: PIERRE_DU_VAL\nweek 1: DUT\nweek 4: PRA\n";
const std::string new_read = "character@3=PIERRE_DU_VAL\nweek 1@4=CAR\n";

// Most rows put one kind of separator between new_letter and old_letter and expect new_read. The
// last four guard the other side, where too eager a cut would lose real orders: an attribution
// followed by '>' lines does not hide the letter below them, a forwarding mark or mail header at
// the very top does not end the letter, and a sentence that merely begins with "On" is text. In
// the forwarded case the later "On Sunday, GM wrote:" still cuts off week 1: DUT.
const letter_case quoted_cases[] = {
    {"On ... wrote:, no marks",
     new_letter + "On Mon, 3 Apr 2026 at 10:00, Jean <j@x.org> wrote:\n" + old_letter, new_read},
    {"On ... wrote: broken over two lines",
     new_letter + "On Mon, Apr 3, 2026 at 10:00 AM Jean Martin <\njean@example.org> wrote:\n\n" +
         old_letter,
     new_read},
    {"a writer with his address and wrote:",
     new_letter + "Jean Martin <jean@example.org> wrote:\n" + old_letter, new_read},
    {"German", new_letter + "Am 03.04.2026 um 10:00 schrieb Jean Martin:\n" + old_letter, new_read},
    {"French", new_letter + "Le lun. 3 avr. 2026 à 10:00, Jean Martin a écrit :\n" + old_letter,
     new_read},
    {"Spanish", new_letter + "El lun, 3 abr 2026 a las 10:00, Jean escribió:\n" + old_letter,
     new_read},
    {"Italian",
     new_letter + "Il giorno lun 3 apr 2026 alle ore 10:00 Jean ha scritto:\n" + old_letter,
     new_read},
    {"Dutch",
     new_letter + "Op ma 3 apr. 2026 om 10:00 schreef Jean Martin <j@x.org>:\n" + old_letter,
     new_read},
    {"Portuguese",
     new_letter + "Em seg., 3 de abr. de 2026 às 10:00, Jean escreveu:\n" + old_letter, new_read},
    {"Swedish", new_letter + "Den 3 apr. 2026 kl. 10:00 skrev Jean Martin:\n" + old_letter,
     new_read},
    {"-----Original Message-----",
     new_letter + "-----Original Message-----\nFrom: Jean\n" + old_letter, new_read},
    {"-----Ursprüngliche Nachricht-----",
     new_letter + "-----Ursprüngliche Nachricht-----\n" + old_letter, new_read},
    {"-----Message d'origine-----", new_letter + "-----Message d'origine-----\n" + old_letter,
     new_read},
    {"-------- Forwarded Message --------",
     new_letter + "-------- Forwarded Message --------\n" + old_letter, new_read},
    {"---------- Forwarded message ---------",
     new_letter + "---------- Forwarded message ---------\n" + old_letter, new_read},
    {"Begin forwarded message:", new_letter + "Begin forwarded message:\n\n" + old_letter,
     new_read},
    {"a header block",
     new_letter +
         "________________________________\nFrom: Jean Martin <jean@example.org>\nSent: "
         "Monday, April 3, 2026 10:00 AM\nTo: GM\nSubject: orders\n\n" +
         old_letter,
     new_read},
    {"a German header block",
     new_letter +
         "Von: Jean Martin\nGesendet: Montag, 3. April 2026 10:00\nAn: GM\nBetreff: "
         "Befehle\n\n" +
         old_letter,
     new_read},
    {"a French header block, a blank before the colon",
     new_letter + "De : Jean Martin\nEnvoyé : lundi 3 avril 2026 10:00\nÀ : GM\nObjet : ordres\n" +
         old_letter,
     new_read},
    {"'>' lines", new_letter + "> " + "character: PIERRE_DU_VAL\n> week 1: DUT\n>\n> week 4: PRA\n",
     new_read},
    {"On ... wrote: above '>' lines, the new letter below them",
     "On Monday GM wrote:\n> Your orders for April, please.\n> week 1: DUT\n\ncharacter: "
     "PIERRE_DU_VAL\nweek 1: CAR\n",
     "character@5=PIERRE_DU_VAL\nweek 1@6=CAR\n"},
    {"a letter forwarded as it stands is read",
     "---------- Forwarded message ---------\nFrom: Jean Martin <jean@example.org>\nDate: Mon, 3 "
     "Apr 2026\nSubject: orders\nTo: GM\n\ncharacter: X\nweek 1: CAR\n\nOn Sunday, GM wrote:\n"
     "week 1: DUT\n",
     "character@7=X\nweek 1@8=CAR\n"},
    {"the letter's own header above it is no quote",
     "From: Jean Martin <jean@example.org>\nTo: GM\nSubject: orders\n\ncharacter: X\nweek 1: CAR\n",
     "character@5=X\nweek 1@6=CAR\n"},
    {"a line of the letter that begins with On is no quote",
     "character: X\nweek 1: CAR\n\nOn Monday I ride out: wish me luck\n",
     "character@1=X\nweek 1@2=CAR\n"},
};

// The prefix has to differ from the one used for the first table, as it is what keeps the test
// names of the two apart.
INSTANTIATE_TEST_SUITE_P(QuotedLetters, letter_form, testing::ValuesIn(quoted_cases));

// The password and a request are read from the writer's own lines only, and are no lines of
// orders wherever they stand; the subject of a mail names the month and asks as his lines do.
TEST(read_letter, GivesThePasswordAndTheRequestFromTheWritersOwnLinesOnly) {
    struct own_case {
        const char* what;
        std::string text;
        std::string subject;
        // Empty optional where no password may be read, as when it stands in quoted text, below an
        // attribution or below the signature mark.
        std::optional<std::string> password;
        // Expected in small letters however it was written: the subject "Resend" gives "resend".
        std::string request;
        // Written as the month's id, year first: "NOV 1632" in a subject is expected as
        // "1632-NOV".
        std::string month; // "" for none
    };
    const std::string orders = "character: 1\nweek 1: DUT\n";
    // Unlike a week, a second password that differs is no problem: the first one counts. Blanks at
    // the end of a password are dropped, while its capitals and inner blanks stay. A month line in
    // the letter goes before the subject's, so DEC wins over NOV in the last row.
    const own_case cases[] = {
        {"above the orders, a greeting between", "password: Open Sesame \nHello,\n" + orders, "",
         "Open Sesame", "", ""},
        {"among the orders", "character: 1\nPassword: x\nweek 1: DUT\n", "", "x", "", ""},
        {"the first of two", orders + "password: a\npassword: b\n", "", "a", "", ""},
        {"quoted", orders + "\n> password: x\n", "", std::nullopt, "", ""},
        {"below an attribution", orders + "\nOn Mon, 1 Mar 2033, Jean wrote:\npassword: x\n", "",
         std::nullopt, "", ""},
        {"below the signature", orders + "-- \npassword: x\n", "", std::nullopt, "", ""},
        {"a request of his own, no orders", "character: 1\nstatus\n", "", std::nullopt, "status",
         ""},
        {"a quoted request", orders + "\n> resend\n", "", std::nullopt, "", ""},
        {"a request in the subject", "character: 1\n", "Resend", std::nullopt, "resend", ""},
        {"a month in the subject", orders, "Orders for NOV 1632", std::nullopt, "", "1632-NOV"},
        {"a month line before the subject's", "month: DEC 1632\n" + orders, "Orders for NOV 1632",
         std::nullopt, "", "1632-DEC"},
    };
    for (const own_case& c : cases) {
        // All rows share one test, so the row's name is attached to each failure inside the loop;
        // the checks are EXPECTs, and one bad row does not stop the rest.
        SCOPED_TRACE(c.what);
        const order_letter letter = read_letter(c.text, c.subject);
        // No row may raise a problem, not even the two that give a character and a request but no
        // week, which without the request would be told that no week's orders were given. The
        // message is fetched only when the check fails, so front() is not called on an empty list.
        EXPECT_TRUE(letter.problems.empty()) << letter.problems.front().message;
        EXPECT_EQ(letter.password, c.password);
        EXPECT_EQ(letter.request, c.request);
        // A letter without a month is turned into an empty string, to match the "" in the table.
        EXPECT_EQ(letter.month ? letter.month->month.id() : std::string(), c.month);
    }
}

} // namespace
