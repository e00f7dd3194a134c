// The character file reader: values at the start of the non-blank lines, numbers of limited
// width, words, and the problems it records instead of stopping.
#include <gtest/gtest.h>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Cuts the text at each line feed and drops it, so a carriage return before it stays on the line:
// "a\r\nb" gives "a\r" and "b". A final line feed adds no empty line, and an empty text gives no
// lines at all.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            // A last line without a line feed runs to the end of the text; start then passes the
            // size and the loop ends.
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The end goes after every line, the last one too, so a joined text always closes with it. Passing
// "\r\n" or "\tcomment\n" changes the tail of all lines at once.
std::string join(const std::vector<std::string>& lines, const char* end = "\n") {
    std::string text;
    for (const auto& line : lines) {
        text += line + end;
    }
    return text;
}

// The lines of the sample character's file, each with its comment.
std::vector<std::string> sample_lines() {
    return split_lines(test::character_file(test::sample_character("PIERRE")));
}

// Each line is marked as ended, even a last one that had no line feed, and a carriage return stays
// in the text. The reader therefore meets "\r" here as a character of the line.
std::vector<text_line> as_text_lines(const std::string& content) {
    std::vector<text_line> lines;
    for (const auto& line : split_lines(content)) {
        lines.push_back({line, true});
    }
    return lines;
}

// What the tests compare of a read: the record and its problems. The layout that read_character
// also returns is dropped.
struct read_result {
    char_rec rec;
    std::vector<read_problem> problems;
};

read_result read_text(const std::string& content) {
    read_result result;
    character_read read = read_character(as_text_lines(content));
    result.rec = std::move(read.rec);
    result.problems = std::move(read.problems);
    return result;
}

// The sample file with value line k (1..30) replaced.
read_result read_with_line(int k, const std::string& line) {
    std::vector<std::string> lines = sample_lines();
    // k counts from 1 and the vector from 0. The sample has no blank lines, so k is the value line
    // and also the physical line that a problem is expected to name. k is not checked and must lie
    // within the file.
    lines[static_cast<std::size_t>(k - 1)] = line;
    return read_text(join(lines));
}

// Compares field by field without stopping, so one run shows every field that differs, with the
// case named by what. A field added to char_rec needs a line here and a value of its own in
// varied_character, or its loss in reading goes unnoticed.
void expect_same(const char_rec& a, const char_rec& b, const std::string& what) {
    EXPECT_EQ(a.player, b.player) << what;
    EXPECT_EQ(a.name, b.name) << what;
    EXPECT_EQ(a.consp, b.consp) << what;
    EXPECT_EQ(a.week_act, b.week_act) << what;
    EXPECT_EQ(a.purchase, b.purchase) << what;
    EXPECT_EQ(a.line9, b.line9) << what;
    EXPECT_EQ(a.sl, b.sl) << what;
    EXPECT_EQ(a.regt, b.regt) << what;
    EXPECT_EQ(a.rank, b.rank) << what;
    EXPECT_EQ(a.strength, b.strength) << what;
    EXPECT_EQ(a.constitution, b.constitution) << what;
    EXPECT_EQ(a.endurance, b.endurance) << what;
    EXPECT_EQ(a.line16, b.line16) << what;
    EXPECT_EQ(a.line17, b.line17) << what;
    EXPECT_EQ(a.expertise, b.expertise) << what;
    EXPECT_EQ(a.allowance, b.allowance) << what;
    EXPECT_EQ(a.wealth, b.wealth) << what;
    EXPECT_EQ(a.mistress, b.mistress) << what;
    EXPECT_EQ(a.house, b.house) << what;
    EXPECT_EQ(a.mil_post, b.mil_post) << what;
    EXPECT_EQ(a.civ_post, b.civ_post) << what;
    EXPECT_EQ(a.mid, b.mid) << what;
    EXPECT_EQ(a.mid1, b.mid1) << what;
    EXPECT_EQ(a.mid2, b.mid2) << what;
    EXPECT_EQ(a.mid3, b.mid3) << what;
    EXPECT_EQ(a.club, b.club) << what;
    EXPECT_EQ(a.title, b.title) << what;
}

