// Whose orders are in for the month being played: each character with the letters received for
// it (history/orders.txt), those on standing orders (campaign.toml) and those from whom none came.
#pragma once

#include <string>
#include <vector>

#include "base/month_key.hpp"
#include "data/month_state.hpp"
#include "data/orders_record.hpp"
#include "data/problem.hpp"

struct character_orders {
    int number = 0;
    std::string name;
    std::vector<orders_entry> letters; // received for the month, oldest first
    bool standing = false;             // listed in campaign.toml's [orders] standing
    bool player = true;                // false: a non-player character, the game master's own
    bool missing() const { return player && !standing && letters.empty(); }
};

struct orders_in {
    month_key month;
    std::vector<character_orders> characters; // 1 to totnum
    kept_lines kept_next;                     // orders kept for the month after
    std::vector<problem> problems;            // the record's lines that turn would refuse
};

// From the tables as read (charlist, pcnum, totnum, game_month, game_year), the record of orders
// and the settings.
orders_in orders_for_month(const month_state& state, const std::vector<int>& standing);

// One warning for each player character from whom no letter came and who is not on standing
// orders; `only`, when not empty, the characters judged.
std::vector<problem> missing_orders(const orders_in& in, const std::vector<int>& only = {});

// "letter of 2026-12-24 16:40 UTC (weeks 1 and 2)", "standing orders", "no orders received".
std::string orders_words(const character_orders& c);

// The listing of turn-check --orders: a heading, a line per character and what is kept for the
// month after, each line ended.
std::string orders_listing(const orders_in& in);
