// The campaign's settings file read alone: the values it gives, and each thing wrong with it named
// by its line in plain words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "settings/settings.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// One accepted text and the complete values it must give. `what` is printed when the case fails,
// since the cases share one loop. The values are filled by position: campaign name, game master's
// name, address, then the standing orders, so a new field in the settings struct shifts or extends
// each of the filled rows.
struct good_case {
    const char* what;
    std::string text;
    settings::campaign_settings values;
};

TEST(Settings, GivesTheValuesOfAWellFormedFile) {
    std::string accented; // e acute: two bytes, one character
    // Builds a name of exactly name_limit characters, which is twice as many bytes. With the limit
    // of 70 that is 140 bytes, so a check that counted bytes would refuse a name that must pass.
    for (std::size_t k = 0; k < settings::name_limit; ++k) {
        accented += "\xC3\xA9";
    }
    // An expected value of `{}` is the default settings. The rows also pin how values are tidied:
    // a multi-line address loses the line feed before its closing quotes, CRLF inside it becomes a
    // plain line feed, and standing orders come back sorted, so [5, 3, 50, 1] gives 1, 3, 5, 50.
    const good_case cases[] = {
        {"an empty file", "", {}},
        {"comments and empty tables", "# nothing set yet\n[campaign]\n\n[game_master]\n", {}},
        {"every key",
         "# The campaign's settings\n[campaign]\nname = \"The Siege\"  # its title\n\n"
         "[game_master]\nname = 'Jean Martin'\naddress = \"jean@example.org\"\n",
         {"The Siege", "Jean Martin", "jean@example.org", {}}},
        {"dotted keys at the top",
         "campaign.name = \"Dotted\"\ngame_master.name = \"Paul\"\n",
         {"Dotted", "Paul", "", {}}},
        {"a postal address on lines of its own",
         "[game_master]\naddress = \"\"\"\n12 rue des Lombards\n75004 Paris\n\"\"\"\n",
         {"", "", "12 rue des Lombards\n75004 Paris", {}}},
        {"CRLF line ends, as a Windows editor saves them",
         "[campaign]\r\nname = \"Windows\"\r\n[game_master]\r\naddress = \"\"\"\r\nLine 1\r\n"
         "Line 2\r\n\"\"\"\r\n",
         {"Windows", "", "Line 1\nLine 2", {}}},
        {"a byte-order mark",
         "\xEF\xBB\xBF[campaign]\nname = \"Marked\"\n",
         {"Marked", "", "", {}}},
        {"a name of accented letters at the limit",
         "[campaign]\nname = \"" + accented + "\"\n",
         {accented, "", "", {}}},
        {"standing orders, in any order",
         "[orders]\nstanding = [5, 3, 50, 1]\n",
         {"", "", "", {1, 3, 5, 50}}},
        {"no one on standing orders", "[orders]\nstanding = []\n", {}},
    };
    for (const good_case& c : cases) {
        const settings::read_result result = settings::parse_settings(c.text);
        // The message after << is evaluated only when the assertion fails, so front() is not
        // reached while the list of problems is empty. ASSERT rather than EXPECT, as the values
        // mean nothing after a refusal.
        ASSERT_TRUE(result.ok()) << c.what << ": "
                                 << settings::problem_text(result.problems.front());
        EXPECT_EQ(result.values, c.values) << c.what;
    }
}

// One text and the problems it must give. An empty list means the text must be accepted.
struct bad_case {
    const char* what;
    std::string text;
    // Each string need only be the beginning of the printed problem, so a row may stop early where
    // the rest is the parser's own wording or is already pinned by another row.
    std::vector<std::string> problems; // as printed, in the file's order
};