// A character whose every value differs from the defaults and from its neighbours.
char_rec varied_character() {
    char_rec r;
    r.player = "ANNE_BOLEYN";
    // Names are joined by underscores because a value ends at the first blank: with spaces only
    // "HENRI" would come back.
    r.name = "HENRI_DE_BRISSAC";
    r.consp = 1;
    // Colons, commas and plus signs belong to the word, so an order may hold them but no blank.
    r.week_act = {"CAR:TDY5,12:GAM50", "COU_MARIE+2", "DUL7", "PRA"};
    r.purchase = -250;
    r.line9 = 3;
    r.sl = 14;
    r.regt = "GDMD";
    r.rank = "LT_GENERAL";
    r.club = "FROG_&_PEACH";
    r.strength = 17;
    r.constitution = 13;
    r.endurance = 221;
    r.line16 = 8;
    r.line17 = 9;
    // 12.75 is 51/4, which a float holds exactly, so the value can be compared by equality after
    // being written as text and read again.
    r.expertise = 12.75f;
    r.allowance = 150;
    // The numbers must fit the widths checked in NumberWidths, or they would come back cut: -4321
    // takes five of the six places of wealth, the sign included.
    r.wealth = -4321;
    r.mistress = "ISABELLE";
    r.house = 4;
    r.mil_post = "INSPECTOR_GEN._CAV.";
    r.civ_post = "MOW";
    r.mid = 11;
    r.mid1 = 2;
    r.mid2 = 1;
    r.mid3 = 5;
    r.title = "VISCOUNT";
    return r;
}

// The round trip through test::character_file and read_character. A value that the helper writes
// on the wrong line shows up here as a difference as much as a reader's mistake does.
TEST(CharacterFile, ReadsEveryValueOfAWrittenFile) {
    const char_rec written = varied_character();
    const read_result got = read_text(test::character_file(written));
    expect_same(got.rec, written, "varied character");
    EXPECT_TRUE(got.problems.empty());
}

TEST(CharacterFile, LayoutsThatReadTheSame) {
    const char_rec written = varied_character();
    const std::vector<std::string> lines = split_lines(test::character_file(written));
    std::vector<std::string> values_only;
    for (const auto& line : lines) {
        // A value ends at the first space. On a line without one, find returns npos and substr
        // keeps the whole line, so a bare value passes through unchanged.
        values_only.push_back(line.substr(0, line.find(' ')));
    }
    std::vector<std::string> with_blank_lines = lines;
    with_blank_lines.insert(with_blank_lines.begin() + 3, "");
    with_blank_lines.insert(with_blank_lines.begin(), "   \t ");
    with_blank_lines.insert(with_blank_lines.begin() + 12, "\r");
    with_blank_lines.push_back("");
    std::vector<std::string> with_more_lines = lines;
    // Neither words nor a bare number after the thirtieth value may change a field or be recorded
    // as a problem.
    with_more_lines.push_back("Notes of the game master: owes 200 to char3");
    with_more_lines.push_back("12345678");
    std::vector<std::string> indented;
    for (const auto& line : lines) {
        indented.push_back(" \t " + line);
    }
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"values without comments", join(values_only)},
        {"blank and white lines between the values", join(with_blank_lines)},
        {"lines after the thirtieth", join(with_more_lines)},
        {"written on Windows", join(lines, "\r\n")},
        {"values only, written on Windows", join(values_only, "\r\n")},
        {"leading blanks and tabs", join(indented)},
        {"comments after a tab", join(values_only, "\tcomment\n")},
    };
    for (const auto& c : cases) {
        const read_result got = read_text(c.content);
        expect_same(got.rec, written, c.what);
        // The message is evaluated only when the expectation fails, that is when problems is not
        // empty, so front() is never called on an empty vector.
        EXPECT_TRUE(got.problems.empty()) << c.what << ": " << got.problems.front().what;
    }
}

