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

// Reads a text file line by line, lines of any length. Never waits on a FIFO or a device.
read_outcome read_text_lines(const std::string& path, std::vector<text_line>& lines);
read_outcome read_text_file(const std::string& path, std::string& content);
// Splits a file's text into lines as the readers see them: every reader of lines uses it, and
// none strips a carriage return of its own. A CR before LF belongs to the line end.
std::vector<text_line> split_lines(std::string_view content);
// The text of the lines again, each with its own line end.
std::string joined_lines(const std::vector<text_line>& lines);

// Every input the run has read, by name, with its bytes as they stood on disk.
const std::map<std::string, std::string>& inputs_read();
void forget_inputs();

// The bytes a text file takes on disk: line ends as this platform writes text.
std::string disk_text(const std::string& content);