TEST(Settings, NamesEachProblemByItsLine) {
    // One character past the limit, 71 in all. It serves both the name and the address line, which
    // share the limit of 70.
    const std::string long_name(settings::name_limit + 1, 'x');
    const bad_case cases[] = {
        {"standing orders for a character number out of range",
         "[orders]\nstanding = [3, 51]\n",
         {"campaign.toml:2: [orders] standing lists character numbers 1 to 50 (the numbers of "
          "their files charN.tqf); one item is 51"}},
        {"standing orders for a name",
         "[orders]\nstanding = [\"PIERRE\"]\n",
         {"campaign.toml:2: [orders] standing lists character numbers 1 to 50 (the numbers of "
          "their files charN.tqf); one item is text"}},
        {"standing orders as one number",
         "[orders]\nstanding = 3\n",
         {"campaign.toml:2: [orders] standing must be a list of character numbers, such as "
          "standing = [3, 5]; it is a whole number"}},
        {"a character twice",
         "[orders]\nstanding = [3, 3]\n",
         {"campaign.toml:2: [orders] standing lists character 3 twice"}},
        {"a misspelt key of [orders]",
         "[orders]\nstandnig = [3]\n",
         {"campaign.toml:2: unknown key \"standnig\" in [orders]; [orders] takes only standing"}},
        {"an unterminated string",
         "[campaign]\nname = \"The Siege\n",
         {"campaign.toml:2: not valid TOML: error while parsing string"}},
        {"a key without a value",
         "# settings\n\n[game_master]\nname =\n",
         {"campaign.toml:4: not valid TOML: "}},
        {"a key given twice",
         "[campaign]\nname = \"A\"\nname = \"B\"\n",
         {"campaign.toml:3: not valid TOML: "}},
        {"a number for a name",
         "[campaign]\nname = 1633\n",
         {"campaign.toml:2: [campaign] name must be text in double quotes, such as name = \"The "
          "Siege of the Citadel\"; it is a whole number"}},
        {"a list for an address",
         "[game_master]\n\naddress = [\"a\", \"b\"]\n",
         {"campaign.toml:3: [game_master] address must be text in double quotes, such as address "
          "= \"jean.martin@example.org\"; it is a list"}},
        {"a table given as a value",
         "campaign = \"The Siege\"\n",
         {"campaign.toml:1: campaign must be a table, a line [campaign] with its keys below it; "
          "it is text"}},
        {"a misspelt key",
         "[campaign]\nnmae = \"The Siege\"\n",
         {"campaign.toml:2: unknown key \"nmae\" in [campaign]; [campaign] takes only name"}},
        {"a misspelt table",
         "[campaign]\nname = \"A\"\n\n[gamemaster]\nname = \"B\"\n",
         {"campaign.toml:4: unknown table [gamemaster]; the file takes the tables [campaign], "
          "[game_master], [orders] and [mail]"}},
        {"a quoted key with a control character, shown by its number",
         "[campaign]\n\"na\\u001bme\" = \"x\"\n",
         {"campaign.toml:2: unknown key \"na\\u001Bme\" in [campaign]"}},
        {"a key outside the tables",
         "deadline = 5\n",
         {"campaign.toml:1: unknown key \"deadline\"; the file takes the tables [campaign], "
          "[game_master], [orders] and [mail]"}},
        {"turn-mail's own table, which the others pass by",
         "[mail]\nfrom = \"gm@example.org\"\nanything = 3\n",
         {}},
        {"a [mail] that is no table",
         "mail = 3\n",
         {"campaign.toml:1: unknown key \"mail\"; the file takes the tables [campaign], "
          "[game_master], [orders] and [mail]"}},
        {"a table below a known one",
         "[game_master.office]\nstreet = \"x\"\n",
         {"campaign.toml:1: unknown table [game_master.office]; [game_master] takes only name and "
          "address"}},
        {"a control character in a name",
         "[game_master]\nname = \"Jean\\u0007Martin\"\n",
         {"campaign.toml:2: [game_master] name holds the control character U+0007; a name is one "
          "line of letters, figures, signs and blanks"}},
        {"a line feed in a name",
         "[campaign]\nname = \"The\\nSiege\"\n",
         {"campaign.toml:2: [campaign] name holds the control character U+000A"}},
        {"a C1 control character",
         "[campaign]\nname = \"A\\u0085B\"\n",
         {"campaign.toml:2: [campaign] name holds the control character U+0085"}},
        {"a tab in an address",
         "[game_master]\naddress = \"12\\true\"\n",
         {"campaign.toml:2: [game_master] address holds the control character U+0009"}},
        {"a name too long",
         "[campaign]\nname = \"" + long_name + "\"\n",
         {"campaign.toml:2: [campaign] name is 71 characters long; a name takes at most 70"}},
        {"an address of too many lines",
         "[game_master]\naddress = \"\"\"\n1\n2\n3\n4\n5\n6\n7\n\"\"\"\n",
         {"campaign.toml:2: [game_master] address takes 7 lines; an address takes at most 6"}},
        {"an address line too long",
         "[game_master]\naddress = \"" + long_name + "\"\n",
         {"campaign.toml:2: [game_master] address has a line of 71 characters; an address line "
          "takes at most 70"}},
        {"an empty name",
         "[campaign]\nname = \"  \"\n",
         {"campaign.toml:2: [campaign] name is empty; give it, such as name = \"The Siege of the "
          "Citadel\", or leave the key out"}},
        {"bytes that are no UTF-8",
         "[campaign]\nname = \"\xff\"\n",
         {"campaign.toml:2: not valid TOML: "}},
        {"several problems, in the order of their lines",
         "[game_master]\nname = 5\nadress = \"x\"\n[campaign]\nname = true\ntitle = \"y\"\n",
         {"campaign.toml:2: [game_master] name must be text",
          "campaign.toml:3: unknown key \"adress\" in [game_master]",
          "campaign.toml:5: [campaign] name must be text in double quotes, such as name = \"The "
          "Siege of the Citadel\"; it is true or false",
          "campaign.toml:6: unknown key \"title\" in [campaign]"}},
    };
    for (const bad_case& c : cases) {
        const settings::read_result result = settings::parse_settings(c.text);
        // The counts must agree before the loop below indexes both lists. This also catches a
        // surplus problem, which comparing the expected ones alone would miss.
        ASSERT_EQ(result.problems.size(), c.problems.size()) << c.what;
        for (std::size_t k = 0; k < c.problems.size(); ++k) {
            const std::string text = settings::problem_text(result.problems[k]);
            // Compares only as much of the printed problem as the row gives. A printed text
            // shorter than that is taken whole by substr and so fails, rather than passing by
            // accident.
            EXPECT_EQ(text.substr(0, c.problems[k].size()), c.problems[k]) << c.what;
        }
        // One problem anywhere discards all the values. In the misspelt table row the campaign
        // name "A" is itself good, yet the result must still equal the defaults.
        EXPECT_EQ(result.values, settings::campaign_settings{}) << c.what << ": no half values";
    }
}

