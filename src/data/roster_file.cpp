/*
 * Turns the roster's text into a list of lines and back, and edits and checks that list in memory;
 * no file is opened here. Parsing attaches comments and blank lines to the character line below
 * them, so dropping a line or writing the text again keeps them in order. Naming lines and looking
 * for faults both take a table of names with character K at index K-1. Faults are returned as data
 * and leave the list as it is, whereas a malformed line stops the parse.
 */
#include "data/roster_file.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "data/charfile.hpp"

namespace roster_data {

const char* const roster_file = "roster.txt";

namespace {

// The header the programs write, and the one they wrote before the roster named characters:
// both are the programs' own, written anew at the top.
const char* const header = "# turn-mail's roster: character number, name, password hash (- for "
                           "none), the player's addresses";
// Still recognised so that a roster in the older form loses this line when read; otherwise it
// would stay as a note below the new header.
const char* const old_header =
    "# turn-mail's roster: character number, password hash (- for none), the player's addresses";

// The carriage return counts as a blank, so the last word of a line ending in CR LF does not carry
// it.
std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos) {
            break;
        }
        // When the word reaches the end of the line the search gives npos, which the minimum turns
        // into the line's size.
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// Blanks at the end are ignored, but any other difference makes the line an ordinary comment,
// which is kept.
bool is_own_header(const std::string& line) {
    std::string text = line;
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) {
        text.pop_back();
    }
    return text == header || text == old_header;
}

} // namespace

// Neither "-" nor a word starting with "$" can pass, which is how the parser tells a name from the
// hash field. The empty word is no name.
bool is_roster_name(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string address_key(const std::string& address) {
    std::string key = address;
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return key;
}

// Asks for exactly one "@" with something on both sides, at most 254 characters, and printable
// ASCII without blanks or the punctuation listed. Whether the domain exists is not looked at.
bool plausible_address(const std::string& address) {
    const std::size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string::npos || address.size() > 254) {
        return false;
    }
    return std::all_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '<' && c != '>' && c != ',' && c != '"' &&
               c != '(' && c != ')' && c != ';' && c != ':' && c != '\\';
    });
}

// The list is emptied first and filled as lines are read, so after a failure it holds the lines
// before the bad one. The reason is written only on failure.
bool parse_roster(const std::string& text, roster_list& r, std::string& why) {
    r = roster_list{};
    std::vector<std::string> notes;
    int line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // A last line without a line end runs to the end of the text; start then passes the size
        // and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const std::vector<std::string> words = words_of(line);
        if (words.empty() || words.front().starts_with("#")) {
            // The programs' own header is dropped because writing puts it back; kept as a note, it
            // would be doubled at each rewrite.
            if (!is_own_header(line)) {
                notes.push_back(line);
            }
            continue;
        }
        roster_line entry;
        entry.line = line_number;
        const std::string& n = words.front();
        // The order matters: at most four characters, all digits, are let through to stoi, which
        // therefore can neither throw nor overflow. "0007" gives 7, while "0" and "12345" are
        // refused.
        if (n.size() > 4 ||
            !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            (entry.number = std::stoi(n)) < 1) {
            why =
                strf("%s:%d: a line starts with the character's number", roster_file, line_number);
            return false;
        }
        // The name is a word of capitals; a hash starts with "$" and none is "-".
        std::size_t at = 1;
        if (words.size() > at && is_roster_name(words[at])) {
            entry.name = words[at++];
        }
        if (words.size() <= at || (words[at] != "-" && !words[at].starts_with("$argon2id$"))) {
            why = strf("%s:%d: the number is followed by the character's name and the password's "
                       "hash (or - for none)",
                       roster_file, line_number);
            return false;
        }
        entry.hash = words[at] == "-" ? "" : words[at];
        for (std::size_t w = at + 1; w < words.size(); ++w) {
            if (!plausible_address(words[w])) {
                why = strf("%s:%d: \"%s\" is no mail address", roster_file, line_number,
                           words[w].c_str());
                return false;
            }
            entry.addresses.push_back(words[w]);
        }
        // The notes gathered since the previous character line go to this one, and the collection
        // starts empty again.
        entry.notes = std::move(notes);
        notes.clear();
        r.lines.push_back(std::move(entry));
    }
    r.notes_below = std::move(notes);
    return true;
}

