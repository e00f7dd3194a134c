// The month's data from files no month would write: an expertise at and beyond the reader's
// bounds, a duel log cut short, a character with no file after the month, no control file.
#include <gtest/gtest.h>

#include "report/json_reader.hpp"
#include "report/month_json.hpp"
#include "support/fixture.hpp"

namespace {

// Character `rec`'s file with the expertise line (value line 18) holding `expertise`.
std::string with_expertise(const char_rec& rec, const std::string& expertise) {
    std::vector<std::string> lines = test::string_lines(test::character_file(rec));
    lines.at(17) = expertise + "   :Current expertise";
    return test::joined_lines(lines);
}

TEST(MonthJsonValues, TheExpertiseInHundredthsWhateverTheFileHolds) {
    const struct {
        const char* written;
        long long hundredths;
    } cases[] = {
        {"6.50", 650},
        {"-2.345", -235},
        {"0", 0},
        {"999999.5", 99999950},
        // Beyond the bounds or no number: the reader refuses it, and the value as read is 0.
        {"1e30", 0},
        {"-1e30", 0},
        {"nan", 0},
        {"inf", 0},
    };
    for (const auto& c : cases) {
        month_sources s;
        s.id = {"MAR", 1632};
        s.characters.push_back(
            {true, with_expertise(test::sample_character("A"), c.written), false, {}});
        test::json_node doc;
        std::string why;
        ASSERT_TRUE(test::parse_json(month_json(s), doc, why)) << why;
        const test::json_node& c1 = doc.at("characters").at(0);
        EXPECT_EQ(c1.at("before").at("expertise_hundredths").integer, c.hundredths) << c.written;
        EXPECT_EQ(c1.at("after").what, test::json_node::kind::null);
        // No control file: no count, so no player's character.
        EXPECT_FALSE(c1.at("player_character").boolean);
        EXPECT_EQ(doc.at("counts").at("player_characters").integer, 0);
    }
}

TEST(MonthJsonValues, ADuelLogCutShortTellsNoOutcome) {
    month_sources s;
    s.id = {"APR", 1633};
    s.log = "--------========= ** =======--------\n"
            "Duel on ANNE's doorstep in week#4\n\n"
            "--------======== NEW DUEL ========--------\n"
            "--------======== WEEK #4 ========--------\n\n"
            "A            has a 107% chance to hit/parry\n"
            "B            has a -7% chance to hit/parry\n\n\n"
            "Starting round   1\n"
            "A            misses B\n";
    test::json_node doc;
    std::string why;
    ASSERT_TRUE(test::parse_json(month_json(s), doc, why)) << why;
    ASSERT_EQ(doc.at("duels").items.size(), 1u);
    const test::json_node& d = doc.at("duels").at(0);
    EXPECT_EQ(d.at("week").integer, 4);
    EXPECT_EQ(d.at("occasion").text, "doorstep");
    EXPECT_EQ(d.at("lady").text, "ANNE");
    EXPECT_EQ(d.at("fighters").at(0).at("name").text, "A");
    EXPECT_EQ(d.at("fighters").at(0).at("chance").integer, 107);
    EXPECT_EQ(d.at("fighters").at(1).at("chance").integer, -7);
    EXPECT_EQ(d.at("rounds").integer, 1);
    EXPECT_TRUE(d.at("endurance_after").items.empty());
    EXPECT_EQ(d.at("yielded").what, test::json_node::kind::null);
    EXPECT_EQ(d.at("outcome").what, test::json_node::kind::null);
    EXPECT_EQ(doc.at("month").text, "APR");
    EXPECT_EQ(doc.at("year").integer, 1633);
}

} // namespace
