// The files of a month as the run reads them: every input is read through here, and kept as it
// stood on disk. What the month writes goes through the folder it is handed (month_files).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

// A line and its line end: LF, CR LF (a file saved the Windows way), or none for a last line
// that has none. Whoever writes a line back writes its own end with it.
struct text_line {
    std::string text; // without its line end
    bool has_end = true;
    bool crlf = false; // the line end was CR LF
    const char* end() const { return !has_end ? "" : crlf ? "\r\n" : "\n"; }
    bool operator==(const text_line&) const = default;
};

// The outcome of reading an input file. A missing file (or a folder of its name) is `missing`;
// a file that is there but cannot be read, or is no regular file, is `refused`, with the reason.
struct read_outcome {
    enum kind { ok, missing, refused } what = ok;
    std::string reason;
    explicit operator bool() const { return what == ok; }
};

// Every input a month has read, by name, with its bytes as they stood on disk: the commit keeps
// a copy of each.
using input_bytes = std::map<std::string, std::string>;

// Reads a text file line by line, lines of any length. Never waits on a FIFO or a device.
// When `kept` is given, the file's bytes as read are put in it under `path`.
read_outcome read_text_lines(const std::string& path, std::vector<text_line>& lines,
                             input_bytes* kept = nullptr);
read_outcome read_text_file(const std::string& path, std::string& content,
                            input_bytes* kept = nullptr);
// The text a reader sees in a file of these bytes: without a byte-order mark, and on Windows as
// the runtime's text mode reads it.
std::string text_as_read(std::string bytes);
// Splits a file's text into lines as the readers see them: every reader of lines uses it, and
// none strips a carriage return of its own. A CR before LF belongs to the line end.
std::vector<text_line> split_lines(std::string_view content);
// True when most of the lines that have a line end end in CR LF: a file saved the Windows way,
// whatever its first line; it is written back with CR LF on every line.
bool mostly_crlf(const std::vector<text_line>& lines);
// The UTF-8 byte-order mark that an editor may put at the start of a file. The readers skip one;
// a second one is the start of the text.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
// The text of the lines again, each with its own line end.
std::string joined_lines(const std::vector<text_line>& lines);

// The bytes a text file takes on disk: line ends as this platform writes text.
std::string disk_text(std::string content);
