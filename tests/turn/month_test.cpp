// turn-month, and the month's place after the last one played as turn-check warns of it and turn
// refuses it: each a small table of campaign folders.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Every name below the folder: a file's bytes, or "folder".
std::map<std::string, std::string> tree(const fs::path& dir) {
    // Maps each path to its content, so two trees can be compared file by file. Folders are
    // recorded too: a new empty folder counts as a change, not only a new or altered file.
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Keys are paths relative to the folder, with forward slashes, such as history/months.txt,
        // so a test can replace one entry by its plain name, as is done for CTRL.TQF. A link to a
        // file is read through to the bytes of its target.
        names[fs::relative(entry.path(), dir).generic_string()] =
            entry.is_directory() ? std::string("folder") : test::read_file(entry.path());
    }
    return names;
}

// The names whose content differs between two trees.
std::vector<std::string> changed(const std::map<std::string, std::string>& a,
                                 const std::map<std::string, std::string>& b) {
    // Returning the names, not just a yes or no, lets a failed EXPECT_EQ against an empty list
    // print which files were touched.
    std::vector<std::string> names;
    // This pass finds what b lacks or holds with other bytes; the second adds only names that a
    // lacks. No name can therefore be listed twice, and swapping a and b changes the order at
    // most.
    for (const auto& [name, content] : a) {
        const auto there = b.find(name);
        if (there == b.end() || there->second != content) {
            names.push_back(name);
        }
    }
    for (const auto& [name, content] : b) {
        if (a.count(name) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Starts one of the campaign's programs in the folder with the given arguments. The callers look
// at its status, output and error text, then compare trees taken before and after it.
test::run_result run(const fs::path& dir, const std::string& program,
                     const std::vector<std::string>& args = {}) {
    return test::run_with_input(dir, program, args, "");
}

// The example campaign's control file with the month and year of its lines 4 and 5 set, the
// comments kept: as the game master types it.
std::string control(const std::string& mon, int year, const char* end = "\n") {
    return strf("7                        number of player characters%s"
                "3                        number of non-player characters%s"
                "8                        number of ladies in ladies.tqf%s"
                "%-24s month being played%s"
                "%-24d year%s",
                end, end, end, mon.c_str(), end, year, end);
}

// The example campaign with the months played in turn, CTRL.TQF set by hand before each.
void play(const fs::path& dir, const std::vector<std::pair<std::string, int>>& months) {
    // The copy comes first and once: each month then starts from the files the one before it left.
    // With an empty list of months this gives the campaign unplayed.
    test::copy_campaign(dir);
    for (const auto& [mon, year] : months) {
        test::write_file(dir / "CTRL.TQF", control(mon, year));
        const test::run_result month = test::run_program(dir);
        // ASSERT_EQ leaves only this helper, which is why it must return void. The failure is
        // recorded and the later months are not played, but the calling test goes on with the
        // folder as it stands.
        ASSERT_EQ(month.status, 0) << mon << " " << year << ": " << month.out << month.err;
    }
}

// One campaign and what turn-month makes of it. The months in played build the history; before is
// written only afterwards, so CTRL.TQF may disagree with the last month played.
struct month_case {
    const char* what;
    // Month and year pairs, oldest first; the last one is the month turn-month counts from.
    std::vector<std::pair<std::string, int>> played;
    std::string before; // CTRL.TQF before turn-month
    std::string after;  // CTRL.TQF after it
    std::string out;
};

TEST(TurnMonth, SetsTheMonthAfterTheLastOnePlayed) {
    // The result follows from the last month played, not from what CTRL.TQF names: after MAR 1632
    // both JUL 1631 and APR 1633 become APR 1632. DEC 1632 carries into the next year as JAN 1633.
    // The old value shows only in the message. Text after the fifth line, here the notes line,
    // must come through unaltered.
    const std::vector<month_case> cases = {
        {"the next month",
         {{"MAR", 1632}},
         control("MAR", 1632),
         control("APR", 1632),
         "CTRL.TQF set from MAR 1632 to APR 1632 (the month after MAR 1632, the last one "
         "played)\n"},
        {"New Year",
         {{"DEC", 1632}},
         control("DEC", 1632),
         control("JAN", 1633),
         "CTRL.TQF set from DEC 1632 to JAN 1633 (the month after DEC 1632, the last one "
         "played)\n"},
        {"a month typed by hand wrongly",
         {{"MAR", 1632}},
         control("JUL", 1631),
         control("APR", 1632),
         "CTRL.TQF set from JUL 1631 to APR 1632 (the month after MAR 1632, the last one "
         "played)\n"},
        {"CR LF and comments kept",
         {{"MAY", 1632}},
         control("MAY", 1632, "\r\n") + "notes\r\n",
         control("JUN", 1632, "\r\n") + "notes\r\n",
         "CTRL.TQF set from MAY 1632 to JUN 1632 (the month after MAY 1632, the last one "
         "played)\n"},
        {"the next month's name a year early",
         {{"MAR", 1632}},
         control("APR", 1631),
         control("APR", 1632),
         "CTRL.TQF set from APR 1631 to APR 1632 (the month after MAR 1632, the last one "
         "played)\n"},
        {"the next month's name a year late",
         {{"MAR", 1632}},
         control("APR", 1633),
         control("APR", 1632),
         "CTRL.TQF set from APR 1633 to APR 1632 (the month after MAR 1632, the last one "
         "played)\n"},
        {"already the next month",
         {{"MAR", 1632}},
         control("APR", 1632),
         control("APR", 1632),
         "CTRL.TQF names APR 1632 already (the month after MAR 1632, the last one played); "
         "nothing was changed\n"},
    };
    for (const month_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        play(dir.path(), c.played);
        test::write_file(dir / "CTRL.TQF", c.before);
        // Taken after CTRL.TQF is written, so the typed month belongs to the starting state and is
        // not itself seen as a change. It serves as the baseline for the dry run and, with one
        // entry replaced, for the real run.
        auto expected = tree(dir.path());

        // The dry run has to come before the real one: it is checked against the untouched
        // baseline, and the real run then starts from the same bytes.
        const test::run_result dry = run(dir.path(), TURN_MONTH_EXE, {"--dry-run"});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(changed(tree(dir.path()), expected), std::vector<std::string>{}) << "a dry run";

        const test::run_result set = run(dir.path(), TURN_MONTH_EXE);
        EXPECT_EQ(set.status, 0) << set.err;
        EXPECT_EQ(set.out, c.out);
        EXPECT_EQ(set.err, "");
        // Only this entry is replaced, so a stray file or a touched history would show up in the
        // comparison. Where the month was right already, after equals before and the whole folder
        // must stay the same.
        expected["CTRL.TQF"] = c.after;
        EXPECT_EQ(changed(tree(dir.path()), expected), std::vector<std::string>{})
            << "CTRL.TQF alone";

        // The month set is the one turn-check expects: no word of the calendar.
        const test::run_result check = run(dir.path(), TURN_CHECK_EXE);
        // The calendar messages begin with the file's name and a line number, as in CTRL.TQF:4 or
        // CTRL.TQF:5 in the MonthOrder table, so finding no such name rules out both the warnings
        // and the errors.
        EXPECT_EQ(check.out.find("CTRL.TQF"), std::string::npos) << check.out;
    }
}

// One situation in which turn-month must stop, with the folder it is started in and the exact
// words it must print.
struct refusal_case {
    const char* what;
    std::vector<std::pair<std::string, int>> played; // none: the example campaign, unplayed
    std::string folder;                              // where it runs, below the campaign
    std::vector<std::string> args;
    // 1 where the state of the folder forbids the change, 2 for a wrong argument.
    int status;
    std::string err;
};

TEST(TurnMonth, RefusalsChangeNothing) {
    // Closes the refusals with status 1. The usage error does not carry it, so that row spells out
    // its whole line.
    const std::string unchanged = "; CTRL.TQF was not changed\n";
    // Apart from the first two rows, each has MAR 1632 played, so there is a following month to
    // set and the refusal must come from the folder, the link or the argument.
    const std::vector<refusal_case> cases = {
        {"no month played",
         {},
         "",
         {},
         1,
         "ERROR turn-month: no month has been played in this folder (history/months.txt lists "
         "none): set the first month in lines 4 and 5 of CTRL.TQF by hand" +
             unchanged},
        {"past the last year",
         {{"DEC", 1650}},
         "",
         {},
         1,
         "ERROR turn-month: the month after DEC 1650, the last one played, is JAN 1651, past the "
         "last year turn plays (1650)" +
             unchanged},
        {"inside a kept month",
         {{"MAR", 1632}},
         "history/1632-MAR",
         {},
         1,
         "ERROR turn-month: this folder is a month kept under history/ of the campaign in ../.. "
         "(a copy of what the month read and wrote); run the programs in the campaign's own "
         "folder, never in a kept month" +
             unchanged},
        {"a folder without CTRL.TQF",
         {{"MAR", 1632}},
         "letters-sent",
         {},
         1,
         "ERROR turn-month: there is no CTRL.TQF here: run turn-month in the game's folder" +
             unchanged},
        {"CTRL.TQF a link",
         {{"MAR", 1632}},
         "linked",
         {},
         1,
         "ERROR turn-month: CTRL.TQF is a symbolic link; turn-month sets only a regular file: set "
         "lines 4 and 5 by hand" +
             unchanged},
        {"an unknown argument",
         {{"MAR", 1632}},
         "",
         {"--year"},
         2,
         "ERROR turn-month: unknown argument \"--year\"; usage: turn-month [--dry-run]\n"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        if (c.played.empty()) {
            test::copy_campaign(dir.path());
        } else {
            // The months are played before the extra folders are made, because play starts by
            // copying the campaign.
            play(dir.path(), c.played);
        }
        // Made for every row, before the baseline tree is taken, so it is never reported as a
        // change. It stands for a folder inside the campaign that has no control file of its own.
        fs::create_directories(dir / "letters-sent");
        if (c.folder == "linked") {
            // A campaign whose CTRL.TQF is a link to the one of the campaign above.
            fs::create_directories(dir / "linked" / "history");
            // With the record of months in place there is a month to move on from, which leaves
            // the link as the reason to refuse.
            fs::copy_file(dir / "history" / "months.txt",
                          dir / "linked" / "history" / "months.txt");
            // The link leads to the outer campaign's real control file. Writing through it would
            // alter that file, and the tree of the whole campaign would show it.
            fs::create_symlink(dir / "CTRL.TQF", dir / "linked" / "CTRL.TQF");
        }
        // Taken from the top of the campaign, not from the folder the program runs in, so a run
        // inside history/1632-MAR that changed the campaign above it would be caught as well.
        const auto before = tree(dir.path());
        const test::run_result refused = run(dir / c.folder, TURN_MONTH_EXE, c.args);
        EXPECT_EQ(refused.status, c.status);
        // A refusal writes to the error stream only.
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, c.err);
        EXPECT_EQ(changed(tree(dir.path()), before), std::vector<std::string>{});
    }
}

// A record of months that names no month (its comments alone): nothing to move on from.
TEST(TurnMonth, ARecordOfMonthsWithoutAMonthIsRefused) {
    test::temp_dir dir;
    play(dir.path(), {{"MAR", 1632}});
    const std::string months = test::read_file(dir / "history" / "months.txt");
    // Cuts the record just before its first entry, so the file still exists but lists nothing. The
    // test therefore covers an empty record, not a missing one.
    test::write_file(dir / "history" / "months.txt", months.substr(0, months.find("month ")));
    const auto before = tree(dir.path());
    const test::run_result refused = run(dir.path(), TURN_MONTH_EXE);
    EXPECT_EQ(refused.status, 1);
    // The same words as for a campaign never played: what counts is whether the record lists a
    // month, not whether the game was once played.
    EXPECT_EQ(refused.err,
              "ERROR turn-month: no month has been played in this folder (history/months.txt lists "
              "none): set the first month in lines 4 and 5 of CTRL.TQF by hand; CTRL.TQF was not "
              "changed\n");
    EXPECT_EQ(changed(tree(dir.path()), before), std::vector<std::string>{});
}

// The text in check_line is tested three ways: turn-check prints it as it is, turn puts ERROR
// before it when it refuses the month, and NOTE before it when it plays the month all the same.
struct order_case {
    const char* what;
    std::vector<std::pair<std::string, int>> played;
    std::pair<std::string, int> named;
    std::string check_line; // the line turn-check prints for it
    // True for a month earlier than the last one played, false for one too far ahead, which only
    // earns a warning.
    bool refused;           // turn refuses the month
};

TEST(MonthOrder, TurnCheckNamesTheLineAndTurnRefusesAMonthBack) {
    // The line number points at the value to correct. In these rows it is 5 where the month's name
    // is the expected one and only the year is off, as JAN 1634 for JAN 1633, and 4 where the name
    // itself differs, as JUL 1632 for JUN 1632.
    const std::vector<order_case> cases = {
        {"a month skipped",
         {{"MAY", 1632}},
         {"JUL", 1632},
         "CTRL.TQF:4: warning: JUL 1632 skips 1 month: the month after MAY 1632, the last one "
         "played (history/months.txt), is JUN 1632; run turn-month to set CTRL.TQF to it",
         false},
        {"the year forgotten at New Year",
         {{"DEC", 1632}},
         {"JAN", 1632},
         "CTRL.TQF:5: JAN 1632 is earlier than DEC 1632, which was played already; the month "
         "after DEC 1632, the last one played (history/months.txt), is JAN 1633: run turn-month "
         "to set CTRL.TQF to it, or turn-undo to take the months after it back",
         true},
        // With January of this year played too: its archives are there, and still line 5 is
        // named, not line 4 as a month played already.
        {"the year forgotten after a whole year",
         {{"JAN", 1632},
          {"FEB", 1632},
          {"MAR", 1632},
          {"APR", 1632},
          {"MAY", 1632},
          {"JUN", 1632},
          {"JUL", 1632},
          {"AUG", 1632},
          {"SEP", 1632},
          {"OCT", 1632},
          {"NOV", 1632},
          {"DEC", 1632}},
         {"JAN", 1632},
         "CTRL.TQF:5: JAN 1632 is earlier than DEC 1632, which was played already; the month "
         "after DEC 1632, the last one played (history/months.txt), is JAN 1633: run turn-month "
         "to set CTRL.TQF to it, or turn-undo to take the months after it back",
         true},
        {"a month moved back",
         {{"MAR", 1632}, {"APR", 1632}},
         {"FEB", 1632},
         "CTRL.TQF:4: FEB 1632 is earlier than APR 1632, which was played already; the month "
         "after APR 1632, the last one played (history/months.txt), is MAY 1632: run turn-month "
         "to set CTRL.TQF to it, or turn-undo to take the months after it back",
         true},
        {"a year moved on too far",
         {{"DEC", 1632}},
         {"JAN", 1634},
         "CTRL.TQF:5: warning: year 1634: the month after DEC 1632, the last one played "
         "(history/months.txt), is JAN 1633, so the year is moved on too far; run turn-month to "
         "set CTRL.TQF to it",
         false},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        play(dir.path(), c.played);
        test::write_file(dir / "CTRL.TQF", control(c.named.first, c.named.second));
        const auto before = tree(dir.path());

        const test::run_result check = run(dir.path(), TURN_CHECK_EXE);
        // A warning alone leaves the status at 0; only a month that turn would refuse makes it 1.
        EXPECT_EQ(check.status, c.refused ? 1 : 0) << check.out;
        EXPECT_NE(check.out.find(c.check_line + "\n"), std::string::npos) << check.out;
        EXPECT_EQ(check.out.find("already been processed"), std::string::npos) << check.out;

        const test::run_result turn = run(dir.path(), TURN_EXE);
        if (c.refused) {
            // The refusal comes before any progress line, hence the empty output, and no file may
            // differ afterwards.
            EXPECT_EQ(turn.status, 254);
            EXPECT_EQ(turn.out, "");
            EXPECT_EQ(turn.err, "ERROR " + c.check_line + "; nothing was read or written\n");
            EXPECT_EQ(changed(tree(dir.path()), before), std::vector<std::string>{});
        } else {
            EXPECT_EQ(turn.status, 0) << turn.err;
            // The month is really played here, so the folder changes and no trees are compared.
            // The note is searched for within the error text, which leaves room for other notes.
            EXPECT_NE(turn.err.find("NOTE " + c.check_line + "\n"), std::string::npos) << turn.err;
        }
    }
}

} // namespace

// A month moved on by turn-month and then taken back: CTRL.TQF names the month taken back again,
// so that turn plays it and not the month after it from its files. Where turn-month was not run
// (or CTRL.TQF was set elsewhere by hand), turn-undo leaves CTRL.TQF as it stands.
TEST(TurnMonth, ATakenBackMonthTakesCTRLBackWithIt) {
    // Each row plays MAR 1632, sets CTRL.TQF in one of two ways and takes the month back.
    struct undo_case {
        const char* what;
        // Chooses who sets CTRL.TQF before the undo: turn-month if true, otherwise before_undo is
        // written, which is ignored in the first case. It also decides whether turn-undo must
        // report that it set the file.
        bool moved_on;
        std::string before_undo; // CTRL.TQF as it stands when turn-undo runs
        std::string after_undo;
    };
    // JUN 1632 is not the month after MAR 1632, so it cannot come from turn-month and has to
    // survive the undo.
    const std::vector<undo_case> cases = {
        {"moved on by turn-month", true, "", control("MAR", 1632)},
        {"with its line ends", true, "", control("MAR", 1632, "\r\n")},
        {"not moved on", false, control("MAR", 1632), control("MAR", 1632)},
        {"set by hand to another month", false, control("JUN", 1632), control("JUN", 1632)},
    };
    for (const undo_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        // No months are given, so this only copies the campaign. The month is played below
        // instead, because play writes its control files with LF ends and one row needs CR LF.
        play(dir.path(), {});
        // Read off the expected file, so a row states its line ends once and the file before the
        // month, after turn-month and after the undo all agree.
        const bool crlf = c.after_undo.find('\r') != std::string::npos;
        test::write_file(dir.path() / "CTRL.TQF", control("MAR", 1632, crlf ? "\r\n" : "\n"));
        ASSERT_EQ(test::run_program(dir.path()).status, 0);
        if (c.moved_on) {
            const test::run_result month = run(dir.path(), TURN_MONTH_EXE);
            ASSERT_EQ(month.status, 0) << month.err;
            // Makes sure the file was moved on with its line ends kept, so that a difference found
            // after the undo can only come from turn-undo.
            ASSERT_EQ(test::read_file(dir.path() / "CTRL.TQF"),
                      control("APR", 1632, crlf ? "\r\n" : "\n"));
        } else {
            test::write_file(dir.path() / "CTRL.TQF", c.before_undo);
        }
        const test::run_result undo = run(dir.path(), TURN_UNDO_EXE);
        EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
        EXPECT_EQ(test::read_file(dir.path() / "CTRL.TQF"), c.after_undo);
        // Both directions are tested: the message must appear when the file was set back and must
        // be absent when it was left alone.
        EXPECT_EQ(undo.out.find("set CTRL.TQF") != std::string::npos, c.moved_on) << undo.out;
        if (c.moved_on) {
            // The month plays again as it was first played.
            const test::run_result again = test::run_program(dir.path());
            EXPECT_EQ(again.status, 0) << again.err;
            // The word comes from the note turn gives for a month too far ahead, as in JUL 1632
            // skips 1 month. It would betray a control file or a record that the undo left out of
            // step.
            EXPECT_EQ(again.err.find("skips"), std::string::npos) << again.err;
        }
    }
}