TEST(CharacterFile, ReadsFromTheFileItselfWithoutAFinalLineEnd) {
    test::temp_dir dir;
    const char_rec written = varied_character();
    std::string content = test::character_file(written);
    // Takes away the last line feed. The thirtieth line must still be delivered, now with has_end
    // false, and its value read like the others.
    content.pop_back();
    test::write_file(dir / "x.tqf", content);
    std::vector<text_line> lines;
    ASSERT_TRUE(read_text_lines((dir / "x.tqf").string(), lines));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_FALSE(lines.back().has_end);
    auto [rec, problems, rec_layout] = read_character(lines);
    expect_same(rec, written, "no final line end");
    EXPECT_TRUE(problems.empty());
}

// Numbers are read from at most their width, a sign included; the digits after it are comment.
TEST(CharacterFile, NumberWidths) {
    // The width counts the sign: with six places "-12345678" gives -12345 and "1234567" gives
    // 123456. With two places "-55" gives -5.
    const struct {
        int line;
        const char* text;
        // A pointer to member lets each row name the field its line fills; got.rec.*c.field then
        // reads that field from the record.
        int char_rec::*field;
        int value;
    } cases[] = {
        {20, "1234567 :Current wealth", &char_rec::wealth, 123456},
        {20, "999999", &char_rec::wealth, 999999},
        {20, "-12345678", &char_rec::wealth, -12345},
        {20, "+1234567", &char_rec::wealth, 12345},
        {20, "480abc", &char_rec::wealth, 480},
        {20, "   480   :wealth", &char_rec::wealth, 480},
        {10, "123", &char_rec::sl, 12},
        {10, "-5", &char_rec::sl, -5},
        {10, "-55", &char_rec::sl, -5},
        {10, "7", &char_rec::sl, 7},
        {8, "123456", &char_rec::purchase, 12345},
        {8, "-12345", &char_rec::purchase, -1234},
        {9, "999", &char_rec::line9, 99},
        {13, "+77", &char_rec::strength, 7},
        {14, "100", &char_rec::constitution, 10},
        {15, "1234", &char_rec::endurance, 123},
        {15, "-999", &char_rec::endurance, -99},
        {16, "123", &char_rec::line16, 12},
        {17, "456", &char_rec::line17, 45},
        {19, "1000", &char_rec::allowance, 100},
        // Numbers without a width are read whole.
        {3, "1", &char_rec::consp, 1},
        {22, "-30", &char_rec::house, -30},
        {22, "30", &char_rec::house, 30},
        {25, "1000000", &char_rec::mid, 1000000},
        {26, "-1000000", &char_rec::mid1, -1000000},
        {27, "654321", &char_rec::mid2, 654321},
        {28, "12x3", &char_rec::mid3, 12},
    };
    for (const auto& c : cases) {
        const read_result got = read_with_line(c.line, c.text);
        EXPECT_EQ(got.rec.*c.field, c.value) << "line " << c.line << ": \"" << c.text << "\"";
        // Digits cut off by the width are no problem, so a number that is too long passes in
        // silence with a shorter value.
        EXPECT_TRUE(got.problems.empty()) << "line " << c.line << ": \"" << c.text << "\"";
    }
}

TEST(CharacterFile, Expertise) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"6.50 :Current expertise", 6.5f},
        {"7", 7.0f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"-2.25", -2.25f},
        {"1e2", 100.0f},
        {"1e0000002", 100.0f},
        {"2.5E-1", 0.25f},
        {"3.75abc", 3.75f},
        {"1000000", 1000000.0f},
        {"4e", 4.0f},
        {"0.1", 0.1f},
        // Rounded once from the text: by way of a double it would come out as 1.0.
        {"1.000000059604644775390625000001", 1.00000012f},
    };
    for (const auto& c : cases) {
        const read_result got = read_with_line(18, c.text);
        // Exact equality is meant. The last row lies just above 1 + 2^-24, the midpoint between 1
        // and the next float. A double loses the small excess and holds the midpoint itself, which
        // then rounds to the even neighbour 1.0; one rounding from the text goes up to 1.00000012.
        EXPECT_EQ(got.rec.expertise, c.value) << c.text;
        EXPECT_TRUE(got.problems.empty()) << c.text;
    }
}