// The file as the programs find it in the game folder.
TEST(Settings, ReadsTheFileOfTheGameFolder) {
    // Its `err` holds what the program wrote to its error stream, which the end of this test
    // searches.
    test::state_guard guard;
    test::temp_dir dir;
    // read_settings takes no path, so the test has to stand in the folder whose campaign.toml is
    // to be read.
    test::enter(dir.path());

    settings::read_result result = settings::read_settings();
    // A missing file is no problem: a campaign without settings is allowed.
    EXPECT_TRUE(result.ok()) << "no file: the defaults";
    EXPECT_EQ(result.values, settings::campaign_settings{});

    test::write_file(dir / "campaign.toml", "[campaign]\nname = \"Here\"\n");
    result = settings::read_settings();
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.values.campaign_name, "Here");

    // The file has to go before a folder can take its name.
    fs::remove(dir / "campaign.toml");
    fs::create_directory(dir / "campaign.toml");
    result = settings::read_settings();
    ASSERT_EQ(result.problems.size(), 1U);
    // A problem with the file as a whole has no line, so none is printed after the file name.
    EXPECT_EQ(settings::problem_text(result.problems[0]),
              "campaign.toml: is a folder, not a regular file");
    // Removes the empty folder, so that a regular file can be written under the same name below.
    fs::remove(dir / "campaign.toml");

    // The text is a single comment and valid TOML, so its size is the one reason to refuse it. It
    // is 2 characters for "# ", 65536 for the limit and 1 for the line feed: the 65539 of the
    // message.
    test::write_file(dir / "campaign.toml",
                     "# " + std::string(settings::file_size_limit, 'x') + "\n");
    result = settings::read_settings();
    ASSERT_EQ(result.problems.size(), 1U);
    EXPECT_EQ(settings::problem_text(result.problems[0]),
              "campaign.toml: is 65539 bytes long; a settings file is a few lines, at most 65536 "
              "bytes");

    // The oversized file is still in place. True means the program must stop, and by then the
    // problem has been printed with ERROR before it and the assurance that nothing was done after
    // it.
    EXPECT_TRUE(settings::refuse_malformed());
    EXPECT_NE(guard.err.str().find("ERROR campaign.toml: is 65539 bytes long"), std::string::npos)
        << guard.err.str();
    EXPECT_NE(guard.err.str().find("; nothing was read or written\n"), std::string::npos);
}

