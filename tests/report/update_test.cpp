#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/month_inputs.hpp"
#include "report/update.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

// The status a stop of the run ends with, or nothing when the call returned.
std::optional<int> stop_status(const std::function<void()>& call) {
    try {
        call();
    } catch (const run_stop& stop) {
        return stop.status;
    }
    return std::nullopt;
}

std::string join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
    }
    return text;
}

// A character file as a game master writes it: values not padded, comments of his own or none,
// and two notes after the thirtieth line.
std::vector<std::string> master_file() {
    return {
        "JEAN_MARTIN  the player\n",
        "PIERRE_DU_VAL   the character\n",
        "1 consp yes this month\n",
        "CAR:TOA3 week one\n",
        "PRA\n",
        "DUL4\n",
        "BAW\n",
        "25 new sword\n",
        "3 horses\n",
        "7 sl\n",
        "KM\n",
        "CAPTAIN\n",
        "14\n",
        "12\n",
        "168 end\n",
        "2\n",
        "1\n",
        "6.5\n",
        "20\n",
        "480\n",
        "MARIE\n",
        "2 house\n",
        "CAPTAIN_KINGS_ESCORT\n",
        "NONE\n",
        "1\n",
        "1\n",
        "0\n",
        "0\n",
        "HUNTERS\n",
        "SIR\n",
        "extra note one\n",
        "  extra note two\n",
    };
}

// master_file() updated with the record of month_end(), worked out line by line.
std::vector<std::string> expected_file() {
    return {
        "JEAN_MARTIN  the player\n",
        "PIERRE_DU_VAL   the character\n",
        "0                       :Conspicious consumption [1/0]\n",
        "DUT                     : week#1 actions\n",
        "DUT                     : week#2 actions\n",
        "DUT                     : week#3 actions\n",
        "DUT                     : week#4 actions\n",
        "0                       :Purchase .. out of pocket etc\n",
        "3 horses\n",
        "8                       :Current SL\n",
        "KM\n",
        "CAPTAIN\n",
        "14\n",
        "12\n",
        "150                     :Current endurance <= strength x constitution\n",
        "2\n",
        "1\n",
        "7.25                    :Current expertise\n",
        "20\n",
        "612                     :Current wealth\n",
        "JEANNE                  :Mistress\n",
        "2 house\n",
        "CAPTAIN_KINGS_ESCORT\n",
        "NONE\n",
        "2                       :Mention in despatches\n",
        "0                       :MiD's last month\n",
        "1                       :MiD's 2 months ago \n",
        "1                       :MiD's 3 months ago\n",
        "HUNTERS\n",
        "SIR\n",
        "extra note one\n",
        "  extra note two\n",
    };
}

// The record as the month left it: every written value differs from the file's, so a value
// taken from the old line instead of the record shows.
char_rec month_end() {
    char_rec rec = test::sample_character("PIERRE_DU_VAL");
    rec.consp = 1;
    rec.week_act = {"Carousing", "Practice", "Duel X", "Bawdyhouse"};
    rec.purchase = 25;
    rec.sl = 8;
    rec.endurance = 150;
    rec.expertise = 7.25f;
    rec.wealth = 612;
    rec.mistress = "JEANNE";
    rec.mid = 2;
    rec.mid1 = 0;
    rec.mid2 = 1;
    rec.mid3 = 1;
    return rec;
}

// Runs update() for one character whose file is `file`; returns the new file.
std::string update_one(test::state_guard& guard, const test::temp_dir& dir, const std::string& file,
                       const char_rec& rec = month_end()) {
    test::enter(dir.path());
    test::write_file(dir / "char1.tqf", file);
    test::the_month().totnum = 1;
    test::the_month().charlist[0] = rec;
    EXPECT_EQ(stop_status([] { update(test::the_month(), test::on_disk()); }), std::nullopt)
        << guard.out.str() << guard.err.str();
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
    EXPECT_EQ(test::read_file(dir / "char1.tqf"), file) << "this month's file must not change";
    return test::read_file(dir / "char1.upd");
}

TEST(Update, ReplacesTheMonthsLinesAndKeepsTheRestByteForByte) {
    test::state_guard guard;
    test::temp_dir dir;
    EXPECT_EQ(update_one(guard, dir, join(master_file())), join(expected_file()));
}

