#include "orders/quoted.hpp"

#include <string>

#include "data/scan.hpp"

namespace {

// An attribution names the writer of the quoted letter: it begins with its word (or holds his
// address) and ends with its verb and a colon, perhaps with his name between them.
struct attribution_row {
    std::string_view start; // lower case
    std::string_view verb;  // lower case
};

constexpr attribution_row attributions[] = {
    {"on", "wrote"},      // On Mon, 3 Apr 2026 at 10:00, Jean Martin <jean@example.org> wrote:
    {"am", "schrieb"},    // Am 03.04.2026 um 10:00 schrieb Jean Martin:
    {"le", "a écrit"},    // Le lun. 3 avr. 2026 à 10:00, Jean Martin a écrit :
    {"el", "escribió"},   // El lun, 3 abr 2026 a las 10:00, Jean Martin escribió:
    {"il", "ha scritto"}, // Il giorno lun 3 apr 2026 alle ore 10:00 Jean Martin ha scritto:
    {"op", "schreef"},    // Op ma 3 apr. 2026 om 10:00 schreef Jean Martin:
    {"em", "escreveu"},   // Em seg., 3 de abr. de 2026 às 10:00, Jean Martin escreveu:
    {"den", "skrev"},     // Den 3 apr. 2026 kl. 10:00 skrev Jean Martin:
};

// What stands between the dashes of a separator line, lower case.
constexpr std::string_view separators[] = {
    "original message",          "forwarded message",      "ursprüngliche nachricht",
    "weitergeleitete nachricht", "message d'origine",      "message transféré",
    "mensaje original",          "mensaje reenviado",      "messaggio originale",
    "messaggio inoltrato",       "oorspronkelijk bericht", "doorgestuurd bericht",
    "mensagem original",         "mensagem encaminhada",   "ursprungligt meddelande",
};

// Lines that introduce a forwarded letter without dashes, lower case.
constexpr std::string_view forward_lines[] = {
    "begin forwarded message:",
    "anfang der weitergeleiteten nachricht:",
    "début du message réexpédié :",
};

// The header names a mail program writes above a quoted letter, lower case; the first group
// opens a block.
constexpr std::string_view from_names[] = {"from", "von", "de", "da", "van", "från", "fra"};
constexpr std::string_view other_names[] = {
    "sent",    "date",      "to",      "cc",        "subject", "reply-to", "gesendet",
    "datum",   "an",        "betreff", "envoyé",    "à",       "À",        "objet",
    "enviado", "fecha",     "para",    "asunto",    "inviato", "data",     "a",
    "oggetto", "verzonden", "aan",     "onderwerp", "enviada", "assunto",  "skickat",
    "till",    "ämne",      "sendt",   "til",       "emne",
};

bool is_attribution(const std::string& line) {
    if (line.empty() || line.back() != ':') {
        return false;
    }
    const bool address = line.find('@') != std::string::npos;
    for (const attribution_row& row : attributions) {
        const bool starts = line.size() > row.start.size() &&
                            line.compare(0, row.start.size(), row.start) == 0 &&
                            line[row.start.size()] == ' ';
        if (!starts && !address) {
            continue;
        }
        // The verb as a word of its own, followed by the colon or by the writer's name.
        for (std::size_t at = line.find(row.verb); at != std::string::npos;
             at = line.find(row.verb, at + 1)) {
            const std::size_t after = at + row.verb.size();
            if (at > 0 && line[at - 1] == ' ' && after < line.size() &&
                (line[after] == ' ' || line[after] == ':')) {
                return true;
            }
        }
    }
    return false;
}

// Whether the line's first word (the attribution's opening word) is one of the table's.
bool opens_attribution(const std::string& line) {
    for (const attribution_row& row : attributions) {
        if (line.size() > row.start.size() && line.compare(0, row.start.size(), row.start) == 0 &&
            line[row.start.size()] == ' ') {
            return true;
        }
    }
    return false;
}

bool is_separator(std::string_view line) {
    const std::string text = ascii_lower(trimmed(line));
    for (const std::string_view form : forward_lines) {
        if (text == form) {
            return true;
        }
    }
    std::string_view middle = text;
    std::size_t dashes = 0;
    while (!middle.empty() && (middle.front() == '-' || middle.front() == ' ')) {
        dashes += middle.front() == '-' ? 1 : 0;
        middle.remove_prefix(1);
    }
    std::size_t closing = 0;
    while (!middle.empty() && (middle.back() == '-' || middle.back() == ' ')) {
        closing += middle.back() == '-' ? 1 : 0;
        middle.remove_suffix(1);
    }
    if (dashes < 2 || closing < 2) {
        return false;
    }
    for (const std::string_view form : separators) {
        if (middle == form) {
            return true;
        }
    }
    return false;
}

// The header name of "From: ..." ("*From:*" as some programs mark it, "De :" with a blank),
// lower case; empty when the line is no "NAME: value".
std::string header_name(std::string_view line) {
    line = trimmed(line);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon > 24) {
        return {};
    }
    std::string name = ascii_lower(trimmed(line.substr(0, colon)));
    while (!name.empty() && name.front() == '*') {
        name.erase(0, 1);
    }
    return name;
}

