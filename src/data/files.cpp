/*
 * Reads input files into text or lines and turns text back into the bytes a platform expects. Both
 * read functions go through read_whole, which checks what stands at the path before opening it,
 * keeps the raw bytes on request and only then hands the text to text_as_read. split_lines and
 * joined_lines undo each other: every line carries its own end, so a text with mixed line ends
 * comes back as it was.
 */
#include "data/files.hpp"

#include <map>

#include "data/disk.hpp"

namespace {

// Windows editors often save UTF-8 with a byte-order mark: it is no part of the first value.
void skip_byte_order_mark(std::string& text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
}

read_outcome read_whole(const std::string& path, std::string& content, input_bytes* kept) {
    content.clear();
    read_outcome outcome;
    // The kind is asked before the file is opened, because opening a FIFO can wait for a writer
    // that never comes.
    const disk::kind k = disk::kind_behind(path);
    if (k == disk::kind::none || k == disk::kind::folder) {
        outcome.what = read_outcome::missing;
        return outcome;
    }
    if (k == disk::kind::unknown) {
        outcome.what = read_outcome::refused;
        outcome.reason = "it cannot be looked at: " + disk::last_error();
        return outcome;
    }
    if (k != disk::kind::regular) {
        outcome.what = read_outcome::refused;
        outcome.reason = std::string("it is ") + disk::kind_words(k) + ", not a regular file";
        return outcome;
    }
    disk::file in;
    if (!in.open_read(path) || !in.read_all(content)) {
        outcome.what = read_outcome::refused;
        outcome.reason = disk::last_error();
        content.clear();
        return outcome;
    }
    in.close();
    // The copy is taken before text_as_read, so it still holds the byte-order mark and the
    // carriage returns.
    if (kept != nullptr) {
        (*kept)[path] = content;
    }
    content = text_as_read(std::move(content));
    return outcome;
}

} // namespace

std::string text_as_read(std::string bytes) {
    std::string& content = bytes;
    skip_byte_order_mark(content);
#ifdef _WIN32
    // As the runtime's text mode reads: CRLF is a line end and Ctrl-Z ends the text.
    const auto end_of_text = content.find('\x1a');
    if (end_of_text != std::string::npos) {
        content.resize(end_of_text);
    }
    std::string plain;
    plain.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        // Only a CR directly before LF is dropped, a lone one stays: "a\r\nb\rc" becomes
        // "a\nb\rc".
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') {
            continue;
        }
        plain += content[i];
    }
    content = std::move(plain);
#endif
    return bytes;
}

std::vector<text_line> split_lines(std::string_view content) {
    std::vector<text_line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const auto end = content.find('\n', start);
        text_line line;
        // "a\r\nb" gives "a" with crlf set and "b" without an end. "a\n" gives one line, not an
        // empty second one, since the loop stops once start reaches the size.
        if (end == std::string_view::npos) {
            line.text = content.substr(start);
            line.has_end = false;
            lines.push_back(std::move(line));
            break;
        }
        std::string_view text = content.substr(start, end - start);
        if (text.ends_with('\r')) {
            text.remove_suffix(1);
            line.crlf = true;
        }
        line.text = text;
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string joined_lines(const std::vector<text_line>& lines) {
    std::string text;
    for (const text_line& line : lines) {
        text += line.text;
        text += line.end();
    }
    return text;
}

read_outcome read_text_file(const std::string& path, std::string& content, input_bytes* kept) {
    return read_whole(path, content, kept);
}

read_outcome read_text_lines(const std::string& path, std::vector<text_line>& lines,
                             input_bytes* kept) {
    std::string content;
    const read_outcome outcome = read_whole(path, content, kept);
    // After a failed read content is empty, so lines is emptied too and keeps nothing of an
    // earlier call.
    lines = split_lines(content);
    return outcome;
}

std::string disk_text(std::string content) {
#ifdef _WIN32
    std::string crlf;
    // Room for one line end in 16 bytes: 1600 bytes reserve 1700. More line ends than that only
    // cost a reallocation.
    crlf.reserve(content.size() + content.size() / 16);
    for (const char c : content) {
        if (c == '\n') {
            crlf += '\r';
        }
        crlf += c;
    }
    return crlf;
#else
    return content;
#endif
}

bool mostly_crlf(const std::vector<text_line>& lines) {
    std::size_t ended = 0;
    std::size_t crlf = 0;
    for (const text_line& line : lines) {
        ended += line.has_end ? 1 : 0;
        crlf += line.has_end && line.crlf ? 1 : 0;
    }
    // A strict majority: one CR LF among two ends gives 2 > 2, which is false, and a text without
    // line ends gives 0 > 0, false as well.
    return crlf * 2 > ended;
}
