// turn-cast moves and writes a file only on proof: a look-up that fails stops it, a link among
// the characters' files or under history/cast/ is refused and never followed, a step cut short at
// any call is put back by the next program, a file edited after the cut is never overwritten, and
// the folder's names are made durable before the step is recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "cast/cast_run.hpp"
#include "cast/small_cast.hpp"
#include "data/disk.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

using files = std::map<std::string, std::string>;

// A small folder played for a month, copied for each case.
class CastProof : public ::testing::Test {
  protected:
    void SetUp() override { test::play_small_cast(base_.path(), 1); }
    // A fresh copy of the played folder.
    const fs::path& fresh() {
        fs::remove_all(work_.path());
        fs::copy(base_.path(), work_.path(), fs::copy_options::recursive);
        return work_.path();
    }
    const fs::path& outside() const { return outside_.path(); }

  private:
    test::temp_dir base_;
    test::temp_dir work_;
    test::temp_dir outside_;
};

struct in_process {
    int status = 0;
    std::string out;
    std::string err;
};

// turn-cast run in this process in dir, every look-up of `lookup_fault` failing.
in_process cast_here(const fs::path& dir, const std::vector<std::string>& args,
                     const std::string& lookup_fault = {}) {
    test::state_guard guard;
    test::enter(dir);
    disk::set_lookup_fault(lookup_fault);
    in_process run;
    run.status = run_cast(args);
    disk::set_lookup_fault({});
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

// The calls of the file layer that a clean run of turn-cast makes.
std::vector<std::string> traced(const fs::path& dir, const std::vector<std::string>& args) {
    test::state_guard guard;
    test::enter(dir);
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    const int status = run_cast(args);
    disk::set_trace(nullptr);
    EXPECT_EQ(status, 0) << guard.err.str();
    return trace;
}

// Makes the step done in dir a step cut short while it was taken back: its plan stands, the
// record no longer lists it, and nothing has gone back yet.
void as_undo_cut_short(const fs::path& dir) {
    const fs::path record = dir / "history" / "cast.txt";
    test::write_file(dir / "history" / "cast" / "1" / "plan.txt", test::read_file(record));
    fs::remove(record);
}

// A failed look-up is no missing file: turn-cast stops at it, moves nothing it could not prove
// where it belongs, says so, and the next run finishes putting the folder back.
TEST_F(CastProof, AFailedLookUpWhileAStepGoesBackStopsAndTheNextRunFinishes) {
    const fs::path& dir = fresh();
    const files before = test::cast_view(dir);
    ASSERT_EQ(cast_here(dir, {"retire", "2"}).status, 0);
    const fs::path saved = outside() / "retired";
    fs::copy(dir, saved, fs::copy_options::recursive);
    // Names that the put-back looks at: a character's archive renumbered, one set aside, a file
    // the step rewrote and its kept old bytes.
    for (const std::string name : {"char3.MAR", "char2.MAR", "history/cast/1/char2.MAR",
                                   "ladies.tqf", "history/cast/1/ladies.tqf"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::copy(saved, dir, fs::copy_options::recursive);
        as_undo_cut_short(dir);
        const in_process stopped = cast_here(dir, {"list"}, name);
        EXPECT_NE(stopped.status, 0) << stopped.err;
        EXPECT_NE(stopped.err.find("look at " + name), std::string::npos) << stopped.err;
        EXPECT_NE(stopped.err.find("turn-cast list"), std::string::npos) << stopped.err;
        const in_process again = cast_here(dir, {"list"});
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(test::differences(before, test::cast_view(dir)), std::vector<std::string>{});
    }
    // turn-cast undo refuses at once, changing nothing, when it cannot look at a file it needs.
    for (const std::string name : {"char3.MAR", "history/cast/1/char2.tqf", "ladies.tqf"}) {
        SCOPED_TRACE(name);
        fs::remove_all(dir);
        fs::copy(saved, dir, fs::copy_options::recursive);
        const files retired = test::whole_folder(dir);
        const in_process refused = cast_here(dir, {"undo"}, name);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find("look at " + name), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("nothing was changed"), std::string::npos) << refused.err;
        EXPECT_EQ(test::differences(retired, test::whole_folder(dir)), std::vector<std::string>{});
    }
    // And a step refuses before it moves a file it cannot look at.
    for (const std::string name : {"char2.MAR", "char4.APR", "char3.res"}) {
        SCOPED_TRACE(name);
        const fs::path& clean = fresh();
        const files untouched = test::whole_folder(clean);
        const in_process refused = cast_here(clean, {"retire", "2"}, name);
        EXPECT_NE(refused.status, 0);
        EXPECT_NE(refused.err.find("look at " + name), std::string::npos) << refused.err;
        EXPECT_EQ(test::differences(untouched, test::whole_folder(clean)),
                  std::vector<std::string>{});
    }
}

// turn-cast add ended between its plan and its last move: the next program puts the folder back.
TEST_F(CastProof, AnAddEndedBeforeItsMovesAreDoneIsPutBack) {
    const std::string file = test::newcomer_file(outside(), "FELIX");
    const std::vector<std::string> args{"add", file};
    const std::vector<std::string> trace = traced(fresh(), args);
    const auto plan = std::find(trace.begin(), trace.end(),
                                "rename history/cast/1/plan.txt.new history/cast/1/plan.txt");
    ASSERT_NE(plan, trace.end());
    const auto first_write = std::find_if(plan, trace.end(), [](const std::string& call) {
        return call.starts_with("open char4.tqf.new");
    });
    ASSERT_NE(first_write, trace.end());
    for (auto call = plan + 1; call <= first_write; ++call) {
        SCOPED_TRACE("ended at " + *call);
        const fs::path& dir = fresh();
        const files before = test::cast_view(dir);
        const long at = static_cast<long>(call - trace.begin()) + 1;
        EXPECT_EQ(test::cast_run_in_child(dir, args, at, true).status, 86);
        // turn puts it back before anything else (and then finds the month played already).
        const fs::path played = outside() / "played";
        fs::remove_all(played);
        fs::copy(dir, played, fs::copy_options::recursive);
        const test::run_result month = test::run_program(played);
        EXPECT_EQ(month.err.rfind("NOTE a change of the cast by turn-cast was cut short; the "
                                  "folder is as it was before it",
                                  0),
                  0u)
            << month.err;
        EXPECT_EQ(test::differences(before, test::cast_view(played)), std::vector<std::string>{});
        // So do turn-cast undo, which then finds no change to take back, and turn-cast list.
        const in_process undo = cast_here(dir, {"undo"});
        EXPECT_NE(undo.err.find("the folder is as it was before it"), std::string::npos)
            << undo.err;
        EXPECT_NE(undo.err.find("lists no change to take back"), std::string::npos) << undo.err;
        EXPECT_EQ(test::differences(before, test::cast_view(dir)), std::vector<std::string>{});
        const in_process listed = cast_here(dir, {"list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(test::differences(before, test::cast_view(dir)), std::vector<std::string>{});
    }
}

// An added player takes the non-player character's number, who moves to the end: taken back,
// the newcomer's file at that number is the step's own, not the old file come back.
TEST_F(CastProof, AnAddThatRenumberedIsTakenBack) {
    const fs::path& dir = fresh();
    const files before = test::whole_folder(dir);
    const test::run_result added =
        test::run_program(dir, TURN_CAST_EXE, {"add", test::newcomer_file(outside(), "FELIX")});
    ASSERT_EQ(added.status, 0) << added.err;
    const test::run_result undone = test::run_program(dir, TURN_CAST_EXE, {"undo"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
}

// history/cast/, history/cast.txt and every name under history/cast/ are the program's own: a
// link there is refused, never followed, and nothing is changed.
TEST_F(CastProof, ALinkInTheRecordOfTheCastIsRefusedAndNeverFollowed) {
    struct linked {
        const char* what;
        bool retired_first; // the link is planted after a retirement, and undo is asked
        void (*plant)(const fs::path& dir, const fs::path& outside);
        const char* names;
    };
    const std::vector<linked> cases{
        {"history/cast a link to an empty folder", false,
         [](const fs::path& dir, const fs::path& out) {
             fs::create_directory(out / "cast");
             fs::create_directory_symlink(out / "cast", dir / "history" / "cast");
         },
         "history/cast is a symbolic link"},
        {"history/cast a link to the step's folder moved out", true,
         [](const fs::path& dir, const fs::path& out) {
             fs::rename(dir / "history" / "cast", out / "cast");
             fs::create_directory_symlink(out / "cast", dir / "history" / "cast");
         },
         "history/cast is a symbolic link"},
        {"a step's folder a link", true,
         [](const fs::path& dir, const fs::path& out) {
             fs::rename(dir / "history" / "cast" / "1", out / "1");
             fs::create_directory_symlink(out / "1", dir / "history" / "cast" / "1");
         },
         "history/cast/1 is a symbolic link"},
        {"a set-aside file a link", true,
         [](const fs::path& dir, const fs::path& out) {
             const fs::path aside = dir / "history" / "cast" / "1" / "char2.tqf";
             fs::rename(aside, out / "char2.tqf");
             fs::create_symlink(out / "char2.tqf", aside);
         },
         "history/cast/1/char2.tqf is a symbolic link"},
        {"the record of the cast a link", true,
         [](const fs::path& dir, const fs::path& out) {
             fs::rename(dir / "history" / "cast.txt", out / "cast.txt");
             fs::create_symlink(out / "cast.txt", dir / "history" / "cast.txt");
         },
         "history/cast.txt is a symbolic link"},
    };
    for (const linked& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path& dir = fresh();
        const fs::path out = outside() / "out";
        fs::remove_all(out);
        fs::create_directory(out);
        if (c.retired_first) {
            ASSERT_EQ(cast_here(dir, {"retire", "2"}).status, 0);
        }
        c.plant(dir, out);
        const files before = test::whole_folder(dir);
        const files outside_before = test::whole_folder(out);
        const std::vector<std::string> args = c.retired_first
                                                  ? std::vector<std::string>{"undo"}
                                                  : std::vector<std::string>{"retire", "2"};
        const in_process run = cast_here(dir, args);
        EXPECT_NE(run.status, 0) << run.out;
        EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
        EXPECT_EQ(test::differences(outside_before, test::whole_folder(out)),
                  std::vector<std::string>{});
    }
}

// A character's file that turn-cast would move or write, when it is a link, is refused by name
// before anything changes.
TEST_F(CastProof, ALinkAmongTheCharactersFilesIsRefusedBeforeAnythingChanges) {
    struct linked {
        const char* file;
        std::vector<std::string> args;
    };
    const std::string newcomer = test::newcomer_file(outside(), "FELIX");
    const std::vector<linked> cases{
        {"char2.tqf", {"retire", "2"}},          {"char2.MAR", {"retire", "2"}},
        {"char4.res", {"retire", "2"}},          {"ladies.tqf", {"retire", "2"}},
        {"char3.tqf", {"rename", "3", "CYRUS"}}, {"char4.MAR", {"add", newcomer}},
        {"CTRL.TQF", {"retire", "3"}},
    };
    for (const linked& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path& dir = fresh();
        const fs::path target = outside() / (std::string(c.file) + ".real");
        fs::remove(target);
        fs::rename(dir / c.file, target);
        fs::create_symlink(target, dir / c.file);
        const files before = test::whole_folder(dir);
        const std::string target_bytes = test::read_file(target);
        const in_process run = cast_here(dir, c.args);
        EXPECT_NE(run.status, 0) << run.out;
        EXPECT_NE(run.err.find(std::string(c.file) + " is a symbolic link"), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
        EXPECT_EQ(test::read_file(target), target_bytes);
    }
}

// The first index at or after `from` of a call that starts with `prefix` (that is `prefix`, when
// exact); trace.size() if none.
std::size_t find_call(const std::vector<std::string>& trace, std::size_t from,
                      const std::string& prefix, bool exact = false) {
    for (std::size_t k = from; k < trace.size(); ++k) {
        if (exact ? trace[k] == prefix : trace[k].starts_with(prefix)) {
            return k;
        }
    }
    return trace.size();
}

std::size_t last_call(const std::vector<std::string>& trace, std::size_t before,
                      const std::string& prefix) {
    std::size_t found = trace.size();
    for (std::size_t k = 0; k < before && k < trace.size(); ++k) {
        if (trace[k].starts_with(prefix)) {
            found = k;
        }
    }
    return found;
}

// The game folder's new names are durable before the record says the step is done (or, taken
// back, before its plan goes), and so is the step's own folder before files move into it.
TEST_F(CastProof, TheFolderIsSyncedAfterTheMovesAndBeforeTheRecord) {
    const fs::path& dir = fresh();
    // The first step makes history/cast: history, which gains it, is synced too.
    ASSERT_FALSE(fs::exists(dir / "history" / "cast"));
    const std::vector<std::string> retire = traced(dir, {"retire", "2"});
    const std::size_t record = find_call(retire, 0, "rename history/cast.txt.new history/cast.txt");
    ASSERT_LT(record, retire.size());
    const std::size_t last_move = last_call(retire, record, "link char");
    ASSERT_LT(last_move, record);
    const std::size_t synced = find_call(retire, last_move, "syncdir .", true);
    // Before anything is written after them (the mark that they are done, the files): a power
    // cut must not leave those without the moves they follow.
    EXPECT_LT(synced, find_call(retire, last_move, "open "))
        << "no sync of the game folder between its moves and what follows them";
    EXPECT_LT(synced, record);
    const std::size_t cast_made = find_call(retire, 0, "mkdir history/cast", true);
    const std::size_t step_folder = find_call(retire, 0, "mkdir history/cast/1");
    const std::size_t first_move = find_call(retire, 0, "link char");
    ASSERT_LT(cast_made, step_folder);
    ASSERT_LT(step_folder, first_move);
    EXPECT_LT(find_call(retire, step_folder, "syncdir history/cast", true), first_move)
        << "the step's folder is not durable before files move into it";
    EXPECT_LT(find_call(retire, step_folder, "syncdir history", true), first_move);

    const std::vector<std::string> undo = traced(dir, {"undo"});
    const std::size_t plan_gone = find_call(undo, 0, "unlink history/cast/1/plan.txt");
    ASSERT_LT(plan_gone, undo.size());
    const std::size_t last_back = last_call(undo, plan_gone, "link history/cast/1/char");
    ASSERT_LT(last_back, plan_gone);
    EXPECT_LT(find_call(undo, last_back, "syncdir .", true), plan_gone)
        << "no sync of the game folder between the moves back and the plan's removal";
}

// A file the game master edited after a step was cut short is never written over: the put-back
// refuses, names it, and leaves it as he wrote it.
TEST_F(CastProof, AFileEditedAfterTheCutRefusesThePutBack) {
    const std::vector<std::string> args{"retire", "2"};
    const std::vector<std::string> trace = traced(fresh(), args);
    const auto record =
        std::find(trace.begin(), trace.end(), "rename history/cast.txt.new history/cast.txt");
    ASSERT_NE(record, trace.end());
    struct edit {
        const char* file;
        const char* says;
    };
    for (const edit& e : {edit{"CTRL.TQF", "CTRL.TQF is neither as turn-cast found it"},
                          edit{"ladies.tqf", "ladies.tqf is neither as turn-cast found it"},
                          edit{"char2.tqf", "char2.tqf has changed since turn-cast moved it"}}) {
        SCOPED_TRACE(e.file);
        const fs::path& dir = fresh();
        EXPECT_EQ(test::cast_run_in_child(dir, args, record - trace.begin() + 1, true).status, 86);
        const std::string edited = test::read_file(dir / e.file) + "# the game master's note\n";
        test::write_file(dir / e.file, edited);
        const files cut = test::whole_folder(dir);
        const in_process run = cast_here(dir, {"list"});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(e.says), std::string::npos) << run.err;
        EXPECT_EQ(test::read_file(dir / e.file), edited);
        EXPECT_EQ(test::differences(cut, test::whole_folder(dir)), std::vector<std::string>{});
    }
}

// A step cut short, and the record of the cast (which tells the step's number) damaged since:
// no program can prove what is pending, so each stops with an ERROR that names the record,
// never says the folder was put back, and changes nothing. With no plan anywhere no step can be
// pending: turn-cast still refuses the record, but a letter is applied.
TEST_F(CastProof, ARecordOfTheCastThatCannotBeReadWhileAStepIsPendingStopsEveryProgram) {
    const std::vector<std::string> args{"retire", "2"};
    // CTRL.TQF at the next month, so that turn and turn-orders would go on.
    const auto next_month = [this] {
        const fs::path& dir = fresh();
        test::advance_month(dir);
        return dir;
    };
    const std::string damage = "history/cast.txt:1: a line outside a step";
    const std::string letter = "character: 1\nweek 1: CAR\n";
    struct program {
        const char* name;
        std::string exe;
        std::vector<std::string> args;
        std::string input;
        std::string says; // the start of standard error
    };
    const std::vector<program> programs{
        {"turn",
         TURN_EXE,
         {},
         "",
         "ERROR a change of the cast by turn-cast was cut short, and putting the folder back "
         "stopped (" +
             damage + ")"},
        {"turn-cast list", TURN_CAST_EXE, {"list"}, "", "ERROR turn-cast: " + damage + "\n"},
        {"turn-orders",
         TURN_ORDERS_EXE,
         {},
         letter,
         "ERROR a change of the cast by turn-cast was cut short in this folder; run turn-cast "
         "list first"},
        {"turn-check",
         TURN_CHECK_EXE,
         {},
         "",
         "ERROR turn-check: a change of the cast by turn-cast may have been cut short, and it "
         "cannot be put back: " +
             damage},
    };
    const std::string damaged = "not a record of the cast\n";
    // The first step cut short as it was recorded, or the second after the first was done (the
    // damaged record can no longer tell that it is the second).
    const std::vector<std::string> second{"rename", "3", "CYRUS"};
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first step cut short" : "the second step cut short");
        const auto before_step = [&] {
            const fs::path dir = next_month();
            if (!first) {
                EXPECT_EQ(cast_here(dir, args).status, 0);
            }
            return dir;
        };
        const std::vector<std::string>& step = first ? args : second;
        const std::vector<std::string> trace = traced(before_step(), step);
        const auto record =
            std::find(trace.begin(), trace.end(), "rename history/cast.txt.new history/cast.txt");
        ASSERT_NE(record, trace.end());
        const fs::path dir = before_step();
        EXPECT_EQ(test::cast_run_in_child(dir, step, record - trace.begin() + 1, true).status, 86);
        ASSERT_TRUE(fs::exists(dir / "history" / "cast" / (first ? "1" : "2") / "plan.txt"));
        test::write_file(dir / "history" / "cast.txt", damaged);
        const files cut = test::whole_folder(dir);
        for (const program& p : programs) {
            SCOPED_TRACE(p.name);
            const test::run_result run = test::run_with_input(dir, p.exe, p.args, p.input);
            EXPECT_NE(run.status, 0);
            EXPECT_EQ(run.err.rfind(p.says, 0), 0u) << run.err;
            EXPECT_EQ(run.err.find("the folder is as it was before it"), std::string::npos)
                << run.err;
            EXPECT_EQ(test::differences(cut, test::whole_folder(dir)), std::vector<std::string>{});
        }
    }

    // A step done, or none ever made (no history/cast/ at all): nothing can be pending. A step's
    // folder that is a link is never looked into, so it may hide a plan.
    struct unpended {
        const char* what;
        bool step_done;
        bool linked;
    };
    for (const unpended& u :
         {unpended{"a step done", true, false}, unpended{"no step made", false, false},
          unpended{"a step done, its folder a link", true, true}}) {
        SCOPED_TRACE(u.what);
        const fs::path done = next_month();
        if (u.step_done) {
            ASSERT_EQ(cast_here(done, args).status, 0);
        }
        if (u.linked) {
            const fs::path away = outside() / "1";
            fs::remove_all(away);
            fs::rename(done / "history" / "cast" / "1", away);
            fs::create_directory_symlink(away, done / "history" / "cast" / "1");
        }
        test::write_file(done / "history" / "cast.txt", damaged);
        const files damaged_only = test::whole_folder(done);
        const test::run_result listed = test::run_program(done, TURN_CAST_EXE, {"list"});
        EXPECT_NE(listed.status, 0);
        EXPECT_EQ(listed.err.rfind(programs[1].says, 0), 0u) << listed.err;
        EXPECT_EQ(test::differences(damaged_only, test::whole_folder(done)),
                  std::vector<std::string>{});
        const test::run_result orders = test::run_with_input(done, TURN_ORDERS_EXE, {}, letter);
        EXPECT_EQ(orders.status, u.linked ? 2 : 0) << orders.err;
        if (u.linked) {
            EXPECT_EQ(orders.err.rfind(programs[2].says, 0), 0u) << orders.err;
        }
    }
}

// A kept old file that is missing stops turn-cast undo before it changes anything, names the
// file and what mends it, and leaves the folder usable.
TEST_F(CastProof, AMissingKeptOldFileRefusesTheUndoAndWedgesNothing) {
    for (const char* kept : {"history/cast/1/CTRL.TQF", "history/cast/1/ladies.tqf"}) {
        SCOPED_TRACE(kept);
        const fs::path& dir = fresh();
        ASSERT_EQ(cast_here(dir, {"retire", "2"}).status, 0);
        fs::remove(dir / kept);
        const files before = test::whole_folder(dir);
        const in_process run = cast_here(dir, {"undo"});
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find(std::string(kept) + " is missing"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("from a backup"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
        const in_process listed = cast_here(dir, {"list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(test::run_program(dir, TURN_CHECK_EXE).err.find("cut short"), std::string::npos);
    }
}

// turn plays at most 50 characters: the fiftieth can be added, a fifty-first cannot.
TEST(CastLimits, AnAddAtTheMostCharactersIsRefusedAndOneBelowItAccepted) {
    for (const int characters : {49, 50}) {
        SCOPED_TRACE(characters);
        test::temp_dir dir;
        test::write_file(dir / "CTRL.TQF",
                         strf("%-24d number of player characters\n"
                              "0                        number of non-player characters\n"
                              "0                        number of ladies\n"
                              "MAR                      month\n"
                              "1632                     year\n",
                              characters));
        test::write_file(dir / "ladies.tqf", "END\n");
        for (int k = 1; k <= characters; ++k) {
            test::write_file(dir / strf("char%d.tqf", k),
                             test::character_file(test::sample_character(test::numbered_name(k))));
        }
        test::temp_dir out;
        const std::string file = test::newcomer_file(out.path(), "FELIX");
        const files before = test::folder_contents(dir.path());
        const test::run_result run = test::run_program(dir.path(), TURN_CAST_EXE, {"add", file});
        if (characters < 50) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(fs::exists(dir / "char50.tqf"));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find("the folder has 50 characters, as many as turn plays"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(test::differences(before, test::folder_contents(dir.path())),
                      std::vector<std::string>{});
        }
    }
}

} // namespace

namespace {

// Before the first month there are no letters nor page to make again: a change of the cast cut
// short is put back, and nothing else is said.
TEST(CastBeforeTheFirstMonth, AChangeCutShortIsPutBackWithNothingElseToMake) {
    test::temp_dir dir;
    test::temp_dir outside;
    test::write_small_cast(dir.path());
    const std::vector<std::string> args{"add", test::newcomer_file(outside.path(), "FELIX")};
    const test::temp_dir traced_dir;
    test::write_small_cast(traced_dir.path());
    const std::vector<std::string> trace = traced(traced_dir.path(), args);
    const auto plan = std::find(trace.begin(), trace.end(),
                                "rename history/cast/1/plan.txt.new history/cast/1/plan.txt");
    ASSERT_NE(plan, trace.end());
    const auto before = test::cast_view(dir.path());
    const long at = static_cast<long>(plan - trace.begin()) + 2;
    EXPECT_EQ(test::cast_run_in_child(dir.path(), args, at, true).status, 86);
    const in_process listed = cast_here(dir.path(), {"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "NOTE a change of the cast by turn-cast was cut short; the folder is as "
                          "it was before it\n");
    EXPECT_EQ(test::differences(before, test::cast_view(dir.path())), std::vector<std::string>{});
}

} // namespace

namespace {

// A file turn-cast moved, changed since, is named as such by turn-cast undo, which then changes
// nothing: the game master's edit is his to keep or take out.
TEST(CastUndo, AMovedFileChangedSinceIsNamedAndNothingIsTakenBack) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    ASSERT_EQ(test::play_month(dir.path()).status, 0);
    ASSERT_EQ(test::run_program(dir.path(), TURN_MONTH_EXE).status, 0);
    ASSERT_EQ(test::run_program(dir.path(), TURN_CAST_EXE, {"retire", "2"}).status, 0);
    test::write_file(dir / "char2.tqf", test::read_file(dir / "char2.tqf") + "a note\n");
    const auto before = test::whole_folder(dir.path());
    const test::run_result undo = test::run_program(dir.path(), TURN_CAST_EXE, {"undo"});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.err.rfind("ERROR turn-cast: char2.tqf has changed since turn-cast moved it "
                             "there from char7.tqf\n",
                             0),
              0u)
        << undo.err;
    EXPECT_NE(undo.err.find("undo refused; nothing was changed"), std::string::npos) << undo.err;
    EXPECT_EQ(test::differences(before, test::whole_folder(dir.path())),
              std::vector<std::string>{});
}

} // namespace