TEST(Settings, CountsCharactersNotBytes) {
    EXPECT_EQ(settings::text_length(""), 0U);
    EXPECT_EQ(settings::text_length("abc"), 3U);
    // Five bytes, three characters. The escape \xA9 ends at the t because t is no hexadecimal
    // digit; a letter from a to f there would be drawn into the escape.
    EXPECT_EQ(settings::text_length("\xC3\xA9t\xC3\xA9"), 3U);            // "ete" with two accents
    // Three bytes and then four, seven in all, count as two characters.
    EXPECT_EQ(settings::text_length("\xE2\x82\xAC\xF0\x9F\x8E\xB2"), 2U); // a euro sign, a die
}

} // namespace

namespace {

// The template a new campaign starts from: as shipped it sets nothing; each key, once its "#" is
// taken away as its comment says, gives its value.
TEST(Settings, TheNewCampaignTemplateSetsNothingUntilAKeyIsUncommented) {
    // Reads the template from the source tree, so an edit to that file alone can fail this test:
    // the loop below relies on the exact beginnings of its commented lines.
    const std::string shipped =
        test::read_file(fs::path(TURN_SOURCE_DIR) / "examples" / "new-campaign" / "campaign.toml");
    const settings::read_result as_shipped = settings::parse_settings(shipped);
    ASSERT_TRUE(as_shipped.ok()) << settings::problem_text(as_shipped.problems.front());
    EXPECT_EQ(as_shipped.values, settings::campaign_settings{});

    // Every key with the address on one line; then the postal address instead.
    std::string one_line;
    std::string postal;
    // True from the line that opens the commented postal address to the line that closes it, both
    // included.
    bool in_postal = false;
    for (const std::string& line : test::string_lines(shipped)) {
        // Set before the line is used, so the opening line loses its "# " too.
        in_postal = in_postal || line == "# address = \"\"\"";
        // Matches the name lines of both [campaign] and [game_master].
        const bool name = line.starts_with("# name = ");
        // The j picks the one-line e-mail address and passes over the line that opens the postal
        // one. The two must not be uncommented together, since a key given twice is not valid
        // TOML.
        const bool address = line.starts_with("# address = \"j");
        // substr(2) drops "# ". Other lines are kept as they are, so line numbers in a failure
        // message match the template's.
        one_line += (name || address ? line.substr(2) : line) + "\n";
        postal += (name || in_postal ? line.substr(2) : line) + "\n";
        // Cleared after the line is used, so the closing quotes are uncommented as well. Clearing
        // it earlier would leave the string open to the end of the text.
        in_postal = in_postal && line != "# \"\"\"";
    }
    const settings::read_result set = settings::parse_settings(one_line);
    ASSERT_TRUE(set.ok()) << settings::problem_text(set.problems.front()) << "\n" << one_line;
    // The parentheses around the expected value are needed: the preprocessor does not treat braces
    // as grouping, and would take the commas inside them as separating macro arguments.
    EXPECT_EQ(set.values,
              (settings::campaign_settings{
                  "The Siege of the Citadel", "Jean Martin", "jean.martin@example.org", {}}));
    const settings::read_result by_post = settings::parse_settings(postal);
    ASSERT_TRUE(by_post.ok()) << settings::problem_text(by_post.problems.front()) << "\n" << postal;
    // The first line feed after the opening quotes and the last before the closing ones are not
    // part of the address.
    EXPECT_EQ(by_post.values.master_address, "Jean Martin\n12 rue des Lombards\n75004 Paris");
}

} // namespace

