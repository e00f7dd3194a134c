// The new-campaign templates and the guide's walk-through: a campaign of four players made from
// examples/new-campaign, played three months, then a player added and one retired.
#include <gtest/gtest.h>

#include <fstream>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/ranges.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace {

namespace fs = std::filesystem;

// The path points into the source tree, so the templates are only read here, and each walk-through
// edits copies in its own folder.
fs::path templates() {
    return fs::path(TURN_SOURCE_DIR) / "examples" / "new-campaign";
}

// Gives back the record even when the reader found problems. They are added to whatever `problems`
// already holds, so the caller must look there before relying on the values.
char_rec read_template(const std::string& name, std::vector<read_problem>& problems) {
    std::vector<text_line> lines;
    for (const std::string& l : test::string_lines(test::read_file(templates() / name))) {
        lines.push_back({l, 0});
    }
    character_read read = read_character(lines);
    problems.insert(problems.end(), read.problems.begin(), read.problems.end());
    return read.rec;
}

// Only the kinds named here are tested. A new character template has to be added to this list.
const char* const kinds[] = {"officer.tqf", "trooper.tqf", "gentleman.tqf"};

TEST(NewCampaign, EveryTemplateIsANewCharacterAndSaysItsRanges) {
    for (const char* kind : kinds) {
        std::vector<read_problem> problems;
        const char_rec rec = read_template(kind, problems);
        EXPECT_TRUE(problems.empty()) << kind;
        // One failure is added per value out of range, without stopping, so a single run shows
        // everything wrong in a template.
        for (const range_problem& p : new_character_problems(rec)) {
            ADD_FAILURE() << kind << ":" << value_line_number(p.line) << ": " << p.message;
        }
        const std::vector<std::string> lines =
            test::string_lines(test::read_file(templates() / kind));
        // This has to stop the test: the loop over the ranges indexes `lines` directly, and a
        // shorter file would be read past its end.
        ASSERT_EQ(lines.size(), 30u) << kind;
        for (const std::string& line : lines) {
            EXPECT_NE(line.find(':'), std::string::npos) << kind << ": a line without a comment";
        }
        // range.line is used as an index from zero, while value_line_number() turns it into the
        // number shown to people. The text looked for comes from range_text(), so changing a range
        // without changing the templates' comments fails here.
        for (const start_range& range : new_character_ranges) {
            const std::string& line = lines[static_cast<std::size_t>(range.line)];
            EXPECT_NE(line.find(range_text(range)), std::string::npos)
                << kind << ":" << value_line_number(range.line) << " does not give "
                << range_text(range);
        }
    }
}

TEST(NewCampaign, ValuesOutsideTheStartingRangesAreNamed) {
    struct row {
        // The line as people count it, compared below with value_line_number() and not with the
        // raw range_problem::line.
        int line;
        std::string value;
        std::string message;
    };
    const row rows[] = {
        {15, "500",
         "endurance 500 is outside 1..strength x constitution for a new character (143)"},
        {15, "0", "endurance 0 is outside 1..strength x constitution for a new character (143)"},
        {10, "-5", "social level -5 is outside 1..8 for a new character"},
        {10, "9", "social level 9 is outside 1..8 for a new character"},
        {22, "6", "house level 6 is outside 0..2 for a new character"},
        {13, "17", "strength 17 is outside 8..16 for a new character"},
        {14, "7", "constitution 7 is outside 8..16 for a new character"},
        {18, "5.25", "expertise 5.25 is outside 0.00..5.00 for a new character"},
        {20, "1001", "wealth 1001 is outside 0..1000 for a new character"},
        {20, "-1", "wealth -1 is outside 0..1000 for a new character"},
    };
    for (const row& r : rows) {
        // Each row starts from a valid record and spoils one value. Strength 13 x constitution 11
        // = 143, the endurance limit that the first two messages quote.
        char_rec rec = test::sample_character("NEW");
        rec.strength = 13;
        rec.constitution = 11;
        rec.endurance = 143;
        rec.expertise = 5.0f;
        rec.wealth = 1000;
        rec.sl = 8;
        rec.house = 2;
        EXPECT_TRUE(new_character_problems(rec).empty()); // every upper end is allowed
        switch (r.line) {
        case 10:
            rec.sl = std::stoi(r.value);
            break;
        case 13:
            rec.strength = std::stoi(r.value);
            break;
        case 14:
            rec.constitution = std::stoi(r.value);
            break;
        case 15:
            rec.endurance = std::stoi(r.value);
            break;
        case 18:
            rec.expertise = std::stof(r.value);
            break;
        case 20:
            rec.wealth = std::stoi(r.value);
            break;
        default:
            rec.house = std::stoi(r.value);
            break;
        }
        const std::vector<range_problem> found = new_character_problems(rec);
        // More than one problem may come back: constitution 7 lowers the endurance limit to 13 x 7
        // = 91, below the 143 set above. Only the first is compared, and there must be one before
        // found[0] is read.
        ASSERT_GE(found.size(), 1u) << r.value;
        EXPECT_EQ(value_line_number(found[0].line), r.line) << r.value;
        EXPECT_EQ(found[0].message, r.message);
    }
}

