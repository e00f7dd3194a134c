// The rulebook's tables are the program's: each marked block of docs/rules.md must be what
// `turn-check --rules` prints for it.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "check/check_run.hpp"
#include "rules/rulebook.hpp"
#include "support/fixture.hpp"

namespace {

// What one pair of marks in a document encloses. The tests compare text whole with a table the
// program prints, and use line to point a failure message at the place in the document.
struct book_block {
    int line = 0; // the line of its begin mark
    // The lines between the marks, each with its line feed, the marks themselves left out.
    std::string text;
};

// The marked blocks of a Markdown text by name; a mark without its partner is an error.
std::map<std::string, book_block> marked_blocks(const std::string& book,
                                                std::vector<std::string>& errors) {
    std::map<std::string, book_block> blocks;
    std::istringstream in(book);
    std::string line;
    // The name of the block being read, empty while outside any block; this is the scanner's whole
    // state.
    std::string open;
    int number = 0;
    const std::string begin = "<!-- tables:begin ";
    const std::string end = "<!-- tables:end ";
    while (std::getline(in, line)) {
        ++number;
        if (line.rfind(begin, 0) == 0) {
            // A begin mark inside an open block is reported, then opens its own block all the
            // same. The unfinished one stays in the map with the lines read so far.
            if (!open.empty()) {
                errors.push_back("line " + std::to_string(number) + ": " + open + " not ended");
            }
            // The 4 is the length of " -->", which must close the line. For "<!-- tables:begin a
            // -->", 23 characters less 18 for the prefix and 4 for the ending leave the 1 of "a".
            open = line.substr(begin.size(), line.size() - begin.size() - 4);
            // This has to be asked before the assignment below, which creates the entry. A
            // repeated name is reported and the later block replaces the earlier.
            if (blocks.count(open) != 0) {
                errors.push_back("line " + std::to_string(number) + ": " + open + " twice");
            }
            blocks[open] = {number, ""};
        } else if (line.rfind(end, 0) == 0) {
            const std::string name = line.substr(end.size(), line.size() - end.size() - 4);
            if (name != open) {
                errors.push_back("line " + std::to_string(number) + ": end of " + name +
                                 " inside " + (open.empty() ? "nothing" : open));
            }
            // Cleared even when the names differ, so one wrong end mark gives one error and the
            // next begin mark starts afresh.
            open.clear();
        } else if (!open.empty()) {
            // getline took the line feed off; it is put back so that the text can equal the
            // printed table exactly.
            blocks[open].text += line + "\n";
        }
    }
    if (!open.empty()) {
        errors.push_back(open + " not ended");
    }
    return blocks;
}

TEST(Rulebook, EveryTableOfTheBookIsWhatTheProgramPrints) {
    const std::string book =
        test::read_file(std::filesystem::path(TURN_SOURCE_DIR) / "docs" / "rules.md");
    std::vector<std::string> errors;
    std::map<std::string, book_block> in_book = marked_blocks(book, errors);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(errors.empty()) << errors.front();

    for (const rulebook_block& block : rulebook_blocks()) {
        const auto found = in_book.find(block.name);
        if (found == in_book.end()) {
            ADD_FAILURE() << "docs/rules.md has no table " << block.name
                          << " (scripts/update-rules fills a pair of marks)";
            continue;
        }
        EXPECT_EQ(found->second.text, block.text)
            << "docs/rules.md:" << found->second.line << ": table " << block.name
            << " differs from the program's; run scripts/update-rules";
        // Matched blocks leave the map, so what remains after the loop are the book's tables that
        // the program does not print. The iterator is invalid from here on.
        in_book.erase(found);
    }
    for (const auto& [name, block] : in_book) {
        ADD_FAILURE() << "docs/rules.md:" << block.line << ": the program has no table " << name;
    }
}

TEST(Rulebook, TheGuidesTablesAreTheProgramsToo) {
    const std::string guide =
        test::read_file(std::filesystem::path(TURN_SOURCE_DIR) / "docs" / "guide.md");
    std::vector<std::string> errors;
    const std::map<std::string, book_block> in_guide = marked_blocks(guide, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The loop below goes over the guide's own blocks and would pass with none, so this table is
    // asked for by name.
    EXPECT_EQ(in_guide.count("new-character"), 1u) << "the guide gives the starting ranges";
    std::map<std::string, std::string> printed;
    for (const rulebook_block& block : rulebook_blocks()) {
        printed[block.name] = block.text;
    }
    // Checked in one direction: a table in the guide must be the program's, but the guide may
    // leave tables out.
    for (const auto& [name, block] : in_guide) {
        const auto found = printed.find(name);
        if (found == printed.end()) {
            ADD_FAILURE() << "docs/guide.md:" << block.line << ": the program has no table "
                          << name;
            continue;
        }
        EXPECT_EQ(block.text, found->second)
            << "docs/guide.md:" << block.line << ": table " << name
            << " differs from the program's; run scripts/update-rules";
    }
}

TEST(Rulebook, MarksThatDoNotPairAreFound) {
    std::vector<std::string> errors;
    marked_blocks("<!-- tables:begin a -->\nx\n<!-- tables:end b -->\n<!-- tables:begin c -->\n",
                  errors);
    EXPECT_EQ(errors, (std::vector<std::string>{"line 3: end of b inside a", "c not ended"}));
}

TEST(Rulebook, TheTablesFollowTheRulesTheMonthIsPlayedWith) {
    // A name the program does not print gives an empty text through operator[], in which no row is
    // found, so a missing table fails its check too.
    std::map<std::string, std::string> blocks;
    for (const rulebook_block& block : rulebook_blocks()) {
        blocks[block.name] = block.text;
    }
    // Rows the rules of the month give for particular characters.
    EXPECT_NE(blocks["rank-pay"].find("| 2 | 10 / 5 | 14 / 6 | 16 / 7 |"), std::string::npos);
    EXPECT_NE(blocks["rank-pay"].find("| 1 | 12 / 6 | 16 / 7 | 18 / 8 | 22 / 9 | 26 / 10 | "
                                      "30 / 11 | 60 / 19 |"),
              std::string::npos);
    EXPECT_NE(blocks["house"].find("| 2 | -4 | (12 - SL) / 2 + 2 | 4 |"), std::string::npos);
    EXPECT_NE(blocks["house-sp"].find("| 1 | 4 | 3 | 3 | 2 | 2 | 1 | 1 | 1 | 0 | 0 | -1 |"),
              std::string::npos);
    EXPECT_NE(blocks["social-level"].find("| 3 | 12 | 3 | 11 |"), std::string::npos);
    EXPECT_NE(blocks["duel-chance"].find("| 6 | 77% | 23% |"), std::string::npos);
    EXPECT_NE(blocks["duel-chance"].find("| 15 | 95% | 5% |"), std::string::npos);
    EXPECT_NE(blocks["courting"].find("| -5 or -4 | 5 | 30.0% | 50.0% | 70.0% | 10.0% |"),
              std::string::npos);
    EXPECT_NE(blocks["toadying"].find("| 9 or 10 | -2 |"), std::string::npos);
    EXPECT_NE(blocks["die"].find("| Chance | 10.0% | 20.0% | 20.0% | 20.0% | 20.0% | 10.0% |"),
              std::string::npos);
    EXPECT_NE(blocks["regiments"].find("| `53F` | 53RD FUSILIERS | 9 | `CPC` |"),
              std::string::npos);
    EXPECT_NE(blocks["clubs"].find("| `NONE` | 0 | 0 | none |"), std::string::npos);
}

TEST(Rulebook, TurnCheckPrintsTheTablesBetweenTheirMarks) {
    test::state_guard guard; // no draws scripted: a roll fails the test
    test::temp_dir dir;      // --rules reads no file, wherever it runs
    test::enter(dir.path());
    EXPECT_EQ(run_check({"--rules"}), 0);
    EXPECT_EQ(guard.out.str(), rulebook_tables_text());
    EXPECT_EQ(guard.err.str(), "");
    EXPECT_TRUE(test::list_files(dir.path()).empty());
    // The header row must follow the begin mark directly, with no blank line between.
    EXPECT_NE(rulebook_tables_text().find("<!-- tables:begin orders -->\n| Order |"),
              std::string::npos);
}

} // namespace
