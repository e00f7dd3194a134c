// The record of months: each block proven by its end line, the first fault in the file told
// (with the months before it); and many texts fingerprinted side by side give each text's own
// fingerprint, whatever their number, their lengths and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/months.hpp"
#include "support/fixture.hpp"

namespace {

// The bytes come from a generator that is a pure function of length and seed, so a failing batch
// can be run again with the same texts. The unsigned arithmetic may wrap, which the language
// defines. Bits 16 to 23 are taken because the low bits of such a generator repeat after a few
// steps. A text may hold zero bytes, so its length has to travel with it.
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
        // The seed is k + 1, so texts of equal length still differ. With one seed for all, the
        // eight texts of 64 bytes would be the same and two fingerprints given back in the wrong
        // places would not be noticed.
        for (std::size_t k = 0; k < b.lengths.size(); ++k) {
            texts.push_back(text_of(b.lengths[k], static_cast<unsigned>(k) + 1));
        }
        // The views are taken after the last push_back. A vector that grows moves its strings, and
        // a view of a short string would then point at freed memory.
        const std::vector<std::string> prints =
            fingerprints(std::vector<std::string_view>(texts.begin(), texts.end()));
        ASSERT_EQ(prints.size(), texts.size());
        for (std::size_t k = 0; k < texts.size(); ++k) {
            EXPECT_EQ(prints[k], fingerprint(texts[k])) << "text " << k;
        }
    }
    // A known value, so that both cannot change together.
    EXPECT_EQ(fingerprints({"a"}).at(0), "af63dc4c8601ec8c");
    // A text without bytes still has a full fingerprint of sixteen hex digits, not an empty
    // string.
    EXPECT_EQ(fingerprint(""), "cbf29ce484222325");
}

// A block as turn writes it, its end line proving its lines.
std::string block(const std::string& id, const std::string& fields) {
    // The fingerprint covers the month line and the field lines, each with its LF, but not the end
    // line that carries it. The fields must end in a line feed, or "end" would run on in the last
    // of them.
    const std::string lines = "month " + id + "\n" + fields;
    return lines + "end " + fingerprint(lines) + "\n";
}

TEST(Months, EachBlockIsProvenAndTheFirstFaultInTheFileIsTold) {
    const std::string one = block("1633-MAR", "characters 3\nprints a 1\n");
    const std::string two = block("1633-APR", "characters 4\n");
    const std::string bad = "month 1633-MAY\ncharacters 5\nend 0000000000000000\n";
    // The end lines passed in were computed over LF text, so a converted block is proven only if
    // the reader leaves the CR out of the fingerprint.
    auto crlf = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            out += c == '\n' ? std::string("\r\n") : std::string(1, c);
        }
        return out;
    };
    struct record_case {
        const char* what;
        std::string text;
        bool whole;
        std::size_t months;     // read, the damaged one included
        std::string why;        // the start of the reason
        std::size_t fields = 0; // of the last month read
    };
    // A file cut between two lines still gives its unfinished block as the last month, while one
    // cut inside a line gives no months, not even the whole block before it.
    const record_case cases[] = {
        {"two blocks", "# comment\n" + one + "\n" + two, true, 2, "", 1},
        {"a comment and a blank line inside a block (outside its fingerprint)",
         "month 1633-MAR\n# note\ncharacters 3\n\nprints a 1\nend " +
             fingerprint("month 1633-MAR\ncharacters 3\nprints a 1\n") + "\n",
         true, 1, "", 2},
        {"line ends in CR LF", crlf(one + two), true, 2, "", 1},
        {"one block's lines in CR LF", one + crlf(two), true, 2, "", 1},
        {"an end of an earlier version, without a fingerprint",
         "month 1632-DEC\ncharacters 2\nend\n" + one, true, 2, "", 2},
        {"a block that does not match its end line", one + bad + two, false, 2,
         "line 7: the end line of 1633-MAY does not match", 1},
        {"a mismatch before a fault of form: the mismatch is told", one + bad + "stray\n", false, 2,
         "line 7: the end line of 1633-MAY", 1},
        {"a fault of form before a mismatch: the fault is told", one + "stray\n" + bad, false, 1,
         "line 5: a line outside a month", 2},
        {"a month inside a month", "month 1633-MAR\n" + two, false, 1,
         "line 2: a month begins before", 0},
        {"cut short inside a block", one + "month 1633-APR\ncharacters 4\n", false, 2,
         "the block of 1633-APR has no end", 1},
        {"cut short inside a line", one + "month 1633-APR\ncharac", false, 0,
         "its last line is cut short", 0},
        {"no month name", "month a/b\nend\n", false, 0, "line 1: no month such as", 0},
    };
    for (const record_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        test::state_guard guard;
        test::enter(dir.path());
        std::filesystem::create_directory(dir.path() / "history");
        test::write_file(dir.path() / "history" / "months.txt", c.text);
        std::vector<month_entry> months;
        std::string why;
        EXPECT_EQ(read_months(months, why), c.whole) << why;
        // The reason is compared only as far as the expected start goes, so the wording after it
        // may change. For a whole file that start is empty, and the result of read_months decides.
        EXPECT_EQ(why.substr(0, c.why.size()), c.why) << why;
        ASSERT_EQ(months.size(), c.months);
        if (!months.empty()) {
            EXPECT_EQ(months.back().fields.size(), c.fields);
        }
    }
}

} // namespace
