// The line format shared by the page's summaries (history/<id>/page.txt) and the file of all
// kept months' summaries (history/page-months.txt): "key value" lines, values with their line
// ends and backslashes escaped, numbers read by hand, and an end line with the fingerprint of the
// lines before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "data/scan.hpp"

namespace letters::lines {

// A value from the game master's files on one line: its line ends and backslashes written as
// escapes, so that any text reads back as it was.
std::string escaped(const std::string& value);
bool unescaped(std::string_view text, std::string& value);

// A whole number at the front of `line` (a minus sign and decimal digits, within int), up to a
// single blank (taken with it) or the line's end. Read by hand: the summaries hold thousands.
bool take_int(std::string_view& line, int& value);

// Whether the whole text is a whole number within int, which `value` then gets.
bool whole_int(std::string_view text, int& value);

// The lines of a text in order, each taken once; the text is read in place, the lines ended by
// line feeds (a carriage return before one belongs to the line end: the values hold none).
class line_reader {
  public:
    explicit line_reader(std::string_view text)
        : rest_(text), plain_(text.find('\\') == std::string_view::npos) {
        advance();
    }

    bool done() const { return done_; }
    std::string_view next() const { return line_; }
    // The keys are literals, so that their length is known where they are compared.
    template <std::size_t N> bool starts(const char (&key)[N]) const {
        constexpr std::size_t size = N - 1;
        return !done_ && line_.size() > size && line_[size] == ' ' &&
               std::char_traits<char>::compare(line_.data(), key, size) == 0;
    }
    void skip() { advance(); }
    // The next line, "key value", its value read back.
    template <std::size_t N> bool value(const char (&key)[N], std::string& out) {
        if (!starts(key)) {
            return false;
        }
        if (plain_) {
            out.assign(line_.substr(N));
        } else if (!unescaped(line_.substr(N), out)) {
            return false;
        }
        advance();
        return true;
    }
    // The same, the value checked and not kept.
    template <std::size_t N> bool skip_value(const char (&key)[N]) {
        if (!starts(key)) {
            return false;
        }
        const std::string_view text = line_.substr(N);
        if (!plain_ && text.find('\\') != std::string_view::npos) {
            std::string ignored;
            if (!unescaped(text, ignored)) {
                return false;
            }
        }
        advance();
        return true;
    }

  private:
    void advance() {
        if (rest_.empty()) {
            done_ = true;
            line_ = {};
            return;
        }
        const std::size_t end = rest_.find('\n');
        line_ = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        if (!line_.empty() && line_.back() == '\r') {
            line_.remove_suffix(1);
        }
    }

    std::string_view rest_;
    std::string_view line_;
    bool done_ = false;
    bool plain_; // the text holds no escape at all, so no value needs one undone
};

// The text's end line, whole, and the lines before it (`body`); false when it has none.
bool end_line_of(std::string_view text, std::string_view& body, std::string_view& print);

// The fingerprint of the lines with plain line feeds, whichever line ends the disk gave them.
std::string body_print(std::string_view body);

} // namespace letters::lines
