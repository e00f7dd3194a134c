// Fuzz target: any bytes as the settings file campaign.toml.
#include "fuzz/check_settings.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    turn_fuzz::require(turn_fuzz::check_settings(turn_fuzz::bytes(data, size)));
    return 0;
}
