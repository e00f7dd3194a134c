// The month of a letter: named by a month line or the subject, refused with a reply when that
// month is played already, kept aside for a later month and written in when the month before
// it has been played, as if the game master had typed it then.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/letter.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

struct month_case {
    const char* what;
    std::string letter;
    std::string month;   // as words, empty: no month
    std::string problem; // the first problem's text, empty: none
};

TEST(LetterMonth, AMonthLineOrTheSubjectNamesTheMonth) {
    const std::string orders = "character: 3\nweek 1: CAR\n";
    const std::vector<month_case> cases{
        {"no month", orders, "", ""},
        {"a month line", "month: APR 1630\n" + orders, "APR 1630", ""},
        {"a month line in words, after the orders", orders + "Month: April 1630\n", "APR 1630", ""},
        {"a month line as the folder names it", "month: 1630-apr\n" + orders, "APR 1630", ""},
        {"the subject",
         "From: jean@example.org\nSubject: Re: orders for SEPT 1631\n\nDear GM,\n" + orders,
         "SEP 1631", ""},
        {"a month line rather than the subject",
         "Subject: orders for APR 1630\n\nmonth: MAY 1630\n" + orders, "MAY 1630", ""},
        {"a subject without a month", "Subject: my orders\n\n" + orders, "", ""},
        {"a month line that names none", "month: soon\n" + orders, "",
         "\"soon\" names no month; write it as \"month: APR 1630\""},
        {"two month lines", "month: APR 1630\n" + orders + "month: MAY 1630\n", "APR 1630",
         "the letter names two months: MAY 1630 here and APR 1630 on line 1; keep one of them"},
        // A month is three letters of its name at least: a shorter word is another word.
        {"a two-letter word before a year", "month: DE 1634\n" + orders, "",
         "\"DE 1634\" names no month; write it as \"month: APR 1630\""},
        {"a one-letter word before a year", "month: M 1634\n" + orders, "",
         "\"M 1634\" names no month; write it as \"month: APR 1630\""},
        {"a two-letter word before a year in the subject",
         "Subject: mes ordres de 1634\n\n" + orders, "", ""},
        {"three letters of the month's name", "month: DEC 1634\n" + orders, "DEC 1634", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const order_letter letter = read_letter(c.letter);
        EXPECT_EQ(letter.month ? letter.month->month.words() : std::string(), c.month);
        EXPECT_EQ(letter.problems.empty() ? std::string() : letter.problems.front().message,
                  c.problem);
    }
}

// char3 of a folder of three at MAR 1632, his orders DUT.
void write_folder(const fs::path& dir, const std::string& month = "MAR") {
    game::write(dir, 3, 0, 2, month);
}

TEST(LetterMonth, ALetterForAMonthPlayedAlreadyIsRefusedWithAReply) {
    test::temp_dir dir;
    write_folder(dir.path());
    const game::snapshot before = game::take(dir.path());
    const test::run_result run =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {"--reply", "../reply.txt"},
                             "month: FEB 1632\ncharacter: CHAR_3\nweek 1: CAR\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ERROR standard input:1: the letter is for FEB 1632, but CTRL.TQF is at MAR "
                       "1632: that month is played already, so the letter is not applied\n"
                       "NOTE nothing was changed\n");
    EXPECT_EQ(
        test::read_file(dir.path().parent_path() / "reply.txt"),
        "Your letter for CHAR_3 (char3.tqf, player PLAYER_CHAR_3) is for FEB 1632, which has been "
        "played already.\n\n"
        "Nothing was changed: a month once played is not played again for a late letter. "
        "The month being played now is MAR 1632, and the game master plays it with the "
        "orders your character file holds:\n\n"
        "  week 1  DUT\n  week 2  DUT\n  week 3  DUT\n  week 4  DUT\n\n"
        "If you want your letter's orders for MAR 1632, send them again with the line "
        "\"month: MAR 1632\".\n");
    EXPECT_EQ(game::take(dir.path()), before);
    EXPECT_FALSE(fs::exists(dir / "history" / "orders.txt"));
    fs::remove(dir.path().parent_path() / "reply.txt");
}

