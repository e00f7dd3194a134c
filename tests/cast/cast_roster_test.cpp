// turn-mail's roster follows every step of turn-cast: a retired character's line goes, a
// renumbered one keeps his player's line under his new number, a newcomer has none, a rename
// changes the line's name; turn-cast undo and the put-back of a step cut short give the file its
// old bytes again; every roster file a step makes is its owner's alone; a roster that cannot be
// read, or that names a character the folder does not have, refuses the step.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cast/small_cast.hpp"
#include "data/disk.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

const std::string header = "# turn-mail's roster: character number, name, password hash (- for "
                           "none), the player's addresses\n";
const std::string alain = "$argon2id$v=19$m=65536,t=2,p=1$YWxhaW4$YWxhaW4 alain@example.org\n";
const std::string bruno =
    "$argon2id$v=19$m=65536,t=2,p=1$YnJ1bm8$YnJ1bm8 bruno@example.org b@example.net\n";
const std::string denis_note =
    "\n# the non-player character's line, for the game master's own letters\n";

test::run_result cast(const fs::path& dir, const std::vector<std::string>& args) {
    return test::run_program(dir, TURN_CAST_EXE, args);
}

unsigned mode_of(const fs::path& file) {
    return static_cast<unsigned>(fs::status(file).permissions()) & 0777U;
}

// The small campaign played for a month, its roster as write_small_cast makes it.
class CastRoster : public testing::Test {
  protected:
    void SetUp() override {
        test::play_small_cast(base_.path(), 1);
        newcomer_ = test::newcomer_file(work_.path(), "FELIX");
    }
    fs::path fresh(const std::string& name) const {
        const fs::path dir = work_.path() / name;
        fs::copy(base_.path(), dir, fs::copy_options::recursive);
        return dir;
    }
    test::temp_dir base_;
    test::temp_dir work_;
    std::string newcomer_;
};

TEST_F(CastRoster, EachStepMovesTheLinesWithTheCharactersAndUndoPutsTheFileBack) {
    ASSERT_TRUE(fs::exists(newcomer_));
    struct step_case {
        const char* what;
        std::vector<std::string> args;
        std::string roster;            // roster.txt after the step
        std::vector<std::string> told; // lines of standard output
    };
    const std::string comment = "# the small campaign's players\n";
    const step_case cases[] = {
        // CYRIL (no line) takes BRUNO's number, DENIS the players' end.
        {"retire a player",
         {"retire", "2"},
         header + comment + "1 ALAIN " + alain + denis_note + "3 DENIS - denis@example.org\n",
         {"roster.txt: the line of 2 BRUNO goes: his addresses and password no longer work\n",
          "roster.txt: 4 DENIS's line is number 3's now: his player's addresses and password "
          "go with him\n",
          "roster.txt names each character on his line\n"}},
        // ALAIN's comment stays for the line after his.
        {"retire the first player",
         {"retire", "1"},
         header + comment + "2 BRUNO " + bruno + denis_note + "3 DENIS - denis@example.org\n",
         {"roster.txt: the line of 1 ALAIN goes: his addresses and password no longer work\n",
          "roster.txt: 4 DENIS's line is number 3's now: his player's addresses and password "
          "go with him\n"}},
        {"retire the non-player character",
         {"retire", "4"},
         header + comment + "1 ALAIN " + alain + "2 BRUNO " + bruno + denis_note,
         {"roster.txt: the line of 4 DENIS goes: his addresses and password no longer work\n"}},
        // The newcomer takes DENIS's number and none of his line.
        {"add a player",
         {"add", ""},
         header + comment + "1 ALAIN " + alain + "2 BRUNO " + bruno + denis_note +
             "5 DENIS - denis@example.org\n",
         {"roster.txt: 4 DENIS's line is number 5's now: his player's addresses and password "
          "go with him\n",
          "roster.txt has no line for 4 FELIX: turn-mail roster add-address 4 ADDRESS and "
          "turn-mail roster password 4 give him his\n"}},
        {"add a non-player character",
         {"add", "", "--npc"},
         header + comment + "1 ALAIN " + alain + "2 BRUNO " + bruno + denis_note +
             "4 DENIS - denis@example.org\n",
         {"roster.txt has no line for 5 FELIX: turn-mail roster add-address 5 ADDRESS and "
          "turn-mail roster password 5 give him his\n"}},
        {"rename",
         {"rename", "2", "BRUNO_LE_GRAND"},
         header + comment + "1 ALAIN " + alain + "2 BRUNO_LE_GRAND " + bruno + denis_note +
             "4 DENIS - denis@example.org\n",
         {"roster.txt names 2 BRUNO_LE_GRAND on his line\n"}},
        {"rename one without a line",
         {"rename", "3", "CYRIL_LE_SAGE"},
         header + comment + "1 ALAIN " + alain + "2 BRUNO " + bruno + denis_note +
             "4 DENIS - denis@example.org\n",
         {"roster.txt names each character on his line\n"}},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh(c.what);
        std::vector<std::string> args = c.args;
        if (args[0] == "add") {
            args[1] = newcomer_;
        }
        const std::string before = test::read_file(dir / "roster.txt");
        // --dry-run says the same and changes nothing.
        std::vector<std::string> dry = args;
        dry.insert(dry.begin(), "--dry-run");
        const test::run_result said = cast(dir, dry);
        ASSERT_EQ(said.status, 0) << said.err;
        for (const std::string& line : c.told) {
            EXPECT_NE(said.out.find("turn-cast would have: " + line), std::string::npos)
                << said.out;
        }
        EXPECT_EQ(test::read_file(dir / "roster.txt"), before);

        const test::run_result done = cast(dir, args);
        ASSERT_EQ(done.status, 0) << done.err;
        for (const std::string& line : c.told) {
            EXPECT_NE(done.out.find("\n" + line), std::string::npos) << done.out;
        }
        EXPECT_EQ(test::read_file(dir / "roster.txt"), c.roster);
        EXPECT_EQ(mode_of(dir / "roster.txt"), 0600U);
        const fs::path kept = dir / "history/cast/1/roster.txt";
        EXPECT_EQ(test::read_file(kept), before);
        EXPECT_EQ(mode_of(kept), 0600U);
        EXPECT_NE(test::read_file(dir / "history/cast.txt").find("roster.txt"), std::string::npos);

        const test::run_result undone = cast(dir, {"undo"});
        ASSERT_EQ(undone.status, 0) << undone.err;
        EXPECT_NE(undone.out.find("roster.txt"), std::string::npos) << undone.out;
        EXPECT_EQ(test::read_file(dir / "roster.txt"), before);
        EXPECT_EQ(mode_of(dir / "roster.txt"), 0600U);
    }
}

