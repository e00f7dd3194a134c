// What the fuzzers found, kept: every kept input and every seed still holds its fuzz target's
// properties, and each finding's mended behaviour is pinned down case by case.
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

#include "data/charfile.hpp"
#include "data/ladies.hpp"
#include "data/scan.hpp"
#include "fuzz/check_character.hpp"
#include "fuzz/check_control.hpp"
#include "fuzz/check_ladies.hpp"
#include "fuzz/check_letter.hpp"
#include "fuzz/check_orders.hpp"
#include "fuzz/check_settings.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

struct fuzz_target {
    const char* name;
    std::function<std::string(std::string_view)> check;
};

const fuzz_target targets[] = {
    {"control", turn_fuzz::check_control},   {"character", turn_fuzz::check_character},
    {"ladies", turn_fuzz::check_ladies},     {"orders", turn_fuzz::check_orders},
    {"settings", turn_fuzz::check_settings}, {"letter", turn_fuzz::check_letter},
};

fs::path fuzz_dir() {
    return fs::path(TURN_SOURCE_DIR) / "tests" / "fuzz";
}

// Runs a target's check on every file of one of its input folders; returns how many it ran.
int check_folder(const fuzz_target& target, const std::string& kind) {
    const fs::path dir = fuzz_dir() / kind / target.name;
    int count = 0;
    if (!fs::is_directory(dir)) {
        return count;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
        test::state_guard guard;
        const std::string input = test::read_file(entry.path());
        EXPECT_EQ(target.check(input), "") << kind << " input " << entry.path();
        ++count;
    }
    return count;
}

} // namespace

TEST(FuzzKeptInputs, EveryRegressionInputHoldsItsTargetsProperties) {
    int count = 0;
    for (const auto& target : targets) {
        count += check_folder(target, "regressions");
    }
    EXPECT_GE(count, 3); // the findings below are kept there
}

TEST(FuzzKeptInputs, EverySeedHoldsItsTargetsProperties) {
    for (const auto& target : targets) {
        EXPECT_GT(check_folder(target, "corpus"), 0) << "no seeds for " << target.name;
    }
}

// The readers on the example campaign's files cut at every length: each cut still reads as
// the rules say, or is refused with a message.
TEST(FuzzKeptInputs, EveryCutOfACampaignFileHoldsItsTargetsProperties) {
    const struct {
        const char* file;
        std::string prefix; // the ladies target takes the number of ladies from a first byte
        std::function<std::string(std::string_view)> check;
    } files[] = {
        {"CTRL.TQF", "", turn_fuzz::check_control},
        {"char1.tqf", "", turn_fuzz::check_character},
        {"char4.tqf", "", turn_fuzz::check_character},
        {"ladies.tqf", std::string(1, '\x08'), turn_fuzz::check_ladies},
    };
    for (const auto& f : files) {
        const std::string content = test::read_file(test::campaign_dir() / f.file);
        ASSERT_FALSE(content.empty()) << f.file;
        for (std::size_t length = 0; length <= content.size(); ++length) {
            test::state_guard guard;
            EXPECT_EQ(f.check(f.prefix + content.substr(0, length)), "")
                << f.file << " cut after " << length << " bytes";
        }
    }
}

// Finding: a NUL byte in a lady's name or suitor. The rewritten ladies file ended the text at
// the NUL, so next month's file held another lady. Now the reader refuses the record.
TEST(FuzzLadiesNul, ANulInANameOrSuitorIsRefused) {
    using namespace std::string_literals;
    const struct {
        std::string content;
        int result;
        std::string message_start;
    } cases[] = {
        {"MA\0RIE 8 0 0 0 NONE\nEND\n"s, -1,
         "ERROR ladies.tqf:1: lady's name \"MA...\" holds a NUL byte"},
        {"\0 0 1 1 0 1"s, -1, "ERROR ladies.tqf:1: lady's name \"...\" holds a NUL byte"},
        {"MARIE 8 0 0 0 PIERRE\0X\nEND\n"s, -1,
         "ERROR ladies.tqf:1: MARIE's lover \"PIERRE...\" holds a NUL byte"},
        {"MARIE 8 0 0 0 PIERRE END\0\n"s, 0, ""}, // after the last lady read: never looked at
        {"MARIE 8 0 0 0 PIERRE\nEND\n"s, 0, ""},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        test::the_month().ladynum = 1;
        month_state& state = test::the_month();
        test::temp_dir dir;
        test::write_file(dir / "ladies.tqf", c.content);
        test::enter(dir.path());
        EXPECT_EQ(getladies(state), c.result) << turn_fuzz::shown(c.content);
        EXPECT_EQ(guard.out.str(), "");
        if (c.result == 0) {
            EXPECT_EQ(test::the_month().misses[0].lname, "MARIE");
            EXPECT_EQ(test::the_month().misses[0].suitor, "PIERRE");
            EXPECT_EQ(guard.err.str(), "");
        } else {
            EXPECT_EQ(guard.err.str(), c.message_start + "\n") << turn_fuzz::shown(c.content);
        }
    }
}

