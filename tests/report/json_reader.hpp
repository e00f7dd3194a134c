// A strict reader of JSON texts for the tests, written apart from the writer it checks: members
// keep the order of the text, and a number tells whether it was written as a whole number.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test {

struct json_node {
    enum class kind { null, boolean, integer, number, string, array, object };
    kind what = kind::null;
    bool boolean = false;
    long long integer = 0;
    std::string text; // a string's value (UTF-8), a number's text
    std::vector<json_node> items;
    std::vector<std::pair<std::string, json_node>> members;

    // The member of that key; throws std::out_of_range when there is none.
    const json_node& at(const std::string& key) const;
    const json_node& at(std::size_t index) const { return items.at(index); }
    bool has(const std::string& key) const;
};

// "null", "boolean", "integer", "number", "string", "array" or "object".
std::string kind_name(json_node::kind k);

// Parses a whole text (RFC 8259); false, with where and why, on anything else.
bool parse_json(const std::string& text, json_node& out, std::string& why);

} // namespace test