TEST(Update, BlankLinesAreCopiedAndHoldNoValue) {
    test::state_guard guard;
    test::temp_dir dir;
    std::vector<std::string> file = master_file();
    std::vector<std::string> expected = expected_file();
    // Physical positions, inserted from the back so the earlier ones stay where they are:
    // after the last note, between wealth and mistress, and right after the name.
    for (const auto& [at, blank] : std::vector<std::pair<std::size_t, std::string>>{
             {32, "\n"}, {20, "   \t\r\n"}, {2, "\n"}}) {
        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), blank);
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), blank);
    }
    EXPECT_EQ(update_one(guard, dir, join(file)), join(expected));
}

TEST(Update, AVeryLongLineIsOneLine) {
    test::state_guard guard;
    test::temp_dir dir;
    std::vector<std::string> file = master_file();
    std::vector<std::string> expected = expected_file();
    // A copied line and a replaced line, both far beyond 255 characters.
    file[8] = "3 " + std::string(300, 'x') + "\n";
    expected[8] = file[8];
    file[9] = "7 " + std::string(400, 'y') + "\n";
    EXPECT_EQ(update_one(guard, dir, join(file)), join(expected));
}

TEST(Update, ExpertiseIsWrittenWithTwoDecimalsIn24Columns) {
    struct example {
        float expertise;
        const char* line;
    };
    const std::vector<example> examples{
        {12.5f, "12.50                   :Current expertise\n"},
        {0.0f, "0.00                    :Current expertise\n"},
        {3.0f, "3.00                    :Current expertise\n"},
        {-1.5f, "-1.50                   :Current expertise\n"},
        {123456.75f, "123456.75               :Current expertise\n"},
    };
    for (const auto& e : examples) {
        test::state_guard guard;
        test::temp_dir dir;
        char_rec rec = month_end();
        rec.expertise = e.expertise;
        std::vector<std::string> expected = expected_file();
        expected[17] = e.line;
        EXPECT_EQ(update_one(guard, dir, join(master_file()), rec), join(expected)) << e.expertise;
    }
}

TEST(Update, ACrlfFileComesBackWithCrlfOnEveryLineAndALastLineWithoutEndStaysSo) {
    test::state_guard guard;
    test::temp_dir dir;
    std::vector<std::string> file = master_file();
    std::vector<std::string> expected = expected_file();
    file.resize(30);
    expected.resize(30);
    // The lines written anew and the copied lines alike end with CR LF.
    for (std::size_t n = 0; n < 30; ++n) {
        file[n].insert(file[n].size() - 1, "\r");
        expected[n].insert(expected[n].size() - 1, "\r");
    }
    file[29] = "SIR";
    expected[29] = "SIR";
    EXPECT_EQ(expected[28], "HUNTERS\r\n");
    EXPECT_EQ(expected[27], "1                       :MiD's 3 months ago\r\n");
    EXPECT_EQ(update_one(guard, dir, join(file)), join(expected));
}

// Most lines decide, not the first: a CR LF file with LF on a few lines (the first among them,
// a line typed in by another editor) comes back with CR LF on every line.
TEST(Update, MostLinesInCrlfBringCrlfOnEveryLine) {
    const std::vector<std::vector<std::size_t>> lf_lines = {{0}, {0, 1}, {3, 12, 28}, {29}};
    for (const auto& plain : lf_lines) {
        SCOPED_TRACE(::testing::PrintToString(plain));
        test::state_guard guard;
        test::temp_dir dir;
        std::vector<std::string> file = master_file();
        std::vector<std::string> expected = expected_file();
        for (std::size_t n = 0; n < file.size(); ++n) {
            if (std::find(plain.begin(), plain.end(), n) == plain.end()) {
                file[n].insert(file[n].size() - 1, "\r");
            }
            expected[n].insert(expected[n].size() - 1, "\r");
        }
        EXPECT_EQ(update_one(guard, dir, join(file)), join(expected));
    }
}

TEST(Update, AFileWithPlainLineEndsGetsNoCarriageReturn) {
    test::state_guard guard;
    test::temp_dir dir;
    // A CR inside a later line is a stray character, not the file's line ends.
    std::vector<std::string> file = master_file();
    std::vector<std::string> expected = expected_file();
    file[12].insert(file[12].size() - 1, "\r");
    expected[12].insert(expected[12].size() - 1, "\r");
    const std::string updated = update_one(guard, dir, join(file));
    EXPECT_EQ(updated, join(expected));
    EXPECT_EQ(std::count(updated.begin(), updated.end(), '\r'), 1);
}

TEST(Update, AShortFileHasOnlyTheLinesItHolds) {
    test::state_guard guard;
    test::temp_dir dir;
    std::vector<std::string> file = master_file();
    std::vector<std::string> expected = expected_file();
    file.resize(5);
    expected.resize(5);
    EXPECT_EQ(update_one(guard, dir, join(file)), join(expected));
}