// The guide's walk-through, step by step, in a fresh folder.
class WalkThrough : public ::testing::Test {
  protected:
    test::temp_dir dir;

    fs::path at(const std::string& name) const { return dir / name; }

    // The number must be free, since copy_file() throws when the target exists. `name` is the text
    // that ladies.tqf must hold for a lady's lover.
    void make_character(int number, const std::string& kind, const std::string& player,
                        const std::string& name) {
        const fs::path file = at(strf("char%d.tqf", number));
        fs::copy_file(templates() / kind, file);
        test::edit_value(file, 1, player);
        test::edit_value(file, 2, name);
    }

    void orders(int number, const std::array<std::string, 4>& weeks) {
        for (int w = 1; w <= 4; ++w) {
            test::edit_value(at(strf("char%d.tqf", number)), 3 + w,
                             weeks[static_cast<std::size_t>(w - 1)]);
        }
    }

    void expect_check_passes(const std::string& when) {
        const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
        EXPECT_EQ(check.status, 0) << when << "\n" << check.out << check.err;
        EXPECT_NE(check.out.find("no errors found\n"), std::string::npos) << when;
    }

    // The program is given only the folder; `month` serves for the expected report name and the
    // messages, so calls must follow the campaign's calendar. A failed run returns from here
    // before the folder is advanced, but the calling test goes on.
    void play(const std::string& month) {
        const test::run_result run = test::run_program(dir.path());
        ASSERT_EQ(run.status, 0) << month << "\n" << run.out << run.err;
        EXPECT_TRUE(fs::exists(at(month + ".LIS"))) << month;
        test::advance_month(dir.path());
    }
};

