// Fuzz target: the first word of the input as a weekly order, through the order check and
// every order reader.
#include "fuzz/check_orders.hpp"
#include "fuzz/target.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = turn_fuzz::bytes(data, size);
    turn_fuzz::require(turn_fuzz::check_orders(input));
#ifndef TURN_FUZZ_ORDER_CHECK_PLACEHOLDER
    turn_fuzz::require(turn_fuzz::check_order_verdict(input));
#endif
    return 0;
}
