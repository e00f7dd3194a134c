// A kept month told action by action: each week's actions with what they brought, the duels'
// points and the endurance they left, read from the month's kept files, its results sheets and
// its slice of the duel log. Nothing is played again: where the kept numbers allow more than one
// reading of an action, the letter says it cannot tell.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "letters/duel_log.hpp"
#include "letters/kept_month.hpp"

namespace letters {

// What one logged duel left: each fighter's endurance after it and the winner's points, when the
// kept files tell them.
struct duel_outcome {
    std::optional<int> end_a;
    std::optional<int> end_b;
    std::optional<int> points; // the winner's
};

struct month_story {
    // Character K's weeks at K - 1: one line per action in plain words, then the week's sum.
    std::vector<std::array<std::vector<std::string>, 4>> weeks;
    std::vector<duel_outcome> duels; // parallel to the duels read from the log
};

month_story tell_month(const kept_month& month, const std::vector<logged_duel>& duels);

} // namespace letters
