// A refused letter answered: the reply file says in the player's words what stands in the way
// (with the nearest names for a name that is none), the game master's ERROR lines say it on
// standard error, and no file of the folder changes. A refusal that is the game master's to mend
// writes no reply.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "history/lock.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Two characters who share a first name, and a third.
void write_folder(const fs::path& dir) {
    test::write_file(dir / "CTRL.TQF", game::control(3, 0, 2));
    test::write_file(dir / "ladies.tqf", game::ladies(2));
    // The order matters: a name's place in the list becomes its file number, and the expected
    // texts below name char1.tqf to char3.tqf accordingly.
    const char* names[] = {"PIERRE_DU_VAL", "PIERRE_LEGRAND", "ETIENNE_DE_BRAS"};
    for (int k = 1; k <= 3; ++k) {
        char_rec rec = test::sample_character(names[k - 1]);
        // The players are PLAYER1 to PLAYER3, so no name in the letters below matches a player's
        // name by accident.
        rec.player = "PLAYER" + std::to_string(k);
        test::write_file(dir / ("char" + std::to_string(k) + ".tqf"), test::character_file(rec));
    }
}

// Head and foot are the same for every refusal, whatever its cause, so a row of the table holds
// only the lines between them.
const std::string head = "Your letter of orders could not be taken, so nothing was changed: "
                         "your character file keeps the orders it had.\n"
                         "\n"
                         "What stands in the way:\n";
const std::string foot =
    "\n"
    "Please send the letter again, mended. It needs a line \"character: NAME\" (your "
    "character's name as your results sheet gives it, or the number of his file) and a line "
    "such as \"week 1: CAR:GAM50\" for each week it gives; \"show off: yes\" or \"no\" and "
    "\"spend: 120\" set the conspicuous consumption and the purchases of the month. Quoted text "
    "(lines marked with \">\", or below \"On ... wrote:\") is not read.\n";
// Closes standard error in each refusal that writes or tries to write a reply. The letter that is
// accepted must not have it.
const std::string unchanged = "NOTE nothing was changed\n";

struct refusal_case {
    const char* what;
    std::string letter;
    std::string told; // the reply between its head and its foot
    // Written with the bare name "letter.txt"; the test puts in the full path, which is known only
    // once the temporary folder exists.
    std::string err;
};

