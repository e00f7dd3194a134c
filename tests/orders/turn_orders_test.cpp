// turn-orders on a tiny game folder: for each letter, the character file and the reply byte for
// byte, every other file and line untouched; every refusal changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "history/month_record.hpp"
#include "orders/orders_run.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Three characters: char1 a plain file; char2 with a blank line before his orders and notes
// after the last value; char3 written with CRLF line ends. Two of them have the same player.
std::string plain_file() {
    // The player's name belongs to this character alone, so a letter may name him by it; "GM", the
    // player of the other two, is what makes the letter "character: gm" ambiguous.
    char_rec rec = test::sample_character("PIERRE_DU_VAL");
    rec.player = "JEAN_MARTIN";
    return test::character_file(rec);
}

std::string blank_line_file() {
    char_rec rec = test::sample_character("ARMAND_DE_ROCHE");
    rec.player = "GM";
    std::string text = test::character_file(rec);
    // The line is spelled just as test::character_file writes it, for it is searched as text; a
    // change of the label there has to be made here too.
    const std::string third = "0                       :Conspicious consumption [1/0]\n";
    text.insert(text.find(third) + third.size(), "\n");
    // Lines after the last value, one of them with an order code in it. The expected files are
    // built from this text, so the notes have to come through a letter byte for byte.
    return text + "Notes: owes 20 crowns to the tailor\nNotes: DUT as ever\n";
}

std::string crlf_file() {
    char_rec rec = test::sample_character("GASTON_LEBLANC");
    rec.player = "GM";
    std::string text;
    for (const char c : test::character_file(rec)) {
        text += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return text;
}

// The 3 given to game::control agrees with the three character files, and the 2 with the ladies
// written. The refusals quote that count, as in "his file number 1 to 3".
void write_folder(const fs::path& dir) {
    test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2));
    test::write_file(dir / "ladies.tqf", game::ladies(2));
    test::write_file(dir / "char1.tqf", plain_file());
    test::write_file(dir / "char2.tqf", blank_line_file());
    test::write_file(dir / "char3.tqf", crlf_file());
}

// The text with physical line n (1-based) replaced, its line end kept.
std::string with_line(std::string text, int n, const std::string& line) {
    std::size_t start = 0;
    // Steps over n - 1 newlines; for n = 1 the loop does not run and start stays 0.
    for (int k = 1; k < n; ++k) {
        start = text.find('\n', start) + 1;
    }
    std::size_t end = text.find('\n', start);
    // Keeps the '\r' of a CRLF file out of the replaced part: in "DUT\r\n" end moves from 4 to 3.
    // On an empty line end equals start, and the character before it belongs to another line or to
    // none, so it is not looked at.
    if (end > start && text[end - 1] == '\r') {
        --end;
    }
    return text.replace(start, end - start, line);
}

// One letter and all that has to come of it. The program is run without arguments, so the letter
// arrives on standard input and the reply leaves on standard output.
struct applied_case {
    const char* what;
    std::string letter;
    // Goes into the name char<number>.tqf when the expected folder is put together.
    int number;           // the character file the letter changes
    std::string file;     // his file afterwards
    std::string reply;    // standard output
    // 0 when the orders pass, with warnings or without; 1 when the check finds errors in them,
    // though the file is written all the same.
    int status;           // exit status
    std::string err = {}; // standard error
};

