// The check of the weekly orders, before anything of the month is resolved.
#pragma once

#include <string>

#include "data/month_state.hpp"
#include <string_view>
#include <vector>

// One thing wrong with one action of an order.
struct order_problem {
    int position = 0;   // which action of the order (0 for the first)
    std::string action; // the action's text
    std::string reason; // what is wrong, worded with the action as its subject
    // The reason quotes the action's argument, so it points at the action by itself.
    bool quotes_argument = false;
};

// Everything in one order that the week loop could not carry out, action by action, in the
// order of the actions. Empty when the order is right. Both `turn` and `turn-check` judge by it.
std::vector<order_problem> order_problems(const month_state& state, std::string_view order);

// Checks the four orders of every character; returns the number of order strings in error.
int parse(const month_state& state);

// Checks one order string of character index i for week w (1..4); 0 when it is right, -1
// otherwise (after printing its message).
int strnchk(const month_state& state, std::string order, int i, int w);
