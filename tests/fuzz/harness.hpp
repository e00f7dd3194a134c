// What every fuzz check shares: a scratch folder for the files a reader must open, the console
// caught in strings, and the rules of plain C text reading written out independently of the
// program's own scanner, so that a check compares the program with the rules rather than with
// itself. A check returns the first broken property in words, or an empty text.
//
// The checks are header-only so that the fuzz targets and the GoogleTest regression cases run
// the very same code.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/console.hpp"
#include "data/files.hpp"

namespace turn_fuzz {

// Records `message` when the property does not hold; the message is only built then, which
// keeps the checks fast enough for the fuzzer.
#define TURN_FUZZ_EXPECT(f, holds, message)                                                        \
    do {                                                                                           \
        if (!(holds)) {                                                                            \
            (f).fail(message);                                                                     \
        }                                                                                          \
    } while (false)

// The first broken property wins; later ones are usually consequences of it.
class findings {
  public:
    void fail(const std::string& what) {
        if (first_.empty()) {
            first_ = what;
        }
    }
    bool any() const { return !first_.empty(); }
    const std::string& first() const { return first_; }

  private:
    std::string first_;
};

// A text with every byte outside printable ASCII escaped, for messages about odd inputs.
inline std::string shown(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out + "\"";
}

// The console of the program caught in two strings while a check runs; whatever the console
// was before is put back afterwards (a test may have routed it already).
class console_capture {
  public:
    console_capture() : previous_out_(&console_out()), previous_err_(&console_err()) {
        set_console(&out, &err);
    }
    ~console_capture() { set_console(previous_out_, previous_err_); }
    console_capture(const console_capture&) = delete;
    console_capture& operator=(const console_capture&) = delete;
    void clear() {
        out.str("");
        err.str("");
    }
    std::ostringstream out;
    std::ostringstream err;

  private:
    std::ostream* previous_out_;
    std::ostream* previous_err_;
};

// One folder per process for the files that the readers open by name; removed at exit.
class scratch_folder {
  public:
    static const std::filesystem::path& path() {
        static scratch_folder folder;
        return folder.path_;
    }
    ~scratch_folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

  private:
    scratch_folder() {
        std::error_code error;
        const auto base = std::filesystem::temp_directory_path(error);
        std::string name =
            ((error ? std::filesystem::path("/tmp") : base) / "turn-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::abort(); // nothing can be checked without a folder to work in
        }
        path_ = name;
    }
    std::filesystem::path path_;
};

// Works inside a folder for as long as it lives.
class inside_folder {
  public:
    explicit inside_folder(const std::filesystem::path& dir)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~inside_folder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    inside_folder(const inside_folder&) = delete;
    inside_folder& operator=(const inside_folder&) = delete;

  private:
    std::filesystem::path previous_;
};

inline bool write_bytes(const std::string& name, std::string_view bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// White space as the C library's isspace knows it in the "C" locale.
inline bool c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool c_digit(char c) {
    return c >= '0' && c <= '9';
}

// The lines of a text as line reading sees them: the pieces between line ends, the last one
// only when something follows the last line end.
// A file's lines as the readers see them: a UTF-8 byte-order mark at its start is no part of it.
inline std::vector<text_line> lines_of(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<text_line> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back({std::string(text.substr(start)), false});
            break;
        }
        std::string_view line = text.substr(start, end - start);
        // A CR before the LF is part of the line end.
        const bool crlf = line.ends_with('\r');
        if (crlf) {
            line.remove_suffix(1);
        }
        lines.push_back({std::string(line), true, crlf});
        start = end + 1;
    }
    return lines;
}

inline std::string compare_lines(const std::vector<text_line>& got,
                                 const std::vector<text_line>& want) {
    if (got.size() != want.size()) {
        return "read " + std::to_string(got.size()) + " lines, the text has " +
               std::to_string(want.size());
    }
    for (std::size_t n = 0; n < got.size(); ++n) {
        if (got[n] != want[n]) {
            return "line " + std::to_string(n + 1) + " read as " + shown(got[n].text) + " + " +
                   shown(got[n].end()) + ", the text holds " + shown(want[n].text) + " + " +
                   shown(want[n].end());
        }
    }
    return {};
}

// A decimal number as %d would read it from `pos` on (no white space skipped): an optional
// sign, then at least one digit. Values beyond int saturate and are marked as not fitting.
struct c_number {
    int value = 0;
    bool fits = true;
    std::size_t end = 0;
};

inline std::optional<c_number> c_number_at(std::string_view text, std::size_t pos,
                                           std::size_t width = 0) {
    const std::size_t limit =
        width == 0 || width > text.size() - std::min(pos, text.size()) ? text.size() : pos + width;
    bool negative = false;
    if (pos < limit && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t first = pos;
    // Above this the value can only grow: the number no longer fits an int either way.
    constexpr std::int64_t cap = std::int64_t{1} << 40;
    std::int64_t magnitude = 0;
    while (pos < limit && c_digit(text[pos])) {
        if (magnitude < cap) {
            magnitude = magnitude * 10 + (text[pos] - '0');
        }
        ++pos;
    }
    if (pos == first) {
        return std::nullopt;
    }
    c_number number;
    number.end = pos;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT_MAX) {
        number.value = INT_MAX;
        number.fits = false;
    } else if (value < INT_MIN) {
        number.value = INT_MIN;
        number.fits = false;
    } else {
        number.value = static_cast<int>(value);
    }
    return number;
}

// %d after leading white space, reading at most `width` characters of the number (0: any).
inline std::optional<c_number> c_scan_int(std::string_view text, std::size_t width = 0) {
    std::size_t pos = 0;
    while (pos < text.size() && c_space(text[pos])) {
        ++pos;
    }
    return c_number_at(text, pos, width);
}

// The first white-space delimited word.
inline std::string c_word(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && c_space(text[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < text.size() && !c_space(text[end])) {
        ++end;
    }
    return std::string(text.substr(start, end - start));
}

inline bool c_blank(std::string_view text) {
    for (char c : text) {
        if (!c_space(c)) {
            return false;
        }
    }
    return true;
}

// A real number in the usual decimal notation after leading white space: an optional sign,
// digits with an optional decimal point (at least one digit), an optional exponent.
struct c_real {
    double value;
    float single; // rounded once from the text, as a single-precision scan does
};

inline std::optional<c_real> c_scan_real(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && c_space(text[pos])) {
        ++pos;
    }
    const std::size_t start = pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    std::size_t digits = 0;
    while (pos < text.size() && c_digit(text[pos])) {
        ++pos;
        ++digits;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && c_digit(text[pos])) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::size_t look = pos + 1;
        if (look < text.size() && (text[look] == '+' || text[look] == '-')) {
            ++look;
        }
        if (look < text.size() && c_digit(text[look])) {
            while (look < text.size() && c_digit(text[look])) {
                ++look;
            }
            pos = look;
        }
    }
    const std::string number(text.substr(start, pos - start));
    return c_real{std::strtod(number.c_str(), nullptr), std::strtof(number.c_str(), nullptr)};
}

inline bool holds_nul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

} // namespace turn_fuzz