// The roster as the game master may have left it at 644: each file the step makes, and the one
// put back by the undo, is made his alone; a step cut short is put back with its old bytes.
TEST_F(CastRoster, EveryRosterFileAStepMakesOrPutsBackIsTheOwnersAlone) {
    const fs::path dir = fresh("loose");
    fs::permissions(dir / "roster.txt", fs::perms::owner_read | fs::perms::owner_write |
                                            fs::perms::group_read | fs::perms::others_read);
    const std::string before = test::read_file(dir / "roster.txt");
    ASSERT_EQ(cast(dir, {"retire", "2"}).status, 0);
    EXPECT_EQ(mode_of(dir / "roster.txt"), 0600U);
    EXPECT_EQ(mode_of(dir / "history/cast/1/roster.txt"), 0600U);
    ASSERT_EQ(cast(dir, {"undo"}).status, 0);
    EXPECT_EQ(test::read_file(dir / "roster.txt"), before);
    EXPECT_EQ(mode_of(dir / "roster.txt"), 0600U);

    // Ended at each call of the step: every roster file standing is his alone, and the next
    // program puts back the old bytes or leaves the step whole.
    const fs::path cut = work_.path() / "cut";
    long ended = 0;
    for (long at = 1;; ++at) {
        SCOPED_TRACE("ended at call " + std::to_string(at));
        fs::remove_all(cut);
        fs::copy(dir, cut, fs::copy_options::recursive);
        const test::child_run run = test::cast_run_in_child(cut, {"retire", "2"}, at, true);
        if (run.status == 0) {
            break;
        }
        ASSERT_EQ(run.status, 86) << run.err;
        ++ended;
        for (const auto& entry : fs::recursive_directory_iterator(cut)) {
            if (entry.path().filename().string().starts_with("roster.txt")) {
                EXPECT_EQ(mode_of(entry.path()) & 077U, 0U) << entry.path();
            }
        }
        ASSERT_EQ(cast(cut, {"list"}).status, 0);
        const std::string now = test::read_file(cut / "roster.txt");
        EXPECT_TRUE(now == before || fs::exists(cut / "history/cast.txt")) << now;
        EXPECT_EQ(mode_of(cut / "roster.txt") & 077U, 0U);
    }
    EXPECT_GT(ended, 10);
}

