// The cast: every character's number as the orders write it, beside his name, player, regiment,
// rank, club and mistress. Every letter carries it, so that a player can name the man he means.
#pragma once

#include <string>
#include <vector>

#include "data/records.hpp"

namespace letters {

// The table of `characters` (number K at K - 1), headed with how orders name them. Numbers above
// `players` are non-player characters; a negative `players` counts every one as a player's.
std::string cast_table(const std::vector<char_rec>& characters, int players);

} // namespace letters