namespace {

// Every settings file the guide shows is one the programs take.
TEST(Settings, TheGuidesExamplesAreWellFormed) {
    const std::string guide = test::read_file(fs::path(TURN_SOURCE_DIR) / "docs" / "guide.md");
    int examples = 0;
    // Each turn finds the next opening fence marked toml. Searching from start + 1 is enough to
    // step past the one just handled.
    for (std::size_t start = guide.find("```toml\n"); start != std::string::npos;
         start = guide.find("```toml\n", start + 1)) {
        // The opening fence with its line feed is 8 characters: three backquotes, four letters and
        // the line end.
        const std::size_t from = start + 8;
        const std::size_t end = guide.find("```\n", from);
        // An unclosed example ends the test here; with npos as the end, the substr below would
        // take the rest of the guide as settings.
        ASSERT_NE(end, std::string::npos);
        const std::string example = guide.substr(from, end - from);
        const settings::read_result result = settings::parse_settings(example);
        EXPECT_TRUE(result.ok()) << example << settings::problem_text(result.problems.front());
        // An example that sets nothing would parse without showing anything. An example holding
        // nothing but a [mail] table would fail here too, as its entries do not go into `values`.
        EXPECT_NE(result.values, settings::campaign_settings{}) << example;
        ++examples;
    }
    // Without this the test would pass with no example found, for instance if the fences were
    // written differently.
    EXPECT_GE(examples, 2) << "the guide shows the settings file";
}

} // namespace

