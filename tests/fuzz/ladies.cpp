// Fuzz target: the first byte picks the number of ladies, the rest is the ladies file.
#include "fuzz/check_ladies.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    turn_fuzz::require(turn_fuzz::check_ladies(turn_fuzz::bytes(data, size)));
    return 0;
}