TEST(LetterMonth, ALetterForALaterMonthIsKeptAndWrittenInWhenTheMonthBeforeEnds) {
    const std::string letter = "Subject: orders APR 1632\n\ncharacter: 3\nweek 1: CAR\n"
                               "week 4: GAM50\n";
    test::temp_dir early;
    write_folder(early.path());
    const game::snapshot before = game::take(early.path());
    const test::run_result kept = test::run_with_input(early.path(), TURN_ORDERS_EXE, {}, letter);
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(
        kept.out,
        "Orders of CHAR_3 (char3.tqf, player PLAYER_CHAR_3) for APR 1632, kept for that month:\n\n"
        "  week 1  CAR\n  week 4  GAM50\n\n"
        "The month being played now is MAR 1632, so your character file does not hold the "
        "orders of APR 1632 yet. The game master keeps them aside and they are written into "
        "your file when the month before APR 1632 has been played; weeks 2 and 3 will hold "
        "the order the new file gives them (regimental duties).\n"
        "They are checked when they are written in; a later letter for APR 1632 replaces "
        "the weeks it gives.\n");
    EXPECT_EQ(kept.err, "NOTE the letter's orders for char3.tqf APR 1632 are kept in "
                        "history/orders.txt; turn writes them in when the month before APR 1632 "
                        "has been played\n");
    // His file is untouched until then.
    game::snapshot now = game::take(early.path());
    EXPECT_EQ(now, before);
    const std::vector<std::string> record =
        test::string_lines(test::read_file(early / "history" / "orders.txt"));
    ASSERT_EQ(record.size(), 4u);
    EXPECT_EQ(record[1].rfind("received 1632-APR 3 weeks 1,4 at ", 0), 0u) << record[1];
    EXPECT_TRUE(record[1].ends_with(" kept")) << record[1];
    EXPECT_EQ(record[2], "kept 1632-APR 3 letter line 4 CAR                     : week#1 actions");
    EXPECT_EQ(record[3], "kept 1632-APR 3 letter line 7 GAM50                   : week#4 actions");

    // The same month played without it, and the letter applied by hand once APR is set.
    test::temp_dir by_hand;
    write_folder(by_hand.path());
    ASSERT_EQ(test::run_program(by_hand.path()).status, 0);
    test::write_file(by_hand / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    ASSERT_EQ(test::run_with_input(by_hand.path(), TURN_ORDERS_EXE, {},
                                   "character: 3\nweek 1: CAR\nweek 4: GAM50\n")
                  .status,
              0);

    const test::run_result played = test::run_program(early.path());
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.err, "NOTE the orders kept for APR 1632 in history/orders.txt are written "
                          "into next month's char3.tqf\n");
    test::write_file(early / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    EXPECT_EQ(test::differences(test::folder_contents(early.path()),
                                test::folder_contents(by_hand.path())),
              std::vector<std::string>{});
    // The letter counts as APR's.
    const test::run_result listing = test::run_program(early.path(), TURN_CHECK_EXE, {"--orders"});
    EXPECT_NE(listing.out.find("  char3.tqf CHAR_3: letter of "), std::string::npos) << listing.out;
}

// A letter is kept for a month at most a year after the one in play; a later month is a year
// mistyped, refused with nothing kept.
TEST(LetterMonth, ALetterAYearAheadIsKeptAndOneAMonthLaterIsRefused) {
    const struct {
        const char* month;
        int status;
        std::string err;
    } cases[] = {
        {"FEB 1633", 0, ""},
        {"MAR 1633", 0, ""},
        {"APR 1633", 2,
         "ERROR standard input:1: the letter is for APR 1633, more than a year after MAR 1632 in "
         "CTRL.TQF; is the year mistyped?\nNOTE nothing was changed\n"},
        {"MAR 1640", 2,
         "ERROR standard input:1: the letter is for MAR 1640, more than a year after MAR 1632 in "
         "CTRL.TQF; is the year mistyped?\nNOTE nothing was changed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.month);
        test::temp_dir dir;
        write_folder(dir.path());
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {},
                                                          std::string("month: ") + c.month +
                                                              "\ncharacter: 3\nweek 1: CAR\n");
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(game::take(dir.path()), before);
        const bool kept = fs::exists(dir / "history" / "orders.txt");
        EXPECT_EQ(kept, c.status == 0);
        if (c.status == 0) {
            EXPECT_NE(run.err.find("are kept in history/orders.txt"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.err);
        }
    }
}

// Show off and spend are kept with the weeks: the file after the month before is the same as
// with the letter applied by hand then.
TEST(LetterMonth, AKeptLetterKeepsShowOffAndSpend) {
    const std::string orders = "character: 3\nweek 2: CAR\nshow off: yes\nspend: 40 for a hat\n";
    test::temp_dir early;
    write_folder(early.path());
    const test::run_result kept =
        test::run_with_input(early.path(), TURN_ORDERS_EXE, {}, "month: APR 1632\n" + orders);
    ASSERT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("show off  yes"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("spend     40 crowns (for a hat)"), std::string::npos) << kept.out;

    test::temp_dir by_hand;
    write_folder(by_hand.path());
    ASSERT_EQ(test::run_program(by_hand.path()).status, 0);
    test::write_file(by_hand / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    ASSERT_EQ(test::run_with_input(by_hand.path(), TURN_ORDERS_EXE, {}, orders).status, 0);

    ASSERT_EQ(test::run_program(early.path()).status, 0);
    test::write_file(early / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    EXPECT_EQ(test::differences(test::folder_contents(early.path()),
                                test::folder_contents(by_hand.path())),
              std::vector<std::string>{});
}

} // namespace

namespace {

// Once a month is played and CTRL.TQF still names it, a letter without a month would go into
// next month's files as that month's orders: refused until the control file is moved on.
TEST(LetterMonth, ALetterWhileCTRLStillNamesAPlayedMonthIsRefused) {
    test::temp_dir dir;
    write_folder(dir.path());
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    const std::string record = test::read_file(dir / "history" / "months.txt");
    for (const std::string& letter :
         {std::string("character: 3\nweek 1: CAR\n"),
          std::string("month: APR 1632\ncharacter: 3\nweek 1: CAR\n")}) {
        SCOPED_TRACE(letter);
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "ERROR CTRL.TQF is at MAR 1632, which has been played in this folder "
                           "already (history/months.txt lists it), so the letter's month cannot "
                           "be told; set CTRL.TQF to the month to be played next, then apply the "
                           "letter\nNOTE nothing was changed\n");
        EXPECT_EQ(game::take(dir.path()), before);
        EXPECT_FALSE(fs::exists(dir / "history" / "orders.txt"));
    }
    EXPECT_EQ(test::read_file(dir / "history" / "months.txt"), record);
}

} // namespace

namespace {

// A control file whose month is no month: the letter is applied as ever, but recorded for no
// month, and one that names its month is refused.
TEST(LetterMonth, ABadMonthInCTRLRecordsNothing) {
    // A month in the wrong case, and a year that is none.
    for (const auto& [mon, year] : {std::pair<std::string, int>{"Mar", 1632}, {"MAR", 0}}) {
        SCOPED_TRACE(mon + " " + std::to_string(year));
        test::temp_dir dir;
        write_folder(dir.path());
        test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2, mon, year));
        const test::run_result plain =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, "character: 3\nweek 1: CAR\n");
        EXPECT_EQ(plain.status, 0) << plain.err; // the wrong month is in another file
        EXPECT_NE(plain.err.find("NOTE the letter is not recorded in history/orders.txt: CTRL.TQF "
                                 "names no month to record it for\n"),
                  std::string::npos)
            << plain.err;
        EXPECT_EQ(plain.out.rfind("Orders of CHAR_3 (char3.tqf, player PLAYER_CHAR_3), as they now "
                                  "stand:\n",
                                  0),
                  0u)
            << plain.out;
        EXPECT_FALSE(fs::exists(dir / "history" / "orders.txt"));
        const game::snapshot before = game::take(dir.path());
        const test::run_result named = test::run_with_input(
            dir.path(), TURN_ORDERS_EXE, {}, "month: APR 1632\ncharacter: 3\nweek 1: CAR\n");
        EXPECT_EQ(named.status, 2);
        EXPECT_EQ(named.err.rfind("ERROR CTRL.TQF names no month and year the letter's APR 1632 "
                                  "can be compared with",
                                  0),
                  0u)
            << named.err;
        EXPECT_EQ(game::take(dir.path()), before);
    }
}

} // namespace

