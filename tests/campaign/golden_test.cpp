// The example campaign played for three months (MAR, APR and MAY 1632) with the orders below
// entered between the months. Every file a month writes or changes, and its console output, is
// kept under tests/golden/month1..3 and compared byte for byte, so that any change of output is
// seen in review. TURN_UPDATE_GOLDEN=1 rewrites the kept files from this run.
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>

#include "base/dice.hpp"
#include "data/charfile.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace {

using month_orders = std::array<std::array<const char*, 4>, 10>;

// April: Pierre and Armand, enemies of one club, both carouse with their mistresses in week 1;
// Henri calls on Louis's Catherine while Louis is out with her; Pierre and Claude answer each
// other's challenge in week 2; Rene and Francois both court the free Marianne in week 3.
const month_orders april{{
    {"CAM", "DUL9", "COU_LOUISE+1", "PRA:GAM50"},     // 1 PIERRE_DU_VAL
    {"CAM", "TDY8", "CAM:GAM100", "DUT"},             // 2 ARMAND_DE_ROCHE
    {"PRA", "COU_LOUISE", "DUL4", "CAR:GAM30"},       // 3 GASTON_LEBLANC
    {"COU_CATHERINE+1", "TDY5", "DUL3", "DUT"},       // 4 HENRI_DE_BRISSAC
    {"CAM", "TDY4", "PRA", "TDM8"},                   // 5 LOUIS_FONTAINE
    {"TDY7", "BWD", "COU_MARIANNE", "WAR"},           // 6 RENE_DUCLOS
    {"TDY6", "CAM", "COU_MARIANNE+1", "GAM20:GAM20"}, // 7 FRANCOIS_VERNE
    {"TDM10", "TDY2", "CAM:GAM200", "TDY5"},          // 8 ETIENNE_MARCEAU
    {"DUT", "DUL1", "CAR:GAM-40", "BWD"},             // 9 CLAUDE_BERTIN
    {"TDY8", "WAR", "DUT", "PRA:GAM500"},             // 10 MAXIME_ROLAND
}};

// May: Armand calls on Etienne's Jeanne while Etienne toadies with her; Armand and Gaston,
// Etienne and Claude fight out challenges; Louis and Etienne toady to each other twice.
const month_orders may{{
    {"TDY10", "CAM", "DUT", "COU_GABRIELLE"}, // 1 PIERRE_DU_VAL
    {"COU_JEANNE+1", "DUL3", "CAM", "PRA"},   // 2 ARMAND_DE_ROCHE
    {"CAR", "DUL2", "COU_LOUISE+2", "BWD"},   // 3 GASTON_LEBLANC
    {"CAR", "TDY5", "GAM100:CAR", "DUT"},     // 4 HENRI_DE_BRISSAC
    {"TDM8", "TDY4", "DUT", "CAM:GAM50"},     // 5 LOUIS_FONTAINE
    {"PRA:PRA", "TDY7", "BWD", "DUT"},        // 6 RENE_DUCLOS
    {"CAM", "TDY6", "WAR", "GAM-10:CAR"},     // 7 FRANCOIS_VERNE
    {"TDM5", "CAM", "DUL9", "DUT"},           // 8 ETIENNE_MARCEAU
    {"CAR", "BWD", "DUL8", "COU_MARIANNE"},   // 9 CLAUDE_BERTIN
    {"TDY1", "DUT", "CAR:GAM300", "WAR"},     // 10 MAXIME_ROLAND
}};

void enter_orders(const fs::path& dir, const month_orders& orders) {
    for (std::size_t k = 0; k < orders.size(); ++k) {
        const fs::path file = dir / char_file_name(static_cast<int>(k) + 1);
        for (int w = 1; w <= 4; ++w) {
            test::set_value_line(file, 3 + w, orders[k][static_cast<std::size_t>(w - 1)]);
        }
    }
}

fs::path golden_dir(int month) {
    return fs::path(TURN_SOURCE_DIR) / "tests" / "golden" / ("month" + std::to_string(month));
}

bool updating() {
    const char* flag = std::getenv("TURN_UPDATE_GOLDEN");
    return flag != nullptr && std::string(flag) == "1";
}

// The files a month wrote or changed, with the console's output as console.txt.
game::snapshot month_output(const game::snapshot& before, const game::snapshot& after,
                            const std::string& console) {
    game::snapshot written;
    for (const auto& [name, content] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second != content) {
            written[name] = content;
        }
    }
    written["console.txt"] = console;
    return written;
}

TEST(Golden, TheExampleCampaignsFirstThreeMonths) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    const month_orders* orders[] = {nullptr, &april, &may};
    for (int m = 1; m <= 3; ++m) {
        SCOPED_TRACE("month " + std::to_string(m));
        if (orders[m - 1] != nullptr) {
            enter_orders(dir.path(), *orders[m - 1]);
            test::advance_month(dir.path());
        }
        const game::snapshot before = game::take(dir.path());
        std::string console;
        {
            test::state_guard guard;
            set_dice(nullptr);
            test::enter(dir.path());
            ASSERT_EQ(run_turn(), 0) << guard.out.str() << guard.err.str();
            EXPECT_EQ(guard.err.str(), "");
            console = guard.out.str();
        }
        const game::snapshot after = game::take(dir.path());
        // The program the game master runs writes the same month as the run in this process.
        test::temp_dir twin;
        for (const auto& [name, content] : before) {
            test::write_file(twin / name, content);
        }
        const test::run_result program = test::run_program(twin.path());
        EXPECT_EQ(program.status, 0);
        EXPECT_EQ(program.out, console);
        EXPECT_EQ(program.err, "");
        EXPECT_EQ(game::take(twin.path()), after);

        const game::snapshot written = month_output(before, after, console);
        const fs::path kept = golden_dir(m);
        if (updating()) {
            fs::remove_all(kept);
            fs::create_directories(kept);
            for (const auto& [name, content] : written) {
                test::write_file(kept / name, content);
            }
            continue;
        }
        ASSERT_TRUE(fs::is_directory(kept)) << kept << " is missing; run with TURN_UPDATE_GOLDEN=1";
        const game::snapshot expected = game::take(kept);
        // Name by name, so that a difference shows which file and where.
        for (const auto& [name, content] : expected) {
            const auto got = written.find(name);
            if (got == written.end()) {
                ADD_FAILURE() << "month " << m << " no longer writes " << name;
            } else {
                EXPECT_EQ(got->second, content) << "month " << m << ": " << name << " differs";
            }
        }
        for (const auto& [name, content] : written) {
            EXPECT_EQ(expected.count(name), 1u) << "month " << m << " now also writes " << name;
        }
    }
}

} // namespace