// Next month's file is made from the lines the month read and checked, whatever stands on disk
// by now.
TEST(Update, TheLinesAsReadAreTheOnesCopied) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 1;
    month_state& state = test::the_month();
    take_character(state, 1, split_lines(join(master_file())));
    test::the_month().charlist[0] = month_end();
    test::write_file(dir / "char1.tqf", "changed after it was read\n");
    EXPECT_EQ(stop_status([&state] { update(test::the_month(), test::on_disk()); }), std::nullopt)
        << guard.out.str();
    EXPECT_EQ(test::read_file(dir / "char1.upd"), join(expected_file()));
    EXPECT_EQ(guard.out.str(), "");
}

TEST(Update, EveryCharacterGetsHisOwnFileFromHisOwnRecord) {
    test::state_guard guard;
    test::temp_dir dir;
    test::enter(dir.path());
    test::the_month().totnum = 3;
    for (int k = 0; k < 3; ++k) {
        test::the_month().character(k) = month_end();
        test::the_month().character(k).wealth = 100 * (k + 1);
        test::write_file(dir / ("char" + std::to_string(k + 1) + ".tqf"), join(master_file()));
    }
    EXPECT_EQ(stop_status([] { update(test::the_month(), test::on_disk()); }), std::nullopt);
    const char* wealth_lines[] = {"100                     :Current wealth\n",
                                  "200                     :Current wealth\n",
                                  "300                     :Current wealth\n"};
    for (int k = 0; k < 3; ++k) {
        std::vector<std::string> expected = expected_file();
        expected[19] = wealth_lines[k];
        EXPECT_EQ(test::read_file(dir / ("char" + std::to_string(k + 1) + ".upd")), join(expected))
            << "character " << k + 1;
    }
}

// Characters 1 to 3 with their files; character 2's step fails as `spoil` arranges.
struct failing_update {
    test::state_guard guard;
    test::temp_dir dir;
    std::optional<int> status;

    std::string failed_call;

    // failing_call: the call of the file layer that fails ("write char2.upd.new"), as the same
    // update makes it in a twin folder; none when empty.
    explicit failing_update(const std::function<void(const test::temp_dir&)>& spoil,
                            const std::string& failing_call = {}) {
        test::the_month().totnum = 3;
        const auto fill = [&](const test::temp_dir& folder) {
            test::enter(folder.path());
            for (int k = 1; k <= 3; ++k) {
                test::the_month().character(k - 1) = month_end();
                test::write_file(folder / ("char" + std::to_string(k) + ".tqf"),
                                 join(master_file()));
            }
            spoil(folder);
        };
        long fault_at = 0;
        if (!failing_call.empty()) {
            const test::temp_dir twin;
            fill(twin);
            fault_at =
                test::call_number([] { update(test::the_month(), test::on_disk()); }, failing_call);
            EXPECT_NE(fault_at, 0) << failing_call;
            test::enter(dir.path());
        }
        fill(dir);
        const test::call_fault fault(fault_at);
        status = stop_status([] { update(test::the_month(), test::on_disk()); });
        failed_call = fault.failed();
    }
};