std::vector<applied_case> applied_cases() {
    // Two rows hold orders that must not be taken: "week 2: CAM" below an attribution and "week 2:
    // WAR" below a signature mark, so both replies say that week 2 keeps its order. Taking a
    // character by a part of his name adds a note on standard error, while his full name, his
    // number, his file name or his player's name adds none. The longest order has 39 characters;
    // it outgrows its column in the file and in the reply, where a blank before the ':' and two
    // blanks before the description still part them.
    return {
        {"named by his name, all four weeks",
         "character: PIERRE_DU_VAL\nweek 1: CAR:GAM50\nweek 2: CAM\nweek 3: DUT\n"
         "week 4: PRA:GAM100\n",
         1,
         with_line(with_line(with_line(with_line(plain_file(), 4,
                                                 "CAR:GAM50               : week#1 actions"),
                                       5, "CAM                     : week#2 actions"),
                             6, "DUT                     : week#3 actions"),
                   7, "PRA:GAM100              : week#4 actions"),
         "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
         "stand:\n"
         "\n"
         "  week 1  CAR:GAM50                 Carousing Gamble 50Cr\n"
         "  week 2  CAM                       Carousing with NONE\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  PRA:GAM100                Weapon Practice Gamble 100Cr\n"
         "\n"
         "The orders pass the check.\n",
         0},
        {"named by his player in words, CRLF, blank lines, two weeks left out, an old letter "
         "quoted below",
         "Character:  jean martin\r\n\r\n  WEEK1: TDY2\r\n\r\n3: BWD\r\nJean\r\n\r\n"
         "On Monday, Jean Martin <jean@example.org> wrote:\r\ncharacter: jean martin\r\n"
         "week 1: DUT\r\nweek 2: CAM\r\n",
         1,
         with_line(with_line(plain_file(), 4, "TDY2                    : week#1 actions"), 6,
                   "BWD                     : week#3 actions"),
         "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
         "stand:\n"
         "\n"
         "  week 1  TDY2                      Toadying with ARMAND_DE_ROCHE\n"
         "  week 2  DUT                       Regimental Duties\n"
         "  week 3  BWD                       Visit Bawdyhouse\n"
         "  week 4  DUT                       Regimental Duties\n"
         "\n"
         "Your letter gives weeks 1 and 3; weeks 2 and 4 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0},
        {"named by his file number, a blank line before his orders",
         "Dear GM,\n\nchar: #2\nweek #2: DUL3\n\nYours: Armand\n", 2,
         with_line(blank_line_file(), 6, "DUL3                    : week#2 actions"),
         "Orders of ARMAND_DE_ROCHE (char2.tqf, player GM) for MAR 1632, as they now stand:\n"
         "\n"
         "  week 1  DUT                       Regimental Duties\n"
         "  week 2  DUL3                      Duel GASTON_LEBLANC\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  DUT                       Regimental Duties\n"
         "\n"
         "Your letter gives week 2; weeks 1, 3 and 4 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0},
        {"named by his file name, a CRLF file, a signature with orders after it",
         "character: char3.tqf\nweek 1: COU_LADY_AA+2\nweek 4: GAM-20\n-- \nweek 2: WAR\n", 3,
         with_line(with_line(crlf_file(), 4, "COU_LADY_AA+2           : week#1 actions"), 7,
                   "GAM-20                  : week#4 actions"),
         "Orders of GASTON_LEBLANC (char3.tqf, player GM) for MAR 1632, as they now stand:\n"
         "\n"
         "  week 1  COU_LADY_AA+2             Courting LADY_AA\n"
         "  week 2  DUT                       Regimental Duties\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  GAM-20                    Gamble -20Cr\n"
         "\n"
         "Your letter gives weeks 1 and 4; weeks 2 and 3 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0},
        {"orders failing the check are written and the reply says which week and why",
         "character: Gaston Leblanc\nweek 2: CAR:XYZ\nweek 3: TDY9\n", 3,
         with_line(with_line(crlf_file(), 5, "CAR:XYZ                 : week#2 actions"), 6,
                   "TDY9                    : week#3 actions"),
         "Orders of GASTON_LEBLANC (char3.tqf, player GM) for MAR 1632, as they now stand:\n"
         "\n"
         "  week 1  DUT                       Regimental Duties\n"
         "  week 2  CAR:XYZ                   cannot be played as written, see below\n"
         "  week 3  TDY9                      cannot be played as written, see below\n"
         "  week 4  DUT                       Regimental Duties\n"
         "\n"
         "Your letter gives weeks 2 and 3; weeks 1 and 4 keep the orders they had.\n"
         "\n"
         "The check finds 2 errors:\n"
         "  char3.tqf:5: week 2 order \"CAR:XYZ\": action \"XYZ\" does not begin with an action "
         "code (DUT, WAR, CAR, CAM, TDY, TDM, DUL, COU, GAM, BWD or PRA)\n"
         "  char3.tqf:6: week 3 order \"TDY9\" names character 9, but there are 3\n"
         "\n"
         "Your orders are written into your character file as they stand, but weeks 2 and 3 are "
         "wrong and the month cannot be played until they are mended: send corrected orders for "
         "weeks 2 and 3.\n",
         1,
         "NOTE char3.tqf is written as the letter gives it, but the check finds 2 errors in it\n"},
        {"the check's warnings are in the reply, and the orders pass",
         "character: PIERRE_DU_VAL\nweek 4: DUL1\n", 1,
         with_line(plain_file(), 7, "DUL1                    : week#4 actions"),
         "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
         "stand:\n"
         "\n"
         "  week 1  DUT                       Regimental Duties\n"
         "  week 2  DUT                       Regimental Duties\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  DUL1                      Duel PIERRE_DU_VAL\n"
         "\n"
         "Your letter gives week 4; weeks 1, 2 and 3 keep the orders they had.\n"
         "\n"
         "The check has 1 warning:\n"
         "  char1.tqf:7: warning: \"DUL1\": a challenge of himself (this is char1.tqf); no duel "
         "is fought, though the sheets print \"Duel\"\n"
         "\n"
         "The orders pass the check; the warnings above are worth a look.\n",
         0},
        {"named by his first name, show off and spend",
         "character: gaston\nweek 1: CAR\nshow off: yes\nspend: 120 crowns for a new coat\n", 3,
         with_line(with_line(with_line(crlf_file(), 3,
                                       "1                       :Conspicious consumption [1/0]"),
                             4, "CAR                     : week#1 actions"),
                   8, "120                     :Purchase .. out of pocket etc: for a new coat"),
         "Orders of GASTON_LEBLANC (char3.tqf, player GM) for MAR 1632, as they now stand:\n"
         "\n"
         "  week 1  CAR                       Carousing\n"
         "  week 2  DUT                       Regimental Duties\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  DUT                       Regimental Duties\n"
         "  show off  yes (conspicuous consumption)\n"
         "  spend     120 crowns (for a new coat)\n"
         "\n"
         "Your letter gives week 1; weeks 2, 3 and 4 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0,
         "NOTE standard input:1: \"gaston\" is taken as char3.tqf GASTON_LEBLANC, the one "
         "character whose name it is a part of\n"},
        {"a part of his name from a later word, no show off, nothing spent",
         "character: du val\nshow off: no\nspend: 0\n", 1,
         with_line(plain_file(), 8, "0                       :Purchase .. out of pocket etc"),
         "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
         "stand:\n"
         "\n"
         "  week 1  DUT                       Regimental Duties\n"
         "  week 2  DUT                       Regimental Duties\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  DUT                       Regimental Duties\n"
         "  show off  no\n"
         "  spend     0 crowns\n"
         "\n"
         "Your letter gives no week; weeks 1, 2, 3 and 4 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0,
         "NOTE standard input:1: \"du val\" is taken as char1.tqf PIERRE_DU_VAL, the one "
         "character whose name it is a part of\n"},
        {"the longest order an order line holds",
         "character: 1\nweek 2: CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD\n", 1,
         with_line(plain_file(), 5, "CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD : week#2 actions"),
         "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
         "stand:\n"
         "\n"
         "  week 1  DUT                       Regimental Duties\n"
         "  week 2  CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD  Carousing Gamble 50Cr Weapon "
         "Practice Visit Bawdyhouse Regimental Duties Carousing Gamble 50Cr Weapon Practice Visit "
         "Bawdyhouse\n"
         "  week 3  DUT                       Regimental Duties\n"
         "  week 4  DUT                       Regimental Duties\n"
         "\n"
         "Your letter gives week 2; weeks 1, 3 and 4 keep the orders they had.\n"
         "\n"
         "The orders pass the check.\n",
         0},
    };
}

// Exact comparison of both streams, the exit status and the folder. A change in the wording of a
// reply or a note shows here first, and has to be made in the table as well.
TEST(turn_orders, WritesTheLettersOrdersAndRepliesByteForByte) {
    for (const applied_case& c : applied_cases()) {
        test::temp_dir dir;
        write_folder(dir.path());
        // The folder as it stands before the run, with one entry replaced: a change to another
        // file of the snapshot, or a file too many, fails the comparison.
        game::snapshot expected = game::take(dir.path());
        expected[strf("char%d.tqf", c.number)] = c.file;
        const test::run_result run =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, c.letter);
        EXPECT_EQ(run.status, c.status) << c.what;
        EXPECT_EQ(run.out, c.reply) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(game::take(dir.path()), expected) << c.what;
    }
}

struct refused_case {
    const char* what;
    std::string letter;
    std::string err;
    // Empty for the rows that are about the letter itself, which then comes on standard input.
    std::vector<std::string> args = {};
    // The lines of the reply to the player that say what is wrong; none: the refusal is the
    // game master's to mend and no reply is written.
    std::vector<std::string> told = {};
};

// The opening that the refusing replies share. A row's told lines have to follow it directly.
const std::string told_head = "Your letter of orders could not be taken, so nothing was changed: "
                              "your character file keeps the orders it had.\n\nWhat stands in "
                              "the way:\n";

// Ends the messages of a refused run. The unknown option is the exception in the table below: its
// message is followed by the usage text instead.
const std::string unchanged = "NOTE nothing was changed\n";

// The names show how far a suggestion goes. "gastn" is nine edits from GASTON_LEBLANC but one from
// its first word, so he is suggested; "Piere du Vall" is two slips from the whole name
// PIERRE_DU_VAL. "PHILIPPE" is near nobody, and the number 4 is not met with a neighbouring
// number; both are told what a valid name looks like instead.
std::vector<refused_case> refused_cases() {
    return {
        {"a player's name that names two characters",
         "character: gm\nweek 1: DUT\n",
         "ERROR standard input:1: \"gm\" names 2 characters: char2.tqf ARMAND_DE_ROCHE, "
         "char3.tqf GASTON_LEBLANC; name him by his name or his file number\n" +
             unchanged,
         {},
         {"  line 1 of your letter: \"gm\" fits 2 characters: ARMAND_DE_ROCHE (char2.tqf) and "
          "GASTON_LEBLANC (char3.tqf); write your character's name, or the number of his file\n"}},
        {"a name of no character, none near it",
         "\n\ncharacter: PHILIPPE\nweek 1: DUT\n",
         "ERROR standard input:3: \"PHILIPPE\" names no character of this folder (a character's "
         "name, his file number 1 to 3, or his player's name)\n" +
             unchanged,
         {},
         {"  line 3 of your letter: \"PHILIPPE\" is no character of this game; write your "
          "character's name as your results sheet gives it, or the number of his file (1 to "
          "3)\n"}},
        {"a name with slips in it gets the nearest",
         "character: Piere du Vall\nweek 1: DUT\n",
         "ERROR standard input:1: \"Piere du Vall\" names no character of this folder (a "
         "character's name, his file number 1 to 3, or his player's name); nearest: "
         "PIERRE_DU_VAL (char1.tqf)\n" +
             unchanged,
         {},
         {"  line 1 of your letter: \"Piere du Vall\" is no character of this game; did you mean "
          "PIERRE_DU_VAL (char1.tqf)?\n"}},
        {"a first name with a slip",
         "character: gastn\nweek 1: DUT\n",
         "ERROR standard input:1: \"gastn\" names no character of this folder (a character's "
         "name, his file number 1 to 3, or his player's name); nearest: GASTON_LEBLANC "
         "(char3.tqf)\n" +
             unchanged,
         {},
         {"  line 1 of your letter: \"gastn\" is no character of this game; did you mean "
          "GASTON_LEBLANC (char3.tqf)?\n"}},
        {"a file number beyond the folder",
         "character: 4\nweek 1: DUT\n",
         "ERROR standard input:1: \"4\" names no character of this folder (a character's name, "
         "his file number 1 to 3, or his player's name)\n" +
             unchanged,
         {},
         {"  line 1 of your letter: \"4\" is no character of this game; write your character's "
          "name as your results sheet gives it, or the number of his file (1 to 3)\n"}},
        {"two characters",
         "character: PIERRE_DU_VAL\nweek 1: DUT\ncharacter: 3\n",
         "ERROR standard input:3: \"3\" names char3.tqf GASTON_LEBLANC, but line 1 names "
         "char1.tqf PIERRE_DU_VAL; a letter is for one character\n" +
             unchanged,
         {},
         {"  line 3 of your letter: \"3\" names GASTON_LEBLANC, but line 1 names PIERRE_DU_VAL; "
          "a letter is for one character, so send one letter for each\n"}},
        {"an order too long for its line",
         "character: 1\nweek 1: DUT\nweek 3: CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD:\n",
         "ERROR standard input:3: week 3 order \"CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD:\" is 40 "
         "characters long, but an order line holds 39; give the week fewer actions\n" +
             unchanged,
         {},
         {"  line 3 of your letter: week 3 order \"CAR:GAM50:PRA:BWD:DUT:CAR:GAM50:PRA:BWD:\" is "
          "40 characters long, but an order line holds 39; give the week fewer actions\n"}},
        {"several faults of the letter at once",
         "character: 1\nweek 2: CAR GAM\nweek 6: DUT\nspend: 100000\n",
         "ERROR standard input:2: week 2 order \"CAR GAM\" has a blank in it; an order is one "
         "word, its actions joined by ':' (such as CAR:GAM50)\n"
         "ERROR standard input:3: \"week 6\" is no week of the month; the weeks are week 1 to "
         "week 4\n"
         "ERROR standard input:4: \"spend: 100000\" is more than a month's purchases may be "
         "(99999 crowns at most)\n" +
             unchanged,
         {},
         {"  line 2 of your letter: week 2 order \"CAR GAM\" has a blank in it; an order is one "
          "word, its actions joined by ':' (such as CAR:GAM50)\n"
          "  line 3 of your letter: \"week 6\" is no week of the month; the weeks are week 1 to "
          "week 4\n"
          "  line 4 of your letter: \"spend: 100000\" is more than a month's purchases may be "
          "(99999 crowns at most)\n"}},
        {"a letter whose orders are all quoted",
         "Same as last month.\n\nOn Monday, Jean wrote:\n> character: 1\n> week 1: CAR\n",
         "ERROR standard input: the letter holds no lines of orders; they read \"character: "
         "PIERRE_DU_VAL\" (his name, his file number or his player's name) and \"week 1: DUT\" "
         "to \"week 4: DUT\"; those on line 4 and below are quoted from an earlier letter, and "
         "quoted text is never read as orders\n" +
             unchanged,
         {},
         {"  your letter: the letter holds no lines of orders; they read \"character: "
          "PIERRE_DU_VAL\" (his name, his file number or his player's name) and \"week 1: DUT\" "
          "to \"week 4: DUT\"; those on line 4 and below are quoted from an earlier letter, and "
          "quoted text is never read as orders\n"}},

        {"a letter file that is not there",
         "",
         "ERROR the letter nowhere.txt is not found\n" + unchanged,
         {"nowhere.txt"}},
        {"an unknown option",
         "character: 1\nweek 1: DUT\n",
         std::string("ERROR turn-orders: unknown option \"--dry-run\"\n") + orders_usage,
         {"--dry-run"}},
        {"a reply over a game file",
         "character: 1\nweek 1: DUT\n",
         "ERROR the reply file ladies.tqf is a name the game keeps for its own files (its game "
         "files, settings, roster, sheets and lists, outbox/ or history/); choose another name\n" +
             unchanged,
         {"--reply", "ladies.tqf"}},
    };
}

// Each row gets a folder of its own, which must be the same after the run as before it, and status
// 2 whether the player or the game master is to mend the matter.
TEST(turn_orders, RefusesChangingNothing) {
    for (const refused_case& c : refused_cases()) {
        test::temp_dir dir;
        write_folder(dir.path());
        const game::snapshot before = game::take(dir.path());
        const test::run_result run =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, c.args, c.letter);
        EXPECT_EQ(run.status, 2) << c.what;
        // Without told lines there must be no reply at all; an opening without reasons would fail
        // here.
        if (c.told.empty()) {
            EXPECT_EQ(run.out, "") << c.what;
        } else {
            // Only the front of the reply is compared, the opening and then the reasons. What the
            // reply says after them is left open by this test.
            EXPECT_EQ(run.out.substr(0, told_head.size()), told_head) << c.what;
            // The reasons are joined in the order of the letter's lines, so a reply that gives
            // them in another order fails.
            std::string lines;
            for (const std::string& line : c.told) {
                lines += line;
            }
            EXPECT_EQ(run.out.substr(told_head.size(), lines.size()), lines) << c.what;
        }
        EXPECT_EQ(run.err, c.err) << c.what;
        EXPECT_EQ(game::take(dir.path()), before) << c.what;
    }
}

// Two states of a folder that forbid a letter: a lock held by a running program, and a record of a
// month that did not finish. The letter itself is good, so the refusals can come from the folder
// only.
TEST(turn_orders, RefusesAFolderWhoseMonthIsBeingPlayed) {
    test::temp_dir dir;
    write_folder(dir.path());
    const game::snapshot before = game::take(dir.path());
    const std::string letter = "character: 1\nweek 1: CAR\n";
    {
        test::state_guard guard;
        // take_folder_lock is given no path and locks the folder the process stands in, so the
        // test has to enter it first.
        test::enter(dir.path());
        std::string why;
        // An assertion and not an expectation: without the lock the program would take the letter,
        // and the checks below would judge a different run.
        ASSERT_TRUE(take_folder_lock(why)) << why;
        // A second process, run while this one holds the lock, as it would be with two programs
        // started in one folder.
        const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
        // Released before the second half, which would otherwise be refused because of the lock
        // and not because of the record.
        release_folder_lock();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "ERROR another turn (or turn-orders or turn-undo) is working in this folder now "
                  "(history/lock is held); wait for it to finish and run again\n" +
                      unchanged);
        EXPECT_EQ(game::take(dir.path()), before);
    }
    // A month cut short while its files were put in place: turn must put the folder back first.
    month_record cut;
    // The month is quoted in the message, so the expected text below depends on it.
    cut.month = "MAR 1632";
    // The state of a month whose files were being put in place when it stopped. The folder may
    // then hold files of two months, and a letter written into it could be lost when turn puts the
    // old ones back.
    cut.state = record_state::committing;
    test::write_file(dir / "history" / "month.txt", record_text(cut));
    const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "ERROR history/month.txt says the month MAR 1632 was cut short in this "
                       "folder; run turn first, which puts the folder back, then apply the "
                       "letter\n" +
                           unchanged);
    // Equal to the snapshot taken before history/month.txt was written, so game::take does not
    // cover history/. Tests that have to watch that folder use test::names_below instead.
    EXPECT_EQ(game::take(dir.path()), before);
}