bool among(const std::string& name, const auto& table) {
    for (const std::string_view row : table) {
        if (name == row) {
            return true;
        }
    }
    return false;
}

bool is_header_line(std::string_view line) {
    const std::string name = header_name(line);
    return !name.empty() && (among(name, from_names) || among(name, other_names));
}

bool is_signature_mark(std::string_view line) {
    return trimmed(line) == "--" && line.starts_with("--");
}

bool is_blank(std::string_view line) {
    return trimmed(line).empty();
}

} // namespace

bool is_marked_quote(std::string_view line) {
    const std::string_view text = trimmed(line);
    return !text.empty() && text.front() == '>';
}

int quote_form_at(std::string_view line, std::string_view next, quote_form& form) {
    const std::string text = ascii_lower(trimmed(line));
    if (is_attribution(text)) {
        form = quote_form::attribution;
        return 1;
    }
    // "On Mon, Apr 3, 2026 at 10:00 AM Jean Martin <" and "jean@example.org> wrote:".
    if (opens_attribution(text) && !is_blank(next) &&
        is_attribution(text + " " + ascii_lower(trimmed(next)))) {
        form = quote_form::attribution;
        return 2;
    }
    if (is_separator(line)) {
        form = quote_form::separator;
        return 1;
    }
    if (among(header_name(line), from_names) && is_header_line(next)) {
        form = quote_form::header;
        return 1;
    }
    return 0;
}

own_lines letter_own_lines(const std::vector<text_line>& lines) {
    own_lines result;
    result.own.assign(lines.size(), true);
    result.end = lines.size();
    std::size_t n = 0;
    // The letter's own header, as a saved mail keeps it, above its first text.
    while (n < lines.size() && is_blank(lines[n].text)) {
        ++n;
    }
    while (n < lines.size() && is_header_line(lines[n].text)) {
        ++n;
    }
    bool text_seen = false; // a line of the writer's own above
    for (; n < lines.size(); ++n) {
        const std::string_view text = lines[n].text;
        if (is_signature_mark(text)) {
            result.end = n;
            break;
        }
        if (is_marked_quote(text)) {
            result.own[n] = false;
            continue;
        }
        quote_form form = quote_form::attribution;
        // A view of the line itself, never of a temporary copy.
        const std::string_view next =
            n + 1 < lines.size() ? std::string_view(lines[n + 1].text) : std::string_view();
        const int span = quote_form_at(text, next, form);
        if (span == 0) {
            text_seen = text_seen || !is_blank(text);
            continue;
        }
        if (form == quote_form::attribution) {
            // Above '>' lines it only introduces them; the letter may go on below the quote.
            std::size_t after = n + static_cast<std::size_t>(span);
            while (after < lines.size() && is_blank(lines[after].text)) {
                ++after;
            }
            if (after < lines.size() && is_marked_quote(lines[after].text)) {
                for (std::size_t k = n; k < n + static_cast<std::size_t>(span); ++k) {
                    result.own[k] = false;
                }
                n += static_cast<std::size_t>(span) - 1;
                continue;
            }
        }
        if (!text_seen) {
            // Nothing of his own above it: a letter forwarded as it stands, which is the letter
            // itself. Its opening and the header lines below it are passed over.
            n += static_cast<std::size_t>(span);
            while (n < lines.size() && (is_blank(lines[n].text) || is_header_line(lines[n].text))) {
                ++n;
            }
            --n;
            continue;
        }
        result.end = n;
        result.quote_begins = static_cast<int>(n) + 1;
        break;
    }
    for (std::size_t k = result.end; k < lines.size(); ++k) {
        result.own[k] = false;
    }
    return result;
}
