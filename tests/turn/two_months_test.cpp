// Two months played in one process, each into a month value of its own, both alive at once:
// each folder ends as it ends when its month is played alone by the program in a process of its
// own, and the second month leaves the first one's records as its run left them.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/month_state.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/run.hpp"

namespace {

namespace fs = std::filesystem;

// What a month value holds of its records, in words, to compare two values.
std::string records_of(const month_state& m) {
    std::string text = strf("%s %d: %d players, %d others, %d ladies\n", m.game_month.c_str(),
                            m.game_year, m.pcnum, m.npcnum, m.ladynum);
    for (int i = 0; i < m.character_count(); ++i) {
        const char_rec& c = m.character(i);
        const res_rec& r = m.result(i);
        text +=
            strf("%s %s sl %d wealth %d exp %.2f end %d mistress %s | cost %d sp %d\n",
                 c.name.c_str(), c.rank.c_str(), c.sl, c.wealth, static_cast<double>(c.expertise),
                 c.endurance, c.mistress.c_str(), r.tot_cost, r.tot_sp);
        for (const std::string& week : c.week_act) {
            text += "  " + week + "\n";
        }
    }
    for (int k = 0; k < m.lady_count(); ++k) {
        text += m.lady(k).lname + " " + m.lady(k).suitor + "\n";
    }
    return text;
}

TEST(TwoMonths, PlayedSideBySideEachGivesTheFilesItGivesAlone) {
    test::temp_dir example;
    test::temp_dir generated;
    test::copy_campaign(example.path());
    test::generate_campaign(
        generated.path(),
        {.seed = 21, .characters = 14, .ladies = 6, .month = "JUL", .year = 1634});
    test::temp_dir alone;
    test::copy_tree(example.path(), alone / "example");
    test::copy_tree(generated.path(), alone / "generated");
    for (const char* name : {"example", "generated"}) {
        const test::run_result run = test::run_program(alone / name);
        ASSERT_EQ(run.status, 0) << name << "\n" << run.out << run.err;
    }

    test::state_guard guard;
    set_dice(nullptr); // each month with its own seeded dice, as the program plays it
    month_state first;
    month_state second;
    test::enter(example.path());
    ASSERT_EQ(run_turn(first), 0) << guard.out.str() << guard.err.str();
    const std::string first_records = records_of(first);
    test::enter(generated.path());
    ASSERT_EQ(run_turn(second), 0) << guard.out.str() << guard.err.str();

    EXPECT_TRUE(
        test::same_tree(test::whole_folder(example.path()), test::whole_folder(alone / "example")));
    EXPECT_TRUE(test::same_tree(test::whole_folder(generated.path()),
                                test::whole_folder(alone / "generated")));
    // Each value holds its own month: the second run wrote none of the first one's records.
    EXPECT_EQ(records_of(first), first_records);
    EXPECT_EQ(second.game_month, "JUL");
    EXPECT_EQ(second.totnum, 14);
    EXPECT_NE(first.game_month + std::to_string(first.totnum),
              second.game_month + std::to_string(second.totnum));
    EXPECT_EQ(first.staged, nullptr);
    EXPECT_EQ(second.staged, nullptr);
}

} // namespace