namespace {

using entry = settings::mail_entry;
using kind = settings::mail_entry::kind;

// Builds an expected entry of kind text. The whole number and the boolean stay at 0 and false, and
// the comparison covers them, so the reader must leave the fields of the other kinds at their
// defaults.
entry text_entry(const std::string& key, const std::string& text, int line) {
    return {key, kind::text, text, 0, false, line};
}

// The [mail] table is turn-mail's to judge: every program passes it by without a problem, and
// the reading hands its entries on as plain values (key, kind, value, line), by key, as the file
// has them, the characters the parser mishandles included.
TEST(Settings, HandsTheMailTableOnAsPlainValues) {
    const std::string e_acute = "\xc3\xa9";    // U+00E9
    const std::string cjk = "\xe3\x80\x81";    // U+3001
    const std::string hebrew = "\xef\xac\xb0"; // U+FB30
    // `table` is kept apart from `entries` because an empty [mail] and an absent one both give no
    // entries, yet must be told apart.
    struct mail_case {
        const char* what;
        std::string text;
        bool table;
        std::vector<entry> entries;
    };
    const mail_case cases[] = {
        {"no [mail] table", "[orders]\nstanding = []\n", false, {}},
        {"an empty one", "[mail]\n", true, {}},
        {"each kind, by key",
         "[mail]\nfrom = \"gm@example.org\"\nreminder_hours = 24\nplain_smtp = true\n"
         "depth_limit = 2.5\nmaildir = [\n\"a\"]\n[mail.office]\nx = 1\n",
         true,
         {{"depth_limit", kind::other, "", 0, false, 5},
          text_entry("from", "gm@example.org", 2),
          {"maildir", kind::other, "", 0, false, 6},
          {"office", kind::other, "", 0, false, 8},
          {"plain_smtp", kind::boolean, "", 0, true, 4},
          {"reminder_hours", kind::whole_number, "", 24, false, 3}}},
        {"dotted keys",
         "mail.from = \"gm@example.org\"\n",
         true,
         {text_entry("from", "gm@example.org", 1)}},
        {"a number past any the mail takes, and one below zero",
         "[mail]\nmessage_limit = 9223372036854775807\nparts_limit = -3\n",
         true,
         {{"message_limit", kind::whole_number, "", INT64_MAX, false, 2},
          {"parts_limit", kind::whole_number, "", -3, false, 3}}},
        {"a control character, for turn-mail to refuse",
         "[mail]\nsmtp = \"a\\u0007b\"\n",
         true,
         {text_entry("smtp",
                     "a\x07"
                     "b",
                     2)}},
        {"accents in a value and in a quoted key",
         "[mail]\ndeadline = \"le 25 " + e_acute + cjk + "\"\n\"d" + e_acute + "lai\" = 3\n",
         true,
         {text_entry("deadline", "le 25 " + e_acute + cjk, 2),
          {"d" + e_acute + "lai", kind::whole_number, "", 3, false, 3}}},
        {"accents after a line-ending backslash",
         "[mail]\ndeadline = \"\"\"le 25 \\\n  " + e_acute + hebrew + "\"\"\"\n",
         true,
         {text_entry("deadline", "le 25 " + e_acute + hebrew, 2)}},
    };
    for (const mail_case& c : cases) {
        // Adds the case's name to any failure up to the end of this turn, so the checks below need
        // not each print it.
        SCOPED_TRACE(c.what);
        const settings::read_result result = settings::parse_settings(c.text);
        ASSERT_TRUE(result.ok()) << settings::problem_text(result.problems.front());
        EXPECT_EQ(result.mail_table, c.table);
        EXPECT_EQ(result.mail, c.entries);
        EXPECT_EQ(result.values, settings::campaign_settings{}) << "the others' values unchanged";
    }

    // A file refused for another table hands on no [mail] entries either.
    const settings::read_result refused =
        settings::parse_settings("[mail]\nfrom = \"gm@example.org\"\n[campaign]\nnmae = \"x\"\n");
    EXPECT_FALSE(refused.ok());
    EXPECT_FALSE(refused.mail_table);
    EXPECT_TRUE(refused.mail.empty());
}

// The settings file is parsed in one place: no other source includes the parser, so that none
// can hand it the characters it mishandles.
TEST(Settings, NoSourceButTheSettingsReaderIncludesTheParser) {
    const fs::path root = fs::path(TURN_SOURCE_DIR);
    // Joined from two pieces so that the text searched for does not itself stand whole in this
    // source, which is among the files read.
    const std::string parser = std::string("toml") + "++/";
    std::vector<std::string> including;
    std::size_t sources = 0;
    for (const char* folder : {"src", "tests", "bench"}) {
        // The iterator throws if one of the three folders is missing, so a moved folder fails the
        // test instead of going unsearched.
        for (const auto& file : fs::recursive_directory_iterator(root / folder)) {
            const std::string extension = file.path().extension().string();
            if (!file.is_regular_file() ||
                (extension != ".cpp" && extension != ".hpp" && extension != ".h")) {
                continue;
            }
            ++sources;
            for (const std::string& line : test::string_lines(test::read_file(file.path()))) {
                // Only a line whose first character after blanks is # can be a directive, so an
                // include that is commented out with // does not count.
                const std::size_t hash = line.find_first_not_of(" \t");
                if (hash == std::string::npos || line[hash] != '#') {
                    continue;
                }
                // Blanks are allowed between # and the word, as in "#  include".
                const std::size_t word = line.find_first_not_of(" \t", hash + 1);
                if (word != std::string::npos && line.compare(word, 7, "include") == 0 &&
                    line.find(parser) != std::string::npos) {
                    // Relative to the root and with forward slashes on each platform, so that it
                    // can equal the path expected below.
                    including.push_back(fs::relative(file.path(), root).generic_string());
                    // One entry per file is enough, however many of the parser's headers it
                    // includes.
                    break;
                }
            }
        }
    }
    // Directories are walked in no fixed order; sorting keeps a failure message the same from run
    // to run.
    std::sort(including.begin(), including.end());
    // Guards against a search that looked at next to nothing and so found no offender.
    EXPECT_GT(sources, 100u) << "the sources were not found at " << root;
    // The comparison is exact both ways: it fails if another source includes the parser, and also
    // if the reader is moved or renamed, in which case this path must follow.
    EXPECT_EQ(including, std::vector<std::string>{"src/settings/settings.cpp"});
}

} // namespace
