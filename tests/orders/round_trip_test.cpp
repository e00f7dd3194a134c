// A campaign's own orders, sent as letters to a copy whose orders are all DUT, give the campaign's
// files back, and the month played from them is the same month.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/scan.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

char_rec character_in(const fs::path& dir, int k) {
    std::vector<text_line> lines;
    EXPECT_TRUE(read_text_lines((dir / char_file_name(k)).string(), lines));
    return read_character(lines).rec;
}

// pcnum + npcnum of the folder's control file.
int characters_in(const fs::path& dir) {
    const std::vector<text_line> lines = split_lines(test::read_file(dir / "CTRL.TQF"));
    EXPECT_GE(lines.size(), 2u);
    const int count =
        lines.size() < 2 ? 0 : scan_int(lines[0].text).value + scan_int(lines[1].text).value;
    EXPECT_GT(count, 0);
    return count;
}

// A character file's text with its four order lines written as next month's files write them
// (test::order_line), each keeping its own line end; every other byte as it was.
std::string with_order_lines(const std::string& content, const std::array<std::string, 4>& orders) {
    std::vector<text_line> lines = split_lines(content);
    const std::vector<int> positions = value_line_positions(lines);
    for (int w = 1; w <= 4; ++w) {
        lines[static_cast<std::size_t>(positions[static_cast<std::size_t>(order_line(w))])].text =
            test::order_line(orders[static_cast<std::size_t>(w - 1)], w);
    }
    return joined_lines(lines);
}

void set_all_orders(const fs::path& dir, const std::string& order) {
    for (int k = 1; k <= characters_in(dir); ++k) {
        const fs::path file = dir / char_file_name(k);
        test::write_file(file,
                         with_order_lines(test::read_file(file), {order, order, order, order}));
    }
}

// Sends each character's orders in `from` as a letter to the folder `to`, naming him now by his
// name, now by his file number.
void send_orders(const fs::path& from, const fs::path& to) {
    for (int k = 1; k <= characters_in(from); ++k) {
        const char_rec rec = character_in(from, k);
        std::string letter =
            k % 2 == 1 ? "character: " + rec.name + "\n" : strf("Dear GM,\n\ncharacter: %d\n", k);
        for (int w = 1; w <= 4; ++w) {
            letter +=
                strf("week %d: %s\n", w, rec.week_act[static_cast<std::size_t>(w - 1)].c_str());
        }
        const test::run_result run = test::run_with_input(to, TURN_ORDERS_EXE, {}, letter);
        EXPECT_EQ(run.status, 0) << char_file_name(k) << "\n" << run.out << run.err;
    }
}

test::run_result play(const fs::path& dir) {
    return test::run_program(dir);
}

TEST(orders_round_trip, TheExampleCampaignComesBackAndPlaysTheSameMonth) {
    test::temp_dir original;
    test::temp_dir lettered;
    test::copy_campaign(original.path());
    test::copy_campaign(lettered.path());
    set_all_orders(lettered.path(), "DUT");
    ASSERT_NE(game::take(lettered.path()), game::take(original.path()));

    send_orders(original.path(), lettered.path());
    EXPECT_EQ(game::take(lettered.path()), game::take(original.path()));

    const test::run_result month = play(original.path());
    const test::run_result again = play(lettered.path());
    ASSERT_EQ(month.status, 0) << month.out << month.err;
    EXPECT_EQ(again.status, month.status);
    EXPECT_EQ(again.out, month.out);
    EXPECT_EQ(again.err, month.err);
    EXPECT_EQ(game::take(lettered.path()), game::take(original.path()));
}

TEST(orders_round_trip, GeneratedCampaignsKeepEveryOtherLineAndPlayTheSameMonth) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        test::temp_dir original;
        test::temp_dir lettered;
        test::campaign_options options;
        options.seed = seed;
        options.characters = 12;
        test::generate_campaign(original.path(), options);
        for (const std::string& name : test::list_files(original.path())) {
            fs::copy(original / name, lettered / name);
        }
        set_all_orders(lettered.path(), "DUT");
        send_orders(original.path(), lettered.path());

        // The order lines as next month's files write them; every other byte as generated, notes,
        // blank lines and CRLF included.
        game::snapshot expected = game::take(original.path());
        for (int k = 1; k <= characters_in(original.path()); ++k) {
            std::string& file = expected[char_file_name(k)];
            file = with_order_lines(file, character_in(original.path(), k).week_act);
        }
        EXPECT_EQ(game::take(lettered.path()), expected) << "seed " << seed;

        const test::run_result month = play(original.path());
        const test::run_result again = play(lettered.path());
        ASSERT_EQ(month.status, 0) << month.out << month.err;
        EXPECT_EQ(again.status, month.status);
        EXPECT_EQ(again.out, month.out);
        EXPECT_EQ(again.err, month.err);
        // This month's files are kept as char<k>.<MON>: those hold the order lines as each folder
        // had them. Everything the month wrote is the same.
        game::snapshot played = game::take(original.path());
        game::snapshot played_again = game::take(lettered.path());
        for (int k = 1; k <= characters_in(original.path()); ++k) {
            const std::string archive = strf("char%d.%s", k, options.month.c_str());
            EXPECT_EQ(played_again[archive], expected[char_file_name(k)]) << archive;
            played.erase(archive);
            played_again.erase(archive);
        }
        EXPECT_EQ(played_again, played) << "seed " << seed;
    }
}

} // namespace