// A text value is the first word of its line; the words after it are comment.
TEST(CharacterFile, WordsAreTheFirstWordOfTheLine) {
    const read_result got = [] {
        std::vector<std::string> lines = sample_lines();
        lines[1] = "PIERRE DU_VAL";
        lines[3] = "CAR:TDY5\tand then some";
        lines[20] = "MARIE";
        // The carriage return must end the word; kept in it, the title would be "BARON\r" and
        // match no title.
        lines[29] = "  BARON\r";
        return read_text(join(lines));
    }();
    EXPECT_EQ(got.rec.name, "PIERRE");
    EXPECT_EQ(got.rec.week_act[0], "CAR:TDY5");
    EXPECT_EQ(got.rec.mistress, "MARIE");
    EXPECT_EQ(got.rec.title, "BARON");
    EXPECT_TRUE(got.problems.empty());
}

// Every limit of a text field: a value of the limit passes, one more character is a problem.
TEST(CharacterFile, TextLimits) {
    const struct {
        int line;
        std::size_t limit;
    } fields[] = {{1, 29},  {2, 29},  {4, 39},  {5, 39},  {6, 39},  {7, 39}, {11, 39},
                  {12, 19}, {21, 31}, {23, 29}, {24, 29}, {29, 19}, {30, 19}};
    for (const auto& f : fields) {
        // For a limit of 29, a word of 29 letters passes and one of 30 is refused. The blank
        // before the comment ends the word, so the comment does not count towards the length.
        const std::string fits(f.limit, 'A');
        const read_result ok = read_with_line(f.line, fits + " :comment");
        EXPECT_TRUE(ok.problems.empty()) << "line " << f.line;

        const std::string longer(f.limit + 1, 'B');
        const read_result bad = read_with_line(f.line, longer + " :comment");
        // Stops the test unless there is exactly one problem, because the next lines index
        // problems[0].
        ASSERT_EQ(bad.problems.size(), 1u) << "line " << f.line;
        EXPECT_EQ(bad.problems[0].line, f.line);
        // The problem quotes the whole refused word, not a part cut to the limit.
        EXPECT_NE(bad.problems[0].what.find(longer), std::string::npos) << bad.problems[0].what;
    }
}

// Lines without a readable number and numbers outside the bounds that keep the later rules
// free of overflow: each is one recorded problem on its line, and the value reads as 0.
TEST(CharacterFile, RecordedNumberProblems) {
    const struct {
        int line;
        const char* text;
    } cases[] = {
        {3, "yes"},         {3, "1000001"},     {3, "-1000001"},  {3, "99999999999999"},
        {8, "-"},           {9, "x9"},          {10, "SL"},       {10, "- 5"},
        {13, "+"},          {15, "endurance"},  {18, "high"},     {18, "."},
        {18, "1000001"},    {18, "-1000000.5"}, {18, "1e400"},    {18, "-1e7"},
        {19, "none"},       {20, "rich"},       {22, "31"},       {22, "-31"},
        {22, "2147483648"}, {22, "big"},        {25, "1000001"},  {26, "-1000001"},
        {27, "4294967296"}, {28, "three"},      {28, "-9999999"},
    };
    // The comment is appended to each text, so "-" is a sign followed by a blank, and "- 5" shows
    // that sign and digits must touch. 4294967296 is 2^32: cut to 32 bits it would be 0, a valid
    // value, so the reader has to notice the overflow and not wrap.
    for (const auto& c : cases) {
        const read_result got = read_with_line(c.line, std::string(c.text) + " :comment");
        ASSERT_EQ(got.problems.size(), 1u) << "line " << c.line << ": " << c.text;
        EXPECT_EQ(got.problems[0].line, c.line) << c.text;
        EXPECT_FALSE(got.problems[0].what.empty());
    }
    // Values at the bounds are no problem.
    for (const auto& [line, text] :
         {std::pair{22, "30"}, std::pair{22, "-30"}, std::pair{3, "1000000"},
          std::pair{28, "-1000000"}, std::pair{18, "-1000000"}, std::pair{18, "1000000.0"}}) {
        EXPECT_TRUE(read_with_line(line, text).problems.empty()) << line << ": " << text;
    }
    // A word in place of a number, a number past its bound and a real too large for a float all
    // read as 0. Nothing is pulled back to the bound: 31 for the house does not become 30.
    const read_result wealth = read_with_line(20, "rich");
    EXPECT_EQ(wealth.rec.wealth, 0);
    const read_result house = read_with_line(22, "31");
    EXPECT_EQ(house.rec.house, 0);
    const read_result expertise = read_with_line(18, "1e400");
    EXPECT_EQ(expertise.rec.expertise, 0.0f);
}

