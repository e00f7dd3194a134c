// Fuzz target: the input as a player's order letter, through the letter's reader, the quoted
// text's cut and the name search.
#include "fuzz/check_letter.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    turn_fuzz::require(turn_fuzz::check_letter(turn_fuzz::bytes(data, size)));
    return 0;
}
