// One week's actions as a letter tells them, and what the week's money on the results sheet says
// of the dice: a gamble won, lost or even, a night at the bawdyhouse lucky or not.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/records.hpp"

namespace letters {

struct told_action {
    std::string text;
    int code = -1;
    std::vector<std::size_t> duels; // the log's duels fought at this action, he as A
    int readings = 1;               // 3 for a gamble, 2 for a night at the bawdyhouse
    std::optional<int> fixed;       // the reading the week's money allows, when it allows one
    bool lost_doorstep = false;
    bool own_mistress = false;
    bool won_her = false; // the lady courted took him as her lover
    std::string mistress; // his mistress when the action is carried out
};

// CAR, CAM, TDY and TDM: the actions at which enemies meet.
bool is_carousing(int code);

// Whether an action after action k sets the week's money afresh.
bool sets_afresh_after(const std::vector<told_action>& list, std::size_t k);

// What courting a lady of social level `lady_sl` with the effort costs.
long long courting_cost(long long lady_sl, long long effort);

// The week's money of a man of social level `sl` for one reading of each action's dice.
long long week_money(const std::vector<told_action>& list, long long sl, bool no_regiment,
                     const std::vector<lady_rec>& ladies, const std::vector<int>& pick);

// Tries every reading against the sheet's money of the week and fixes each action's reading
// where all that fit agree. False when none fits (or the week has too many readings to try).
bool fix_readings(std::vector<told_action>& list, long long sl, bool no_regiment,
                  const std::vector<lady_rec>& ladies, const std::optional<int>& sheet_money);

// The month's gambles (stake and reading, when the week's money fixed one) against the gambling
// row's SP: whether the games left open were all won (true) or all lost or even (false), when the
// row tells. The row holds a point up per game won, one down per game lost or even, and the stakes
// divided by the club's divisor (none without one).
std::optional<bool>
open_games_won(const std::vector<std::pair<long long, std::optional<int>>>& games, int divisor,
               const std::optional<int>& row_sp);

} // namespace letters
