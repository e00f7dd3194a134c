#include "data/files.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {
// A folder of the name opens on some systems but is no file to read.
bool is_folder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IFMT) == S_IFDIR;
}

// Windows editors often save UTF-8 with a byte-order mark: it is no part of the first value.
void skip_byte_order_mark(std::string& text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
}
} // namespace

bool read_text_file(const std::string& path, std::string& content) {
    content.clear();
    if (is_folder(path)) {
        return false;
    }
    std::ifstream in(path); // text mode, as read_text_lines
    if (!in.is_open()) {
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    content = all.str();
    skip_byte_order_mark(content);
    return true;
}

bool read_text_lines(const std::string& path, std::vector<text_line>& lines) {
    lines.clear();
    if (is_folder(path)) {
        return false;
    }
    std::ifstream in(path); // text mode: a Windows build reads CRLF files as plain lines
    if (!in.is_open()) {
        return false;
    }
    std::string text;
    while (std::getline(in, text)) {
        if (lines.empty()) {
            skip_byte_order_mark(text);
        }
        text_line line;
        line.has_end = !in.eof();
        line.text = std::move(text);
        lines.push_back(std::move(line));
        text.clear();
    }
    return true;
}

bool file_exists(const std::string& path) {
    struct stat info {};
#ifdef _WIN32
    return ::stat(path.c_str(), &info) == 0;
#else
    // lstat: a dangling link still takes the name, and a rename onto it would fail.
    return ::lstat(path.c_str(), &info) == 0;
#endif
}

bool rename_no_replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
#else
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) {
            return true;
        }
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST || file_exists(to)) {
        return false;
    }
    // File systems without hard links: check, then rename.
    if (!file_exists(from)) {
        return false;
    }
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

text_writer::~text_writer() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

bool text_writer::open(const std::string& path, bool append) {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    failed_ = false;
    file_ = std::fopen(path.c_str(), append ? "a" : "w");
    return file_ != nullptr;
}

void text_writer::write(const std::string& text) {
    if (file_ == nullptr) {
        failed_ = true;
        return;
    }
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        failed_ = true;
    }
}

bool text_writer::close() {
    if (file_ == nullptr) {
        return !failed_;
    }
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
        failed_ = true;
    }
    if (std::fclose(file_) != 0) {
        failed_ = true;
    }
    file_ = nullptr;
    return !failed_;
}
