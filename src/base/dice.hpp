// All chance of a month comes from one seeded sequence of draws 0..32767.
#pragma once

#include <cstdint>

// Where the draws come from; tests put a source of exact draws in place.
class draw_source {
  public:
    virtual ~draw_source() = default;
    virtual void seed(std::uint32_t value) = 0;
    // A draw 0..32767.
    virtual int draw() = 0;
};

// The example generator of the C standard, written out so that a month rolls the same dice
// on every platform and compiler.
class portable_generator final : public draw_source {
  public:
    void seed(std::uint32_t value) override { state_ = value; }
    int draw() override {
        state_ = state_ * 1103515245u + 12345u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

  private:
    std::uint32_t state_ = 1;
};

// The source in use (the portable generator unless a test installed another); nullptr restores it.
draw_source& dice();
void set_dice(draw_source* source);

void seed_dice(std::uint32_t value);

// A roll of 1..n; consumes exactly one draw.
int die(int n);
// The roll of 1..n that draw r gives.
int roll_of_draw(int n, int r);
// a to the power n for n >= 1, 1 for n <= 0 (32-bit arithmetic, wrapping).
int powa(int a, int n);
