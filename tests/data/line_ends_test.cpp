// The line ends a character or ladies file is written back with, judged by most of its lines,
// and a second byte-order mark at the start refused with its file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace {

struct ends_case {
    const char* what;
    std::string text;
    bool crlf;
};

TEST(LineEnds, MostOfTheLinesDecideNotTheFirst) {
    const std::vector<ends_case> cases = {
        {"every line CR LF", "a\r\nb\r\nc\r\n", true},
        {"CR LF but the first line", "a\nb\r\nc\r\n", true},
        {"CR LF but a line in the middle", "a\r\nb\nc\r\nd\r\n", true},
        {"LF but the first line", "a\r\nb\nc\n", false},
        {"as many of each", "a\r\nb\nc\r\nd\n", false},
        {"a last line without end is no vote", "a\r\nb\nc", false},
        {"only LF", "a\nb\n", false},
        {"no line end at all", "a", false},
        {"empty", "", false},
    };
    for (const ends_case& c : cases) {
        EXPECT_EQ(mostly_crlf(split_lines(c.text)), c.crlf) << c.what;
    }
}

// The ladies file of a CR LF folder where a lady was typed in with LF alone on top.
TEST(LineEnds, TheLadiesRewriteFollowsMostOfTheLines) {
    const std::vector<ends_case> cases = {
        {"CR LF with an LF first line",
         "MARIE 8 0 0 0 NONE\nANNE 3 0 0 0 NONE\r\nLOUISE 9 0 3 1 NONE\r\nEND\r\n", true},
        {"LF with a CR LF first line",
         "MARIE 8 0 0 0 NONE\r\nANNE 3 0 0 0 NONE\nLOUISE 9 0 3 1 NONE\nEND\n", false},
    };
    for (const ends_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::state_guard guard;
        test::temp_dir dir;
        test::write_file(dir / "ladies.tqf", c.text);
        test::enter(dir.path());
        test::the_month().ladynum = 3;
        test::the_month().game_month = "MAR";
        month_state& state = test::the_month();
        ASSERT_EQ(getladies(state), 0);
        up_ladies(state, test::on_disk());
        const std::vector<text_line> written = split_lines(test::read_file(dir / "ladies.tqf"));
        ASSERT_EQ(written.size(), 4u);
        for (const text_line& line : written) {
            EXPECT_EQ(line.crlf, c.crlf) << line.text;
        }
    }
}

struct mark_case {
    const char* what;
    std::string start; // before the file's first line
    bool refused;
    int line = 1; // the line refused
};

const std::vector<mark_case>& marks() {
    static const std::vector<mark_case> cases = {
        {"no mark", "", false},
        {"one mark", "\xEF\xBB\xBF", false},
        {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBF", true},
        {"three marks", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF", true},
    };
    return cases;
}

const char* const second_mark = "the file starts with a second byte-order mark (it was saved as "
                                "UTF-8 twice); save it again without it";

TEST(LineEnds, ASecondMarkInACharacterFileIsRefusedAtLineOne) {
    // The player's name is the first value line, blanks or blank lines before it or not.
    std::vector<mark_case> cases = marks();
    cases.push_back({"blanks, then a mark", "  \xEF\xBB\xBF", true, 1});
    cases.push_back({"a blank line, then a mark", "\n\xEF\xBB\xBF", true, 2});
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::state_guard guard;
        test::temp_dir dir;
        char_rec rec = test::sample_character("PIERRE");
        test::write_file(dir / "char1.tqf", c.start + test::character_file(rec));
        test::enter(dir.path());
        test::the_month().totnum = 1;
        month_state& state = test::the_month();
        ASSERT_TRUE(read_char_file(state, 1));
        const std::vector<read_problem>& problems = state.inputs.character(0).problems;
        if (c.refused) {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_EQ(problems[0].line, c.line);
            EXPECT_EQ(problems[0].what, second_mark);
        } else {
            EXPECT_TRUE(problems.empty());
            EXPECT_EQ(test::the_month().charlist[0].player, rec.player);
        }
    }
}

TEST(LineEnds, ASecondMarkInTheLadiesFileIsRefusedAtLineOne) {
    // The first lady's name is the first word, blanks before it or not: a mark there would be
    // written back at the start of the file.
    std::vector<mark_case> cases = marks();
    cases.push_back({"a mark, blanks, a second mark", "\xEF\xBB\xBF   \xEF\xBB\xBF", true});
    cases.push_back({"blanks, then a mark", "  \xEF\xBB\xBF", true});
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::state_guard guard;
        test::temp_dir dir;
        test::write_file(dir / "ladies.tqf", c.start + "MARIE 8 0 0 0 NONE\nEND\n");
        test::enter(dir.path());
        test::the_month().ladynum = 1;
        month_state& state = test::the_month();
        if (c.refused) {
            EXPECT_EQ(getladies(state), -1);
            EXPECT_EQ(guard.err.str(), std::string("ERROR ladies.tqf:1: ") + second_mark + "\n");
        } else {
            EXPECT_EQ(getladies(state), 0);
            EXPECT_EQ(test::the_month().misses[0].lname, "MARIE");
        }
    }
}

} // namespace
