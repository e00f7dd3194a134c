// The text of roster.txt, turn-mail's roster, read and written here so that turn-cast moves its
// lines with the characters (the password hashes are made and checked in mail/roster alone).
// One line per character, his number, his name, the hash of his password ("-" for none) and his
// player's addresses:
//     3 GASTON_LEBLANC $argon2id$v=19$m=65536,t=2,p=1$... gaston@example.org
// The older form without the name is read too; every write names each character it knows.
// "#" starts a comment line; comments and blank lines are kept where they stand.
#pragma once

#include <string>
#include <vector>

namespace roster_data {

extern const char* const roster_file; // "roster.txt"

struct roster_line {
    int number = 0;
    std::string name; // empty: the older form, no name written
    std::string hash; // empty: none set
    std::vector<std::string> addresses;
    int line = 0; // where it was read, 0 for a line made since
    // The comment and blank lines just above it, as they stand.
    std::vector<std::string> notes;
};

struct roster_list {
    std::vector<roster_line> lines;       // in the file's order
    std::vector<std::string> notes_below; // the comment and blank lines after the last line
};

// Whether a word is a character's name as the roster writes it: capitals, digits, underscores.
bool is_roster_name(const std::string& word);
// Addresses are compared without regard to case.
std::string address_key(const std::string& address);
bool plausible_address(const std::string& address);

// The roster from its text; false, with "roster.txt:LINE: ...", when a line is malformed.
bool parse_roster(const std::string& text, roster_list& r, std::string& why);
// The file's text: the header comment, then each line (with the comments above it) where it
// stood, new lines at the end.
std::string roster_text(const roster_list& r);
// Takes line `index` away, its comments kept for the line after it.
void drop_roster_line(roster_list& r, std::size_t index);
// Gives each line without a name the name of its character (`names`: number K at K-1, "" where
// unknown), when that is a name the roster can write.
void name_roster_lines(roster_list& r, const std::vector<std::string>& names);

// A line the cast does not know: where it stands, its number, and what is wrong, naming the
// character file ("the line of character 7 is for no character of the folder: ...").
struct roster_fault {
    int line = 0;
    int number = 0;
    std::string what;
    bool in_cast = true; // false: the folder has no character of that number
};
// Every line that names a character the cast does not know (a number beyond `count`, the number
// of characters of CTRL.TQF, or -1 when that is not known; a name that is not the name of that
// number's character in `names`, "" where his file could not be read), and every second line
// for one character (by number, or by name).
std::vector<roster_fault> roster_faults(const roster_list& r, int count,
                                        const std::vector<std::string>& names);

} // namespace roster_data
