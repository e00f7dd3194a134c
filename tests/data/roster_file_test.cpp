// The text of turn-mail's roster, which turn-cast reads and writes too: the older form without
// names read, names always written, comments kept where they stand, a malformed line named by
// its place; and the lines that do not follow the cast found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/roster_file.hpp"

namespace {

using roster_data::roster_list;

// The cases set this between blanks as one field, so it must hold no blank itself.
const std::string hash = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA";
// The expected texts below start with this line and are compared whole, so it has to match what
// roster_text writes to the letter.
const std::string header = "# turn-mail's roster: character number, name, password hash (- for "
                           "none), the player's addresses\n";

// Parses single lines of both forms, then takes one roster through naming, writing, reading back,
// dropping and adding. The whole text is compared after each change, so a comment or blank line
// that moved would show.
TEST(RosterFile, ReadsBothFormsAndWritesNamesWithTheCommentsInPlace) {
    struct read_case {
        const char* what;
        std::string text;
        int number;
        std::string name;
        // Empty where the line has a -. The member hides the constant of the same name only inside
        // the struct; the initialisers below still mean the constant.
        std::string hash;
        std::vector<std::string> addresses;
    };
    const read_case cases[] = {
        {"the older form", "3 " + hash + " a@b.org c@d.org\n", 3, "", hash, {"a@b.org", "c@d.org"}},
        {"a name",
         "3 GASTON_LEBLANC " + hash + " a@b.org\n",
         3,
         "GASTON_LEBLANC",
         hash,
         {"a@b.org"}},
        {"no password, no address", "12 LOUIS_14 -\n", 12, "LOUIS_14", "", {}},
        {"the older form without a password", "7 - a@b.org\n", 7, "", "", {"a@b.org"}},
        {"blanks, tabs and CR LF",
         "  5\tRENE  " + hash + "\ta@b.org \r\n",
         5,
         "RENE",
         hash,
         {"a@b.org"}},
        {"no line end", "1 PIERRE - a@b.org", 1, "PIERRE", "", {"a@b.org"}},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        roster_list r;
        std::string why;
        ASSERT_TRUE(roster_data::parse_roster(c.text, r, why)) << why;
        // Must stop the test on failure: lines[0] below would be out of bounds if no line had been
        // read.
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].number, c.number);
        EXPECT_EQ(r.lines[0].name, c.name);
        EXPECT_EQ(r.lines[0].hash, c.hash);
        EXPECT_EQ(r.lines[0].addresses, c.addresses);
        EXPECT_EQ(r.lines[0].line, 1);
    }

    // Every comment and blank line stays where it stands; the programs' own header, old or new,
    // is written anew at the top; each line gets its character's name.
    const std::string text =
        "# turn-mail's roster: character number, password hash (- for none), the player's "
        "addresses\n"
        "# the players\n"
        "1 " +
        hash +
        " a@b.org\n"
        "\n"
        "# Gaston plays from two addresses\n"
        "3 - g@b.org g@work.org\n"
        "# the end\n";
    roster_list r;
    std::string why;
    ASSERT_TRUE(roster_data::parse_roster(text, r, why)) << why;
    ASSERT_EQ(r.lines.size(), 2u);
    // Places count every line of the text from 1, the old header, comments and blank lines too:
    // character 3's line comes after the header, a comment, character 1, a blank line and another
    // comment.
    EXPECT_EQ(r.lines[1].line, 6);
    // Names go by character number, not by place in the roster: character 3 takes the third name
    // although his is the second line, and ARMAND goes unused because character 2 has no line.
    roster_data::name_roster_lines(r, {"PIERRE", "ARMAND", "GASTON_LEBLANC"});
    const std::string named = header + "# the players\n1 PIERRE " + hash +
                              " a@b.org\n\n# Gaston plays from two addresses\n3 GASTON_LEBLANC - "
                              "g@b.org g@work.org\n# the end\n";
    EXPECT_EQ(roster_data::roster_text(r), named);
    // Read back as written.
    roster_list again;
    // The new header has to be known again on reading; taken for an ordinary comment, it would
    // stand twice in the text written next.
    ASSERT_TRUE(roster_data::parse_roster(named, again, why)) << why;
    EXPECT_EQ(roster_data::roster_text(again), named);
    // A line taken away leaves its comments to the line after it; a new one goes at the end.
    roster_data::drop_roster_line(again, 1);
    roster_data::roster_line added;
    // The hash and the addresses stay empty, so the line is written as "2 ARMAND -" with nothing
    // after the dash.
    added.number = 2;
    added.name = "ARMAND";
    again.lines.push_back(added);
    // The 1 given to drop_roster_line is an index: character 3's line went, character 1's stayed.
    // With no line after it, its blank line and comment join "# the end" behind the line just
    // added.
    EXPECT_EQ(roster_data::roster_text(again),
              header + "# the players\n1 PIERRE " + hash +
                  " a@b.org\n2 ARMAND -\n\n# Gaston plays from two addresses\n# the end\n");
    // A name that the roster cannot write is left out (the older form).
    roster_list odd;
    ASSERT_TRUE(roster_data::parse_roster("4 - x@y.org\n", odd, why));
    // Character 4 takes the fourth name, which has small letters, so the line keeps its older
    // form. The header is written although the text read had none.
    roster_data::name_roster_lines(odd, {"A", "B", "C", "Mixed_Case"});
    EXPECT_EQ(roster_data::roster_text(odd), header + "4 - x@y.org\n");
}