// The letter and the reply lie in a folder apart from the game's. With --reply standard output
// stays empty, and the file holds the text that would have been printed there.
TEST(turn_orders, WritesTheReplyToAFileAndReadsTheLetterFromOne) {
    test::temp_dir dir;
    test::temp_dir mail;
    write_folder(dir.path());
    test::write_file(mail / "letter.txt", "character: ARMAND_DE_ROCHE\nweek 4: CAM\n");
    // The option and its value come first and the letter's path last; standard input is empty, so
    // orders can only come from the file.
    const test::run_result run = test::run_with_input(
        dir.path(), TURN_ORDERS_EXE,
        {"--reply", (mail / "reply.txt").string(), (mail / "letter.txt").string()}, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::read_file(mail / "reply.txt"),
              "Orders of ARMAND_DE_ROCHE (char2.tqf, player GM) for MAR 1632, as they now stand:\n"
              "\n"
              "  week 1  DUT                       Regimental Duties\n"
              "  week 2  DUT                       Regimental Duties\n"
              "  week 3  DUT                       Regimental Duties\n"
              "  week 4  CAM                       Carousing with NONE\n"
              "\n"
              "Your letter gives week 4; weeks 1, 2 and 3 keep the orders they had.\n"
              "\n"
              "The orders pass the check.\n");
    EXPECT_EQ(test::read_file(dir / "char2.tqf"),
              with_line(blank_line_file(), 8, "CAM                     : week#4 actions"));
}

