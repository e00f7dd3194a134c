// turn-undo's words for a file changed since the month wrote it: the line, its old and new text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "history/changed_line.hpp"
#include "support/fixture.hpp"

namespace {

// Checks the message changed_line_text gives for a changed file by comparing its full wording
// against a table of cases. Both sides of a case start from the same thirty-line text, and the new
// one is altered by replacing, adding or cutting lines. One loop runs the table, so a new
// situation needs only a new row.
struct changed_case {
    const char* what;
    std::string name;
    std::string now;
    std::string then;
    bool orders_free;
    std::string text;
};

// Thirty value lines as the month writes a character file.
std::string written() {
    std::string text;
    for (int k = 1; k <= 30; ++k) {
        text += "value" + std::to_string(k) + "   :line " + std::to_string(k) + "\n";
    }
    return text;
}

// n counts from 1 and must name an existing line, since the index is unchecked. Each line is
// rejoined with "\n", so a replacement ending in "\r" yields a CR LF line end.
std::string with_line(const std::string& text, int n, const std::string& line) {
    std::vector<std::string> lines = test::string_lines(text);
    lines[static_cast<std::size_t>(n - 1)] = line;
    std::string joined;
    for (const std::string& each : lines) {
        joined += each + "\n";
    }
    return joined;
}

TEST(ChangedLine, NamesTheLineAndBothTexts) {
    const std::string played = " has changed since 1633-MAR was played";
    // Unlike played, this already ends in ": ", so the row judged whole adds its own.
    const std::string beyond = played + " (beyond the orders of the next month): ";
    const std::string file = written();
    const std::vector<changed_case> cases = {
        {"the wealth changed", "char5.tqf", with_line(file, 20, "99999 :line 20"), file, true,
         "char5.tqf:20:" + beyond + "it was \"value20   :line 20\", it is now \"99999 :line 20\""},
        {"orders typed, then the rank changed", "char5.tqf",
         with_line(with_line(file, 4, "CAR:DUT"), 12, "COLONEL"), file, true,
         "char5.tqf:12:" + beyond + "it was \"value12   :line 12\", it is now \"COLONEL\""},
        {"the orders alone, judged whole", "ladies.tqf", with_line(file, 4, "CAR"), file, false,
         "ladies.tqf:4:" + played + ": it was \"value4   :line 4\", it is now \"CAR\""},
        {"a line end changed", "char5.tqf", with_line(file, 9, "value9   :line 9\r"), file, true,
         "char5.tqf:9:" + beyond + "its line end was LF, it is now CR LF"},
        {"a line added", "char5.tqf", file + "a note\n", file, true,
         "char5.tqf:31:" + beyond +
             "the line \"a note\" was added after the 30 lines the month "
             "wrote"},
        {"the last line gone", "char5.tqf", file.substr(0, file.rfind("value30")), file, true,
         "char5.tqf:30:" + beyond + "the line \"value30   :line 30\" is gone"},
        {"the last three lines gone", "char5.tqf", file.substr(0, file.rfind("value28")), file,
         true,
         "char5.tqf:28:" + beyond + "the line \"value28   :line 28\" and the 2 after it are gone"},
    };
    for (const changed_case& c : cases) {
        EXPECT_EQ(changed_line_text(c.name, c.now, c.then, c.orders_free, played), c.text)
            << c.what;
    }
}

} // namespace