TEST(CharacterFile, ProblemsNameThePhysicalLine) {
    std::vector<std::string> lines = sample_lines();
    lines[19] = "rich :wealth";       // value line 20
    lines[11] = std::string(20, 'R'); // value line 12, the rank
    lines.insert(lines.begin(), "");  // everything moves down one line
    // The index counts the blank line just put in front, so this one goes after the fourth value
    // line and moves both changed lines down again.
    lines.insert(lines.begin() + 5, "  ");
    const read_result got = read_text(join(lines));
    ASSERT_EQ(got.problems.size(), 2u);
    EXPECT_EQ(got.problems[0].line, 14);
    EXPECT_EQ(got.problems[1].line, 22);
}

TEST(CharacterFile, FewerThanThirtyValueLines) {
    // The edge counts: no value line, a single one, some in the middle, and one short of thirty.
    for (int kept : {0, 1, 17, 29}) {
        std::vector<std::string> lines = sample_lines();
        lines.resize(static_cast<std::size_t>(kept));
        // Blank lines at the end do not fill up the count of value lines.
        lines.push_back("");
        lines.push_back("   ");
        const read_result got = read_text(join(lines));
        // A short file is one problem as a whole, not one for each value it lacks, and its text
        // tells how many were found.
        ASSERT_EQ(got.problems.size(), 1u) << kept;
        EXPECT_NE(got.problems[0].what.find(std::to_string(kept)), std::string::npos)
            << got.problems[0].what;
        // The values before the end are read.
        if (kept >= 2) {
            EXPECT_EQ(got.rec.name, "PIERRE");
        }
        if (kept >= 17) {
            EXPECT_EQ(got.rec.endurance, 30);
        }
    }
}

// Positions are indexes from 0 into the lines as given, blank ones counted. With one blank line in
// front and one after the third value, the first value is at 1, the fourth at 5 and the thirtieth
// at 29 + 2 = 31. The line after the values gets no position.
TEST(CharacterFile, ValueLinePositionsSkipBlankLines) {
    std::vector<std::string> lines = sample_lines();
    lines.insert(lines.begin() + 3, "");
    lines.insert(lines.begin(), " \r");
    lines.push_back("after the values");
    const std::vector<int> positions = value_line_positions(as_text_lines(join(lines)));
    ASSERT_EQ(positions.size(), 30u);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[2], 3);
    EXPECT_EQ(positions[3], 5);
    EXPECT_EQ(positions[29], 31);

    // Places without a value line hold -1, so a caller has to rule that out before using a
    // position as an index.
    const std::vector<int> short_file = value_line_positions(as_text_lines("A\n\nB\n"));
    EXPECT_EQ(short_file[0], 0);
    EXPECT_EQ(short_file[1], 2);
    EXPECT_EQ(short_file[2], -1);
    EXPECT_EQ(short_file[29], -1);
}

// The number goes in without padding. The message for a missing file differs: it pads to two
// places, as in "char 3.tqf".
TEST(CharacterFile, FileNames) {
    EXPECT_EQ(char_file_name(1), "char1.tqf");
    EXPECT_EQ(char_file_name(10), "char10.tqf");
    EXPECT_EQ(char_file_name(50), "char50.tqf");
}

