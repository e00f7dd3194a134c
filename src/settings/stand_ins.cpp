#include "settings/stand_ins.hpp"

#include <climits>
#include <cstdio>

namespace settings {

namespace {

bool continuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The cast matters where char is signed: the byte 0xc3 would otherwise be negative and fail every
// comparison with a lead byte.
unsigned char byte_at(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// The character of a well-formed two- or three-byte sequence at i, with its length; 0 for
// anything else (ASCII, four bytes, overlong forms, surrogates, bytes that are no UTF-8).
char32_t two_or_three_at(std::string_view text, std::size_t i, std::size_t& length) {
    const unsigned char lead = byte_at(text, i);
    // The range starts at 0xc2 because 0xc0 and 0xc1 could only begin overlong forms of ASCII. For
    // example c3 a9 gives (3 << 6) | 0x29 = 0xe9.
    if (lead >= 0xc2 && lead <= 0xdf && i + 1 < text.size() && continuation(byte_at(text, i + 1))) {
        length = 2;
        return (static_cast<char32_t>(lead & 0x1f) << 6) | (byte_at(text, i + 1) & 0x3f);
    }
    if ((lead & 0xf0) == 0xe0 && i + 2 < text.size() && continuation(byte_at(text, i + 1)) &&
        continuation(byte_at(text, i + 2))) {
        const char32_t c = (static_cast<char32_t>(lead & 0x0f) << 12) |
                           (static_cast<char32_t>(byte_at(text, i + 1) & 0x3f) << 6) |
                           (byte_at(text, i + 2) & 0x3f);
        // Three bytes are needed only from 0x800 on, so a smaller value is an overlong form;
        // 0xd800 to 0xdfff are surrogates, which UTF-8 does not allow.
        if (c >= 0x800 && (c < 0xd800 || c > 0xdfff)) {
            length = 3;
            return c;
        }
    }
    return 0;
}

// The character a well-formed four-byte stand-in at i stands for; 0 for anything else.
char32_t stood_for_at(std::string_view text, std::size_t i) {
    if (i + 3 >= text.size() || byte_at(text, i) != 0xf3 || !continuation(byte_at(text, i + 1)) ||
        !continuation(byte_at(text, i + 2)) || !continuation(byte_at(text, i + 3))) {
        return 0;
    }
    const char32_t c = (static_cast<char32_t>(0x03) << 18) |
                       (static_cast<char32_t>(byte_at(text, i + 1) & 0x3f) << 12) |
                       (static_cast<char32_t>(byte_at(text, i + 2) & 0x3f) << 6) |
                       (byte_at(text, i + 3) & 0x3f);
    // For f3 b0 83 a9, c is 0xF00E9 and the result 0xE9. The comparison with the base comes first
    // because the unsigned subtraction would wrap below it. A private-use character that stands
    // for nothing gives 0 and so stays in the text.
    return c >= stand_in_base && needs_stand_in(c - stand_in_base) ? c - stand_in_base : 0;
}

// There is no one-byte form here: c must be at least 0x80, or ASCII would come out overlong. The
// callers keep to this, as needs_stand_in accepts nothing below 0xa1.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

// "\U000F00E9" at i, as the parser escapes a stand-in in a message: the character, or 0.
char32_t escaped_stand_in_at(std::string_view text, std::size_t i) {
    // The whole escape is ten characters, of which the last four hexadecimal digits are the offset
    // from stand_in_base. Only capital digits count, so any other spelling is left as it is.
    if (text.substr(i, 6) != "\\U000F" || i + 10 > text.size()) {
        return 0;
    }
    char32_t c = 0;
    for (std::size_t k = i + 6; k < i + 10; ++k) {
        const char d = text[k];
        const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (digit < 0) {
            return 0;
        }
        c = c * 16 + static_cast<char32_t>(digit);
    }
    return needs_stand_in(c) ? c : 0;
}

} // namespace

bool needs_stand_in(char32_t c) {
    // Where the table's first-level index falls on no case of its own: checked for every
    // character of U+00A0 to U+FEFF against the table as the parser has it.
    return (c >= 0xa1 && c <= 0x499) || (c >= 0x2c5e && c <= 0x2fff) ||
           (c >= 0x3001 && c <= 0x3057) || (c >= 0xfb26 && c <= 0xfefe);
}

std::string with_stand_ins(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t length = 0;
        const char32_t c = two_or_three_at(text, i, length);
        if (c != 0 && needs_stand_in(c)) {
            append_utf8(out, stand_in_base + c);
            // The loop's own ++i steps over the last byte of the sequence.
            i += length - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string without_stand_ins(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (const char32_t c = stood_for_at(text, i)) {
            append_utf8(out, c);
            i += 3;
        } else if (const char32_t e = escaped_stand_in_at(text, i)) {
            // Six characters and the closing zero fit, because needs_stand_in accepts nothing
            // above 0xfefe and four digits are therefore enough.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(e));
            out += escaped;
            i += 9;
        } else {
            out += text[i];
        }
    }
    return out;
}

int line_of_stand_in(std::string_view text) {
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (stood_for_at(text, i) != 0) {
            return line;
        }
        if (text[i] == '\n' && line < INT_MAX) {
            ++line;
        }
    }
    return 0;
}

} // namespace settings
