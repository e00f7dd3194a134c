// The file layer: every file of a run is opened, read, written and renamed through here.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct text_line {
    std::string text; // without its line end
    bool has_end = true;
};

// Reads a text file line by line, lines of any length. False when it cannot be opened or is a
// folder.
bool read_text_lines(const std::string& path, std::vector<text_line>& lines);

// True when the name is taken in the folder, also by a link that leads nowhere.
// Reads a whole text file. False when it cannot be opened or is a folder.
bool read_text_file(const std::string& path, std::string& content);

bool file_exists(const std::string& path);

// Renames a file but never replaces one: fails when the target name exists.
bool rename_no_replace(const std::string& from, const std::string& to);

// A text file written from start (or appended to). Every write, the flush and the close are
// checked, so a full disk or a vanished folder is seen rather than leaving a truncated file.
class text_writer {
  public:
    text_writer() = default;
    text_writer(const text_writer&) = delete;
    text_writer& operator=(const text_writer&) = delete;
    ~text_writer();

    bool open(const std::string& path, bool append = false);
    bool is_open() const { return file_ != nullptr; }
    void write(const std::string& text);
    // Flushes and closes; true when every write since open succeeded.
    bool close();
    bool failed() const { return failed_; }

  private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
};
