// A new character outside the ranges he may start with: turn-check warns, once per value, and
// only of a character who has not yet been through a month.
#include <gtest/gtest.h>

#include <string>

#include "base/console.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// TURN_SOURCE_DIR is set by the build, so the tests use the templates shipped in the source tree.
// They are copied before any edit, which leaves the originals as they are.
fs::path templates() {
    return fs::path(TURN_SOURCE_DIR) / "examples" / "new-campaign";
}

// Month one of a campaign of four officers made from the template, all within the ranges.
void month_one(const fs::path& dir) {
    // The control file is taken unchanged, so the four officers made below must agree with the
    // count on its first line, which a later test raises to 5. copy_file throws if the target
    // exists, so the folder has to be empty of these names.
    for (const char* name : {"CTRL.TQF", "ladies.tqf"}) {
        fs::copy_file(templates() / name, dir / name);
    }
    for (int k = 1; k <= 4; ++k) {
        const fs::path file = dir / strf("char%d.tqf", k);
        fs::copy_file(templates() / "officer.tqf", file);
        test::edit_value(file, 2, strf("OFFICER_%d", k));
    }
}

// The search resumes one character after each hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// These words stand in each starting-range warning listed below but not in the one for an
// endurance above the maximum, so counting them tells the two kinds apart.
const std::string new_character = "for a new character";

// The SL line of the template gets another comment, every line the given line end.
void label_sl_line(const fs::path& file, const std::string& label, const std::string& end) {
    std::string text = test::read_file(file);
    const std::string comment = ":Social level (SL): 1..8 for a new character";
    const std::size_t at = text.find(comment);
    // Guards against a reworded template. A failed ASSERT leaves this helper but not the test that
    // called it, and the file then stays unedited.
    ASSERT_NE(at, std::string::npos);
    // The comment alone is replaced, so the value in front of the colon is kept.
    text.replace(at, comment.size(), label);
    std::string ended;
    for (char c : text) {
        // With "\n" as the end the text stays as it is; with "\r\n" the whole file is converted,
        // not just the relabelled line.
        ended += c == '\n' ? end : std::string(1, c);
    }
    test::write_file(file, ended);
}

// One value put into char1.tqf and the warning it must cause. The line number is used for the edit
// and appears again in the warning text, so both must be changed together if the file layout
// moves.
struct out_of_range {
    int line;
    std::string value;
    std::string warning;        // the line turn-check prints
    std::string endurance = ""; // a lower endurance, for a lower maximum
};

// The officer template: strength 12, constitution 11, endurance 132.
const out_of_range rows[] = {
    {10, "0",
     "char1.tqf:10: warning: social level 0 is outside 1..8 for a new character; the month "
     "plays it as written"},
    {10, "9",
     "char1.tqf:10: warning: social level 9 is outside 1..8 for a new character; the month "
     "plays it as written"},
    {13, "7",
     "char1.tqf:13: warning: strength 7 is outside 8..16 for a new character; the month plays "
     "it as written",
     "77"},
    {13, "17",
     "char1.tqf:13: warning: strength 17 is outside 8..16 for a new character; the month plays "
     "it as written"},
    {14, "17",
     "char1.tqf:14: warning: constitution 17 is outside 8..16 for a new character; the month "
     "plays it as written"},
    {15, "0",
     "char1.tqf:15: warning: endurance 0 is outside 1..strength x constitution for a new "
     "character (132); the month plays it as written"},
    {18, "5.25",
     "char1.tqf:18: warning: expertise 5.25 is outside 0.00..5.00 for a new character; the "
     "month plays it as written"},
    {20, "-1",
     "char1.tqf:20: warning: wealth -1 is outside 0..1000 for a new character; the month plays "
     "it as written"},
    {20, "1001",
     "char1.tqf:20: warning: wealth 1001 is outside 0..1000 for a new character; the month "
     "plays it as written"},
    {22, "3",
     "char1.tqf:22: warning: house level 3 is outside 0..2 for a new character; the month "
     "plays it as written"},
};

TEST(NewCharacter, EachValueOutsideItsStartingRangeIsOneWarning) {
    for (const out_of_range& row : rows) {
        SCOPED_TRACE(row.warning);
        test::temp_dir dir;
        month_one(dir.path());
        test::edit_value(dir / "char1.tqf", row.line, row.value);
        // Strength 7 lowers the maximum to 7 x 11 = 77, and the template's endurance of 132 would
        // then earn a second warning. Strength 17 raises the maximum to 187, so that row needs no
        // such change.
        if (!row.endurance.empty()) {
            test::edit_value(dir / "char1.tqf", 15, row.endurance);
        }

        const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
        EXPECT_EQ(check.status, 0) << check.out;
        // Position 0 requires the warning to come first, ahead of the forecast of the weeks.
        EXPECT_EQ(check.out.find(row.warning + "\n"), 0u) << check.out;
        // The count of 1 rules out a second warning of any kind, and the leading line break ties
        // the match to the start of a line.
        EXPECT_NE(check.out.find("\nno errors found, 1 warning\n"), std::string::npos) << check.out;

        // The same folder serves again, since turn-check leaves the files alone. Here the whole
        // output is compared: the warning and the closing line, with no forecast between them.
        const test::run_result strict = test::run_program(dir.path(), TURN_CHECK_EXE, {"--strict"});
        EXPECT_EQ(strict.status, 1) << strict.out;
        EXPECT_EQ(strict.out, row.warning +
                                  "\n0 errors and 1 warning found (warnings count as errors "
                                  "with --strict)\n");
    }
}

