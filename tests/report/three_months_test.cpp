// Three months of the example campaign played in a row in one folder, with new orders entered
// between the months as a game master would: each month reads what the one before wrote.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

using orders = std::array<const char*, 4>;

// Row k holds the orders of character k + 1, one column for each week. The week 3 orders of the
// first two rows, DUL2 and DUL1, must keep naming each other, because the test later looks for
// their duel in the log.
const std::array<orders, 10> april{{
    {"CAM", "PRA", "DUL2", "CAR"},
    {"DUT", "BWD", "DUL1", "CAM"},
    {"PRA", "PRA", "GAM20", "DUT"},
    {"COU_LOUISE", "CAR", "DUT", "PRA"},
    {"CAM", "DUT", "TDY8", "GAM-10"},
    {"BWD", "PRA", "DUT", "CAR"},
    {"CAM", "DUT", "PRA", "GAM5"},
    {"DUT", "CAM", "TDY5", "DUT"},
    {"CAR", "DUT", "WAR", "DUT"},
    {"DUT", "WAR", "CAR", "COU_GABRIELLE"},
}};

// Same layout as April. "CAR:GAM40" gives one week two actions, separated by a colon.
const std::array<orders, 10> may{{
    {"PRA", "CAR:GAM40", "DUT", "CAM"},
    {"CAM", "DUT", "PRA", "DUT"},
    {"DUT", "TDY4", "DUT", "PRA"},
    {"CAM", "TDY3", "WAR", "DUT"},
    {"PRA", "CAM", "DUT", "DUT"},
    {"DUT", "DUT", "PRA", "BWD"},
    {"COU_MARIANNE+2", "DUT", "CAM", "DUT"},
    {"CAM", "DUT", "DUT", "PRA"},
    {"DUT", "PRA", "DUT", "CAR"},
    {"CAM", "DUT", "DUT", "GAM0"},
}};

// Uses EXPECT rather than ASSERT because a fatal assertion can only stand in a function returning
// void. The record is therefore returned even when problems were reported, and the test fails all
// the same.
char_rec read_char(const fs::path& file) {
    std::vector<text_line> lines;
    EXPECT_TRUE(read_text_lines(file.string(), lines)) << file;
    auto [rec, problems, rec_layout] = read_character(lines);
    EXPECT_TRUE(problems.empty()) << file;
    return rec;
}

// Types the month's orders into a character file, as the game master does.
void enter_orders(const fs::path& file, const orders& weeks) {
    std::vector<text_line> lines;
    ASSERT_TRUE(read_text_lines(file.string(), lines));
    // Entries 3 to 6 are the value lines of weeks 1 to 4, so the file needs at least seven value
    // lines. The index goes through this list because a value's number need not be its line
    // number.
    const std::vector<int> at = value_line_positions(lines);
    for (int w = 0; w < 4; ++w) {
        // Replaces the whole line, label included: "CAM" is padded to 24 columns and followed by
        // ": week#1 actions".
        lines[static_cast<std::size_t>(at[static_cast<std::size_t>(3 + w)])].text =
            strf("%-24s: week#%d actions", weeks[static_cast<std::size_t>(w)], w + 1);
    }
    std::string text;
    for (const auto& line : lines) {
        // has_end keeps a last line without a newline as it was, so that only the four order lines
        // differ from the file read.
        text += line.text + (line.has_end ? "\n" : "");
    }
    test::write_file(file, text);
}

// Replaces the first "MAR" in the control file, so it works only while March is still the month
// there. The assertion leaves this function alone; the calling test goes on.
void set_month(const fs::path& dir, const char* month) {
    std::string control = test::read_file(dir / "CTRL.TQF");
    const std::size_t line4 = control.find("MAR");
    ASSERT_NE(line4, std::string::npos);
    control.replace(line4, 3, month);
    test::write_file(dir / "CTRL.TQF", control);
}

// The closing value of a results sheet, e.g. "Current Wealth\t      = ".
std::string sheet_value(const fs::path& sheet, const std::string& head) {
    const std::string text = test::read_file(sheet);
    const std::size_t at = text.find(head);
    EXPECT_NE(at, std::string::npos) << sheet << " " << head;
    const std::size_t start = at + head.size();
    // Takes the text from behind the head up to the end of that line. Without a newline, the count
    // is large enough for substr to return the rest of the sheet.
    return text.substr(start, text.find('\n', start) - start);
}

// What one month changed is what the next month reads.
void expect_carried_over(const fs::path& dir, const char* month,
                         const std::array<char_rec, 10>& before) {
    // before must be read after the orders are entered and before the run, since the run rewrites
    // the character files. now is the state after the run, and the .res sheet is what the run
    // reported to the player.
    for (int k = 1; k <= 10; ++k) {
        const auto& old = before[static_cast<std::size_t>(k - 1)];
        const char_rec now = read_char(dir / strf("char%d.tqf", k));
        const fs::path res = dir / strf("char%d.res", k);
        EXPECT_EQ(now.wealth, std::stoi(sheet_value(res, "Current Wealth\t      = ")))
            << month << " char" << k;
        EXPECT_EQ(now.sl, std::stoi(sheet_value(res, "Current Social Level = "))) << k;
        // The sheet shows expertise with two decimals, so the stored value is formatted in the
        // same way and compared as text.
        EXPECT_EQ(strf("%4.2f", static_cast<double>(now.expertise)),
                  sheet_value(res, "Current Expertise    = "))
            << month << " char" << k;
        EXPECT_EQ(now.endurance, std::stoi(sheet_value(res, "Current Endurance    = "))) << k;
        EXPECT_LE(now.endurance, now.strength * now.constitution) << "healed to the cap at most";
        // Mentions move one month on.
        const int leaving = old.mid3 == 6 ? 2 : (old.mid3 > 0 ? 1 : 0);
        EXPECT_EQ(now.mid, old.mid + leaving) << month << " char" << k;
        EXPECT_EQ(now.mid1, 0);
        EXPECT_EQ(now.mid2, old.mid1) << month << " char" << k;
        EXPECT_EQ(now.mid3, old.mid2) << month << " char" << k;
        // What the month does not change stays as the game master wrote it.
        EXPECT_EQ(now.name, old.name);
        EXPECT_EQ(now.regt, old.regt);
        EXPECT_EQ(now.rank, old.rank);
        EXPECT_EQ(now.club, old.club);
        EXPECT_EQ(now.house, old.house);
        EXPECT_EQ(now.title, old.title);
        // This month's input is kept under the month's name.
        EXPECT_TRUE(fs::exists(dir / strf("char%d.%s", k, month))) << k;
    }
}

