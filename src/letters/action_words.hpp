// The small words the letters tell a month in: amounts of money and SP, names as people read
// them, and what the dice of a gamble or of a night at the bawdyhouse did.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "data/records.hpp"

namespace letters {

// "+12 crowns", "-5 crowns", "0 crowns"
std::string crowns(long long amount);
// "+3 SP", "-2 SP", "0 SP"
std::string points(long long sp);
// "PIERRE_DU_VAL" as the summary list writes it: "Pierre Du Val".
std::string plain(const std::string& name);

const lady_rec* lady_named(const std::vector<lady_rec>& ladies, const std::string& name);

// What toadying to a partner who toadied back brings, by the two social levels.
long long toady_points(long long mine, long long theirs);

// How the dice of an action fell, as far as the week's money tells it.
// A game is lost, won or even; a night at the bawdyhouse ordinary or unlucky.
enum reading : int { lost = 0, won = 1, even = 2, ordinary = 0, unlucky = 1 };

// A night at the bawdyhouse of a man of social level s.
std::string bawdy_words(const std::optional<int>& fixed, long long s);
// A gamble of the stake.
std::string gamble_words(const std::optional<int>& fixed, long long stake);

} // namespace letters