// Checks the whole message, place included. The parser gets only the text, so the file name in the
// message is its own.
TEST(RosterFile, AMalformedLineIsNamedByItsPlace) {
    struct malformed_case {
        std::string text;
        std::string why;
    };
    // The number must be positive and 12345 is already too large. Blank and comment lines count
    // towards the place: the bad address after one line and one blank line is at 3. Addresses are
    // parted by blanks only, so two joined by a comma are one bad field.
    const malformed_case cases[] = {
        {"x " + hash + " a@b.org\n", "roster.txt:1: a line starts with the character's number"},
        {"# c\n0 - a@b.org\n", "roster.txt:2: a line starts with the character's number"},
        {"12345 - a@b.org\n", "roster.txt:1: a line starts with the character's number"},
        {"-1 - a@b.org\n", "roster.txt:1: a line starts with the character's number"},
        {"1 secret a@b.org\n", "roster.txt:1: the number is followed by the character's name "
                               "and the password's hash (or - for none)"},
        {"1 PIERRE\n", "roster.txt:1: the number is followed by the character's name and the "
                       "password's hash (or - for none)"},
        {"1 PIERRE GASTON - a@b.org\n", "roster.txt:1: the number is followed by the "
                                        "character's name and the password's hash (or - for "
                                        "none)"},
        {"1\n", "roster.txt:1: the number is followed by the character's name and the password's "
                "hash (or - for none)"},
        {"1 - a@b.org\n\n2 PIERRE - not-an-address\n",
         "roster.txt:3: \"not-an-address\" is no mail address"},
        {"1 - a@b.org,c@d.org\n", "roster.txt:1: \"a@b.org,c@d.org\" is no mail address"},
    };
    for (const malformed_case& c : cases) {
        SCOPED_TRACE(c.text);
        roster_list r;
        // Fresh for each case, so that no message left from the case before can match.
        std::string why;
        EXPECT_FALSE(roster_data::parse_roster(c.text, r, why));
        EXPECT_EQ(why, c.why);
    }
}

// Compares a parsed roster with the number of characters and their names. Such lines are well
// formed, so parse_roster must accept them and only roster_faults reports them.
TEST(RosterFile, TheLinesTheCastDoesNotKnowAreFound) {
    // Character n's name stands at index n - 1; the empty one is character 4, whose name is not
    // known.
    const std::vector<std::string> cast{"PIERRE", "ARMAND", "GASTON", ""};
    struct fault_case {
        const char* what;
        std::string text;
        // How many characters there are; -1 means unknown, and then number 9 is no fault although
        // the cast has four names.
        int count;
        std::vector<std::string> faults; // "[beyond, ]LINE NUMBER: what"
    };
    // A wrong name earns the hint "is char3.tqf now" only if another character bears it: GASTON
    // does, MAXIME does not. For a repeated number or name the later line is at fault and the
    // message points to the earlier one. The second PIERRE stands at number 4, where there is no
    // name to differ from, so only the repetition is reported.
    const fault_case cases[] = {
        {"every line his character's", "1 PIERRE - a@b.org\n2 - b@b.org\n3 GASTON -\n", 4, {}},
        // Character 4's file could not be read: his line is checked by number alone.
        {"a file that cannot be read", "4 HENRI - h@b.org\n", 4, {}},
        {"a number beyond the folder",
         "1 PIERRE -\n5 LOUIS - l@b.org\n",
         4,
         {"beyond, 2 5: the line of character 5 (LOUIS) is for no character of the folder: "
          "CTRL.TQF "
          "counts 4 characters, and char5.tqf is none of them"}},
        {"the older form beyond the folder",
         "5 - l@b.org\n",
         4,
         {"beyond, 1 5: the line of character 5 is for no character of the folder: CTRL.TQF counts "
          "4 "
          "characters, and char5.tqf is none of them"}},
        {"the count unknown", "9 - l@b.org\n", -1, {}},
        {"another man's name",
         "2 GASTON - g@b.org\n",
         4,
         {"1 2: the line of character 2 names GASTON, but char2.tqf is ARMAND (GASTON is "
          "char3.tqf now)"}},
        {"a name no character has",
         "2 MAXIME - g@b.org\n",
         4,
         {"1 2: the line of character 2 names MAXIME, but char2.tqf is ARMAND"}},
        {"two lines of one number",
         "2 ARMAND - a@b.org\n# x\n2 - b@b.org\n",
         4,
         {"3 2: a second line for character 2 (char2.tqf): line 1 is his already"}},
        {"two lines of one name",
         "1 PIERRE - a@b.org\n4 PIERRE - b@b.org\n",
         4,
         {"2 4: a second line naming PIERRE: line 1 names him already, for character 1"}},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        roster_list r;
        std::string why;
        ASSERT_TRUE(roster_data::parse_roster(c.text, r, why)) << why;
        std::vector<std::string> found;
        // Each fault becomes one string, so a single comparison covers its kind, line, number,
        // text and order.
        for (const roster_data::roster_fault& f : roster_data::roster_faults(r, c.count, cast)) {
            found.push_back(std::string(f.in_cast ? "" : "beyond, ") + std::to_string(f.line) +
                            " " + std::to_string(f.number) + ": " + f.what);
        }
        EXPECT_EQ(found, c.faults);
    }
}

} // namespace
