// The JSON writer: strings escaped as RFC 8259 asks, well-formed UTF-8 passed through, any other
// byte written as the Latin-1 character of its value, and one layout on every platform.
#include <gtest/gtest.h>

#include <stdexcept>

#include "data/json_text.hpp"

namespace {

// Pins the exact text that json_string and json_text produce, and the misuse that json_value
// refuses. One test feeds raw bytes through a table, one builds a nested document with set and
// push and compares the whole text, and one expects std::logic_error. Containers are attached
// first and filled afterwards, through the reference to the stored child that set and push return.
TEST(JsonText, StringsEscapedAndBytesKept) {
    const struct {
        // A std::string and not a C string, so that the row with a zero byte keeps its stated
        // length of 4.
        std::string bytes;
        std::string json;
    } cases[] = {
        {"", "\"\""},
        {"PIERRE_DU_VAL", "\"PIERRE_DU_VAL\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
        {"JEAN\xe9", "\"JEAN\\u00e9\""},                                      // Latin-1
        {"JEAN\xc3\xa9", "\"JEAN\xc3\xa9\""},                                 // UTF-8, two bytes
        {"\xe2\x82\xac\xf0\x9f\x97\xa1", "\"\xe2\x82\xac\xf0\x9f\x97\xa1\""}, // three, four
        {"\xc3", "\"\\u00c3\""},                                              // cut short
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                                   // overlong
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},                        // a surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""},             // above U+10FFFF
        {"\x80x\xff", "\"\\u0080x\\u00ff\""},                                 // stray bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_string(c.bytes), c.json) << c.json;
    }
}

TEST(JsonText, OneLayoutKeysInTheirOrder) {
    json_value doc = json_value::object();
    // Written as a subtraction because 9223372036854775808 does not fit a long long, so the lowest
    // value has no literal of its own.
    doc.set("zeta", json_value::integer(-9223372036854775807LL - 1));
    doc.set("alpha", json_value::boolean(true));
    json_value& list = doc.set("list", json_value::array());
    list.push(json_value());
    list.push(json_value::string("x"));
    list.push(json_value::object()).set("k", json_value::integer(7));
    doc.set("empty", json_value::array());
    doc.set("none", json_value::object());
    // Keys keep the order of the set calls, so zeta stands before alpha. Each depth adds two
    // blanks, which gives k six of them, three levels down.
    EXPECT_EQ(json_text(doc), "{\n"
                              "  \"zeta\": -9223372036854775808,\n"
                              "  \"alpha\": true,\n"
                              "  \"list\": [\n"
                              "    null,\n"
                              "    \"x\",\n"
                              "    {\n"
                              "      \"k\": 7\n"
                              "    }\n"
                              "  ],\n"
                              "  \"empty\": [],\n"
                              "  \"none\": {}\n"
                              "}\n");
}

TEST(JsonText, AKeyTwiceOrAWrongKindIsRefused) {
    json_value doc = json_value::object();
    doc.set("a", json_value());
    // Both values are null, so the repeated key alone causes the throw.
    EXPECT_THROW(doc.set("a", json_value()), std::logic_error);
    EXPECT_THROW(doc.push(json_value()), std::logic_error);
    json_value list = json_value::array();
    EXPECT_THROW(list.set("a", json_value()), std::logic_error);
}

} // namespace