// A roster changed since the step (a password set with turn-mail roster) stops the undo, which
// would lose the change, and says how to take the step back: with the roster of before the step
// copied over it, the undo goes on.
TEST_F(CastRoster, AnUndoAfterTheRosterChangedSaysHowToTakeTheStepBack) {
    const fs::path dir = fresh("changed");
    const std::string before = test::read_file(dir / "roster.txt");
    ASSERT_EQ(cast(dir, {"retire", "2"}).status, 0);
    const std::string after = test::read_file(dir / "roster.txt");
    test::write_file(dir / "roster.txt", after + "2 CYRIL - cyril@example.org\n");
    const auto changed = test::whole_folder(dir);
    const test::run_result refused = cast(dir, {"undo"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("ERROR turn-cast: roster.txt has changed since turn-cast wrote it "
                               "(a turn-mail roster command since changes it): copy "
                               "history/cast/1/roster.txt, the roster before the step, over it"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(test::differences(changed, test::whole_folder(dir)), std::vector<std::string>{});
    fs::copy_file(dir / "history/cast/1/roster.txt", dir / "roster.txt",
                  fs::copy_options::overwrite_existing);
    const test::run_result undone = cast(dir, {"undo"});
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(test::read_file(dir / "roster.txt"), before);
    EXPECT_EQ(test::read_file(dir / "char2.tqf"), test::read_file(base_.path() / "char2.tqf"));
    EXPECT_FALSE(fs::exists(dir / "history/cast.txt"));
}

// While turn-mail works (it holds history/mail/lock and reads the roster under it), no step
// changes the roster under it; a dry run and the list still run.
TEST_F(CastRoster, AStepWaitsForTurnMailsRunToEnd) {
    const fs::path dir = fresh("busy");
    fs::create_directories(dir / "history/mail");
    test::write_file(dir / "history/mail/lock", "");
    const auto before = test::whole_folder(dir);
    std::vector<test::run_result> runs;
    {
        // Nothing reads the lock file while it is held: closing any name of it drops the lock.
        disk::file held;
        ASSERT_TRUE(held.open_lock((dir / "history/mail/lock").string()));
        ASSERT_TRUE(held.try_lock());
        for (const std::vector<std::string>& args :
             std::vector<std::vector<std::string>>{{"retire", "2"},
                                                   {"rename", "1", "ALAIN_II"},
                                                   {"--dry-run", "retire", "2"},
                                                   {"list"}}) {
            runs.push_back(cast(dir, args));
        }
    }
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(runs[k].status, 1);
        EXPECT_NE(runs[k].err.find("ERROR turn-cast: turn-mail is working in this folder now (it "
                                   "holds history/mail/lock)"),
                  std::string::npos)
            << runs[k].err;
    }
    EXPECT_EQ(runs[2].status, 0) << runs[2].err;
    EXPECT_EQ(runs[3].status, 0) << runs[3].err;
    EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
    const test::run_result done = cast(dir, {"retire", "2"});
    EXPECT_EQ(done.status, 0) << done.err;
    EXPECT_NE(test::read_file(dir / "roster.txt"), before.at("roster.txt"));
}

TEST_F(CastRoster, ARosterThatDoesNotFollowTheCastRefusesTheStep) {
    struct refusal_case {
        const char* what;
        std::string roster;
        std::vector<std::string> args;
        std::string says;
    };
    const refusal_case cases[] = {
        {"a malformed line",
         "# players\n1 ALAIN secret alain@example.org\n",
         {"retire", "2"},
         "ERROR turn-cast: roster.txt:2: the number is followed by the character's name"},
        {"no mail address",
         "1 ALAIN - alain@\n",
         {"rename", "1", "ALAIN_II"},
         "ERROR turn-cast: roster.txt:1: \"alain@\" is no mail address"},
        {"a number the folder does not have",
         "1 ALAIN - a@example.org\n7 - g@example.org\n",
         {"retire", "2"},
         "ERROR turn-cast: roster.txt:2: the line of character 7 is for no character of the "
         "folder: CTRL.TQF counts 4 characters, and char7.tqf is none of them"},
        {"the next number, which an add would give",
         "5 FELIX - f@example.org\n",
         {"add", ""},
         "ERROR turn-cast: roster.txt:1: the line of character 5 (FELIX)"},
        {"the name of another man",
         "2 CYRIL - c@example.org\n",
         {"retire", "1"},
         "ERROR turn-cast: roster.txt:1: the line of character 2 names CYRIL, but char2.tqf is "
         "BRUNO (CYRIL is char3.tqf now)"},
        {"two lines of one number",
         "2 BRUNO - b@example.org\n2 - c@example.org\n",
         {"retire", "1"},
         "ERROR turn-cast: roster.txt:2: a second line for character 2 (char2.tqf): line 1 is "
         "his already"},
        {"two lines of one name",
         "3 CYRIL - b@example.org\n2 CYRIL - c@example.org\n",
         {"retire", "1"},
         "ERROR turn-cast: roster.txt:2: a second line naming CYRIL"},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = fresh(c.what);
        test::write_file(dir / "roster.txt", c.roster);
        std::vector<std::string> args = c.args;
        if (args[0] == "add") {
            args[1] = newcomer_;
        }
        const auto before = test::whole_folder(dir);
        const test::run_result run = cast(dir, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(before, test::whole_folder(dir)), std::vector<std::string>{});
    }
    // A link in the roster's place is never written through.
    const fs::path dir = fresh("linked");
    fs::rename(dir / "roster.txt", work_.path() / "elsewhere.txt");
    fs::create_symlink(work_.path() / "elsewhere.txt", dir / "roster.txt");
    const test::run_result linked = cast(dir, {"retire", "2"});
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("roster.txt is a symbolic link"), std::string::npos) << linked.err;
    EXPECT_TRUE(fs::is_symlink(dir / "roster.txt"));
    // Without a roster nothing of it is said or made.
    const fs::path plain = fresh("no roster");
    fs::remove(plain / "roster.txt");
    const test::run_result retired = cast(plain, {"retire", "2"});
    ASSERT_EQ(retired.status, 0) << retired.err;
    EXPECT_EQ(retired.out.find("roster"), std::string::npos) << retired.out;
    EXPECT_FALSE(fs::exists(plain / "roster.txt"));
}

} // namespace
