// Vertical tab and form feed are blanks to both readers, as blank and tab are: before a value,
// after it, and as a line of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/charfile.hpp"
#include "data/ladies.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

std::vector<text_line> lines_of(const std::string& content) {
    std::vector<text_line> lines;
    std::string line;
    for (char c : content) {
        if (c == '\n') {
            lines.push_back({line, true});
            line.clear();
        } else {
            line += c;
        }
    }
    return lines;
}

TEST(Blanks, VerticalTabAndFormFeedSeparateInTheCharacterFile) {
    const char_rec written = test::sample_character("PIERRE");
    const std::string plain = test::character_file(written);
    for (const char blank : {'\v', '\f'}) {
        SCOPED_TRACE(static_cast<int>(blank));
        // Each blank of the file becomes this one, every value is preceded by one, and a line of
        // this blank alone is inserted: it holds no value.
        std::string odd(1, blank);
        for (char c : plain) {
            if (c == ' ') {
                odd += blank;
            } else if (c == '\n') {
                odd += std::string("\n") + blank;
            } else {
                odd += c;
            }
        }
        odd = std::string(1, blank) + "\n" + odd;
        auto [got, problems, got_layout] = read_character(lines_of(odd));
        EXPECT_TRUE(problems.empty()) << problems.front().what;
        EXPECT_EQ(got.player, written.player);
        EXPECT_EQ(got.name, written.name);
        EXPECT_EQ(got.week_act, written.week_act);
        EXPECT_EQ(got.sl, written.sl);
        EXPECT_EQ(got.endurance, written.endurance);
        EXPECT_EQ(got.wealth, written.wealth);
        EXPECT_EQ(got.mistress, written.mistress);
        EXPECT_EQ(got.title, written.title);
    }
}

TEST(Blanks, VerticalTabAndFormFeedSeparateInTheLadiesFile) {
    for (const char blank : {'\v', '\f'}) {
        SCOPED_TRACE(static_cast<int>(blank));
        test::state_guard guard;
        const std::string b(1, blank);
        const ladies_read read =
            read_ladies(b + "MARIE" + b + "8" + b + "0" + b + b + "1" + b + "0" + b + "PIERRE" + b +
                            "\n" + b + "\nANNE 3" + b + "1 0 1\n" + b + "NONE" + b + "END\n",
                        2);
        ASSERT_FALSE(read.refused) << read.problems.front().message;
        ASSERT_EQ(read.ladies.size(), 2u);
        EXPECT_EQ(read.ladies[0].lname, "MARIE");
        EXPECT_EQ(read.ladies[0].lady_sl, 8);
        EXPECT_EQ(read.ladies[0].col4, 1);
        EXPECT_EQ(read.ladies[0].suitor, "PIERRE");
        EXPECT_EQ(read.ladies[1].lname, "ANNE");
        EXPECT_EQ(read.ladies[1].no_upkeep, 1);
        EXPECT_EQ(read.ladies[1].extra_sp, 1);
        EXPECT_EQ(read.ladies[1].suitor, "NONE");
        EXPECT_EQ(read.places[1].suitor_line, 4);
        EXPECT_EQ(guard.err.str(), "");
    }
}

} // namespace
