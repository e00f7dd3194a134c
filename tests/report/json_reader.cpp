/*
 * Turns a JSON text into a tree of json_node by recursive descent and gives the lookups that read
 * the tree. The parser's methods share one cursor, the byte offset `at`, and leave it just past
 * what they took, so value() can call itself for nested items and members. A failure at whatever
 * depth is an exception carrying that offset, which parse_json turns into false and a message. The
 * text is held by reference and must outlive the parse.
 */
#include "report/json_reader.hpp"

#include <charconv>
#include <stdexcept>

namespace test {

// Returns a reference into this node, good only while the node lives and its members stay
// unchanged. The schema check asks has() first, since a missing key throws here.
const json_node& json_node::at(const std::string& key) const {
    for (const auto& [name, value] : members) {
        if (name == key) {
            return value;
        }
    }
    throw std::out_of_range("no member \"" + key + "\"");
}

bool json_node::has(const std::string& key) const {
    for (const auto& member : members) {
        if (member.first == key) {
            return true;
        }
    }
    return false;
}

// These are also the type names of JSON Schema: the schema check compares them with the text of
// `type`, so another spelling here would make documents fail there.
std::string kind_name(json_node::kind k) {
    switch (k) {
    case json_node::kind::null:
        return "null";
    case json_node::kind::boolean:
        return "boolean";
    case json_node::kind::integer:
        return "integer";
    case json_node::kind::number:
        return "number";
    case json_node::kind::string:
        return "string";
    case json_node::kind::array:
        return "array";
    case json_node::kind::object:
        return "object";
    }
    return "?";
}

namespace {

struct parser {
    const std::string& s;
    std::size_t at = 0;

    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error("at byte " + std::to_string(at) + ": " + why);
    }
    void blanks() {
        while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) {
            ++at;
        }
    }
    // Moves the cursor only on a match, so callers can try one word after another. The byte after
    // the word is not looked at: of "nullx" null is taken, and whoever reads on refuses the x.
    bool word(const char* w) {
        const std::string t(w);
        if (s.compare(at, t.size(), t) == 0) {
            at += t.size();
            return true;
        }
        return false;
    }
    unsigned hex4() {
        if (s.size() - at < 4) {
            fail("a short \\u escape");
        }
        unsigned v = 0;
        // from_chars stops at the first byte that is no hex digit, so comparing `end` is what
        // demands all four: "00g1" stops after two and fails.
        const auto [end, error] = std::from_chars(s.data() + at, s.data() + at + 4, v, 16);
        if (error != std::errc() || end != s.data() + at + 4) {
            fail("a bad \\u escape");
        }
        at += 4;
        return v;
    }
    // Puts six bits of the code point in each byte after the first. U+00E9 takes the second
    // branch: 0xc0 | 3 is 0xc3 and 0x80 | 0x29 is 0xa9.
    static void put_utf8(unsigned cp, std::string& out) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xc0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xe0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (cp & 0x3f));
        }
    }
    std::string string() {
        if (at >= s.size() || s[at] != '"') {
            fail("a string expected");
        }
        ++at;
        std::string out;
        while (true) {
            if (at >= s.size()) {
                fail("a string not closed");
            }
            // Unsigned, since a plain char may be negative from 0x80 up, and such bytes would then
            // be refused as control characters.
            const auto c = static_cast<unsigned char>(s[at++]);
            if (c == '"') {
                return out;
            }
            if (c < 0x20) {
                fail("a control character in a string");
            }
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= s.size()) {
                fail("an escape not finished");
            }
            const char e = s[at++];
            // Two strings read in step: n stands at 5 in the first, and the line feed at 5 in the
            // second. An escape added to one needs its partner in the other.
            const std::string simple = "\"\\/bfnrt";
            const std::string meant = "\"\\/\b\f\n\r\t";
            if (const auto k = simple.find(e); k != std::string::npos) {
                out += meant[k];
            } else if (e == 'u') {
                unsigned cp = hex4();
                if (cp >= 0xd800 && cp <= 0xdbff) {
                    if (!word("\\u")) {
                        fail("a lone high surrogate");
                    }
                    const unsigned low = hex4();
                    if (low < 0xdc00 || low > 0xdfff) {
                        fail("a bad low surrogate");
                    }
                    cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
                } else if (cp >= 0xdc00 && cp <= 0xdfff) {
                    fail("a lone low surrogate");
                }
                put_utf8(cp, out);
            } else {
                fail("an unknown escape");
            }
        }
    }
    json_node number() {
        json_node n;
        const std::size_t start = at;
        if (at < s.size() && s[at] == '-') {
            ++at;
        }
        const std::size_t digits = at;
        while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
            ++at;
        }
        // Refuses a sign with no digit after it and a zero before other digits, as in "01"; a
        // single "0" passes.
        if (at == digits || (s[digits] == '0' && at - digits > 1)) {
            fail("a bad number");
        }
        bool whole = true;
        while (at < s.size() && std::string(".eE+-0123456789").find(s[at]) != std::string::npos) {
            whole = false;
            ++at;
        }
        n.text = s.substr(start, at - start);
        n.what = whole ? json_node::kind::integer : json_node::kind::number;
        // Only a whole number fills `integer`, and it has to fit a long long; any other keeps its
        // text and leaves `integer` at 0.
        if (whole) {
            const auto [end, error] =
                std::from_chars(n.text.data(), n.text.data() + n.text.size(), n.integer);
            if (error != std::errc() || end != n.text.data() + n.text.size()) {
                fail("a whole number out of range");
            }
        }
        return n;
    }
    json_node value() {
        blanks();
        json_node n;
        if (at >= s.size()) {
            fail("a value expected");
        }
        if (word("null")) {
            return n;
        }
        if (word("true") || word("false")) {
            n.what = json_node::kind::boolean;
            // The cursor is past the word by now, so the last two letters tell which it was: "ue"
            // for true, "se" for false.
            n.boolean = s[at - 1] == 'e' && s[at - 2] == 'u';
            return n;
        }
        if (s[at] == '"') {
            n.what = json_node::kind::string;
            n.text = string();
            return n;
        }
        if (s[at] == '[') {
            ++at;
            n.what = json_node::kind::array;
            blanks();
            if (word("]")) {
                return n;
            }
            do {
                n.items.push_back(value());
                blanks();
            } while (word(","));
            if (!word("]")) {
                fail("] expected");
            }
            return n;
        }
        if (s[at] == '{') {
            ++at;
            n.what = json_node::kind::object;
            blanks();
            if (word("}")) {
                return n;
            }
            do {
                blanks();
                std::string key = string();
                blanks();
                if (!word(":")) {
                    fail(": expected");
                }
                // Refused here because at() stops at the first match and would hide the second
                // value.
                if (n.has(key)) {
                    fail("the key \"" + key + "\" twice");
                }
                n.members.emplace_back(std::move(key), value());
                blanks();
            } while (word(","));
            if (!word("}")) {
                fail("} expected");
            }
            return n;
        }
        return number();
    }
};

} // namespace

bool parse_json(const std::string& text, json_node& out, std::string& why) {
    parser p{text};
    try {
        // A failure inside the value leaves `out` as it was, but text left over after the value
        // gives false with `out` already replaced.
        out = p.value();
        p.blanks();
        if (p.at != text.size()) {
            p.fail("text after the value");
        }
        return true;
    } catch (const std::exception& e) {
        why = e.what();
        return false;
    }
}

} // namespace test
