// The records of a month: a character, a lady, a character's result sheet values. The month's
// tables of them and its counts are held by its month_state (data/month_state.hpp).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

constexpr int max_entries = 50;

struct char_rec {
    std::string player;
    std::string name;
    int consp = 0;
    std::array<std::string, 4> week_act; // the order as read; week w is week_act[w - 1]
    // What the week turned out to be: nothing until his week is played, then its description
    // ("PRA" meanwhile once courting his own mistress turns into practice).
    std::array<std::optional<std::string>, 4> week_desc;
    int purchase = 0;
    int line9 = 0;
    int sl = 0;
    std::string regt;
    std::string rank;
    std::string club;
    int strength = 0;
    int constitution = 0;
    int endurance = 0;
    int line16 = 0;
    int line17 = 0;
    float expertise = 0.0f;
    int allowance = 0;
    int wealth = 0;
    std::string mistress;
    int house = 0;
    std::string mil_post;
    std::string civ_post;
    int mid = 0;
    int mid1 = 0;
    int mid2 = 0;
    int mid3 = 0;
    std::string title;
};

// Character rec's week w (1..4) as the rest of the month sees it: the description once his week
// is played, the order until then. Who plays after him this week meets what he did; who plays
// before him meets what he means to do.
inline const std::string& week_seen(const char_rec& rec, int w) {
    const std::size_t at = static_cast<std::size_t>(w - 1);
    const std::optional<std::string>& played = rec.week_desc.at(at);
    return played ? *played : rec.week_act.at(at);
}

struct lady_rec {
    std::string lname;
    int lady_sl = 0;
    int no_upkeep = 0;
    int col4 = 0;
    int extra_sp = 0;
    std::string suitor;
};

struct res_rec {
    int tot_cost = 0;
    int tot_sp = 0;
    int supp_cost = 0;
    int supp_sp = 0;
    int allow = 0;
    int rank_cost = 0;
    int rank_sp = 0;
    int club_cost = 0;
    int club_sp = 0;
    int gam_stakes = 0;
    int gam_sp = 0;
    int miss_cost = 0;
    int miss_sp = 0;
    int mid_sp = 0;
    int buy = 0;
    int house_cost = 0;
    int house_sp = 0;
    int horse_cost = 0;
    int mpost_cost = 0;
    int mpost_sp = 0;
    int cpost_cost = 0;
    int cpost_sp = 0;
    std::array<int, 4> wk_cost{}; // week w is wk_cost[w - 1]
    std::array<int, 4> wk_sp{};
    int title_cost = 0;
};

// A problem the character file reader met: the line of the file (1-based, blank lines counted)
// and what is wrong. The data check reports them; the reader itself never stops.
struct read_problem {
    int line = 0;
    std::string what;
};
