// Every stop of a month, run by the real program in a small game folder: the exact console
// text, the exit status, the standard-error line of our own, and what the folder holds
// afterwards. An output is made impossible by putting a folder (or a link to /dev/full, a disk
// that is always full) in its place.
//
// Stops that no folder can bring about in a whole run are shown here by their nearest
// equivalent and proven in-process in stage_stop_test.cpp:
// - a rename of pass 1 of the rotation and the move of the ladies file to its backup fail only
//   when the archive name is taken, which the check of a month already processed refuses first
//   (rows "already processed");
// - a rename of pass 2 fails only when charK.tqf is back or charK.upd has gone, and pass 1 has
//   just moved charK.tqf away;
// - the new ladies.tqf cannot be created only right after its name was freed by the backup; its
//   failed write is shown here with a limit on the size of files.
// The stops inside the week's handlers (an illegal toady partner or duelling opponent, an
// unknown lady or suitor, an unknown mistress at the month's end, an illegal code or regiment
// in the week loop) are guards behind the checks: every order and name that would reach them is
// refused by the order and data checks, whose rows are here; the guards themselves are proven
// beside their handlers.
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

#include "base/console.hpp"
#include "failure/failure_folder.hpp"
#include "support/fixture.hpp"
#include "support/limited_run.hpp"

