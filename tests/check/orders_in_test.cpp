// turn-check on whose orders are in: the letters turn-orders recorded for the month, the
// characters on standing orders, and a warning (an error with --strict) for each player
// character from whom none came.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Whether `text` is `shape` with a digit wherever the shape has a 9 (a time that changes).
bool fits_shape(const std::string& text, const std::string& shape) {
    // The lengths are compared first, so the loop can index `shape` with positions of `text`; a
    // text that is longer or shorter never fits.
    if (text.size() != shape.size()) {
        return false;
    }
    for (std::size_t k = 0; k < text.size(); ++k) {
        const bool digit = text[k] >= '0' && text[k] <= '9';
        // A 9 in the shape takes any digit, so a shape cannot ask for a literal 9. With "99:99",
        // "10:05" fits and "1x:05" does not; the colon has to match itself.
        if (shape[k] == '9' ? !digit : text[k] != shape[k]) {
            return false;
        }
    }
    return true;
}

// `extra` goes in front of the character line, so it has to end with its own newline, as "month:
// APR 1632\n" does. The letter orders weeks 1 and 2 only, which the listing later repeats as
// "(weeks 1 and 2)".
std::string letter_for(int number, const std::string& extra = {}) {
    return extra + "character: " + std::to_string(number) + "\nweek 1: CAR\nweek 2: PRA\n";
}

// The number appears three times: in the file name, in the character's name and in the suggested
// standing list. The text ends with a newline so that several warnings can be joined into one
// expected block.
std::string missing_warning(int number) {
    return strf("char%d.tqf: warning: no letter of orders received for MAR 1632 (CHAR_%d); he "
                "plays the orders his file holds. If he is on standing orders, list him in "
                "campaign.toml: [orders] standing = [%d]\n",
                number, number, number);
}

struct orders_case {
    const char* what;
    std::vector<std::string> letters; // applied with turn-orders, in order
    std::string settings;             // campaign.toml; empty: none
    std::vector<int> missing;         // the player characters warned of
    // The listing's line of each character, after "  charN.tqf CHAR_N: " ("letter" for one
    // letter of weeks 1 and 2 at any time).
    std::vector<std::string> listed;
};

