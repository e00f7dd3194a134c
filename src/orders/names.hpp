// Finding the character a letter names when the name is not quite his: a part of it, or a slip
// of the pen.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "orders/apply.hpp"
#include "orders/letter.hpp"

struct name_match {
    std::vector<int> named;   // the characters it names outright (characters_named)
    std::vector<int> by_part; // named by none: those whose name begins so, or one of its words
                              // (ETIENNE for ETIENNE_DE_BRAS, DE_BRAS too), in file order
    std::vector<int> nearest; // neither: the names nearest to it, nearest first, a few at most
};
name_match match_name(std::string_view text, const std::vector<roster_entry>& roster);

// The roster's entry of file number `number`, which the roster holds.
const roster_entry& entry_of(const std::vector<roster_entry>& roster, int number);

// A text of the letter as messages and replies quote it: a control character (which a terminal
// would obey) as '?', and no more than 60 characters.
std::string shown_text(std::string_view text);

// The least number of letters to put in, leave out, change or swap with the next one that
// makes one text the other.
std::size_t edit_distance(std::string_view a, std::string_view b);

// A letter refused for what it says: the game master's ERROR lines, and the same in the
// player's words for his reply.
struct letter_refusal {
    std::vector<std::string> errors;
    std::vector<letter_problem> for_player;
};

// The character the letter (read from `letter_file`) is for; 0, with the refusal, when it names
// none or more than one. A name that is a part of one character's name alone is his, with a
// NOTE in `note`. `unread` names the character files that could not be read.
int named_character(const order_letter& letter, const std::string& letter_file,
                    const std::vector<roster_entry>& roster, const std::vector<std::string>& unread,
                    int characters, letter_refusal& refusal, std::string& note);