namespace {

// A kept letter with an action that is no action: kept all the same (the game master decides),
// the reply names it and asks for the week again, and the status says it is wrong.
TEST(LetterMonth, AKeptLetterWithAWrongCodeSaysSo) {
    test::temp_dir dir;
    write_folder(dir.path());
    const test::run_result run =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {},
                             "month: APR 1632\ncharacter: 3\nweek 2: CAR:XYZ\nweek 3: PRA\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with(
        "\nThese cannot be played as written:\n"
        "  week 2: action \"XYZ\" does not begin with an action code (DUT, WAR, CAR, CAM, TDY, "
        "TDM, DUL, COU, GAM, BWD or PRA)\n\n"
        "Send corrected orders for week 2 with the line \"month: APR 1632\"; a later letter for "
        "APR 1632 replaces the weeks it gives.\n"))
        << run.out;
    EXPECT_NE(test::read_file(dir / "history" / "orders.txt")
                  .find("kept 1632-APR 3 letter line 5 CAR:XYZ "),
              std::string::npos);
}

} // namespace

namespace {

// A letter applied to next month's file, the month before taken back and played again: the
// letter's orders are back in the file and the letter still counts as received for its month.
TEST(LetterMonth, ALetterSurvivesTheUndoAndReplayOfTheMonthBefore) {
    test::temp_dir dir;
    write_folder(dir.path());
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    ASSERT_EQ(test::run_with_input(dir.path(), TURN_ORDERS_EXE, {},
                                   "character: 3\nweek 1: CAR\nweek 4: GAM50\n")
                  .status,
              0);
    const game::snapshot with_letter = game::take(dir.path());

    const test::run_result undone = test::run_program(dir.path(), TURN_UNDO_EXE);
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(undone.err, "NOTE char3.tqf holds orders typed for 1632-APR; the undo keeps them in "
                          "history/orders.txt, and turn writes them in again when 1632-MAR is "
                          "played again\n");
    test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2, "MAR"));
    const test::run_result again = test::run_program(dir.path());
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.err, "NOTE the orders kept for APR 1632 in history/orders.txt are written into "
                         "next month's char3.tqf (kept by turn-undo)\n");
    test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2, "APR"));
    EXPECT_EQ(game::take(dir.path()), with_letter);

    const test::run_result listing = test::run_program(dir.path(), TURN_CHECK_EXE, {"--orders"});
    const std::vector<std::string> lines = test::string_lines(listing.out);
    ASSERT_EQ(lines.size(), 5u) << listing.out;
    EXPECT_EQ(lines[3].rfind("  char3.tqf CHAR_3: letter of ", 0), 0u) << lines[3];
    EXPECT_TRUE(lines[3].ends_with(" (weeks 1 and 4)")) << lines[3];
}

} // namespace