// Files are numbered from 1, so char1.tqf lands at index 0, the same order as the rows of april
// and may.
std::array<char_rec, 10> read_all(const fs::path& dir) {
    std::array<char_rec, 10> all;
    for (int k = 1; k <= 10; ++k) {
        all[static_cast<std::size_t>(k - 1)] = read_char(dir / strf("char%d.tqf", k));
    }
    return all;
}

TEST(ThreeMonths, EachMonthReadsWhatTheMonthBeforeWrote) {
    test::temp_dir game;
    const fs::path dir = game.path();
    test::copy_campaign(dir);

    // March, as the example campaign stands.
    auto before = read_all(dir);
    auto result = test::run_program(dir);
    // Fatal, because the later months build on the files this run leaves behind.
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_carried_over(dir, "MAR", before);
    // Both are kept for April's checks, since the next run changes the log and the ladies file in
    // place.
    const std::string march_log = test::read_file(dir / "duels.tqf");
    const std::string march_ladies = test::read_file(dir / "ladies.tqf");

    // April: new orders into the new files.
    set_month(dir, "APR");
    for (int k = 1; k <= 10; ++k) {
        enter_orders(dir / strf("char%d.tqf", k), april[static_cast<std::size_t>(k - 1)]);
    }
    // Read again because the orders have just changed the files; the raw text is saved as well, to
    // compare with the copy the run keeps as char1.APR and so on.
    before = read_all(dir);
    std::array<std::string, 10> april_input;
    for (int k = 1; k <= 10; ++k) {
        april_input[static_cast<std::size_t>(k - 1)] = test::read_file(dir / strf("char%d.tqf", k));
    }
    result = test::run_program(dir);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_carried_over(dir, "APR", before);
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(test::read_file(dir / strf("char%d.APR", k)),
                  april_input[static_cast<std::size_t>(k - 1)]);
        EXPECT_TRUE(fs::exists(dir / strf("char%d.MAR", k)));
    }
    // The copy kept under April's name is the file that April read, which is the one March left
    // behind.
    EXPECT_EQ(test::read_file(dir / "ladies.APR"), march_ladies);
    const std::string april_log = test::read_file(dir / "duels.tqf");
    EXPECT_EQ(april_log.substr(0, march_log.size()), march_log) << "the log only grows";
    // Pierre and Armand challenged each other for week 3.
    EXPECT_GT(april_log.size(), march_log.size());
    // The search starts where March's log ends, so a March duel in week 3 cannot satisfy it.
    EXPECT_NE(april_log.find("--------======== WEEK #3 ========--------\n\nPIERRE_DU_VAL",
                             march_log.size()),
              std::string::npos);

    // May.
    std::string control = test::read_file(dir / "CTRL.TQF");
    // set_month looks for "MAR", but the control file now says "APR", so the month is changed here
    // directly.
    control.replace(control.find("APR"), 3, "MAY");
    test::write_file(dir / "CTRL.TQF", control);
    for (int k = 1; k <= 10; ++k) {
        enter_orders(dir / strf("char%d.tqf", k), may[static_cast<std::size_t>(k - 1)]);
    }
    before = read_all(dir);
    result = test::run_program(dir);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    expect_carried_over(dir, "MAY", before);
    for (const char* name : {"gossip.MAR", "gossip.APR", "gossip.MAY", "MAR.LIS", "APR.LIS",
                             "MAY.LIS", "ladies.MAR", "ladies.APR", "ladies.MAY"}) {
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    }
    // The mistress every character keeps is one the ladies file gives him, and back.
    std::istringstream ladies(test::read_file(dir / "ladies.tqf"));
    std::string lname, suitor;
    int sl = 0, flag = 0, col4 = 0, extra = 0;
    std::map<std::string, std::string> lover_of;
    // The name is read and tested first, so the END line stops the loop before four numbers and a
    // suitor are expected. A line that does not fit the pattern also ends it, which the count of
    // eight below would show.
    while (ladies >> lname && lname != "END" && ladies >> sl >> flag >> col4 >> extra >> suitor) {
        lover_of[lname] = suitor;
    }
    EXPECT_EQ(lover_of.size(), 8u);
    for (const auto& c : read_all(dir)) {
        if (c.mistress != "NONE") {
            // Tested before the lookup because operator[] on a map would insert an empty suitor
            // for an unknown lady.
            ASSERT_EQ(lover_of.count(c.mistress), 1u) << c.name;
            EXPECT_EQ(lover_of[c.mistress], c.name) << c.name << " keeps " << c.mistress;
        }
    }
}

} // namespace
