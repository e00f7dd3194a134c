// Many texts fingerprinted side by side give each text's own fingerprint, whatever their number,
// their lengths and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/months.hpp"

namespace {

std::string text_of(std::size_t length, unsigned seed) {
    std::string text(length, '\0');
    for (std::size_t k = 0; k < length; ++k) {
        seed = seed * 1103515245u + 12345u;
        text[k] = static_cast<char>(seed >> 16);
    }
    return text;
}

TEST(Fingerprints, EachIsTheFingerprintOfItsOwnText) {
    struct batch {
        const char* what;
        std::vector<std::size_t> lengths;
    };
    const batch batches[] = {
        {"none", {}},
        {"one empty text", {0}},
        {"fewer than a full group", {3, 0, 17}},
        {"one full group of equal lengths", {64, 64, 64, 64, 64, 64, 64, 64}},
        {"a full group and some", {5, 900, 1, 0, 33, 33, 4096, 2, 77, 8}},
        {"several groups, lengths rising", {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
        {"a long text among short ones", {1, 1, 1, 1, 1, 1, 1, 1, 100000, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const batch& b : batches) {
        SCOPED_TRACE(b.what);
        std::vector<std::string> texts;
        for (std::size_t k = 0; k < b.lengths.size(); ++k) {
            texts.push_back(text_of(b.lengths[k], static_cast<unsigned>(k) + 1));
        }
        const std::vector<std::string> prints =
            fingerprints(std::vector<std::string_view>(texts.begin(), texts.end()));
        ASSERT_EQ(prints.size(), texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(prints[k], fingerprint(texts[k])) << "text " << k;
        }
    }
    // A known value, so that both cannot change together.
    EXPECT_EQ(fingerprints({"a"}).at(0), "af63dc4c8601ec8c");
    EXPECT_EQ(fingerprint(""), "cbf29ce484222325");
}

} // namespace