namespace {

namespace fs = std::filesystem;
using failure::folder;

// The progress lines, stage by stage.
const std::string reading = "Getting ladies\n"
                            "Got Ladies, getting characters\n"
                            "Got characters, parsing data\n";
const std::string orders_checked = "parsed weekly actions, parsing ranks etc.\n";
const std::string data_checked = "parsed data, starting initial processing\n";
const std::string checked = orders_checked + data_checked;
const std::string check_stop = "ERROR checking char#.tqf, prog stopped\n";
const std::string init_done = "done init proc, starting proc week\n";
const std::string week_1 = "Processing week #1\n";
const std::string weeks_2_to_4 = "Processing week #2\n"
                                 "Processing week #3\n"
                                 "Processing week #4\n";
const std::string weeks_done = "done proc week, attempting to dump results\n";
const std::string weeks = init_done + week_1 + weeks_2_to_4 + weeks_done;
const std::string dumped = "dumped results, attempting\t character updates \n";
const std::string updated = "updates completed, attempting to update ladies\n";
const std::string ladies_done = "ladies updated, writing character summary list\n";
const std::string all_done = "all done !!!, Hit any key to exit\n";
const std::string complete_run =
    reading + checked + weeks + dumped + updated + ladies_done + all_done;

// The names of a folder after a run, sorted as a listing of the folder is.
std::vector<std::string> listing(std::vector<std::string> list,
                                 std::initializer_list<const char*> more = {}) {
    list.insert(list.end(), more.begin(), more.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The files of the quiet folder, as the game master left them.
const std::vector<std::string> inputs = {"CTRL.TQF",  "char1.tqf", "char2.tqf",
                                         "char3.tqf", "duels.tqf", "ladies.tqf"};
// ... and after a complete month.
const std::vector<std::string> month_done =
    listing(inputs, {"MAR.LIS", "char1.MAR", "char1.res", "char2.MAR", "char2.res", "char3.MAR",
                     "char3.res", "gossip.MAR", "ladies.MAR"});

using edit_fn = std::function<void(folder&)>;
using obstacle_fn = std::function<void(const fs::path&)>;

// One stop: the folder, what stands in its way, and what the run must end with.
struct row {
    std::string what;
    std::function<folder()> base = failure::quiet;
    edit_fn edit = [](folder&) {};                 // the folder as the game master wrote it
    obstacle_fn obstruct = [](const fs::path&) {}; // what stands in the run's way
    std::string out;
    int status = 0;                 // as the shell sees it: -1 is 255, -2 254, -10 246, -99 157
    std::string err;                // a text that standard error's ERROR lines hold; "": none
    std::vector<std::string> files; // empty: the folder is exactly as before the run

    row& in(std::function<folder()> folder_maker) {
        base = std::move(folder_maker);
        return *this;
    }
    row& edited(edit_fn change) {
        edit = std::move(change);
        return *this;
    }
    row& against(obstacle_fn obstacle) {
        obstruct = std::move(obstacle);
        return *this;
    }
    row& prints(std::string text) {
        out = std::move(text);
        return *this;
    }
    row& exits(int code) {
        status = code;
        return *this;
    }
    row& complains(std::string text) {
        err = std::move(text);
        return *this;
    }
    row& leaves(std::vector<std::string> names) {
        files = std::move(names);
        return *this;
    }
};

row stop(std::string what) {
    row r;
    r.what = std::move(what);
    return r;
}

obstacle_fn folder_at(const std::string& name) {
    return [name](const fs::path& dir) {
        fs::remove(dir / name);
        fs::create_directory(dir / name);
    };
}

obstacle_fn full_disk_at(const std::string& name) {
    return [name](const fs::path& dir) {
        fs::remove(dir / name);
        fs::create_symlink("/dev/full", dir / name);
    };
}

obstacle_fn removed(const std::string& name) {
    return [name](const fs::path& dir) { fs::remove(dir / name); };
}

obstacle_fn file_at(const std::string& name, const std::string& text) {
    return [name, text](const fs::path& dir) { test::write_file(dir / name, text); };
}

// Character 1's order for week 2 (others may be named).
edit_fn order(const std::string& text, int number = 1, int week = 2) {
    return [text, number, week](folder& f) {
        f.character(number).week_act[static_cast<std::size_t>(week - 1)] = text;
    };
}

edit_fn of_character_2(std::function<void(char_rec&)> set) {
    return [set](folder& f) { set(f.character(2)); };
}

// A line of character 2's file, as written, replaced by another text.
obstacle_fn in_char2(const std::string& from, const std::string& to) {
    return [from, to](const fs::path& dir) {
        std::string text = test::read_file(dir / "char2.tqf");
        text.replace(text.find(from), from.size(), to);
        test::write_file(dir / "char2.tqf", text);
    };
}

std::string order_stop(int number, int week) {
    return reading + strf("ERRORS found in char#%2d  week#%1d\n", number, week) + checked +
           check_stop;
}

std::string data_stop(const std::string& messages) {
    return reading + orders_checked + messages + data_checked + check_stop;
}

void expect_errors(const std::string& err, const std::string& expected) {
    if (expected.empty()) {
        EXPECT_EQ(err, "");
        return;
    }
    EXPECT_NE(err.find(expected), std::string::npos) << err;
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.rfind("ERROR", 0), 0u) << line;
    }
}

using runner = std::function<test::run_result(const fs::path&)>;

test::run_result plain_run(const fs::path& dir) {
    return test::run_program(dir);
}

void check_rows(const std::vector<row>& rows, const runner& run = plain_run) {
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        folder f = r.base();
        r.edit(f);
        const int characters = static_cast<int>(f.chars.size());

        // The same folder with nothing in the way: what a complete month writes.
        test::temp_dir reference;
        failure::write(f, reference.path());
        test::run_program(reference.path());
        const failure::snapshot complete = failure::take(reference.path());

        test::temp_dir dir;
        failure::write(f, dir.path());
        r.obstruct(dir.path());
        const failure::snapshot before = failure::take(dir.path());
        const test::run_result result = run(dir.path());
        const failure::snapshot after = failure::take(dir.path());

        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(result.status, r.status);
        expect_errors(result.err, r.err);
        if (r.files.empty()) {
            EXPECT_EQ(after, before) << "a month that stops before writing changes nothing";
        } else {
            EXPECT_EQ(failure::names(after), r.files);
        }
        failure::expect_nothing_lost(before, after, complete, characters, f.month, r.what);
    }
}