// The limits themselves belong to the ranges. The values must also fit each other: strength 16 x
// constitution 8 = 128, so an endurance of 128 sits exactly on its maximum. Constitution is at its
// lower end, the other six at their upper ends.
TEST(NewCharacter, TheTemplatesAndTheirUpperEndsPassWithoutAWord) {
    test::temp_dir dir;
    month_one(dir.path());
    for (const auto& [line, value] : {std::pair{10, "8"},
                                      {13, "16"},
                                      {14, "8"},
                                      {15, "128"},
                                      {18, "5.00"},
                                      {20, "1000"},
                                      {22, "2"}}) {
        test::edit_value(dir / "char2.tqf", line, value);
    }
    // With --strict a single warning would turn the status to 1, so 0 already says that none was
    // given for any of the four officers.
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE, {"--strict"});
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;
}

// Above strength x constitution the endurance is warned of for every character; a new one
// gets that warning alone, not a second one for the same line.
TEST(NewCharacter, AnEnduranceAboveTheMaximumIsWarnedOnce) {
    test::temp_dir dir;
    month_one(dir.path());
    test::edit_value(dir / "char1.tqf", 15, "500");
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(check.out.find("char1.tqf:15: warning: endurance 500 is above strength 12 x "
                             "constitution 11 = 132"),
              0u)
        << check.out;
    // An endurance of 500 is also outside 1..132 for a new character; a count of 0 shows that the
    // general warning takes the place of that one.
    EXPECT_EQ(count_of(check.out, new_character), 0u) << check.out;
    EXPECT_NE(check.out.find("\nno errors found, 1 warning\n"), std::string::npos) << check.out;
}

// Who counts as new: a character the folder has no archive of, whose file turn has not
// written. Each case holds a house level of 3 in char1.tqf.
TEST(NewCharacter, OnlyACharacterWhoHasNotPlayedAMonthIsNew) {
    const struct {
        const char* what;
        void (*make)(const fs::path&);
        bool warned;
    } cases[] = {
        {"made from the template for month one", [](const fs::path&) {}, true},
        {"an archive of his file from an earlier month",
         [](const fs::path& d) { fs::copy_file(d / "char1.tqf", d / "char1.DEC"); }, false},
        {"an archive of another character only",
         [](const fs::path& d) { fs::copy_file(d / "char2.tqf", d / "char2.DEC"); }, true},
        {"his file as turn writes it for the next month",
         [](const fs::path& d) { label_sl_line(d / "char1.tqf", ":Current SL", "\n"); }, false},
        {"turn's label with CRLF line ends",
         [](const fs::path& d) { label_sl_line(d / "char1.tqf", ":Current SL", "\r\n"); }, false},
        {"a label that only begins like turn's",
         [](const fs::path& d) { label_sl_line(d / "char1.tqf", ":Current SL? new", "\n"); }, true},
    };
    // The lambdas in the table capture nothing and so convert to plain function pointers; each
    // changes the folder in the one way its row describes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        month_one(dir.path());
        // Done before make, so an archive copied from char1.tqf holds the 3 as well and differs
        // from the current file in nothing but its name.
        test::edit_value(dir / "char1.tqf", 22, "3");
        // The label rows set the limits of the match: a carriage return after ":Current SL" is
        // ignored, but further words after it make it a different label, and the character is
        // still new.
        c.make(dir.path());
        const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
        EXPECT_EQ(check.status, 0) << check.out;
        EXPECT_EQ(count_of(check.out, "char1.tqf:22: warning: house level 3 is outside 0..2 for "
                                      "a new character"),
                  c.warned ? 1u : 0u)
            << check.out;
        // The wider count catches a warning about any other value or character, such as char2 when
        // an archive of his file is the one added.
        EXPECT_EQ(count_of(check.out, new_character), c.warned ? 1u : 0u) << check.out;
    }
}

// A campaign after its first month is an ongoing one: no warning, however far its characters
// have come; a player who joins then is new.
TEST(NewCharacter, AfterAMonthOnlyAPlayerWhoJoinsIsNew) {
    test::temp_dir dir;
    month_one(dir.path());
    test::edit_value(dir / "char1.tqf", 22, "3");
    test::edit_value(dir / "char3.tqf", 13, "17");
    const test::run_result first = test::run_program(dir.path(), TURN_CHECK_EXE);
    // One for the house level of char1 and one for the strength of char3. This shows that the
    // warnings do appear before the month is played, so their absence afterwards means something.
    EXPECT_EQ(count_of(first.out, new_character), 2u) << first.out;
    const test::run_result played = test::run_program(dir.path());
    // Fatal on failure: the steps below need the archives and the rewritten files of a completed
    // month.
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    // Needed before the next check, which would otherwise report the month as already processed
    // because its archives are in the folder.
    test::advance_month(dir.path());

    const test::run_result ongoing = test::run_program(dir.path(), TURN_CHECK_EXE, {"--strict"});
    EXPECT_EQ(ongoing.status, 0) << ongoing.out;
    EXPECT_EQ(ongoing.out.find("warning"), std::string::npos) << ongoing.out;

    const fs::path joined = dir / "char5.tqf";
    fs::copy_file(templates() / "trooper.tqf", joined);
    test::edit_value(joined, 2, "NEWCOMER");
    test::edit_value(joined, 20, "5000");
    // The first line is the number of characters; raising it from 4 to 5 brings char5.tqf into the
    // month.
    test::edit_value(dir / "CTRL.TQF", 1, "5");
    const test::run_result added = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_EQ(added.status, 0) << added.out;
    EXPECT_EQ(added.out.find("char5.tqf:20: warning: wealth 5000 is outside 0..1000 for a new "
                             "character; the month plays it as written\n"),
              0u)
        << added.out;
    // Exactly one in all: the newcomer's wealth is warned of, while the four who have played a
    // month stay unmentioned.
    EXPECT_EQ(count_of(added.out, new_character), 1u) << added.out;
}

} // namespace
