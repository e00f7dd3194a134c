// The weekly order strings: how an order splits into actions and how each reader of an action
// finds its arguments. The order check and the handlers read through the same functions, so a
// check passes exactly what the handlers can carry out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/month_state.hpp"

// The actions of an order, left to right; empty pieces between ':' are skipped.
std::vector<std::string> split_actions(std::string_view order);

// The first blank-delimited word of character i's week w (1..4) as the month sees it (week_seen).
std::string wk_act(month_state& state, int i, int w);

// A number read from an action; `value` saturates at the int limits when the digits do not fit.
struct order_number {
    int value = 0;
    bool fits = true;
};

// Toadying partners: the first digit anywhere starts the first number; after each number the
// next ',' and then the next digit after it start the next one.
std::vector<order_number> toady_partners(std::string_view action);

// The partner list of the first action of a whole order (up to its first ':').
std::vector<order_number> first_action_partners(std::string_view order);

// Gambling stake: a signed number starting at the first '-' or digit anywhere.
std::optional<order_number> gamble_stake(std::string_view action);

// Duel opponent: a number starting at the first digit anywhere.
std::optional<order_number> duel_opponent(std::string_view action);

// Courting: the lady's name is the text after the first '_', cut at the first '+'
// (empty without '_').
std::string court_lady(std::string_view action);
// The text that follows the first '+' of the action, if there is a '+'.
std::optional<std::string> court_effort_text(std::string_view action);
// The effort read directly after the first '+'; 0 without '+'.
order_number court_effort(std::string_view action);

// The readers of the week description: a number directly after the three code letters
// (a sign accepted), and the lady's name from the fifth character up to the first '+'.
std::optional<order_number> number_after_code(std::string_view action);
std::string lady_after_code(std::string_view action);

// True when an order text, from its fifth character on, starts with the same four characters
// as the lady's name (a name shorter than four must end the text there).
bool courts_lady_named(std::string_view order, std::string_view lady_name);