TEST(OrdersIn, ListsTheLettersReceivedAndWarnsOfThoseMissing) {
    const std::string npc = "non-player character, orders by the game master";
    // Characters 1 to 3 are players and 4 is a non-player character, so `listed` has four entries
    // in each case and 4 never appears in `missing`.
    const std::vector<orders_case> cases{
        {"one letter, one on standing orders, one missing",
         {letter_for(1)},
         "[orders]\nstanding = [2]\n",
         {3},
         {"letter", "standing orders", "no orders received", npc}},
        {"every player's letter in",
         {letter_for(1), letter_for(2), letter_for(3)},
         "",
         {},
         {"letter", "letter", "letter", npc}},
        {"a letter for the month after counts for that month only",
         {letter_for(1), letter_for(2), letter_for(3, "month: APR 1632\n")},
         "",
         {3},
         {"letter", "letter", "no orders received", npc}},
        {"a letter refused as late counts for nothing",
         {letter_for(1), letter_for(2), letter_for(3, "month: FEB 1632\n")},
         "",
         {3},
         {"letter", "letter", "no orders received", npc}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        game::write(dir.path(), 3, 1, 2);
        // With empty settings the test writes no campaign.toml and the folder stays as game::write
        // left it.
        if (!c.settings.empty()) {
            test::write_file(dir / "campaign.toml", c.settings);
        }
        // The result of turn-orders is not looked at, because one case sends a letter that is
        // refused. What counts is what turn-check reports afterwards.
        for (const std::string& letter : c.letters) {
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
        }
        // The expected warnings are joined in the order of `missing`, so the output has to give
        // them in that order with nothing between them.
        std::string warnings;
        for (const int number : c.missing) {
            warnings += missing_warning(number);
        }

        const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
        EXPECT_EQ(check.status, 0) << check.err;
        // rfind with position 0 asks whether the output starts with the warnings. An empty block
        // matches any output, so when nobody is missing it is the summary line below that rules
        // out a warning.
        EXPECT_EQ(check.out.rfind(warnings, 0), 0u) << check.out;
        // The newline on each side makes this a whole line: "no errors found, 1 warning" cannot
        // pass for the plain form.
        EXPECT_NE(check.out.find(c.missing.empty()
                                     ? "\nno errors found\n"
                                     : strf("\nno errors found, %zu warning%s\n", c.missing.size(),
                                            c.missing.size() == 1 ? "" : "s")),
                  std::string::npos)
            << check.out;
        // Character 2 is the one on standing orders in the first case. For a letter only the words
        // before its time can be compared; any other state is compared to the end of the line.
        EXPECT_NE(check.out.find("char2.tqf CHAR_2\n  orders: " + (c.listed[1] == "letter"
                                                                       ? std::string("letter of ")
                                                                       : c.listed[1] + "\n")),
                  std::string::npos)
            << check.out;

        // With --strict the output is exactly the warnings and the summary, without the details of
        // each character that the plain run prints. One missing letter is enough for status 1,
        // though the summary still counts 0 errors.
        const test::run_result strict = test::run_program(dir.path(), TURN_CHECK_EXE, {"--strict"});
        EXPECT_EQ(strict.status, c.missing.empty() ? 0 : 1) << strict.out;
        if (!c.missing.empty()) {
            EXPECT_EQ(strict.out,
                      warnings + strf("0 errors and %zu warning%s found (warnings count as "
                                      "errors with --strict)\n",
                                      c.missing.size(), c.missing.size() == 1 ? "" : "s"));
        }

        const test::run_result listing =
            test::run_program(dir.path(), TURN_CHECK_EXE, {"--orders"});
        // Listing alone is no judgement: the status is 0 even when somebody's orders are missing.
        EXPECT_EQ(listing.status, 0) << listing.err;
        const std::vector<std::string> lines = test::string_lines(listing.out);
        ASSERT_GE(lines.size(), 6u) << listing.out;
        EXPECT_EQ(lines[0], "orders for MAR 1632:");
        const std::string one_letter = "letter of 9999-99-99 99:99 UTC (weeks 1 and 2)";
        for (int k = 1; k <= 4; ++k) {
            const std::string head = strf("  char%d.tqf CHAR_%d: ", k, k);
            const std::string& line = lines[static_cast<std::size_t>(k)];
            // This has to stop the test on a mismatch: substr throws if the line is shorter than
            // the head.
            ASSERT_EQ(line.rfind(head, 0), 0u) << line;
            const std::string said = line.substr(head.size());
            // Characters count from 1 and `listed` from 0, so CHAR_3 is compared with listed[2].
            const std::string& want = c.listed[static_cast<std::size_t>(k - 1)];
            if (want == "letter") {
                EXPECT_TRUE(fits_shape(said, one_letter)) << said;
            } else {
                EXPECT_EQ(said, want);
            }
        }
        // Standing orders and the non-player character count as having orders. In the first case
        // four characters are listed and the count is still 1.
        EXPECT_EQ(lines.back(), c.missing.empty()
                                    ? std::string("every character's orders are in")
                                    : strf("%zu character%s without orders", c.missing.size(),
                                           c.missing.size() == 1 ? "" : "s"));
        // Together with --orders, --strict changes the exit status alone; the text stays the same
        // to the letter.
        const test::run_result strict_listing =
            test::run_program(dir.path(), TURN_CHECK_EXE, {"--orders", "--strict"});
        EXPECT_EQ(strict_listing.status, c.missing.empty() ? 0 : 1);
        EXPECT_EQ(strict_listing.out, listing.out);
    }
}

// Before any letter is recorded the check is as it always was; --orders still lists.
TEST(OrdersIn, AFolderWithoutARecordOfOrdersIsCheckedAsBefore) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 2);
    // Run with --strict so that a warning would also show in the exit status.
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE, {"--strict"});
    EXPECT_EQ(check.status, 0);
    EXPECT_EQ(check.out.find("orders"), std::string::npos) << check.out;
    EXPECT_EQ(check.out.find("warning"), std::string::npos) << check.out;
    const test::run_result listing = test::run_program(dir.path(), TURN_CHECK_EXE, {"--orders"});
    EXPECT_EQ(listing.out, "orders for MAR 1632:\n"
                           "  char1.tqf CHAR_1: no orders received\n"
                           "  char2.tqf CHAR_2: no orders received\n"
                           "2 characters without orders\n");
    // Neither of the two runs may leave a record behind in a folder that had none.
    EXPECT_FALSE(fs::exists(dir / "history" / "orders.txt"));
}