// The same finding through the program: the run stops where a short ladies file stops it, and
// the game master's files are left as they were.
TEST(FuzzLadiesNul, TheRunStopsBeforeWritingAnything) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    std::string ladies = test::read_file(dir / "ladies.tqf");
    const std::size_t at = ladies.find("ISABELLE");
    ASSERT_NE(at, std::string::npos);
    ladies[at + 3] = '\0';
    test::write_file(dir / "ladies.tqf", ladies);
    const std::vector<std::string> before = test::list_files(dir.path());

    const test::run_result run = test::run_program(dir.path());
    EXPECT_EQ(run.out, "Getting ladies\nERROR in reading ladies.tqf prog stopped\n");
    EXPECT_EQ(run.status, 255);
    EXPECT_NE(run.err.find("ERROR ladies.tqf:2: lady's name \"ISA...\" holds a NUL byte"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(test::list_files(dir.path()), before);
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), ladies);
}

// Finding: a NUL byte inside a text value of a character file. Written out again (the mistress
// with "%-24s") the value ended at the NUL. Now the reader records a problem on that line.
TEST(FuzzCharacterNul, ANulInATextValueIsAProblemOfItsLine) {
    const struct {
        int value_line;
        const char* label;
    } cases[] = {
        {1, "player"},
        {5, "week 2 order"},
        {21, "mistress"},
        {30, "title"},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        std::vector<text_line> lines =
            turn_fuzz::lines_of(test::character_file(test::sample_character("JEAN_LEROUX")));
        ASSERT_EQ(lines.size(), 30u);
        std::string& text = lines[static_cast<std::size_t>(c.value_line - 1)].text;
        text.insert(2, 1, '\0'); // inside the value, before its comment
        const std::string shown_value = text.substr(0, 2);
        auto [rec, problems, rec_layout] = read_character(lines);
        ASSERT_EQ(problems.size(), 1u) << c.label;
        EXPECT_EQ(problems[0].line, c.value_line);
        EXPECT_EQ(problems[0].what,
                  std::string(c.label) + " \"" + shown_value + "...\" holds a NUL byte");
    }
}

TEST(FuzzCharacterNul, ANulInACommentIsNoProblem) {
    test::state_guard guard;
    std::vector<text_line> lines =
        turn_fuzz::lines_of(test::character_file(test::sample_character("JEAN_LEROUX")));
    lines[20].text += std::string(1, '\0') + "x";
    auto [rec, problems, rec_layout] = read_character(lines);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(rec.mistress, "NONE");
}

// Finding: an exponent of more than six digits (leading zeros) was cut after six of them, so
// 6.5e0000001 read as 6.5 instead of 65.
TEST(FuzzExpertiseExponent, EveryDigitOfTheExponentCounts) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"6.5e0000001", 65.0}, {"6.5E+0000000000001 :Current expertise", 65.0},
        {"25e-0000001", 2.5},  {"1e000000", 1.0},
        {"3.25e1x", 32.5},     {"7e", 7.0}, // no exponent digits: the e is comment
        {"7e+x", 7.0},
    };
    for (const auto& c : cases) {
        const scanned_real number = scan_real(c.text);
        EXPECT_TRUE(number.ok) << c.text;
        EXPECT_DOUBLE_EQ(number.value, c.value) << c.text;
    }
}

TEST(FuzzExpertiseExponent, ALongExponentBeyondTheLimitIsAProblem) {
    test::state_guard guard;
    std::vector<text_line> lines =
        turn_fuzz::lines_of(test::character_file(test::sample_character("JEAN_LEROUX")));
    lines[17].text = "1e0000007 :Current expertise";
    auto [rec, problems, rec_layout] = read_character(lines);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 18);
    EXPECT_EQ(rec.expertise, 0.0f);
}
