// The characters handed to the TOML parser as stand-ins: exactly those its white-space table goes
// wrong for, every one of them turned back unchanged, and nothing else of the text touched.
#include <gtest/gtest.h>

#include <cstdint>

#include "settings/settings.hpp"
#include "settings/stand_ins.hpp"

namespace {

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
    return out;
}

// The parser's table of non-ASCII white space (toml++ 3.3): a first-level index of 0x3FA
// characters a step from U+00A0, a bit mask of the indexes that hold none, three characters
// matched first and two indexes with cases of their own; any other index is "unreachable".
bool table_goes_wrong(char32_t c) {
    if (c < 0xa0 || c > 0xfeff) {
        return false;
    }
    const std::uint64_t index = (static_cast<std::uint64_t>(c) - 0xa0) / 0x3fa;
    if (index >= 64) {
        return true; // the shift of the mask itself goes past its width
    }
    if (((std::uint64_t{1} << index) & 0x7FFFFFFFFFFFF75Eull) != 0) {
        return false;
    }
    if (c == 0xa0 || c == 0x3000 || c == 0xfeff) {
        return false;
    }
    return index != 5 && index != 7;
}

TEST(StandIns, ReplaceExactlyTheCharactersTheParsersTableGoesWrongFor) {
    int replaced = 0;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xd800 && c <= 0xdfff) {
            continue;
        }
        ASSERT_EQ(settings::needs_stand_in(c), table_goes_wrong(c))
            << std::hex << static_cast<unsigned>(c);
        const std::string text = "a" + utf8(c) + "b";
        const std::string safe = settings::with_stand_ins(text);
        if (settings::needs_stand_in(c)) {
            ++replaced;
            ASSERT_EQ(safe, "a" + utf8(settings::stand_in_base + c) + "b")
                << std::hex << static_cast<unsigned>(c);
        } else {
            ASSERT_EQ(safe, text) << std::hex << static_cast<unsigned>(c);
        }
        ASSERT_EQ(settings::without_stand_ins(safe), text) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(settings::line_of_stand_in(text), 0) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_GT(replaced, 1000);
}

TEST(StandIns, LeaveBytesThatAreNoUtf8ForTheParserToRefuse) {
    const std::string cases[] = {
        "\xc3",         // a lead byte at the end
        "\xc3x",        // a lead byte without its continuation
        "\xc1\xa9",     // an overlong form
        "\xe0\x82\xa9", // an overlong three-byte form of U+00A9
        "\xed\xa0\x80", // a surrogate
        "\xa9",         // a continuation byte alone
        "\xef\xb9",     // three bytes cut short
        "\xf3\xb0\x82", // a stand-in cut short
        "\\U000F00G9",  // no escaped stand-in
        "\\U000F0041",  // the escape of a character that has no stand-in
    };
    for (const std::string& text : cases) {
        EXPECT_EQ(settings::with_stand_ins(text), text);
        EXPECT_EQ(settings::without_stand_ins(text), text);
    }
}

TEST(StandIns, TurnBackTheParsersEscapesAndFindStandInsInTheText) {
    EXPECT_EQ(settings::without_stand_ins("saw '\\U000F00E9' and '\\U000FFB26'"),
              "saw '\\u00E9' and '\\uFB26'");
    EXPECT_EQ(settings::line_of_stand_in("a\nb\n" + utf8(settings::stand_in_base + 0xe9)), 3);
    EXPECT_EQ(settings::line_of_stand_in(utf8(settings::stand_in_base + 0x41)), 0)
        << "a private-use character that stands for nothing";
}

// The parser sees the stand-ins wherever the characters stand: the values and messages are as
// the file has them.
TEST(StandIns, TheFileReadsAsWritten) {
    const std::string accents = "\xc3\xa9\xe3\x82\x83\xef\xb9\xbf\xe2\xb1\x9e"; // U+00E9 U+3083
                                                                                // U+FE7F U+2C5E
    settings::read_result result =
        settings::parse_settings("[campaign]\nname = \"" + accents + "\"\n[game_master]\n" +
                                 "address = '''\n" + accents + "\n" + accents + "'''\n");
    ASSERT_TRUE(result.ok()) << settings::problem_text(result.problems.front());
    EXPECT_EQ(result.values.campaign_name, accents);
    EXPECT_EQ(result.values.master_address, accents + "\n" + accents);

    result = settings::parse_settings("[campaign]\nname = \"x\" \xef\xb9\xbf\n");
    ASSERT_EQ(result.problems.size(), 1U);
    EXPECT_EQ(settings::problem_text(result.problems[0]).substr(0, 33),
              "campaign.toml:2: not valid TOML: ");
    EXPECT_NE(result.problems[0].what.find("\xef\xb9\xbf"), std::string::npos)
        << result.problems[0].what;

    result = settings::parse_settings("[campaign]\n\"nam\xc3\xa9\" = \"x\"\n");
    ASSERT_EQ(result.problems.size(), 1U);
    EXPECT_EQ(settings::problem_text(result.problems[0]),
              "campaign.toml:2: unknown key \"nam\xc3\xa9\" in [campaign]; [campaign] takes only "
              "name");

    result = settings::parse_settings("# \xf3\xb0\x83\xa9\n");
    ASSERT_EQ(result.problems.size(), 1U);
    EXPECT_EQ(settings::problem_text(result.problems[0]),
              "campaign.toml:1: holds a character of a private-use plane that this file does not "
              "take");
}

} // namespace
