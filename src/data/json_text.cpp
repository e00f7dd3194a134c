/*
 * Builds JSON values as a tree and writes the tree out as text. The factories fix the kind of a
 * value; push and set then grow arrays and objects and throw on other kinds. json_text starts
 * write_json at depth 0, which calls itself for each child and hands strings and keys alike to
 * json_string, so both get the same escaping.
 */
#include "data/json_text.hpp"

#include <stdexcept>

json_value json_value::boolean(bool b) {
    json_value v;
    v.kind_ = kind::boolean;
    v.boolean_ = b;
    return v;
}

json_value json_value::integer(std::int64_t n) {
    json_value v;
    v.kind_ = kind::integer;
    v.integer_ = n;
    return v;
}

json_value json_value::string(std::string_view s) {
    json_value v;
    v.kind_ = kind::string;
    v.string_ = s;
    return v;
}

json_value json_value::array() {
    json_value v;
    v.kind_ = kind::array;
    return v;
}

json_value json_value::object() {
    json_value v;
    v.kind_ = kind::object;
    return v;
}

json_value& json_value::push(json_value v) {
    if (kind_ != kind::array) {
        throw std::logic_error("json: push on a value that is no array");
    }
    items_.push_back(std::move(v));
    // The reference points into the vector: a later push to the same array may move the items and
    // leave it dangling, so a child must be filled before the next one is added. The same holds
    // for set.
    return items_.back();
}

json_value& json_value::set(std::string_view key, json_value v) {
    if (kind_ != kind::object) {
        throw std::logic_error("json: set on a value that is no object");
    }
    for (const auto& member : members_) {
        if (member.first == key) {
            throw std::logic_error("json: key \"" + std::string(key) + "\" set twice");
        }
    }
    members_.emplace_back(std::string(key), std::move(v));
    return members_.back().second;
}

namespace {

const char* const hex = "0123456789abcdef";

void escape_byte(unsigned char c, std::string& out) {
    out += "\\u00";
    out += hex[c >> 4];
    out += hex[c & 0x0f];
}

// The length of the well-formed UTF-8 sequence at `s[at]` of two to four bytes (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0.
std::size_t utf8_length(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t n = 0;
    // The range of the second byte, narrowed after four leads: 0xe0 starts at 0xa0 and 0xf0 at
    // 0x90 to shut out overlong forms, 0xed stops at 0x9f to shut out surrogates, and 0xf4 stops
    // at 0x8f to stay within U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        n = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        n = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        n = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // This must come before byte(1) is read, or a sequence cut off by the end of the text would be
    // read past that end.
    if (s.size() - at < n) {
        return 0;
    }
    if (byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < n; ++k) {
        if (byte(k) < 0x80 || byte(k) > 0xbf) {
            return 0;
        }
    }
    return n;
}

void indent(std::string& out, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
}

} // namespace

std::string json_string(std::string_view bytes) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(bytes, at);
            if (n == 0) {
                escape_byte(c, out);
                ++at;
            } else {
                out.append(bytes.substr(at, n));
                at += n;
            }
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                escape_byte(c, out);
            } else {
                out += static_cast<char>(c);
            }
        }
        ++at;
    }
    out += '"';
    return out;
}

// depth is the level of the value itself: children go on lines at depth + 1 and the closing
// bracket returns to depth. The caller has already placed the spot where the value starts, so
// nothing is indented before it.
void write_json(const json_value& v, std::string& out, int depth) {
    switch (v.kind_) {
    case json_value::kind::null:
        out += "null";
        break;
    case json_value::kind::boolean:
        out += v.boolean_ ? "true" : "false";
        break;
    case json_value::kind::integer:
        out += std::to_string(v.integer_);
        break;
    case json_value::kind::string:
        out += json_string(v.string_);
        break;
    case json_value::kind::array:
        if (v.items_.empty()) {
            out += "[]";
            break;
        }
        out += '[';
        for (std::size_t k = 0; k < v.items_.size(); ++k) {
            // The comma goes before each item but the first, so none trails after the last.
            out += k == 0 ? "" : ",";
            indent(out, depth + 1);
            write_json(v.items_[k], out, depth + 1);
        }
        indent(out, depth);
        out += ']';
        break;
    case json_value::kind::object:
        if (v.members_.empty()) {
            out += "{}";
            break;
        }
        out += '{';
        for (std::size_t k = 0; k < v.members_.size(); ++k) {
            out += k == 0 ? "" : ",";
            indent(out, depth + 1);
            out += json_string(v.members_[k].first);
            out += ": ";
            write_json(v.members_[k].second, out, depth + 1);
        }
        indent(out, depth);
        out += '}';
        break;
    }
}

std::string json_text(const json_value& v) {
    std::string out;
    write_json(v, out, 0);
    out += '\n';
    return out;
}