TEST(FailureTable, ControlFile) {
    const auto control = [](const std::string& text) { return file_at("CTRL.TQF", text); };
    const auto month = [](const char* name) { return [name](folder& f) { f.month = name; }; };
    const auto year = [](int value) { return [value](folder& f) { f.year = value; }; };
    const std::string bad_month = "ERROR invalid month, program stopped\n";
    const std::string bad_year = "ERROR invalid year, program stopped\n";
    const std::string counts = " is outside 0..50";
    check_rows({
        stop("no control file")
            .against(removed("CTRL.TQF"))
            .prints("ERROR CTRL.TQF not found, program stopped\n")
            .exits(254),
        stop("month in lower case").edited(month("Mar")).prints(bad_month).exits(254),
        stop("month not one of the twelve").edited(month("MAI")).prints(bad_month).exits(254),
        stop("three lines only").against(control("2\n1\n3\n")).prints(bad_month).exits(254),
        stop("year 1599").edited(year(1599)).prints(bad_year).exits(254),
        stop("year 1651").edited(year(1651)).prints(bad_year).exits(254),
        stop("four lines only").against(control("2\n1\n3\nMAR\n")).prints(bad_year).exits(254),
        // The counts are refused before any other file is read, on standard error alone.
        stop("51 player characters")
            .edited([](folder& f) { f.pc = 51; })
            .exits(254)
            .complains("CTRL.TQF:1: number of player characters \"51\"" + counts),
        stop("51 non-player characters")
            .edited([](folder& f) { f.npc = 51; })
            .exits(254)
            .complains("CTRL.TQF:2: number of non-player characters \"51\"" + counts),
        stop("51 ladies")
            .edited([](folder& f) { f.ladynum = 51; })
            .exits(254)
            .complains("CTRL.TQF:3: number of ladies \"51\"" + counts),
        stop("30 and 21 characters")
            .edited([](folder& f) {
                f.pc = 30;
                f.npc = 21;
            })
            .exits(254)
            .complains("CTRL.TQF: 30 player and 21 non-player characters make 51; there can be at "
                       "most 50 characters"),
        stop("a negative count")
            .edited([](folder& f) { f.npc = -1; })
            .exits(254)
            .complains("CTRL.TQF:2: number of non-player characters \"-1\"" + counts),
    });
}

TEST(FailureTable, MonthAlreadyProcessed) {
    // The nearest a whole run comes to a failed rename of the ladies backup or of pass 1 of
    // the rotation: the archive name is taken, and the month is refused before it begins.
    const std::string earlier = "an earlier run's archive\n";
    check_rows({
        stop("ladies.MAR exists")
            .against(file_at("ladies.MAR", earlier))
            .exits(255)
            .complains("ERROR ladies.MAR already exists"),
        stop("char2.MAR exists")
            .against(file_at("char2.MAR", earlier))
            .exits(255)
            .complains("ERROR char2.MAR already exists"),
        stop("a folder named char3.MAR")
            .against(folder_at("char3.MAR"))
            .exits(255)
            .complains("ERROR char3.MAR already exists"),
    });
}

TEST(FailureTable, LadiesAndCharacterFiles) {
    const auto ladies = [](const std::string& text) { return file_at("ladies.tqf", text); };
    const std::string read_stop = "Getting ladies\nERROR in reading ladies.tqf prog stopped\n";
    const std::string marie = "MARIE                        8    0    0    0    NONE\n";
    const std::string long_suitor(40, 'S');
    check_rows({
        stop("no ladies file")
            .against(removed("ladies.tqf"))
            .prints("Getting ladies\nERROR ladies.tqf not found\n")
            .exits(246),
        stop("two ladies before END of three")
            .against(ladies(marie + marie + "END\n"))
            .prints(read_stop)
            .exits(255)
            .complains("ladies.tqf:3: END after 2 ladies, but line 3 of CTRL.TQF names 3"),
        stop("two ladies and no END of three")
            .against(ladies(marie + marie))
            .prints(read_stop)
            .exits(255)
            .complains(
                "ladies.tqf:2: the file ends after 2 ladies, but line 3 of CTRL.TQF names 3"),
        stop("a name of 20 letters")
            .against(ladies(marie + "MARIE_ANTOINETTE_XYZ 8 0 0 0 NONE\n" + marie + "END\n"))
            .prints(read_stop)
            .exits(255)
            .complains("ladies.tqf:2: lady's name \"MARIE_ANTOINETTE_XYZ\" is longer than 19 "
                       "characters"),
        stop("a value that is no number")
            .against(ladies(marie + marie + "ANNE 8 x 0 0 NONE\nEND\n"))
            .prints(read_stop)
            .exits(255)
            .complains("ladies.tqf:3: ANNE's no-upkeep flag \"x\" is not a whole number"),
        stop("a suitor of 40 letters")
            .against(ladies("ANNE 8 0 0 0 " + long_suitor + "\n" + marie + marie + "END\n"))
            .prints(read_stop)
            .exits(255)
            .complains("ladies.tqf:1: ANNE's lover \"" + long_suitor + "\" is longer than 39"),
        stop("a record cut short")
            .against(ladies(marie + marie + "ANNE 8 0\n"))
            .prints(read_stop)
            .exits(255)
            .complains("ladies.tqf:3: the file ends inside the record of ANNE"),
        stop("no char2.tqf")
            .against(removed("char2.tqf"))
            .prints("Getting ladies\nGot Ladies, getting characters\nERROR char 2.tqf not found\n")
            .exits(246),
        // A folder where an input file belongs is no file: it is reported as missing.
        stop("a folder named CTRL.TQF")
            .against(folder_at("CTRL.TQF"))
            .prints("ERROR CTRL.TQF not found, program stopped\n")
            .exits(254),
        stop("a folder named ladies.tqf")
            .against(folder_at("ladies.tqf"))
            .prints("Getting ladies\nERROR ladies.tqf not found\n")
            .exits(246),
        stop("a folder named char2.tqf")
            .against(folder_at("char2.tqf"))
            .prints("Getting ladies\nGot Ladies, getting characters\nERROR char 2.tqf not found\n")
            .exits(246),
    });
}