// The rows go from names that fit too many, through names that fit none, to faulty lines of
// orders. Text from the letter is quoted with limits: a control character becomes "?", and a name
// of 70 letters is cut to 60 and "...". The last row has two faults and expects both in one reply,
// so reading must not stop at the first.
const refusal_case refusal_cases[] = {
    {"a first name two characters share", "character: Pierre\nweek 1: CAR\n",
     "  line 1 of your letter: \"Pierre\" fits 2 characters: PIERRE_DU_VAL (char1.tqf) and "
     "PIERRE_LEGRAND (char2.tqf); write your character's whole name, or the number of his file\n",
     "ERROR letter.txt:1: \"Pierre\" is a part of the names of 2 characters: PIERRE_DU_VAL "
     "(char1.tqf), PIERRE_LEGRAND (char2.tqf); name him in full or by his file number\n"},
    {"a prefix two characters share", "character: pie\nweek 1: CAR\n",
     "  line 1 of your letter: \"pie\" fits 2 characters: PIERRE_DU_VAL (char1.tqf) and "
     "PIERRE_LEGRAND (char2.tqf); write your character's whole name, or the number of his file\n",
     "ERROR letter.txt:1: \"pie\" is a part of the names of 2 characters: PIERRE_DU_VAL "
     "(char1.tqf), PIERRE_LEGRAND (char2.tqf); name him in full or by his file number\n"},
    {"a first name with a slip", "character: etiene\nweek 1: CAR\n",
     "  line 1 of your letter: \"etiene\" is no character of this game; did you mean "
     "ETIENNE_DE_BRAS (char3.tqf)?\n",
     "ERROR letter.txt:1: \"etiene\" names no character of this folder (a character's name, his "
     "file number 1 to 3, or his player's name); nearest: ETIENNE_DE_BRAS (char3.tqf)\n"},
    {"a first name with two letters swapped, near two", "character: Peirre\nweek 1: CAR\n",
     "  line 1 of your letter: \"Peirre\" is no character of this game; did you mean "
     "PIERRE_DU_VAL (char1.tqf) or PIERRE_LEGRAND (char2.tqf)?\n",
     "ERROR letter.txt:1: \"Peirre\" names no character of this folder (a character's name, his "
     "file number 1 to 3, or his player's name); nearest: PIERRE_DU_VAL (char1.tqf), "
     "PIERRE_LEGRAND (char2.tqf)\n"},
    {"a name with a control character, quoted without it", "character: PIER\x1bRE\nweek 1: CAR\n",
     "  line 1 of your letter: \"PIER?RE\" is no character of this game; did you mean "
     "PIERRE_DU_VAL (char1.tqf) or PIERRE_LEGRAND (char2.tqf)?\n",
     "ERROR letter.txt:1: \"PIER?RE\" names no character of this folder (a character's name, his "
     "file number 1 to 3, or his player's name); nearest: PIERRE_DU_VAL (char1.tqf), "
     "PIERRE_LEGRAND (char2.tqf)\n"},
    {"a long name, quoted in part", "character: " + std::string(70, 'Q') + "\nweek 1: CAR\n",
     "  line 1 of your letter: \"" + std::string(60, 'Q') +
         "...\" is no character of this game; write your character's name as your results sheet "
         "gives it, or the number of his file (1 to 3)\n",
     "ERROR letter.txt:1: \"" + std::string(60, 'Q') +
         "...\" names no character of this folder (a character's name, his file number 1 to 3, "
         "or his player's name)\n"},
    {"a line of no orders with a control character, quoted without it",
     "character: 3\nweek 1: CAR\nwek\x07 2: CAM\nweek 3: DUT\n",
     "  line 3 of your letter: \"wek? 2: CAM\" is no line of orders; they read \"character: "
     "NAME\" and \"week 1: ORDER\" to \"week 4: ORDER\"\n",
     "ERROR letter.txt:3: \"wek? 2: CAM\" is no line of orders; they read \"character: NAME\" "
     "and \"week 1: ORDER\" to \"week 4: ORDER\"\n"},
    {"a week given twice and a show off that is none",
     "character: 3\nweek 1: CAR\nweek 1: DUT\nshow off: often\n",
     "  line 3 of your letter: week 1 is given twice: \"DUT\" here and \"CAR\" on line 2; keep one "
     "of them\n"
     "  line 4 of your letter: \"show off: often\" says neither yes nor no\n",
     "ERROR letter.txt:3: week 1 is given twice: \"DUT\" here and \"CAR\" on line 2; keep one of "
     "them\n"
     "ERROR letter.txt:4: \"show off: often\" says neither yes nor no\n"},
};

TEST(refusal_reply, TellsThePlayerWhatStandsInTheWay) {
    for (const refusal_case& c : refusal_cases) {
        // The checks below print only the texts compared, so this adds which row failed.
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        // Letter and reply lie outside the game folder, so writing them cannot disturb the
        // comparison of snapshots.
        test::temp_dir mail;
        write_folder(dir.path());
        test::write_file(mail / "letter.txt", c.letter);
        // Taken after the folder is filled and before the program runs, so that a difference can
        // come only from the run.
        const game::snapshot before = game::take(dir.path());
        const std::string letter = (mail / "letter.txt").string();
        // The letter is given as a file argument, so standard input is left empty.
        const test::run_result run = test::run_with_input(
            dir.path(), TURN_ORDERS_EXE, {"--reply", (mail / "reply.txt").string(), letter}, "");
        std::string err = c.err;
        // Replaces each "letter.txt" by the path the program was given. The search goes on behind
        // the inserted path, because that path itself ends in "letter.txt" and would otherwise be
        // found again without end. The row with two ERROR lines needs two rounds.
        for (std::size_t at = err.find("letter.txt"); at != std::string::npos;
             at = err.find("letter.txt", at + letter.size())) {
            // 10 is the length of "letter.txt".
            err.replace(at, 10, letter);
        }
        EXPECT_EQ(run.status, 2);
        // With --reply the answer goes to the file alone.
        EXPECT_EQ(run.out, "");
        // Compared whole, so an extra warning or a missing line fails as well.
        EXPECT_EQ(run.err, err + unchanged);
        EXPECT_EQ(test::read_file(mail / "reply.txt"), head + c.told + foot);
        EXPECT_EQ(game::take(dir.path()), before);
    }
}

