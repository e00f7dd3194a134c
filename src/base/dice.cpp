/*
 * Routes seeding and drawing through one replaceable source, so die, which turns a single draw
 * into a roll by roll_of_draw, follows whatever source set_dice installed last.
 */
#include "base/dice.hpp"

#include <cstdint>

namespace {
portable_generator standard_generator;
draw_source* current = &standard_generator;
} // namespace

draw_source& dice() {
    return *current;
}

void set_dice(draw_source* source) {
    current = source ? source : &standard_generator;
}

void seed_dice(std::uint32_t value) {
    current->seed(value);
}

int die(int n) {
    return roll_of_draw(n, current->draw());
}

int roll_of_draw(int n, int r) {
    if (r < 0) {
        r = 0;
    }
    if (r > 32767) {
        r = 32767;
    }
    // Single-precision steps, each rounded to float, as the rolls were always made.
    const float scaled = static_cast<float>(r) / 32767.0f;
    const float product = scaled * static_cast<float>(n - 1);
    // Adding 1.5 and cutting off rounds to the nearest: for n = 6, draw 0 gives 1.5 and so 1, draw
    // 32767 gives 6.5 and so 6.
    return static_cast<int>(static_cast<double>(product) + 1.5);
}

int powa(int a, int n) {
    std::uint32_t result = 1;
    for (int k = 0; k < n; ++k) {
        result *= static_cast<std::uint32_t>(a);
    }
    return static_cast<int>(result);
}