TEST(Update, ANewFileThatCannotBeCreatedStopsWithStatus1) {
    failing_update run([](const test::temp_dir& dir) { fs::create_directory(dir / "char2.upd"); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.guard.out.str(), "Can`t open char2.upd\n");
    EXPECT_EQ(test::read_file(run.dir / "char1.upd"), join(expected_file()));
    EXPECT_TRUE(fs::is_directory(run.dir / "char2.upd"));
    EXPECT_FALSE(fs::exists(run.dir / "char3.upd"));
    for (const char* name : {"char1.tqf", "char2.tqf", "char3.tqf"}) {
        EXPECT_EQ(test::read_file(run.dir / name), join(master_file())) << name;
    }
}

TEST(Update, AMissingCurrentFileStopsWithStatus1) {
    failing_update run([](const test::temp_dir& dir) { fs::remove(dir / "char2.tqf"); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.guard.out.str(), "Can`t open char2.tqf\n");
    EXPECT_EQ(test::list_files(run.dir.path()),
              (std::vector<std::string>{"char1.tqf", "char1.upd", "char3.tqf"}));
}

TEST(Update, AFailedWriteStopsLikeAFileThatCannotBeCreated) {
    // Character 1's new file is written; the write of character 2's fails.
    failing_update run([](const test::temp_dir&) {}, "write char2.upd.new");
    EXPECT_EQ(run.failed_call, "write char2.upd.new");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.guard.out.str(), "Can`t open char2.upd\n");
    EXPECT_EQ(run.guard.err.str().rfind("ERROR ", 0), 0u) << run.guard.err.str();
    EXPECT_NE(run.guard.err.str().find("char2.upd"), std::string::npos);
    // The half-written file is gone, so nothing can rotate it into place.
    EXPECT_EQ(test::list_files(run.dir.path()),
              (std::vector<std::string>{"char1.tqf", "char1.upd", "char2.tqf", "char3.tqf"}));
}

// A folder with this month's and next month's file of characters 1 to n.
void rotation_folder(const test::temp_dir& dir, int n) {
    test::enter(dir.path());
    test::the_month().totnum = n;
    for (int k = 1; k <= n; ++k) {
        test::write_file(dir / ("char" + std::to_string(k) + ".tqf"), "old " + std::to_string(k));
        test::write_file(dir / ("char" + std::to_string(k) + ".upd"), "new " + std::to_string(k));
    }
}

TEST(TidyUp, ArchivesThisMonthAndPutsNextMonthInPlace) {
    test::state_guard guard;
    test::temp_dir dir;
    rotation_folder(dir, 2);
    EXPECT_EQ(stop_status([] { tidy_up(test::the_month(), test::on_disk(), "JUN"); }),
              std::nullopt);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "");
    EXPECT_EQ(test::list_files(dir.path()),
              (std::vector<std::string>{"char1.JUN", "char1.tqf", "char2.JUN", "char2.tqf"}));
    EXPECT_EQ(test::read_file(dir / "char1.JUN"), "old 1");
    EXPECT_EQ(test::read_file(dir / "char2.JUN"), "old 2");
    EXPECT_EQ(test::read_file(dir / "char1.tqf"), "new 1");
    EXPECT_EQ(test::read_file(dir / "char2.tqf"), "new 2");
}

TEST(TidyUp, AllArchivesAreMadeBeforeAnyNewFileMoves) {
    // Character 3's archive is in the way: characters 1 and 2 are archived, and no new file
    // has moved, not even character 1's.
    test::state_guard guard;
    test::temp_dir dir;
    rotation_folder(dir, 4);
    test::write_file(dir / "char3.JUN", "earlier archive");
    EXPECT_EQ(stop_status([] { tidy_up(test::the_month(), test::on_disk(), "JUN"); }), -1);
    EXPECT_EQ(guard.out.str(), "Error renaming old *.tqf files. All stopped");
    EXPECT_EQ(guard.err.str().rfind("ERROR ", 0), 0u) << guard.err.str();
    EXPECT_NE(guard.err.str().find("char3.JUN"), std::string::npos);
    EXPECT_EQ(
        test::list_files(dir.path()),
        (std::vector<std::string>{"char1.JUN", "char1.upd", "char2.JUN", "char2.upd", "char3.JUN",
                                  "char3.tqf", "char3.upd", "char4.tqf", "char4.upd"}));
    EXPECT_EQ(test::read_file(dir / "char3.JUN"), "earlier archive");
    EXPECT_EQ(test::read_file(dir / "char3.tqf"), "old 3");
    EXPECT_EQ(test::read_file(dir / "char1.JUN"), "old 1");
    EXPECT_EQ(test::read_file(dir / "char1.upd"), "new 1");
}

TEST(TidyUp, AFailureInTheSecondPassKeepsWhatMovedSoFar) {
    // After the first pass no current file is left to stand in the way, so the second pass
    // fails here on a new file that is not there.
    test::state_guard guard;
    test::temp_dir dir;
    rotation_folder(dir, 3);
    fs::remove(dir / "char2.upd");
    EXPECT_EQ(stop_status([] { tidy_up(test::the_month(), test::on_disk(), "JUN"); }), -1);
    EXPECT_EQ(guard.out.str(), "Error renaming *.upd files. All stopped");
    EXPECT_EQ(guard.err.str().rfind("ERROR ", 0), 0u) << guard.err.str();
    EXPECT_NE(guard.err.str().find("char2.upd"), std::string::npos);
    EXPECT_EQ(test::list_files(dir.path()),
              (std::vector<std::string>{"char1.JUN", "char1.tqf", "char2.JUN", "char3.JUN",
                                        "char3.upd"}));
    EXPECT_EQ(test::read_file(dir / "char1.tqf"), "new 1");
    EXPECT_EQ(test::read_file(dir / "char3.JUN"), "old 3");
}

} // namespace
