// The line formatter keeps a buffer of 256 characters on the stack: lines just below, at and just
// above its size are each written whole.
#include <gtest/gtest.h>

#include <string>

#include "turn/console.hpp"

namespace {

TEST(Format, LinesAroundTheBufferSizeAreWrittenWhole) {
    for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 257u, 258u, 1000u}) {
        SCOPED_TRACE(length);
        std::string text;
        for (std::size_t k = 0; k < length; ++k) {
            text += static_cast<char>('a' + k % 26);
        }
        EXPECT_EQ(strf("%s", text.c_str()), text);
        // With a line end, as the sheets write their lines.
        EXPECT_EQ(strf("%s\n", text.c_str()), text + "\n");
        EXPECT_EQ(strf("%-24s:%s", "X", text.c_str()), "X" + std::string(23, ' ') + ":" + text);
    }
}

} // namespace
