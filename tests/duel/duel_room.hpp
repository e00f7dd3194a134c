// A scratch game folder for duel and courting tests: the duel log lands there, the console and
// the dice are scripted, and the characters are placed straight into the tables.
#pragma once

#include <string>
#include <vector>

#include "support/fixture.hpp"

namespace test {

class duel_room {
  public:
    duel_room() { enter(dir.path()); }

    // Character k (index) from the sample character, with totnum covering him.
    char_rec& place(int k, const std::string& name) {
        test::the_month().character(k) = sample_character(name);
        if (test::the_month().totnum < k + 1) {
            test::the_month().totnum = k + 1;
            test::the_month().pcnum = test::the_month().totnum;
        }
        return test::the_month().character(k);
    }

    // The next roll of die(n) shall show `value`.
    void roll(int n, int value) { guard.draws.push(draw_for(n, value)); }

    bool has_log() const { return std::filesystem::exists(dir / "duels.tqf"); }
    std::string log() const { return read_file(dir / "duels.tqf"); }

    // How often `needle` stands in the log.
    int log_count(const std::string& needle) const {
        const std::string text = log();
        int count = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size())) {
            ++count;
        }
        return count;
    }

    temp_dir dir;
    state_guard guard;
};

} // namespace test
