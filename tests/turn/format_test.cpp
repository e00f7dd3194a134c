// The line formatter keeps a buffer of 256 characters on the stack: lines just below, at and just
// above its size are each written whole, alone and on the sheets that the month writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "support/fixture.hpp"

namespace {

TEST(Format, LinesAroundTheBufferSizeAreWrittenWhole) {
    for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 258u, 1000u}) {
        SCOPED_TRACE(length);
        std::string text;
        for (std::size_t k = 0; k < length; ++k) {
            text += static_cast<char>('a' + k % 26);
        }
        EXPECT_EQ(strf("%s", text.c_str()), text);
        // With a line end, as the sheets write their lines.
        EXPECT_EQ(strf("%s\n", text.c_str()), text + "\n");
        EXPECT_EQ(strf("%-24s:%s", "X", text.c_str()), "X" + std::string(23, ' ') + ":" + text);
    }
}

} // namespace

namespace sheets {

namespace fs = std::filesystem;

// A name of n characters that begins like the old one.
std::string name_of_length(const std::string& old, std::size_t n) {
    return n <= old.size() ? old.substr(0, n) : old + std::string(n - old.size(), 'X');
}

enum class sheet { results, gossip, forecast };

const char* sheet_words(sheet where) {
    return where == sheet::results  ? "results sheet week row"
           : where == sheet::gossip ? "gossip line"
                                    : "turn-check's forecast";
}

struct long_line {
    sheet where;
    std::size_t length; // of the whole line, its line end included
};

// Character 1 of the example campaign (PIERRE_DU_VAL, mistress MARIE) toadies six times in week
// 1; the names of characters 4 and 2 make his week's words as long as each line needs.
TEST(Format, SheetLinesAroundTheBufferSizeAreWrittenWhole) {
    const long_line rows[] = {
        {sheet::results, 255},  {sheet::results, 256},  {sheet::results, 257},
        {sheet::gossip, 255},   {sheet::gossip, 256},   {sheet::gossip, 257},
        {sheet::forecast, 255}, {sheet::forecast, 256}, {sheet::forecast, 257},
    };
    const std::string mistress = "MARIE";
    const std::string acting = "PIERRE_DU_VAL";
    for (const long_line& row : rows) {
        // What the line holds besides the week's words.
        const std::size_t around =
            row.where == sheet::results
                ? std::string("WEEK #1").size() + std::string(" -15        ").size() + 3 + 1
            : row.where == sheet::gossip ? 24 + 2 + 1
                                         : std::string("  week 1: ").size() + 1;
        // Five times the words naming character 4, once those naming character 2.
        const std::size_t fixed = 6 * (std::string("Toadying with  &  ").size() + mistress.size());
        // A name of 12 to 16 characters for character 2, the rest for character 4.
        ASSERT_GT(row.length, around + fixed + 5 * 8 + 12);
        const std::size_t n4 = (row.length - around - fixed - 12) / 5;
        const std::size_t n2 = row.length - around - fixed - 5 * n4;
        const std::string name4 = name_of_length("HENRI_DE_BRISSAC", n4);
        const std::string name2 = name_of_length("ARMAND_DE_ROCHE", n2);
        SCOPED_TRACE(strf("%s, %zu characters: %s, %s", sheet_words(row.where), row.length,
                          name4.c_str(), name2.c_str()));

        test::temp_dir dir;
        test::copy_campaign(dir.path());
        test::edit_value(dir / "char4.tqf", 2, name4);
        test::edit_value(dir / "char2.tqf", 2, name2);
        std::string ladies = test::read_file(dir / "ladies.tqf");
        ladies.replace(ladies.find("HENRI_DE_BRISSAC"), 16, name4);
        test::write_file(dir / "ladies.tqf", ladies);
        test::edit_value(dir / "char1.tqf", 4, "TDM4:TDM4:TDM4:TDM4:TDM4:TDM2");

        std::string words;
        for (const std::string& partner : {name4, name4, name4, name4, name4, name2}) {
            words += "Toadying with " + mistress + " & " + partner + " ";
        }
        std::string found;
        if (row.where == sheet::forecast) {
            const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
            ASSERT_EQ(check.status, 0) << check.out;
            const std::string expected = "  week 1: " + words;
            for (const std::string& line : test::string_lines(check.out)) {
                if (line.starts_with("  week 1: ")) {
                    found = line; // char1.tqf comes first
                    break;
                }
            }
            EXPECT_EQ(found, expected);
        } else {
            const test::run_result run = test::run_program(dir.path());
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            if (row.where == sheet::gossip) {
                const std::string expected =
                    acting + std::string(24 - acting.size(), ' ') + "  " + words;
                for (const std::string& line :
                     test::string_lines(test::read_file(dir / "gossip.MAR"))) {
                    if (line.starts_with(acting)) {
                        found = line; // week 1 comes first
                        break;
                    }
                }
                EXPECT_EQ(found, expected);
            } else {
                for (const std::string& line :
                     test::string_lines(test::read_file(dir / "char1.res"))) {
                    if (line.starts_with("WEEK #1")) {
                        found = line;
                    }
                }
                // The week's cost (his SL 7 and hers 8) and its SP follow the words.
                ASSERT_TRUE(found.starts_with("WEEK #1" + words + " -15        ")) << found;
                const std::string sp = found.substr(("WEEK #1" + words + " -15        ").size());
                EXPECT_EQ(sp.size(), 3u) << found;
                EXPECT_EQ(sp.find_first_not_of(" -0123456789"), std::string::npos) << found;
                EXPECT_NE(sp.find_first_of("0123456789"), std::string::npos) << found;
            }
        }
        EXPECT_EQ(found.size() + 1, row.length) << found;
    }
}

} // namespace sheets