// The message repeats the path as it was typed, not the file it leads to, so the caller passes the
// argument unchanged.
std::string not_the_games(const std::string& reply) {
    return "ERROR the reply file " + reply +
           " is a name the game keeps for its own files (its game files, settings, roster, sheets "
           "and lists, outbox/ or history/); choose another name\n" +
           unchanged;
}

// The names of the game's own files and of its record under history/, in several spellings. The
// letter is a good one, so writing it and only then refusing the reply would show as a change of
// char1.tqf.
TEST(turn_orders, NeverWritesTheReplyOverTheGamesNames) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    // Some of these files exist and others do not, such as ladies.MAR, char1.FEB or mar.lis: the
    // pattern of the name is enough for a refusal. A folder in front does not help, as
    // "replies/CTRL.TQF" shows, and a backslash counts as a separator, as "history\reply.txt"
    // shows.
    const std::vector<std::string> names = {
        "history/reply.txt", "./history/../history/reply.txt", "history\\reply.txt", "history",
        "CTRL.TQF", "ladies.tqf", "ladies.MAR", "char1.tqf", "char2.upd", "char3.res", "char1.FEB",
        "gossip.MAR", "mar.lis", "duels.tqf", "replies/CTRL.TQF",
        // The record reached from outside the folder, or back into it.
        (root / "paris" / "history" / "reply.txt").string(), "../paris/history/reply.txt",
        "replies/../../paris/history/reply.txt"};
    for (const std::string& reply : names) {
        SCOPED_TRACE(reply);
        // Starting over for each name keeps a reply written by mistake in one row from being part
        // of the state the next row compares with.
        fs::remove_all(dir);
        // Makes the game folder and history/ in one call. Both have to stand for the paths that go
        // through history/ and back out of it.
        fs::create_directories(dir / "history");
        fs::create_directory(dir / "replies");
        write_folder(dir);
        // Some of the names stand already, as they do after a month.
        test::write_file(dir / "char3.res", "the results sheet\n");
        test::write_file(dir / "gossip.MAR", "the gossip\n");
        test::write_file(dir / "history" / "months.txt", "# the record\n");
        // Taken from root, since some of the paths leave the game folder, and by names_below,
        // which sees history/ where game::take does not.
        const auto before = test::names_below(root.path());
        const test::run_result run = test::run_with_input(dir, TURN_ORDERS_EXE, {"--reply", reply},
                                                          "character: 1\nweek 1: CAR\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, not_the_games(reply));
        EXPECT_EQ(test::names_below(root.path()), before);
    }
}

