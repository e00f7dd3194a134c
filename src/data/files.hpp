// The files of a month: every file of a run is opened, read, written and renamed through here.
//
// While a month is staged (between begin_staging and end_staging) nothing reaches the folder:
// the files written and the renames are kept in memory, as the folder will look after the month,
// and the month's record puts them in place in one step at the end (history/month_record).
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
// The text of the lines again, each with its own line end.
std::string joined_lines(const std::vector<text_line>& lines);

// True when the name is taken in the folder, also by a link that leads nowhere.
bool file_exists(const std::string& path);

// Renames a file but never replaces one: fails when the target name exists.
bool rename_no_replace(const std::string& from, const std::string& to);

// Drops a file the run wrote and must not leave behind (a staged one, or one on disk).
void discard_output(const std::string& path);

// A text file written from start (or appended to). Every write, the flush and the close are
// checked, so a full disk or a vanished folder is seen rather than leaving a truncated file.
class text_writer {
  public:
    text_writer() = default;
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;
    ~text_writer();

    bool open(const std::string& path, bool append = false);
    bool is_open() const { return open_; }
    void write(const std::string& text);
    // Writes out and closes; true when every write since open succeeded.
    bool close();
    bool failed() const { return failed_; }

  private:
    std::string path_;
    std::string buffer_;
    bool open_ = false;
    bool append_ = false;
    bool staged_ = false;
    bool failed_ = false;
};

// The staged month.
struct staged_file {
    std::string name;
    std::string content; // as written, with plain line feeds
    bool append = false; // the tail of a file that grows (the duel log)
};
struct staged_move {
    std::string from; // a file of the folder
    std::string to;   // its new name
};
// log_appendable: whether the duel log could be opened for appending now. set_aside: files of
// the folder the month takes out of the way (last year's archives): gone from its view.
void begin_staging(bool log_appendable, const std::vector<std::string>& set_aside = {});
bool staging();
const std::vector<staged_file>& staged_files();
const std::vector<staged_move>& staged_moves();
void end_staging();

// The bytes a text file takes on disk: line ends as this platform writes text.
std::string disk_text(const std::string& content);
