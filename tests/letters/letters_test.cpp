#include <gtest/gtest.h>

#include <iostream>

#include "letters/campaign.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

TEST(Letters, Dump) {
    test::temp_dir dir;
    letters_test::play_small_campaign(dir.path());
    for (int k = 1; k <= 8; ++k) {
        std::cout << test::read_file(dir / "history/1632-MAR/letters" / ("char" + std::to_string(k) + ".txt")).substr(0, 1300) << "\n#####\n";
    }
    for (int k = 1; k <= 8; ++k) {
        std::cout << test::read_file(dir / "history/1632-APR/letters" / ("char" + std::to_string(k) + ".txt")).substr(0, 1300) << "\n#####\n";
    }
    system(("cp -r " + dir.path().string() + " /tmp/letters-camp").c_str());
}