// Fields are joined by single blanks whatever the spacing read, while notes go out as they were.
std::string roster_text(const roster_list& r) {
    std::string text = std::string(header) + "\n";
    for (const roster_line& line : r.lines) {
        for (const std::string& note : line.notes) {
            text += note + "\n";
        }
        text += std::to_string(line.number);
        // A name the parser would not take as one is left out, since it would be read back as a
        // malformed hash.
        if (is_roster_name(line.name)) {
            text += " " + line.name;
        }
        text += " " + (line.hash.empty() ? std::string("-") : line.hash);
        for (const std::string& a : line.addresses) {
            text += " " + a;
        }
        text += "\n";
    }
    for (const std::string& note : r.notes_below) {
        text += note + "\n";
    }
    return text;
}

// An index past the end changes nothing.
void drop_roster_line(roster_list& r, std::size_t index) {
    if (index >= r.lines.size()) {
        return;
    }
    // Taken out before the erase, which destroys the line that holds them.
    std::vector<std::string> notes = std::move(r.lines[index].notes);
    r.lines.erase(r.lines.begin() + static_cast<std::ptrdiff_t>(index));
    // After the erase the same index is the following line; if the last line went, the notes move
    // below the list. They are put in front of the notes already there, as they stood higher up.
    std::vector<std::string>& next = index < r.lines.size() ? r.lines[index].notes : r.notes_below;
    next.insert(next.begin(), notes.begin(), notes.end());
}

// A name already present is never replaced, even if the table disagrees; roster_faults reports
// that case.
void name_roster_lines(roster_list& r, const std::vector<std::string>& names) {
    for (roster_line& line : r.lines) {
        const auto at = static_cast<std::size_t>(line.number) - 1;
        if (line.name.empty() && line.number >= 1 && at < names.size() &&
            is_roster_name(names[at])) {
            line.name = names[at];
        }
    }
}

std::vector<roster_fault> roster_faults(const roster_list& r, int count,
                                        const std::vector<std::string>& names) {
    std::vector<roster_fault> faults;
    const auto name_of = [&](int number) {
        const auto at = static_cast<std::size_t>(number) - 1;
        return number >= 1 && at < names.size() ? names[at] : std::string();
    };
    for (std::size_t k = 0; k < r.lines.size(); ++k) {
        const roster_line& line = r.lines[k];
        const std::string named = line.name.empty() ? "" : " (" + line.name + ")";
        // A negative count skips this test, and a line failing it is not also checked for its
        // name.
        if (count >= 0 && line.number > count) {
            faults.push_back(
                {line.line, line.number,
                 strf("the line of character %d%s is for no character of the "
                      "folder: CTRL.TQF counts %d characters, and %s is none of them",
                      line.number, named.c_str(), count, char_file_name(line.number).c_str()),
                 false});
        } else if (const std::string is = name_of(line.number);
                   !line.name.empty() && !is.empty() && is != line.name) {
            // Says where the line's name is found in the table now, if anywhere, as when
            // characters have changed numbers.
            std::string where;
            for (std::size_t c = 0; c < names.size(); ++c) {
                if (names[c] == line.name) {
                    where = " (" + line.name + " is " + char_file_name(static_cast<int>(c) + 1) +
                            " now)";
                }
            }
            faults.push_back({line.line, line.number,
                              strf("the line of character %d names %s, but %s is %s%s", line.number,
                                   line.name.c_str(), char_file_name(line.number).c_str(),
                                   is.c_str(), where.c_str())});
        }
        for (std::size_t e = 0; e < k; ++e) {
            const roster_line& earlier = r.lines[e];
            if (earlier.number == line.number) {
                faults.push_back(
                    {line.line, line.number,
                     strf("a second line for character %d (%s): line %d is his "
                          "already",
                          line.number, char_file_name(line.number).c_str(), earlier.line)});
                break;
            }
            // Lines without a name are passed over, or two of the older form would count as naming
            // the same character.
            if (!line.name.empty() && earlier.name == line.name) {
                faults.push_back({line.line, line.number,
                                  strf("a second line naming %s: line %d names him already, "
                                       "for character %d",
                                       line.name.c_str(), earlier.line, earlier.number)});
                break;
            }
        }
    }
    return faults;
}

} // namespace roster_data
