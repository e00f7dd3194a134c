// The reply to a refused letter, for the player: what stands in the way, line by line of his
// letter, and what to send again. The game master's ERROR lines say the same to him.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orders/letter.hpp"

// The text with each control character as '?': the messages quote the letter, and a terminal
// obeys the control characters of a text it shows.
std::string printable(std::string_view text);

// `problems` in the player's words, each with its line of the letter (0: the letter as a whole).
std::string refusal_text(const std::vector<letter_problem>& problems);
