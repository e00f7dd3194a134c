// Fuzz target: any bytes as a character file.
#include "fuzz/check_character.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    turn_fuzz::require(turn_fuzz::check_character(turn_fuzz::bytes(data, size)));
    return 0;
}
