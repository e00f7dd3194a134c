// The text handed to the TOML parser, made safe for it. toml++ 3.3 asks of characters outside a
// string whether they are white space, and its table for that reaches an "unreachable" branch (or
// shifts past 64 bits) for some ranges of characters: undefined behaviour for an é after a key,
// say. Those characters go to the parser as stand-ins from a private-use plane, which it judges
// rightly, and come back in the values and messages it returns. Nothing else of the text changes,
// its lines least of all, and a byte sequence that is no UTF-8 stays as it is for the parser to
// refuse.
#pragma once

#include <string>
#include <string_view>

namespace settings {

// The stand-in of the character c is U+F0000 + c.
constexpr char32_t stand_in_base = 0xF0000;

// Whether the parser's white-space table goes wrong for the character.
bool needs_stand_in(char32_t c);

// The text with every such character replaced by its stand-in.
std::string with_stand_ins(std::string_view text);

// Text from the parser with every stand-in turned back, also those it wrote escaped in a message
// ("\U000F00E9" back to "\u00E9").
std::string without_stand_ins(std::string_view text);

// The line (1-based) of the first character of the text that is itself a stand-in, which could
// not be told from one made for the parser; 0 when there is none.
int line_of_stand_in(std::string_view text);

} // namespace settings