// A link may be the reply's own name or a folder anywhere on the way to it; both are refused, and
// nothing may change in the game folder or in the folder the link leads to.
TEST(turn_orders, NeverWritesTheReplyThroughALink) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    const fs::path mail = root / "mail";
    // The second row links to a file that does not exist. Opening such a link for writing would
    // create mail/nowhere.txt, so a test for an existing target is not enough to notice it.
    const struct {
        std::string reply;
        std::string link; // the link the message names
        std::function<void()> plant;
    } cases[] = {
        {"reply.txt", "reply.txt",
         [&] { fs::create_symlink(mail / "reply.txt", dir / "reply.txt"); }},
        {"reply.txt", "reply.txt",
         [&] { fs::create_symlink(mail / "nowhere.txt", dir / "reply.txt"); }},
        {"out/reply.txt", "out", [&] { fs::create_directory_symlink(mail, dir / "out"); }},
        {"out/jean/reply.txt", "out",
         [&] {
             // Makes the path lead somewhere real, with the link two steps above the reply's name:
             // looking at the last folder alone would not find it.
             fs::create_directory(mail / "jean");
             fs::create_directory_symlink(mail, dir / "out");
         }},
        {"replies/out/reply.txt", "replies/out",
         [&] {
             // Here the link is not the first part of the path, and the message has to name the
             // path up to it, "replies/out".
             fs::create_directory(dir / "replies");
             fs::create_directory_symlink(mail, dir / "replies" / "out");
         }},
        {(root / "paris" / "out" / "reply.txt").string(), (root / "paris" / "out").string(),
         [&] { fs::create_directory_symlink(mail, dir / "out"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Removing the game folder takes a link planted in it away without following it; mail/ is
        // emptied by a call of its own.
        fs::remove_all(dir);
        fs::remove_all(mail);
        fs::create_directory(dir);
        fs::create_directory(mail);
        write_folder(dir);
        // Gives the links something to overwrite: a reply written through one would show as a
        // change of this file.
        test::write_file(mail / "reply.txt", "the last reply\n");
        // Called after the folders and the old reply are written and before the listing, so the
        // link is part of the state that must stay.
        c.plant();
        const auto before = test::names_below(root.path());
        const test::run_result run = test::run_with_input(
            dir, TURN_ORDERS_EXE, {"--reply", c.reply}, "character: 1\nweek 1: CAR\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Where the link is the reply's own name the message says that it is a link; otherwise it
        // names the folder that is one. "out/jean/reply.txt" is thus reported as reached through
        // "out". For an absolute path the link is given by its absolute path too.
        EXPECT_EQ(run.err,
                  (c.link == c.reply ? "ERROR the reply file " + c.reply + " is a symbolic link"
                                     : "ERROR the reply file " + c.reply +
                                           " is reached through the symbolic link " + c.link) +
                      "; the reply is written to a plain name, never through a link\n" + unchanged);
        EXPECT_EQ(test::names_below(root.path()), before);
    }
}

TEST(turn_orders, WritesTheReplyToANewFileOrOverAPlainOne) {
    const std::string letter = "character: 1\nweek 1: CAR\n";
    for (const std::string reply :
         {"reply.txt", "replies/jean.txt", "char1.txt", "history.txt", "replies/../jean.txt"}) {
        SCOPED_TRACE(reply);
        // Once with no file of that name and once with an old reply in its place, which has to be
        // replaced and not added to.
        for (const bool standing : {false, true}) {
            test::temp_dir dir;
            write_folder(dir.path());
            // Made for the names that lead through replies/, including the one that leaves it
            // again.
            fs::create_directory(dir / "replies");
            if (standing) {
                test::write_file(dir / reply, "last month's reply\n");
            }
            const test::run_result run =
                test::run_with_input(dir.path(), TURN_ORDERS_EXE, {"--reply", reply}, letter);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            // The expected text comes from a second run without --reply. The same letter sets the
            // same week to the same order, so applying it twice changes neither the character file
            // nor the reply.
            EXPECT_EQ(test::read_file(dir / reply),
                      test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter).out);
            EXPECT_EQ(test::read_file(dir / "char1.tqf"),
                      with_line(plain_file(), 4, "CAR                     : week#1 actions"));
        }
    }
}

// A letter of padding: the orders, then blank lines up to `size` bytes.
std::string letter_of_size(std::size_t size) {
    // These two lines take 25 bytes; a smaller size would cut into the orders instead of padding
    // them.
    std::string letter = "character: 1\nweek 1: CAR\n";
    letter.resize(size, '\n');
    return letter;
}

// 1024 times 1024, the limit that the refusal quotes in bytes.
constexpr std::size_t mib = 1048576;

// The letter comes once from a file and once from standard input, as the limit holds for both. The
// sizes are the limit itself, one byte more, and three times as much.
TEST(turn_orders, RefusesALetterLargerThanOneMebibyte) {
    for (const bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "a file" : "standard input");
        for (const std::size_t size : {mib, mib + 1, 3 * mib}) {
            SCOPED_TRACE(size);
            test::temp_dir dir;
            test::temp_dir mail;
            write_folder(dir.path());
            // Written in both rounds, but named on the command line only in the round that reads
            // from a file.
            test::write_file(mail / "letter.txt", letter_of_size(size));
            const game::snapshot before = game::take(dir.path());
            const test::run_result run =
                from_file
                    ? test::run_with_input(dir.path(), TURN_ORDERS_EXE,
                                           {(mail / "letter.txt").string()}, "")
                    : test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter_of_size(size));
            // The limit belongs to the sizes that are taken: with exactly 1048576 bytes the orders
            // are applied, and the blank lines after them do no harm.
            if (size == mib) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(test::read_file(dir / "char1.tqf"),
                          with_line(plain_file(), 4, "CAR                     : week#1 actions"));
                continue;
            }
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "ERROR the letter " +
                                   (from_file ? (mail / "letter.txt").string()
                                              : std::string("on standard input")) +
                                   " is larger than 1048576 bytes (1 MiB); a letter of orders is "
                                   "a few lines, so this is not one\n" +
                                   unchanged);
            EXPECT_EQ(game::take(dir.path()), before);
            // The size is judged before anything is made in the game folder: not even the folder
            // that holds the lock may be left behind.
            EXPECT_FALSE(fs::exists(dir / "history"));
        }
    }
}

