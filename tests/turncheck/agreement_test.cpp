// turn-check and turn must give the same verdict on every folder: over random campaigns, some
// valid and some with planted faults, turn-check accepts exactly the folders whose checks turn
// passes, and it never changes a file.
#include <gtest/gtest.h>

#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

void copy_folder(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        fs::copy_file(entry.path(), to / entry.path().filename());
    }
}

TEST(TurnCheckAgreement, BothProgramsJudgeEveryFolderAlike) {
    int accepted = 0;
    int refused = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        test::campaign_rng rng(seed);
        test::temp_dir base;
        test::campaign_options options;
        options.seed = seed;
        options.characters = rng.between(1, 50);
        options.ladies = rng.between(0, 50);
        options.extreme = rng.percent(30);
        test::generate_campaign(base.path(), options);
        std::string planted = "nothing";
        // Two folders in three get a fault.
        if (rng.between(0, 2) != 0) {
            planted = test::plant_fault(base.path(), seed * 7).what;
        }
        // One folder in three also gets a warning: a second action after a blank on the first
        // order line of char1.tqf, which turn never reads.
        if (rng.percent(33)) {
            const fs::path file = base.path() / "char1.tqf";
            std::string text = test::read_file(file);
            std::size_t line = 0;
            for (int n = 1; n < 4 && line != std::string::npos; ++n) {
                line = text.find('\n', line);
                line = line == std::string::npos ? line : line + 1;
            }
            if (line != std::string::npos) {
                const std::size_t end = text.find_first_of(" \t\r\n", line);
                text.insert(end == std::string::npos ? text.size() : end, " GAM50");
                test::write_file(file, text);
                planted += " and a warning";
            }
        }
        SCOPED_TRACE("planted: " + planted);

        test::temp_dir checked;
        test::temp_dir played;
        copy_folder(base.path(), checked.path());
        copy_folder(base.path(), played.path());
        const auto before = test::folder_contents(checked.path());

        const test::run_result check = test::run_program(checked.path(), TURN_CHECK_EXE);
        const test::run_result turn = test::run_program(played.path());

        EXPECT_TRUE(check.status == 0 || check.status == 1) << check.out << check.err;
        const bool check_accepts = check.status == 0;
        const bool turn_passes =
            turn.out.find("parsed data, starting initial processing\ndone init proc") !=
            std::string::npos;
        EXPECT_EQ(check_accepts, turn_passes) << "turn-check:\n"
                                              << check.out << "\nturn:\n"
                                              << turn.out << turn.err;
        EXPECT_EQ(test::folder_contents(checked.path()), before) << "turn-check changed the folder";
        // Warnings are for the game master alone: turn's console carries none of them.
        EXPECT_EQ(turn.out.find("warning"), std::string::npos) << turn.out;
        (check_accepts ? accepted : refused) += 1;
    }
    // Both verdicts must have been put to the test.
    EXPECT_GT(accepted, 10);
    EXPECT_GT(refused, 10);
}

} // namespace