TEST(FailureTable, OrderCheck) {
    const std::string action = "ERROR char1.tqf week 2: action ";
    const std::string none_such = "names character 4, but there are 3";
    check_rows({
        stop("no action code")
            .edited(order("DUT:XYZ"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"XYZ\" does not begin with an action code"),
        stop("toadying to character 0")
            .edited(order("TDY0"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"TDY0\" names character 0"),
        stop("toadying beyond the last character")
            .edited(order("TDY4"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"TDY4\" " + none_such),
        stop("a second partner beyond the last")
            .edited(order("TDY2,4"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"TDY2,4\" " + none_such),
        stop("toadying with the mistress beyond the last")
            .edited(order("TDM9"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"TDM9\" names character 9, but there are 3"),
        stop("a duel without a number")
            .edited(order("DUL"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"DUL\" names no opponent"),
        stop("a duel beyond the last character")
            .edited(order("DUL4"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"DUL4\" " + none_such),
        stop("courting nobody")
            .edited(order("COU"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"COU\" names no lady"),
        stop("courting an unknown lady")
            .edited(order("COU_MARIE"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action +
                       "\"COU_MARIE\" courts MARIE, who is not among the 3 ladies of ladies.tqf"),
        stop("courting a lady whose suitor is no character")
            .edited([](folder& f) {
                f.lady(2).suitor = "GHOST";
                f.character(1).week_act[1] = "COU_LADY_AB";
            })
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"COU_LADY_AB\" courts LADY_AB, whose suitor GHOST in "
                                "ladies.tqf is no character's name"),
        stop("an effort that is no number")
            .edited(order("COU_LADY_AA+X"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"COU_LADY_AA+X\" has the effort \"X\" after '+', which is "
                                "not a plain number"),
        stop("an effort above 9999")
            .edited(order("COU_LADY_AA+10000"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"COU_LADY_AA+10000\" has the effort 10000, above the largest "
                                "effort 9999"),
        stop("a stake above 999999")
            .edited(order("GAM1000000"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"GAM1000000\" stakes 1000000, outside -999999..999999"),
        stop("a stake below -999999")
            .edited(order("CAR:GAM-1000000"))
            .prints(order_stop(1, 2))
            .exits(255)
            .complains(action + "\"GAM-1000000\" stakes -1000000, outside -999999..999999"),
        stop("errors in two characters")
            .edited([](folder& f) {
                f.character(1).week_act[0] = "XYZ:TDY9";
                f.character(3).week_act[3] = "DUL7";
            })
            .prints(reading + "ERRORS found in char# 1  week#1\nERRORS found in char# 3  week#4\n" +
                    checked + check_stop)
            .exits(255)
            .complains("ERROR char1.tqf week 1: action \"TDY9\" names character 9"),
    });
}

TEST(FailureTable, DataCheck) {
    const std::string long_name(30, 'N');
    // A file cut after its twelfth line: what follows was never read, the names are empty.
    const obstacle_fn cut_after_12 = [](const fs::path& dir) {
        const std::string text = test::read_file(dir / "char2.tqf");
        std::size_t end = 0;
        for (int n = 0; n < 12; ++n) {
            end = text.find('\n', end) + 1;
        }
        test::write_file(dir / "char2.tqf", text.substr(0, end));
    };
    check_rows({
        stop("the regiment's full name")
            .edited(of_character_2([](char_rec& c) { c.regt = "KINGS_MUSKETEERS"; }))
            .prints(data_stop("ERROR in char# 2's regt. not legal\n"))
            .exits(255),
        stop("rank BRIG_GENERAL")
            .edited(of_character_2([](char_rec& c) { c.rank = "BRIG_GENERAL"; }))
            .prints(data_stop("ERROR in char# 2's rank not legal\n"))
            .exits(255),
        stop("a club in mixed case")
            .edited(of_character_2([](char_rec& c) { c.club = "Hunters"; }))
            .prints(data_stop("ERROR in char# 2's club  not legal\n"))
            .exits(255),
        stop("a mistress who is no lady")
            .edited(of_character_2([](char_rec& c) { c.mistress = "LADY_ZZ"; }))
            .prints(data_stop("ERROR in char# 2's mistress not legal\n"))
            .exits(255),
        stop("a civil post as military post")
            .edited(of_character_2([](char_rec& c) { c.mil_post = "COP"; }))
            .prints(data_stop("ERROR in char# 2's military post not legal\n"))
            .exits(255),
        stop("a military post as civil post")
            .edited(of_character_2([](char_rec& c) { c.civ_post = "REGIMENTAL_ADJ"; }))
            .prints(data_stop("ERROR in char# 2's civil post not legal\n"))
            .exits(255),
        stop("an unknown title")
            .edited(of_character_2([](char_rec& c) { c.title = "DUKE"; }))
            .prints(data_stop("ERROR in char# 2's title not legal\n"))
            .exits(255),
        // Problems of the reader have their line on standard error only, and stop all the same.
        stop("a name of 30 letters")
            .against(in_char2("\nCHAR_2 ", "\n" + long_name + " "))
            .prints(data_stop(""))
            .exits(255)
            .complains("ERROR char2.tqf line 2: name \"" + long_name +
                       "\" is longer than 29 characters"),
        stop("a wealth that is no number")
            .against(in_char2("500 ", "lot "))
            .prints(data_stop(""))
            .exits(255)
            .complains("ERROR char2.tqf line 20: no readable number for the wealth in \"lot\""),
        stop("a file of 12 lines")
            .against(cut_after_12)
            .prints(data_stop("ERROR in char# 2's club  not legal\n"
                              "ERROR in char# 2's mistress not legal\n"
                              "ERROR in char# 2's military post not legal\n"
                              "ERROR in char# 2's civil post not legal\n"
                              "ERROR in char# 2's title not legal\n"))
            .exits(255)
            .complains("ERROR char2.tqf line 13: the file has only 12 value lines, 30 are needed"),
        stop("errors of both checks")
            .edited([](folder& f) {
                f.character(1).week_act[0] = "XYZ";
                f.character(3).club = "Hunters";
                f.character(3).title = "DUKE";
            })
            .prints(reading + "ERRORS found in char# 1  week#1\n" + orders_checked +
                    "ERROR in char# 3's club  not legal\nERROR in char# 3's title not legal\n" +
                    data_checked + check_stop)
            .exits(255)
            .complains("ERROR char1.tqf week 1: action \"XYZ\""),
    });
}

TEST(FailureTable, OutputsInTheWay) {
    // Each stop leaves the folder as it was before the run: nothing of the month reaches it.
    const std::string sheets_written = reading + checked + weeks + dumped;
    check_rows({
        stop("char2.res is a folder")
            .against(folder_at("char2.res"))
            .prints(reading + checked + weeks + "ERROR cannot create char2.res \n")
            .exits(246),
        // The run goes on without its gossip sheet.
        stop("gossip.MAR is a folder")
            .against(folder_at("gossip.MAR"))
            .prints(reading + checked + weeks +
                    "ERROR unable to open gossip file, ignoring error\n" + dumped + updated +
                    ladies_done + all_done)
            .exits(0)
            .leaves(month_done),
        stop("char2.upd is a folder")
            .against(folder_at("char2.upd"))
            .prints(sheets_written + "Can`t open char2.upd\n")
            .exits(1),
        // No message on standard output: the one line of our own is on standard error.
        stop("MAR.LIS is a folder")
            .against(folder_at("MAR.LIS"))
            .prints(sheets_written + updated + ladies_done)
            .exits(157)
            .complains("ERROR cannot create the summary list MAR.LIS"),
    });
}

TEST(FailureTable, DuelLog) {
    check_rows({
        // The duel is fought without its log lines: every output is a complete run's.
        stop("duels.tqf is a folder at a challenge")
            .in(failure::challenge)
            .against(folder_at("duels.tqf"))
            .prints(reading + checked + init_done + week_1 +
                    "ERROR cannot open duels.tqf, continuing\n" + weeks_2_to_4 + weeks_done +
                    dumped + updated + ladies_done + all_done)
            .exits(0)
            .leaves(month_done),
        stop("duels.tqf is a folder when enemies meet")
            .in(failure::enemies)
            .against(folder_at("duels.tqf"))
            .prints(reading + checked + init_done + week_1 + "ERROR writing to duels.tqf")
            .exits(255),
        stop("duels.tqf is a folder on a doorstep")
            .in(failure::doorstep)
            .against(folder_at("duels.tqf"))
            .prints(reading + checked + init_done + week_1 + "ERROR writing to duels.tqf\n")
            .exits(255),
    });
}

TEST(FailureTable, ADuelFoughtWithoutItsLogStillCounts) {
    // The challenge of the table: one of the two wins an ordinary duel that he began at full
    // endurance, so 2 + 1 points in his week 1 row and one more point of expertise.
    test::temp_dir dir;
    failure::write(failure::challenge(), dir.path());
    fs::remove(dir / "duels.tqf");
    fs::create_directory(dir / "duels.tqf");
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    int winners = 0;
    for (int k = 1; k <= 2; ++k) {
        const std::string sheet = test::read_file(dir / strf("char%d.res", k));
        const std::string next = test::read_file(dir / strf("char%d.tqf", k));
        const bool won = next.find(strf("%-24s:Current expertise\n", "4.00")) != std::string::npos;
        const bool lost = next.find(strf("%-24s:Current expertise\n", "3.00")) != std::string::npos;
        EXPECT_NE(won, lost) << next;
        const std::string label = strf("WEEK #1Duel CHAR_%d ", 3 - k);
        EXPECT_NE(sheet.find(strf("%-50s% 4d        % 3d\n", label.c_str(), 0, won ? 3 : 0)),
                  std::string::npos)
            << sheet;
        winners += won ? 1 : 0;
    }
    EXPECT_EQ(winners, 1);
    EXPECT_TRUE(fs::is_empty(dir / "duels.tqf"));
}

// A disk that is full for one file: the file opens, and its writes fail.
TEST(FailureTable, LinksAndSpecialFilesAtOutputs) {
    // A name the month writes that is a link (here to a disk that is always full) is refused
    // before anything is read or written.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    std::vector<row> rows;
    for (const char* name : {"char2.res", "gossip.MAR", "char2.upd", "MAR.LIS", "duels.tqf"}) {
        rows.push_back(stop(std::string(name) + " is a link to a full disk")
                           .in(failure::challenge)
                           .against(full_disk_at(name))
                           .prints("")
                           .exits(255)
                           .complains(std::string("ERROR ") + name + " is a symbolic link"));
    }
    check_rows(rows);
}

TEST(FailureTable, TheNewLadiesFileCannotBeWrittenInFull) {
    // Fifty ladies make a file of 3754 bytes; every other file of the month stays below 2500.
    const auto many_ladies = [] {
        folder f = failure::quiet();
        f.ladynum = 50;
        f.ladies.clear();
        for (int k = 0; k < 50; ++k) {
            lady_rec lady;
            lady.lname = strf("LADY_%c%c", 'A' + k / 26, 'A' + k % 26);
            lady.lady_sl = k % 20;
            lady.suitor = "NONE";
            f.ladies.push_back(lady);
        }
        return f;
    };
    // The write fails as the month's files are put in place: the folder is as before the run.
    check_rows(
        {stop("ladies.tqf beyond the space left")
             .in(many_ladies)
             .prints(reading + checked + weeks + dumped + updated + ladies_done)
             .exits(255)
             .complains("ERROR cannot write ladies.tqf: File too large; nothing of MAR 1632 was "
                        "applied")},
        [](const fs::path& dir) { return test::run_program_with_file_limit(dir, 2500); });
}

} // namespace