// Standard input of 8 MiB of blank lines, as a long paste, counting what is taken from it.
class long_input : public std::streambuf {
  public:
    // Counts in blocks of 4096 bytes as they are handed over, not in characters the reader has
    // used.
    std::size_t served = 0;

  protected:
    // The stream calls this when the last block is used up. It offers the next one, or the end of
    // the input once 8 MiB are served, so even a reader without a limit would come to an end and
    // fail the test by its count.
    int_type underflow() override {
        if (served >= 8 * mib) {
            return traits_type::eof();
        }
        buffer_.assign(4096, '\n');
        served += buffer_.size();
        // Offers the whole block and starts at its first character. That character is returned but
        // not consumed, as underflow requires, so the reader still finds 4096 of them.
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(buffer_[0]);
    }

  private:
    // Holds the bytes the stream's pointers refer to, so it has to live as long as the reading
    // goes on and may change only in underflow.
    std::string buffer_;
};

// A refusal alone would not show how much was read before it, so this test counts what the reader
// takes from the input.
TEST(turn_orders, ReadsStandardInputNoFurtherThanTheLimit) {
    test::temp_dir dir;
    write_folder(dir.path());
    const game::snapshot before = game::take(dir.path());
    // Declared before the stream that uses it, since an istream does not own its buffer and must
    // not outlive it.
    long_input source;
    std::istream input(&source);
    int status = 0;
    {
        test::state_guard guard;
        test::enter(dir.path());
        // Called in this process and not as a program, because only so can the test hand over its
        // own stream and see what was taken.
        status = run_orders({}, input);
    }
    EXPECT_EQ(status, orders_refused);
    // One byte beyond the limit has to be read to know that the letter is too large. The first 256
    // blocks are exactly 1 MiB, so the reader needs block 257 and no more: with blocks of 4096
    // bytes the two bounds leave 1052672 as the only count that passes.
    EXPECT_GT(source.served, mib);
    EXPECT_LE(source.served, mib + 4096);
    EXPECT_EQ(game::take(dir.path()), before);
}