// All steps share one folder, and each month starts from the files the month before left, so steps
// can't be reordered or dropped on their own.
TEST_F(WalkThrough, FourPlayersThreeMonthsThenOneJoinsAndOneRetires) {
    // Starting: the folder, one file per player from the template of his kind, no templates left.
    for (const char* name : {"CTRL.TQF", "ladies.tqf"}) {
        fs::copy_file(templates() / name, at(name));
    }
    make_character(1, "officer.tqf", "ANNE_LEROY", "GASTON_DE_LYS");
    make_character(2, "trooper.tqf", "PAUL_BRUN", "JACQUES_FORT");
    make_character(3, "gentleman.tqf", "MARC_DUBOIS", "AUGUSTE_VALMY");
    make_character(4, "officer.tqf", "LUC_MOREAU", "RAOUL_DE_CHENE");
    // A starting mistress is written in both places.
    test::edit_value(at("char2.tqf"), 21, "HELENE");
    std::string ladies = test::read_file(at("ladies.tqf"));
    const std::size_t helene = ladies.find("NONE");
    // JACQUES_FORT is 12 characters long, so it overwrites NONE and the eight characters after it,
    // and the rest of the file keeps its columns. Without a NONE in the file, replace() throws.
    ladies.replace(helene, 12, "JACQUES_FORT");
    test::write_file(at("ladies.tqf"), ladies);
    expect_check_passes("month one, before the orders");

    orders(1, {"CAR", "PRA", "GAM50", "COU_SOPHIE"});
    orders(2, {"CAM", "DUT", "BWD", "PRA"});
    orders(3, {"TDY4", "CAR:GAM20", "PRA", "COU_MARGUERITE+1"});
    orders(4, {"TDY3", "DUL1", "PRA", "CAR"});
    expect_check_passes("JAN orders");
    play("JAN");
    // Characters 2 and 3 get no new orders this month and play what their files hold after the
    // advance.
    orders(1, {"DUL4", "CAR", "PRA", "GAM30"});
    orders(4, {"DUL1", "PRA", "CAR", "DUT"});
    expect_check_passes("FEB orders");
    play("FEB");
    orders(2, {"CAM", "CAR", "PRA", "GAM10"});
    expect_check_passes("MAR orders");
    play("MAR");

    // Adding a player: the next number, and one more player character in the control file.
    make_character(5, "trooper.tqf", "ELISE_ROUX", "NICOLAS_PERRIN");
    test::edit_value(at("CTRL.TQF"), 1, "5");
    orders(5, {"CAR", "PRA", "DUT", "BWD"});
    expect_check_passes("a fifth player joins in APR");
    play("APR");

    // Retiring player 2: his mistress is freed, the last character takes his number.
    const std::string retired_name = "JACQUES_FORT";
    ladies = test::read_file(at("ladies.tqf"));
    // NONE plus eight blanks is as long as the name, so the columns stay. The replacement doesn't
    // contain the name, so the search from the start comes to an end.
    for (std::size_t found = ladies.find(retired_name); found != std::string::npos;
         found = ladies.find(retired_name)) {
        ladies.replace(found, retired_name.size(),
                       std::string("NONE") + std::string(retired_name.size() - 4, ' '));
    }
    test::write_file(at("ladies.tqf"), ladies);
    fs::create_directory(at("retired"));
    // The old file has to leave first, or the next rename would hit an existing char2.tqf. Moving
    // number 5 down leaves files 1 to 4 without a gap, matching the count of 4 set below.
    fs::rename(at("char2.tqf"), at("retired") / "char2.tqf");
    fs::rename(at("char5.tqf"), at("char2.tqf"));
    test::edit_value(at("CTRL.TQF"), 1, "4");
    // Number 2 is now NICOLAS_PERRIN, who courts the lady just freed.
    orders(2, {"CAR", "DUT", "COU_HELENE", "PRA"});
    orders(1, {"TDY2", "DUT", "DUT", "DUT"});
    expect_check_passes("player 2 retired in MAY");
    EXPECT_EQ(test::read_file(at("ladies.tqf")).find(retired_name), std::string::npos);
    play("MAY");

    // The character of player 4 carries on as a non-player character.
    test::edit_value(at("CTRL.TQF"), 1, "3");
    // Three player characters and one non-player character still make four, so char4.tqf keeps its
    // number.
    test::edit_value(at("CTRL.TQF"), 2, "1");
    expect_check_passes("character 4 a non-player character in JUN");
    play("JUN");
}

TEST_F(WalkThrough, ALadyStillNamingARetiredCharacterIsFoundByTheCheck) {
    for (const char* name : {"CTRL.TQF", "ladies.tqf"}) {
        fs::copy_file(templates() / name, at(name));
    }
    for (int k = 1; k <= 4; ++k) {
        make_character(k, "officer.tqf", strf("PLAYER_%d", k), strf("OFFICER_%d", k));
    }
    std::string ladies = test::read_file(at("ladies.tqf"));
    // Nine characters replace NONE and the five after it. Only OFFICER_1 to OFFICER_4 exist, so
    // this name matches no character file.
    ladies.replace(ladies.find("NONE"), 9, "OFFICER_9"); // HELENE's lover left the game
    test::write_file(at("ladies.tqf"), ladies);
    orders(1, {"COU_HELENE", "DUT", "DUT", "DUT"});
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_EQ(check.status, 1) << check.out;
    EXPECT_NE(check.out.find("char1.tqf:4:"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("OFFICER_9"), std::string::npos) << check.out;
}

} // namespace
