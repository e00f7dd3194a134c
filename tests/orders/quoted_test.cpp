// The forms mail programs put before a quoted letter, one row each, and lines close to them
// that are the letter's own.
#include <gtest/gtest.h>

#include <string>

#include "orders/quoted.hpp"

namespace {

// Runs two tables through the quote finder. The first hands quote_form_at a line together with the
// line below it, and compares the number of lines the form takes and the form written through the
// third argument. The second splits whole letters with split_lines, hands them to letter_own_lines
// and squeezes the answer into a short string such as "oee/2", one letter for each line and then
// the line where the quote begins. The rows share no state, so one can be added or moved without
// touching the others.
constexpr int none = 0;

// The line below is part of the input because some forms depend on it: an attribution broken over
// two lines has span 2, while a header block has span 1, its second header being needed but not
// counted.
struct form_case {
    const char* line;
    const char* next;
    int span; // 0: no form begins here
    // Rows that leave this out expect an attribution; where span is 0 it is not compared.
    quote_form form = quote_form::attribution;
};

// Near misses stand in the same table as the forms they resemble: "From:" with "To: GM" below it
// is a header block, but with nothing or "character: 3" below it is a line of the letter. "Sent:"
// with "To: GM" below it is one too, since a block has to begin with its From line.
const form_case form_cases[] = {
    // Attributions, in the languages of the common mail programs.
    {"On Mon, 3 Apr 2026 at 10:00, Jean Martin <jean@example.org> wrote:", "", 1},
    {"On 3 Apr 2026, at 10:00, Jean Martin <jean@example.org> wrote:", "", 1},
    {"  on monday, jean WROTE:  ", "", 1},
    {"On Mon, Apr 3, 2026 at 10:00 AM Jean Martin <", "jean@example.org> wrote:", 2},
    {"Jean Martin <jean@example.org> wrote:", "", 1},
    {"Am 03.04.2026 um 10:00 schrieb Jean Martin:", "", 1},
    {"Am Mo., 3. Apr. 2026 um 10:00 Uhr schrieb Jean Martin <jean@example.org>:", "", 1},
    {"Le lun. 3 avr. 2026 à 10:00, Jean Martin <jean@example.org> a écrit :", "", 1},
    {"Le 03/04/2026 à 10:00, Jean Martin a écrit:", "", 1},
    {"El lun, 3 abr 2026 a las 10:00, Jean Martin (<jean@example.org>) escribió:", "", 1},
    {"Il giorno lun 3 apr 2026 alle ore 10:00 Jean Martin ha scritto:", "", 1},
    {"Op ma 3 apr. 2026 om 10:00 schreef Jean Martin <jean@example.org>:", "", 1},
    {"Em seg., 3 de abr. de 2026 às 10:00, Jean Martin escreveu:", "", 1},
    {"Den 3 apr. 2026 kl. 10:00 skrev Jean Martin:", "", 1},
    // Separators.
    {"-----Original Message-----", "", 1, quote_form::separator},
    {"----- Original Message -----", "", 1, quote_form::separator},
    {"-------- Original Message --------", "", 1, quote_form::separator},
    {"---------- Forwarded message ---------", "", 1, quote_form::separator},
    {"-------- Forwarded Message --------", "", 1, quote_form::separator},
    {"-----Ursprüngliche Nachricht-----", "", 1, quote_form::separator},
    {"-------- Weitergeleitete Nachricht --------", "", 1, quote_form::separator},
    {"-----Message d'origine-----", "", 1, quote_form::separator},
    {"-------- Message transféré --------", "", 1, quote_form::separator},
    {"-----Mensaje original-----", "", 1, quote_form::separator},
    {"-----Messaggio originale-----", "", 1, quote_form::separator},
    {"-----Oorspronkelijk bericht-----", "", 1, quote_form::separator},
    {"-----Mensagem original-----", "", 1, quote_form::separator},
    {"Begin forwarded message:", "", 1, quote_form::separator},
    // Header blocks: a From line with another header below it.
    {"From: Jean Martin <jean@example.org>", "Sent: Monday, April 3, 2026 10:00 AM", 1,
     quote_form::header},
    {"*From:* Jean Martin", "*Date:* Monday", 1, quote_form::header},
    {"From: Jean", "To: GM", 1, quote_form::header},
    {"Von: Jean Martin", "Gesendet: Montag, 3. April 2026 10:00", 1, quote_form::header},
    {"De : Jean Martin", "Envoyé : lundi 3 avril 2026 10:00", 1, quote_form::header},
    {"De: Jean Martin", "Enviado: lunes, 3 de abril de 2026 10:00", 1, quote_form::header},
    {"Da: Jean Martin", "Inviato: lunedì 3 aprile 2026 10:00", 1, quote_form::header},
    {"Van: Jean Martin", "Verzonden: maandag 3 april 2026 10:00", 1, quote_form::header},
    // The letter's own lines, close to the forms.
    {"On Monday I ride out: wish me luck", "", none},
    {"On Monday I wrote to you", "", none},
    // The verb within another word, whatever stands around it.
    {"On Monday, I rewrote my orders:", "", none},
    {"On Monday, Jean wrotes:", "", none},
    {"week 1: CAR", "", none},
    {"I wrote:", "", none},
    {"Original Message", "", none},
    {"-- Original Message", "", none},
    {"-----", "", none},
    {"----- my orders -----", "", none},
    {"From: Jean Martin", "", none},
    {"From: Jean Martin", "character: 3", none},
    {"Sent: Monday", "To: GM", none},
    {"character: 3", "week 1: DUT", none},
    {"", "", none},
};

TEST(quote_form_at, FindsEachFormAndNoOwnLine) {
    for (const form_case& c : form_cases) {
        // A fresh variable for each row, so that the form found in the row before cannot pass for
        // this one's.
        quote_form form = quote_form::attribution;
        EXPECT_EQ(quote_form_at(c.line, c.next, form), c.span) << c.line;
        if (c.span > 0) {
            EXPECT_EQ(form, c.form) << c.line;
        }
    }
}

// Which lines are the letter's own ("o"), quoted ("q") or past its end ("e").
std::string own_map(const std::string& text) {
    // split_lines gives no empty line after the last newline, so "a\nb\nc\n" maps to three
    // letters, "ooo".
    const own_lines own = letter_own_lines(split_lines(text));
    std::string map;
    for (std::size_t n = 0; n < own.own.size(); ++n) {
        // The end is asked first: from own.end on a line is 'e', whatever its own mark says.
        map += n >= own.end ? 'e' : own.own[n] ? 'o' : 'q';
    }
    // The number after the slash counts lines from 1, and 0 means that no quote ended the letter.
    // In "oee/2" own.end is the index 1, which is the same line.
    return map + "/" + std::to_string(own.quote_begins);
}

// An attribution with '>' lines under it is only marked as quoted and the letter goes on after
// them ("qoqo/0", the blank line between staying its own), while one above unmarked text ends the
// letter. A form with nothing but blank lines above it ends nothing; the next form does, as in
// "ooee/3". A signature mark ends the letter as well, but leaves the quote's line at 0.
TEST(letter_own_lines, EndsTheLetterWhereAQuoteBegins) {
    const struct {
        const char* what;
        std::string text;
        std::string map;
    } cases[] = {
        {"no quote", "a\nb\nc\n", "ooo/0"},
        {"'>' lines anywhere", "a\n> b\nc\n  >> d\n", "oqoq/0"},
        {"an attribution above unmarked text ends it", "a\nOn Monday, Jean wrote:\nb\n", "oee/2"},
        {"an attribution above '>' lines is quoted with them", "On Monday, Jean wrote:\n\n> b\nc\n",
         "qoqo/0"},
        {"a broken attribution above '>' lines", "On Monday, Jean <\nj@x.org> wrote:\n> b\nc\n",
         "qqqo/0"},
        {"a separator", "a\n-----Original Message-----\nb\n", "oee/2"},
        {"a header block", "a\nFrom: Jean\nTo: GM\nb\n", "oeee/2"},
        {"the letter's own header on top", "\nFrom: Jean\nTo: GM\nSubject: orders\n\na\n",
         "oooooo/0"},
        {"a forwarded letter with nothing above it is read",
         "\n---------- Forwarded message ---------\nFrom: Jean\nDate: Monday\n\na\n", "oooooo/0"},
        {"an attribution with nothing above it",
         "On Monday, Jean wrote:\na\nOn Sunday, GM wrote:\nb\n", "ooee/3"},
        {"a forwarded letter quoting another ends at that",
         "Begin forwarded message:\na\nFrom: GM\nTo: "
         "Jean\nb\n",
         "ooeee/3"},
        {"a signature mark", "a\n-- \nb\n", "oee/0"},
        {"a quoted signature mark", "a\n> -- \nb\n", "oqo/0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(own_map(c.text), c.map) << c.what;
    }
}

} // namespace