// Each line of the text with "> " before it, as a mail program quotes it.
std::string quoted(const std::string& text) {
    std::string quote = "> ";
    for (std::size_t n = 0; n < text.size(); ++n) {
        quote += text[n];
        // The newline that ends the text starts no further line: "a\nb\n" becomes "> a\n> b\n",
        // without a lone "> " at the end.
        if (text[n] == '\n' && n + 1 < text.size()) {
            quote += "> ";
        }
    }
    return quote;
}

// The first letter's week 2 fails the check but is written, which is why its status is 1 and the
// file needs a second letter. The quoted reply lists the old orders week by week; if its lines
// were read, week 2 would get CAM:XYZ back.
TEST(turn_orders, ALaterLetterReplacesAnEarlierOneAndTheQuotedReplyIsNoOrder) {
    test::temp_dir dir;
    write_folder(dir.path());
    const test::run_result first = test::run_with_input(
        dir.path(), TURN_ORDERS_EXE, {}, "character: 1\nweek 1: CAR\nweek 2: CAM:XYZ\n");
    // Asserted, since the letters below are made from this run's reply.
    ASSERT_EQ(first.status, 1) << first.err;
    // The player answers the reply, above it and below it.
    for (const std::string& letter :
         {"character: 1\nweek 2: BWD\n\nOn Monday the GM wrote:\n" + quoted(first.out),
          "On Monday the GM wrote:\n" + quoted(first.out) + "\ncharacter: 1\nweek 2: BWD\n"}) {
        // Both letters go to the same folder one after the other. The second finds week 2 mended
        // already and has to leave the same file.
        const test::run_result again =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
        EXPECT_EQ(again.status, 0) << letter << again.err;
        // Week 1 still has the order of the first letter, because the later ones give week 2 only.
        EXPECT_EQ(test::read_file(dir / "char1.tqf"),
                  with_line(with_line(plain_file(), 4, "CAR                     : week#1 actions"),
                            5, "BWD                     : week#2 actions"));
    }
}

// The letter can be applied even when the check cannot judge it. The reply then promises nothing
// about the orders, and the notes on standard error send the game master to turn-check.
TEST(turn_orders, WritesWhenTheFolderCannotBeCheckedAndSaysSo) {
    test::temp_dir dir;
    write_folder(dir.path());
    // Spoils a file that the letter does not touch but that the check needs before it can judge
    // the character files.
    test::write_file(dir / "ladies.tqf", "END\n");
    const test::run_result run =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, "character: 1\nweek 1: CAR\n");
    // The same status as for orders with errors in them, though here they were not judged: 1 says
    // that the file is written and somebody has to look at it.
    EXPECT_EQ(run.status, 1);
    // The week lines carry the bare orders, with no description beside them and no verdict below,
    // unlike the replies of a folder that can be checked.
    EXPECT_EQ(run.out,
              "Orders of PIERRE_DU_VAL (char1.tqf, player JEAN_MARTIN) for MAR 1632, as they now "
              "stand:\n"
              "\n"
              "  week 1  CAR\n"
              "  week 2  DUT\n"
              "  week 3  DUT\n"
              "  week 4  DUT\n"
              "\n"
              "Your letter gives week 1; weeks 2, 3 and 4 keep the orders they had.\n"
              "\n"
              "The orders are written into your character file, but the game's files "
              "cannot be checked just now; the game master will check them before the "
              "month is played.\n");
    EXPECT_EQ(run.err, "NOTE char1.tqf is written, but the folder cannot be checked now (the "
                       "character files can be checked once ladies.tqf is mended); run "
                       "turn-check\n"
                       "NOTE the check finds 1 problem in other files of the folder; run "
                       "turn-check\n");
    EXPECT_EQ(test::read_file(dir / "char1.tqf"),
              with_line(plain_file(), 4, "CAR                     : week#1 actions"));
}

