// A small JSON writer for the documents the programs hand to other programs (history/<id>/
// month.json): a value tree written the same way on every platform, byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A JSON value: null, true or false, a whole number, a string, an array or an object. An object
// keeps its keys in the order they were added, so that the text never depends on a hash or a
// sort the platform chooses.
class json_value {
  public:
    enum class kind { null, boolean, integer, string, array, object };

    json_value() = default;
    static json_value boolean(bool b);
    static json_value integer(std::int64_t n);
    static json_value string(std::string_view s);
    static json_value array();
    static json_value object();

    // An array: appends `v` and returns it. An object: adds `key` (after those there are) and
    // returns its value. Each throws std::logic_error on a value of another kind, or on a key
    // that is there already.
    json_value& push(json_value v);
    json_value& set(std::string_view key, json_value v);

    kind what() const { return kind_; }

  private:
    friend void write_json(const json_value& v, std::string& out, int depth);
    kind kind_ = kind::null;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    std::string string_;
    std::vector<json_value> items_;
    std::vector<std::pair<std::string, json_value>> members_;
};

// The JSON string of `bytes`, quotes included (RFC 8259): `"` and `\` escaped, control characters
// as \n, \t, ... or \u00XX, well-formed UTF-8 passed through as it is. A byte that is no part of
// well-formed UTF-8 (an old file's Latin-1 letter, a stray byte) is taken as the Latin-1 character
// of that value and written \u00XX: the same text on every platform, and no byte lost.
std::string json_string(std::string_view bytes);

// The whole document: two spaces of indent per level, an empty array or object as [] or {}, and
// a line feed after the last brace (never a carriage return).
std::string json_text(const json_value& v);
