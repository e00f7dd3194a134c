// Fuzz target: any bytes as the control file CTRL.TQF.
#include "fuzz/check_control.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    turn_fuzz::require(turn_fuzz::check_control(turn_fuzz::bytes(data, size)));
    return 0;
}
