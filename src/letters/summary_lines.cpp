/*
 * Writes values and reads back the values, numbers and end line of "key value" text. What escaped
 * makes of a value, unescaped undoes. end_line_of splits a text into its body and the fingerprint
 * stated at its end, and body_print reckons the fingerprint of such a body afresh, so that a
 * caller can compare the two.
 */
#include "letters/summary_lines.hpp"

#include <charconv>

#include "data/months.hpp"

namespace letters::lines {

std::string escaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        // The backslash is escaped too, or a value holding a backslash and an n would read back as
        // a line feed.
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool unescaped(std::string_view text, std::string& value) {
    if (text.find('\\') == std::string_view::npos) {
        value.assign(text);
        return true;
    }
    value.clear();
    value.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\') {
            value += text[k];
            continue;
        }
        // A backslash with nothing after it is refused like an unknown escape; `value` then holds
        // the part read so far.
        if (++k == text.size()) {
            return false;
        }
        switch (text[k]) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

bool take_int(std::string_view& line, int& value) {
    std::size_t at = 0;
    const bool negative = !line.empty() && line[0] == '-';
    at += negative ? 1 : 0;
    const std::size_t first_digit = at;
    // The magnitude may reach 2^31 for a negative number alone (int's least value).
    const long long limit = 2147483648LL;
    long long magnitude = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        magnitude = magnitude * 10 + (line[at] - '0');
        // Tested at each digit, so that a long run of digits stops here before it can overflow
        // `magnitude`.
        if (magnitude > limit) {
            return false;
        }
        ++at;
    }
    if (at == first_digit || (!negative && magnitude == limit) ||
        (at < line.size() && line[at] != ' ')) {
        return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    // Reached on success alone, so a refused line stays whole: "-12 7" gives -12 and leaves "7",
    // while "12x" is refused and left as it was.
    line.remove_prefix(at + (at < line.size() ? 1 : 0));
    return true;
}

bool whole_int(std::string_view text, int& value) {
    const char* const end = text.data() + text.size();
    // For "12x" from_chars stores 12 before the test of `at` fails, so `value` can change though
    // the answer is false.
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

bool end_line_of(std::string_view text, std::string_view& body, std::string_view& print) {
    if (text.empty() || text.back() != '\n') {
        return false;
    }
    // The search starts before the last line feed: in "a 1\nend x\n" it finds the feed at 3, so
    // the body is "a 1\n" and the print "x". For a lone line feed the position wraps round to
    // npos, and the empty line that comes of it is refused below. Both results are views into
    // `text` and live no longer than it.
    const std::size_t start = text.find_last_of('\n', text.size() - 2);
    const std::size_t at = start == std::string_view::npos ? 0 : start + 1;
    std::string_view end_line = text.substr(at, text.size() - 1 - at);
    if (!end_line.empty() && end_line.back() == '\r') {
        end_line.remove_suffix(1);
    }
    if (end_line.substr(0, 4) != "end ") {
        return false;
    }
    body = text.substr(0, at);
    print = end_line.substr(4);
    return true;
}

std::string body_print(std::string_view body) {
    running_fingerprint print;
    for (line_reader in(body); !in.done(); in.skip()) {
        print.add(in.next());
        print.add("\n");
    }
    return print.text();
}

} // namespace letters::lines