// The counterpart of the shared first name: "etienne" fits one name only, so the letter is
// accepted, with a note to say how the name was understood.
TEST(refusal_reply, ANameThatIsAPartOfOneCharactersAloneIsHis) {
    test::temp_dir dir;
    write_folder(dir.path());
    const test::run_result run =
        test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, "character: etienne\nweek 2: PRA\n");
    EXPECT_EQ(run.status, 0);
    // Only the first line of the reply is compared; it shows which character was chosen, and the
    // orders listed after it are left open.
    EXPECT_EQ(
        run.out.substr(0, run.out.find('\n')),
        "Orders of ETIENNE_DE_BRAS (char3.tqf, player PLAYER3) for MAR 1632, as they now stand:");
    // The letter came by standard input, so that stands where a file name would. The note is all
    // there is: no ERROR and no line about nothing being changed.
    EXPECT_EQ(run.err, "NOTE standard input:1: \"etienne\" is taken as char3.tqf "
                       "ETIENNE_DE_BRAS, the one character whose name it is a part of\n");
    // Shows that the order reached the character's file, in the line of week 2, and was not merely
    // reported.
    EXPECT_NE(test::read_file(dir / "char3.tqf").find("PRA                     : week#2 actions"),
              std::string::npos);
}

// The folder's faults are the game master's: the player is told nothing, and a reply of an
// earlier letter under the same name stays as it was.
TEST(refusal_reply, NoReplyWhenTheFaultIsTheFolders) {
    // In a sound folder this misspelt name earns a reply with a suggestion, as the table shows. If
    // none is written here, the folder's fault is the reason.
    const std::string letter = "character: etiene\nweek 1: CAR\n";
    // Shared by both blocks: the first must leave no reply file in it, the second puts one there
    // beforehand.
    test::temp_dir mail;
    const std::string reply = (mail / "reply.txt").string();
    {
        test::temp_dir dir;
        write_folder(dir.path());
        fs::remove(dir / "CTRL.TQF");
        const test::run_result run =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {"--reply", reply}, letter);
        EXPECT_EQ(run.status, 2);
        // Only the kind of message is fixed here, not its wording.
        EXPECT_EQ(run.err.substr(0, 6), "ERROR ");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(mail / "reply.txt"));
    }
    {
        test::temp_dir dir;
        write_folder(dir.path());
        test::write_file(mail / "reply.txt", "the last reply\n");
        test::state_guard guard;
        // The lock is taken without naming a folder, so this process must enter the game folder
        // first.
        test::enter(dir.path());
        std::string why;
        // If the lock is not obtained the test stops, since the run below would then meet no
        // obstacle and prove nothing.
        ASSERT_TRUE(take_folder_lock(why)) << why;
        // The program runs while this process still holds the lock, which is the fault under test.
        const test::run_result run =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, {"--reply", reply}, letter);
        release_folder_lock();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(test::read_file(mail / "reply.txt"), "the last reply\n");
    }
}

// Without --reply the refusal's reply goes to standard output, as every reply does; a reply
// file that cannot be written is said, and the status stays that of a refusal.
TEST(refusal_reply, GoesWhereRepliesGo) {
    test::temp_dir dir;
    write_folder(dir.path());
    // One snapshot serves both runs: it is compared only at the end, so neither refusal may change
    // the folder.
    const game::snapshot before = game::take(dir.path());
    // 9 lies outside the file numbers 1 to 3 and is near no name, so the reply asks for a name or
    // number and suggests none.
    const std::string letter = "character: 9\nweek 1: CAR\n";
    const std::string told = "  line 1 of your letter: \"9\" is no character of this game; write "
                             "your character's name as your results sheet gives it, or the "
                             "number of his file (1 to 3)\n";
    const std::string error = "ERROR standard input:1: \"9\" names no character of this folder "
                              "(a character's name, his file number 1 to 3, or his player's "
                              "name)\n";
    test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, head + told + foot);
    EXPECT_EQ(run.err, error + unchanged);

    test::temp_dir mail;
    // The directory "nowhere" is never created, so the reply file cannot be opened for writing.
    const std::string reply = (mail / "nowhere" / "reply.txt").string();
    run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {"--reply", reply}, letter);
    EXPECT_EQ(run.status, 2);
    // The reply does not fall back to standard output when its file fails.
    EXPECT_EQ(run.out, "");
    // Standard error is checked in three parts: the refusal first, the failed write somewhere
    // after the start, and the closing note last. The cause given after the reply's path is left
    // open, so it cannot be compared whole as above.
    EXPECT_EQ(run.err.substr(0, error.size()), error);
    EXPECT_NE(run.err.find("ERROR the reply to the refused letter could not be written to " +
                           reply + ": "),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - unchanged.size()), unchanged);
    EXPECT_EQ(game::take(dir.path()), before);
}

} // namespace