// A file that is replaced by a new one would get the mode new files get, so the old mode has to be
// carried over to it.
TEST(turn_orders, KeepsTheFilesMode) {
    test::temp_dir dir;
    write_folder(dir.path());
    fs::permissions(dir / "char1.tqf",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Asserted so that the mode is compared on a file the letter has really changed.
    ASSERT_EQ(
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, "character: 1\nweek 1: CAR\n").status,
        0);
    EXPECT_EQ(fs::status(dir / "char1.tqf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // No new text may be left lying under this name once it has taken the place of the character
    // file.
    EXPECT_FALSE(fs::exists(dir / "history" / "char1.tqf.new"));
}

// The check after the writing judges the files read before it: the control file and each
// character file are opened once, and the reply still words the new orders and what the check
// finds in them.
TEST(turn_orders, ReadsEachCharacterFileOnce) {
    test::temp_dir dir;
    write_folder(dir.path());
    // One order that fails the check and one that passes, so the reply shows that the check judged
    // the new text although the file was not opened again for it.
    std::istringstream letter("character: 2\nweek 1: TDY7\nweek 2: CAR\n");
    std::vector<std::string> trace;
    int status = 0;
    std::string reply;
    {
        test::state_guard guard;
        test::enter(dir.path());
        // The trace is kept in a local vector, and disk holds only a pointer to it, so it is
        // switched off again right after the run.
        disk::set_trace(&trace);
        status = run_orders({}, letter);
        disk::set_trace(nullptr);
        // Read while the guard still stands, since it is the guard that holds the captured output.
        reply = guard.out.str();
    }
    EXPECT_EQ(status, orders_wrong);
    EXPECT_NE(reply.find("  week 1  TDY7"), std::string::npos) << reply;
    EXPECT_NE(reply.find("  week 2  CAR"), std::string::npos) << reply;
    EXPECT_NE(reply.find("char2.tqf:5: week 1 order \"TDY7\" names character 7, but there are 3"),
              std::string::npos)
        << reply;
    std::string opened;
    // Keeps only the openings of the control file and the character files, in their order; other
    // calls are dropped. A file opened a second time would add a line and fail the comparison.
    for (const std::string& call : trace) {
        opened += call.starts_with("open char") || call.starts_with("open CTRL") ? call + "\n" : "";
    }
    EXPECT_EQ(opened, "open CTRL.TQF\nopen char1.tqf\nopen char2.tqf\nopen char3.tqf\n");
}

// CTRL.TQF stands (the lock found it) but its reading fails: turn-orders refuses, naming the
// file and the error, and changes nothing; it never takes the failed read for a control file
// with no characters.
TEST(turn_orders, RefusesWhenCTRLTQFCannotBeRead) {
    const std::string letter = "character: 1\nweek 1: CAR\n";
    std::vector<std::string> trace;
    {
        // A first run without a fault, in a folder of its own, records the calls in order, so that
        // the place of the read to be broken is looked up and not written down as a number.
        test::temp_dir clean;
        write_folder(clean.path());
        test::state_guard guard;
        test::enter(clean.path());
        std::istringstream in(letter);
        disk::set_trace(&trace);
        // The run has to succeed: only then does the trace go on to the character files, which the
        // search below starts from.
        EXPECT_EQ(run_orders({}, in), orders_written) << guard.err.str();
        disk::set_trace(nullptr);
    }
    // The read of CTRL.TQF the run judges the folder by: the last one before the character files.
    const auto first_character = std::find(trace.begin(), trace.end(), "open char1.tqf");
    ASSERT_NE(first_character, trace.end());
    // Searches backwards from the call just before the first character file is opened, so an
    // earlier read of CTRL.TQF, such as one for the lock, is passed over.
    const auto read =
        std::find(std::make_reverse_iterator(first_character), trace.rend(), "read CTRL.TQF");
    ASSERT_NE(read, trace.rend());
    // Turns the position into a count from 1: for the entry with index 4 the distance to rend() is
    // 5, the fifth call.
    const long at = static_cast<long>(trace.rend() - read);

    // A new folder with the same files, as the first one has taken the letter already. Only with
    // the same files and the same letter do the calls come in the recorded order and does the
    // count hit the same read.
    test::temp_dir dir;
    write_folder(dir.path());
    const game::snapshot before = game::take(dir.path());
    test::state_guard guard;
    test::enter(dir.path());
    std::istringstream in(letter);
    std::string failed;
    int status = 0;
    {
        // Stands for the run alone, so the snapshot and the comparison after it read the disk
        // undisturbed; what it broke is asked before it goes.
        const test::call_fault fault(at);
        status = run_orders({}, in);
        failed = fault.failed();
    }
    // Shows that the fault struck the call it was meant for. If the order of calls changed between
    // the two runs, this fails first and explains the rest.
    EXPECT_EQ(failed, "read CTRL.TQF");
    EXPECT_EQ(status, orders_refused);
    // No reply for the player: a control file that cannot be read is the game master's to mend.
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "ERROR cannot read CTRL.TQF: " + std::string(std::strerror(EIO)) +
                                   " (injected)\n" + unchanged);
    EXPECT_EQ(game::take(dir.path()), before);
}

} // namespace