// A letter a mail run cut short recorded twice (before the intake knew its id) is listed once,
// and a letter refused is no letter received.
TEST(OrdersIn, ALetterRecordedTwiceIsListedOnceAndARefusedOneNotAtAll) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 2);
    fs::create_directory(dir / "history");
    const std::string letter =
        "received 1632-MAR 1 weeks 1 at 2026-01-01T10:00:00Z applied id <a@x> from p@example.org\n";
    // The first two lines are identical, id included, and count as one letter. Of the two refusals
    // one names character 2 and the other has "-" in place of a number; neither gives character 2
    // a letter, so he is the one counted below.
    test::write_file(dir / "history" / "orders.txt",
                     letter + letter +
                         "refused 1632-MAR 2 at 2026-01-01T10:01:00Z late id <b@x>\n"
                         "refused 1632-MAR - at 2026-01-01T10:02:00Z letter id <c@x>\n");
    const test::run_result listing = test::run_program(dir.path(), TURN_CHECK_EXE, {"--orders"});
    EXPECT_EQ(listing.out, "orders for MAR 1632:\n"
                           "  char1.tqf CHAR_1: letter of 2026-01-01 10:00 UTC (week 1) from "
                           "p@example.org\n"
                           "  char2.tqf CHAR_2: no orders received\n"
                           "1 character without orders\n");
    // Character 2 still lacks orders here, but without --strict that leaves the status at 0.
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_EQ(check.status, 0) << check.out;
}

// A line of the record that is no entry is an error, as turn refuses it.
TEST(OrdersIn, ALineOfTheRecordThatIsNoEntryIsAnError) {
    test::temp_dir dir;
    game::write(dir.path(), 1, 0, 2);
    fs::create_directory(dir / "history");
    test::write_file(dir / "history" / "orders.txt",
                     "# kept by hand\nreceived 1632-MAR 1 weeks 1 at 2026-01-01T10:00:00Z applied\n"
                     "kept 1632-APR 1 letter line 9 x\n");
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, "history/orders.txt:3: a kept line names its value line, \"line 3\" to "
                         "\"line 8\"\n1 error found\n");
    // The same line stops turn itself. There the message goes to the error stream with "ERROR" in
    // front, while turn-check prints it among its findings.
    const test::run_result turn = test::run_program(dir.path());
    EXPECT_NE(turn.status, 0);
    EXPECT_EQ(turn.err.rfind("ERROR history/orders.txt:3: a kept line names its value line", 0), 0u)
        << turn.err;
}

} // namespace

namespace {

// The record of orders is never read or written through a link: turn-orders refuses the letter,
// turn-check reports it, and the file the link leads to stays as it was.
TEST(OrdersIn, ARecordOfOrdersThatIsALinkIsNeverFollowed) {
    test::temp_dir dir;
    test::temp_dir outside;
    game::write(dir.path(), 1, 0, 2);
    fs::create_directory(dir / "history");
    test::write_file(outside / "orders.txt", "# someone else's\n");
    fs::create_symlink(outside / "orders.txt", dir / "history" / "orders.txt");
    // Taken after the link is in place, so the comparison below shows only what turn-orders
    // changed.
    const game::snapshot before = game::take(dir.path());
    const test::run_result run =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter_for(1));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.rfind("ERROR history/orders.txt is a symbolic link; the programs read and "
                            "write nothing in history/ through a link",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("\nNOTE nothing was changed\n"), std::string::npos) << run.err;
    EXPECT_EQ(game::take(dir.path()), before);
    const test::run_result check = test::run_program(dir.path(), TURN_CHECK_EXE);
    // The link ends the check with a message on the error stream, not with a finding in the
    // output.
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err.rfind("ERROR turn-check: history/orders.txt is a symbolic link", 0), 0u)
        << check.err;
    EXPECT_EQ(test::read_file(outside / "orders.txt"), "# someone else's\n");
    // Unchanged contents outside are not enough: a program that replaced the link with a file of
    // its own would also leave them alone, and this line catches that.
    EXPECT_TRUE(fs::is_symlink(dir / "history" / "orders.txt"));
}

} // namespace
