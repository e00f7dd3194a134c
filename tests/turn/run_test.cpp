// The driver: its progress lines, the stops of the readers it calls, the guard against a month
// processed twice, and the seed of the month's dice.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/control.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the program itself in a folder with two player characters, one other character and three
// ladies, and compares the whole console text, so a progress line that is missing, added or out of
// order fails the test.
TEST(Driver, CompleteMonthPrintsEveryProgressLineAndExitsZero) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 1, 3);
    // Must be read before the run, which moves this text to ladies.MAR and writes ladies.tqf anew.
    // Both are compared with it below, because nothing in this month alters a lady.
    const std::string ladies_before = test::read_file(dir / "ladies.tqf");
    const test::run_result run = test::run_program(dir.path());
    EXPECT_EQ(run.out, game::complete_run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // Last month's ladies are kept under the month's name; the new file is written from memory.
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), ladies_before);
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), ladies_before);
}

TEST(Driver, AFolderWrittenOnWindowsRunsTheSame) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 2);
    // Every file in the folder is converted, control file included, so each reader the run calls
    // meets carriage returns.
    for (const auto& name : test::list_files(dir.path())) {
        std::string crlf;
        for (char c : test::read_file(dir / name)) {
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        test::write_file(dir / name, crlf);
    }
    const test::run_result run = test::run_program(dir.path());
    // The same text as for a folder with plain line ends: no carriage return from the files may
    // leak into a progress line.
    EXPECT_EQ(run.out, game::complete_run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    // The ladies read through the carriage returns, and the rewrite keeps the file's line ends.
    std::string crlf_ladies;
    for (char c : game::ladies(2)) {
        crlf_ladies += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(test::read_file(dir / "ladies.tqf"), crlf_ladies);
    for (const std::string name : {"char1.tqf", "char2.tqf"}) {
        const std::string next = test::read_file(dir / name);
        std::size_t plain = 0;
        for (std::size_t k = 0; k < next.size(); ++k) {
            // Counts the newlines that lack a carriage return before them. The k == 0 test comes
            // first because next[k - 1] would otherwise index before the start of the string.
            plain += next[k] == '\n' && (k == 0 || next[k - 1] != '\r') ? 1 : 0;
        }
        EXPECT_EQ(plain, 0u) << name << " has a line end without its carriage return";
    }
}

TEST(Driver, TheExampleCampaignRunsToItsEnd) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    const test::run_result run = test::run_program(dir.path());
    // The 15 characters are the 14 of "Getting ladies" plus its newline. Only this opening and the
    // closing message are checked, so the text between them may vary with the campaign.
    EXPECT_EQ(run.out.substr(0, 15), "Getting ladies\n");
    EXPECT_NE(run.out.find("all done !!!, Hit any key to exit\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Driver, AKeyWaitingOnInputIsReadAndTheRunStillExitsZero) {
    test::temp_dir dir;
    game::write(dir.path(), 1, 0, 0);
    test::write_file(dir / "key", "\n");
    // The shell changes into the game folder first, so "<key" finds the file written there. Output
    // is thrown away because only the exit status matters here.
    const std::string command =
        "cd '" + dir.path().string() + "' && '" + TURN_EXE + "' <key >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(Driver, StopsOfTheLadiesAndCharacterReaders) {
    // Each row damages one complete folder and gives the exact console text and exit status of the
    // stop that follows.
    const struct {
        const char* what;
        // Counts handed to game::write, which the control file then names. A row can disagree with
        // them on purpose: five ladies are announced, but the replacement file holds three.
        int pc, npc, ladies;
        std::optional<std::string> ladies_file; // replaces the written one; "" removes it
        int missing_char;                       // 0: none missing
        // The message pads the character number to two columns while the file name has no padding:
        // char3.tqf is reported as "char 3.tqf", char10.tqf as "char10.tqf".
        const char* out;
        // An exit status keeps only the low eight bits, so a return of -1 is seen as 255, and 246
        // is what -10 would give.
        int status;
    } cases[] = {
        {"no ladies file", 1, 0, 2, "", 0, "Getting ladies\nERROR ladies.tqf not found\n", 246},
        {"fewer ladies than the control file names", 1, 0, 5, game::ladies(3), 0,
         "Getting ladies\nERROR in reading ladies.tqf prog stopped\n", 255},
        {"a lady whose values are not numbers", 1, 0, 1, "MARIE 8 x 0 0 NONE\nEND\n", 0,
         "Getting ladies\nERROR in reading ladies.tqf prog stopped\n", 255},
        {"char3 missing of 5", 3, 2, 0, std::nullopt, 3,
         "Getting ladies\nGot Ladies, getting characters\nERROR char 3.tqf not found\n", 246},
        {"char1 missing", 1, 0, 0, std::nullopt, 1,
         "Getting ladies\nGot Ladies, getting characters\nERROR char 1.tqf not found\n", 246},
        {"char10 missing of 12", 12, 0, 0, std::nullopt, 10,
         "Getting ladies\nGot Ladies, getting characters\nERROR char10.tqf not found\n", 246},
        // The ladies are read before the characters: both missing stops at the ladies.
        {"no ladies file and no char1", 1, 0, 0, "", 1,
         "Getting ladies\nERROR ladies.tqf not found\n", 246},
    };
    for (const auto& c : cases) {
        test::temp_dir dir;
        game::write(dir.path(), c.pc, c.npc, c.ladies);
        // With nullopt the ladies file from game::write stays as it is, which lets the run get as
        // far as the characters.
        if (c.ladies_file) {
            if (c.ladies_file->empty()) {
                fs::remove(dir / "ladies.tqf");
            } else {
                test::write_file(dir / "ladies.tqf", *c.ladies_file);
            }
        }
        if (c.missing_char > 0) {
            fs::remove(dir / strf("char%d.tqf", c.missing_char));
        }
        // Taken after the damage is done, so the comparison below shows only what the run itself
        // changed.
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, c.out) << c.what;
        EXPECT_EQ(run.status, c.status) << c.what;
        // A stop must leave no archive behind: one would make the guard refuse the month when it
        // is run again with the files mended.
        EXPECT_EQ(game::take(dir.path()), before) << c.what << ": the folder changed";
    }
}

TEST(Driver, AMonthAlreadyProcessedStopsBeforeReadingAnything) {
    // Three characters and two ladies played in MAR.
    const char* const archives[] = {"ladies.MAR", "char1.MAR", "char2.MAR", "char3.MAR"};
    // One archive at a time in a fresh folder, which proves that each name is enough by itself to
    // stop the month, the last character's as well as the first's.
    for (const char* archive : archives) {
        test::temp_dir dir;
        game::write(dir.path(), 2, 1, 2);
        test::write_file(dir / archive, "last run's file\n");
        // Not read: a broken ladies file would otherwise be the stop.
        test::write_file(dir / "ladies.tqf", "BROKEN x\n");
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_program(dir.path());
        // Empty output means the guard acted before even "Getting ladies" was printed.
        EXPECT_EQ(run.out, "") << archive;
        // Searching backwards from position 0 can match only at the start, so this requires the
        // message to begin with ERROR.
        EXPECT_EQ(run.err.rfind("ERROR", 0), 0u) << archive << ": " << run.err;
        EXPECT_NE(run.err.find(archive), std::string::npos) << archive << ": " << run.err;
        EXPECT_EQ(run.status, 255) << archive;
        EXPECT_EQ(game::take(dir.path()), before) << archive << ": the folder changed";
    }
}

TEST(Driver, NamesThatTakeAnArchiveSlotAlsoStopTheMonth) {
    // A folder or a link that leads nowhere holds the name as surely as a file.
    for (const bool as_link : {false, true}) {
        test::temp_dir dir;
        game::write(dir.path(), 2, 0, 0);
        if (as_link) {
            // The target does not exist, so an existence check that follows links would report the
            // name as free. The guard has to look at the link itself.
            fs::create_symlink(dir / "nowhere", dir / "ladies.MAR");
        } else {
            fs::create_directory(dir / "char2.MAR");
        }
        const game::snapshot before = game::take(dir.path());
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.out, "") << as_link;
        EXPECT_NE(run.err.find(as_link ? "ladies.MAR" : "char2.MAR"), std::string::npos) << run.err;
        EXPECT_EQ(run.status, 255);
        EXPECT_EQ(game::take(dir.path()), before);
    }
}

TEST(Driver, ArchivesOfOtherMonthsAndOtherCharactersDoNotStopTheMonth) {
    // Near misses of the names the guard looks for. The month is MAR with two characters, so
    // char3.MAR is beyond the last one; the others differ in month, letter case, number or form.
    const char* const others[] = {"ladies.FEB", "char1.FEB",  "char3.MAR", "ladies.mar",
                                  "char0.MAR",  "char01.MAR", "MAR.LIS"};
    test::temp_dir dir;
    game::write(dir.path(), 1, 1, 1);
    // All are placed in one folder together, since a single wrong match is enough to stop the run
    // and fail the test.
    for (const char* other : others) {
        test::write_file(dir / other, "old\n");
    }
    const test::run_result run = test::run_program(dir.path());
    EXPECT_EQ(run.out, game::complete_run);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST(Driver, TheSameMonthRunTwiceStopsTheSecondTimeAndKeepsTheFirstRunsFiles) {
    test::temp_dir dir;
    game::write(dir.path(), 2, 0, 2);
    const std::string ladies_before = test::read_file(dir / "ladies.tqf");
    // An assertion, because the second run proves nothing unless the first one completed.
    ASSERT_EQ(test::run_program(dir.path()).status, 0);
    const game::snapshot after_first = game::take(dir.path());
    ASSERT_EQ(after_first.at("ladies.MAR"), ladies_before);

    const test::run_result second = test::run_program(dir.path());
    EXPECT_EQ(second.out, "");
    // The record of months knows the month was played, and says how to play it again.
    EXPECT_NE(second.err.find("has already been processed in this folder"), std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("turn-undo"), std::string::npos) << second.err;
    EXPECT_EQ(second.status, 255);
    // The second run must not archive again: that would replace last month's files with the ones
    // the first run has just written.
    EXPECT_EQ(game::take(dir.path()), after_first);
}

// A source that notes every seed and draws from the portable generator.
class seed_recorder final : public draw_source {
  public:
    // Notes the value before passing it on, so the run still plays with properly seeded dice while
    // the test sees every call in order.
    void seed(std::uint32_t value) override {
        seeds.push_back(value);
        generator_.seed(value);
    }
    int draw() override { return generator_.draw(); }
    std::vector<std::uint32_t> seeds;

  private:
    portable_generator generator_;
};

// Played through run_turn inside the test process, since a recorder set here could not reach a
// separately started program.
TEST(Driver, TheDiceAreSeededOnceFromTheWealthOfTheFiles) {
    const struct {
        std::vector<int> wealth;
        std::uint32_t seed;
    } cases[] = {
        {{480, -300, 999990}, 17160}, // 1000170 = 30 * 32767 + 17160
        {{-5000, 1000}, 4294963296u}, // -4000 as an unsigned 32-bit value
        {{300000, 27670}, 0},         // 10 * 32767
        {{0, 0}, 0},
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        test::temp_dir dir;
        game::write(dir.path(), static_cast<int>(c.wealth.size()), 0, 0);
        // Replaces each character file with one of known wealth. The vector counts from 0 and the
        // files from 1, hence k + 1.
        for (std::size_t k = 0; k < c.wealth.size(); ++k) {
            char_rec rec = test::sample_character(strf("CHAR_%zu", k + 1));
            rec.wealth = c.wealth[k];
            test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(rec));
        }
        seed_recorder recorder;
        set_dice(&recorder);
        test::enter(dir.path());
        EXPECT_EQ(run_turn(), 0) << guard.out.str() << guard.err.str();
        // The recorder is destroyed before the guard at the end of this pass, so the dice must be
        // pointed elsewhere first or they would refer to a dead object.
        set_dice(&guard.draws);
        // Comparing the whole list also checks the number of calls: no seeding, or a second one,
        // fails as surely as a wrong value.
        EXPECT_EQ(recorder.seeds, std::vector<std::uint32_t>{c.seed});
    }
}

TEST(Driver, RunTurnReturnsTheStatusOfAStop) {
    test::state_guard guard;
    test::temp_dir dir;
    game::write(dir.path(), 1, 0, 4);
    test::write_file(dir / "ladies.tqf", game::ladies(2));
    test::enter(dir.path());
    // The control file names four ladies and the file holds two. The plain -1 is visible here,
    // where a separate process would show 255.
    EXPECT_EQ(run_turn(), -1);
    EXPECT_EQ(guard.out.str(), "Getting ladies\nERROR in reading ladies.tqf prog stopped\n");
    EXPECT_NE(guard.err.str().find("ERROR"), std::string::npos);
}

// The seed is the 32-bit sum of wealth, its remainder by 32767, then that value as unsigned. The
// remainder takes the sign of the sum, so -1 stays -1 and becomes 4294967295. Sums past INT_MAX
// must wrap, which plain int addition does not guarantee.
TEST(Seed, WealthSumWrapsAndKeepsTheSignOfTheRemainder) {
    const struct {
        std::vector<int> wealth;
        std::uint32_t seed;
    } cases[] = {
        {{100, 200}, 300},
        {{32766}, 32766},
        {{32767}, 0},
        {{32768}, 1},
        {{65534}, 0},
        {{-32767}, 0},
        {{}, 0},
        {{-1}, 4294967295u},
        {{-32768}, 4294967295u},       // -32768 % 32767 is -1
        {{-32766}, 4294934530u},       // 2^32 - 32766
        {{INT_MAX, 1}, 4294967294u},   // wraps to INT_MIN; INT_MIN % 32767 is -2
        {{INT_MAX, 100}, 4294934626u}, // wraps to -2147483549, remainder -32670
        {{INT_MIN, -1}, 1},            // wraps to INT_MAX = 65538 * 32767 + 1
    };
    for (const auto& c : cases) {
        test::state_guard guard;
        // totnum bounds the sum. In the row without characters it is 0, so even entry 0, set to
        // 12345 below, must be left out and the seed is 0.
        test::the_month().totnum = static_cast<int>(c.wealth.size());
        for (std::size_t k = 0; k < c.wealth.size(); ++k) {
            test::the_month().charlist[k].wealth = c.wealth[k];
        }
        // Entries past totnum are not characters of this month.
        test::the_month().charlist[c.wealth.size()].wealth = 12345;
        EXPECT_EQ(month_seed(test::the_month()), c.seed) << testing::PrintToString(c.wealth);
    }
}

} // namespace