TEST(CharacterFile, ChgetReadsEveryCharacterAndKeepsTheProblemsOfEach) {
    test::state_guard guard;
    test::temp_dir dir;
    for (int k = 1; k <= 3; ++k) {
        char_rec rec = test::sample_character(strf("CHAR_%d", k));
        rec.wealth = 100 * k;
        std::string content = test::character_file(rec);
        if (k == 2) {
            content.replace(content.find("HUNTERS"), 7, "HUNTERS_AND_GATHERERS_CLUB");
        }
        test::write_file(dir / char_file_name(k), content);
    }
    test::enter(dir.path());
    test::the_month().totnum = 3;
    // Left-overs of an earlier month must not survive the read.
    test::the_month().charlist[0].title = "BARON";
    month_state& state = test::the_month();
    // A problem planted before the read. chget must start each character's list afresh, since
    // appending would report it again for a file that has none.
    state.inputs.characters[0].problems.push_back({1, "old"});
    // The result is 0 although the second file has a problem: chget records it and goes on to the
    // third.
    EXPECT_EQ(chget(state), 0);
    EXPECT_EQ(test::the_month().charlist[0].name, "CHAR_1");
    EXPECT_EQ(test::the_month().charlist[0].title, "NONE");
    EXPECT_EQ(test::the_month().charlist[1].wealth, 200);
    EXPECT_EQ(test::the_month().charlist[2].wealth, 300);
    EXPECT_TRUE(state.inputs.characters[0].problems.empty());
    ASSERT_EQ(state.inputs.characters[1].problems.size(), 1u);
    EXPECT_EQ(state.inputs.characters[1].problems[0].line, 29);
    EXPECT_TRUE(state.inputs.characters[2].problems.empty());
    EXPECT_TRUE(state.inputs.characters_read);
    // Each file's lines and bytes as read, for next month's file and the copies kept.
    for (int k = 1; k <= 3; ++k) {
        // Characters are indexed from 0 while their files are numbered from 1.
        const character_input& input = state.inputs.character(k - 1);
        const std::string bytes = test::read_file(dir / char_file_name(k));
        EXPECT_TRUE(input.read);
        EXPECT_EQ(joined_lines(input.lines), bytes);
        EXPECT_EQ(state.inputs.bytes.at(char_file_name(k)), bytes);
    }
    EXPECT_EQ(guard.out.str(), "");
}

TEST(CharacterFile, AMissingFileStopsWithStatusMinusTen) {
    // Two numbers are tried because the message pads to two places: 3 gives "char 3.tqf" and 10
    // gives "char10.tqf".
    for (const auto& [missing, message] : {std::pair{3, "ERROR char 3.tqf not found\n"},
                                           std::pair{10, "ERROR char10.tqf not found\n"}}) {
        test::state_guard guard;
        test::temp_dir dir;
        for (int k = 1; k <= 12; ++k) {
            if (k != missing) {
                test::write_file(dir / char_file_name(k),
                                 test::character_file(test::sample_character(strf("C%d", k))));
            }
        }
        test::enter(dir.path());
        test::the_month().totnum = 12;
        month_state& state = test::the_month();
        // chget stops by throwing run_stop, which carries the exit status, so the test can go on
        // and look at the state left behind. A plain return is a failure.
        try {
            chget(state);
            ADD_FAILURE() << "no stop";
        } catch (const run_stop& stop) {
            EXPECT_EQ(stop.status, -10);
        }
        EXPECT_EQ(guard.out.str(), message);
        // The files before the missing one were read, none after it.
        EXPECT_EQ(test::the_month().character(missing - 2).name, strf("C%d", missing - 1));
        // Indexes count from 0: with file 3 missing, index 1 is the file before it, index 2 the
        // missing one and index 3 the file after it, which exists but must stay unread.
        EXPECT_EQ(test::the_month().character(missing).name, "");
        EXPECT_TRUE(state.inputs.character(missing - 2).read);
        EXPECT_FALSE(state.inputs.character(missing - 1).read);
        // Set only when all files were read, so a stop halfway leaves it false even though some
        // characters are already filled.
        EXPECT_FALSE(state.inputs.characters_read);
    }
}

} // namespace
