#include "letters/campaign.hpp"

#include <array>
#include <gtest/gtest.h>
#include <string>

#include "base/console.hpp"
#include "letters/reports.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"
#include "support/kept_months.hpp"

namespace fs = std::filesystem;

namespace letters_test {

namespace {

using month_orders = std::array<std::array<const char*, 4>, 8>;

// March: Gaspard (an expert blade) wins the free Marie and challenges Noel, who never
// answers; Bastien and Didier answer each other's challenge; Didier takes Louise from Charles;
// Edmond (KM) meets his enemy Fabien (CG) while both carouse at the Hunters, then beats him on
// Claire's doorstep and wins her.
const month_orders march{{
    {"COU_MARIE+9", "DUT", "DUL7", "DUT"},  // 1 GASPARD
    {"DUT", "DUL4", "DUT", "DUT"},          // 2 BASTIEN
    {"DUT", "DUT", "DUT", "DUT"},           // 3 CHARLES
    {"COU_LOUISE+9", "DUL2", "DUT", "DUT"}, // 4 DIDIER
    {"DUT", "CAR", "COU_CLAIRE+9", "DUT"},  // 5 EDMOND
    {"DUT", "CAR", "CAM", "DUT"},           // 6 FABIEN
    {"DUT", "DUT", "DUT", "DUT"},           // 7 NOEL
    {"DUT", "DUT", "DUT", "DUT"},           // 8 HUGO
}};

// April: Gaspard and Bastien, equal blades, fight it out; Charles wins Anne; Fabien
// challenges Edmond, who does not answer.
const month_orders april{{
    {"DUL2", "DUT", "DUT", "DUT"},
    {"DUL1", "DUT", "DUT", "DUT"},
    {"COU_ANNE+9", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUL5", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
}};

const month_orders may{{
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "CAR", "DUT", "DUT"},
    {"DUT", "CAR", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
    {"DUT", "DUT", "DUT", "DUT"},
}};

const std::array<const char*, 8> names{"GASPARD", "BASTIEN", "CHARLES", "DIDIER",
                                       "EDMOND",  "FABIEN",  "NOEL",    "HUGO"};

void write_march(const fs::path& dir) {
    test::write_file(dir / "CTRL.TQF", strf("%-24d number of player characters\n"
                                            "%-24d number of non-player characters\n"
                                            "%-24d number of ladies\n"
                                            "%-24s month\n"
                                            "%-24d year\n",
                                            6, 2, 4, "MAR", 1632));
    std::string ladies;
    const std::array<std::array<const char*, 2>, 4> lady{
        {{"MARIE", "NONE"}, {"LOUISE", "CHARLES"}, {"CLAIRE", "FABIEN"}, {"ANNE", "NONE"}}};
    for (std::size_t k = 0; k < lady.size(); ++k) {
        ladies += strf("%-25s%5d%5d%5d%5d    %-25s\n", lady[k][0], static_cast<int>(k) + 4, 0, 0, 0,
                       lady[k][1]);
    }
    test::write_file(dir / "ladies.tqf", ladies + "END\n");
    for (std::size_t k = 0; k < names.size(); ++k) {
        char_rec rec = test::sample_character(names[k]);
        rec.player = std::string("PLAYER_") + names[k];
        for (std::size_t w = 0; w < 4; ++w) {
            rec.week_act[w] = march[k][w];
        }
        if (k == 0 || k == 1 || k == 4) {
            rec.expertise = 30.0f; // every blow lands, none is parried
        }
        if (k == 2) {
            rec.mistress = "LOUISE";
        }
        if (k == 5) {
            rec.regt = "CG";
            rec.mistress = "CLAIRE";
        }
        if (k == 6) {
            rec.sl = 20; // far above what a month of duties keeps
        }
        if (k == 7) {
            rec.sl = 0;
        }
        test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(rec));
    }
}

void enter_orders(const fs::path& dir, const month_orders& orders) {
    for (std::size_t k = 0; k < orders.size(); ++k) {
        for (int w = 1; w <= 4; ++w) {
            test::set_value_line(dir / strf("char%zu.tqf", k + 1), 3 + w,
                                 orders[k][static_cast<std::size_t>(w - 1)]);
        }
    }
}

void play(const fs::path& dir) {
    const test::kept_run run = test::play_and_keep(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    if (!fs::exists(dir / "history" / run.id / "letters")) {
        const fs::path previous = fs::current_path();
        fs::current_path(dir);
        std::string why;
        const bool made = make_month_reports(run.id, why);
        fs::current_path(previous);
        ASSERT_TRUE(made) << why;
    }
}

} // namespace

void play_small_campaign(const fs::path& dir) {
    write_march(dir);
    play(dir);
    enter_orders(dir, april);
    test::advance_month(dir);
    play(dir);
    enter_orders(dir, may);
    test::advance_month(dir);
    play(dir);
}

} // namespace letters_test
