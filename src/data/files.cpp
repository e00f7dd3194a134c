#include "data/files.hpp"

#include <algorithm>
#include <cstdio>
#include <map>

#include "data/disk.hpp"

namespace {

struct staged_month {
    bool on = false;
    bool log_appendable = false;
    std::vector<staged_file> files;
    std::vector<staged_move> moves;
    std::vector<std::string> set_aside;
};
staged_month stage;

staged_file* staged_named(const std::string& name, bool append) {
    for (auto& file : stage.files) {
        if (file.name == name && file.append == append) {
            return &file;
        }
    }
    return nullptr;
}

// Windows editors often save UTF-8 with a byte-order mark: it is no part of the first value.
void skip_byte_order_mark(std::string& text) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.erase(0, 3);
    }
}

bool moved_away(const std::string& name) {
    return std::any_of(stage.moves.begin(), stage.moves.end(),
                       [&](const staged_move& move) { return move.from == name; }) ||
           std::find(stage.set_aside.begin(), stage.set_aside.end(), name) != stage.set_aside.end();
}

// Whether the name is taken in the folder as it will be after the staged month.
bool taken_after_month(const std::string& name) {
    if (staged_named(name, false) != nullptr) {
        return true;
    }
    for (const auto& move : stage.moves) {
        if (move.to == name) {
            return true;
        }
    }
    return disk::kind_of(name) != disk::kind::none && !moved_away(name);
}

read_outcome read_whole(const std::string& path, std::string& content, input_bytes* kept) {
    content.clear();
    read_outcome outcome;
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
    lines = split_lines(content);
    return outcome;
}

bool file_exists(const std::string& path) {
    if (stage.on) {
        return taken_after_month(path);
    }
    return disk::kind_of(path) != disk::kind::none;
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    if (!stage.on) {
        return disk::rename_no_replace(from, to);
    }
    if (taken_after_month(to)) {
        return false;
    }
    if (staged_file* file = staged_named(from, false)) {
        file->name = to;
        return true;
    }
    if (disk::kind_of(from) == disk::kind::none || moved_away(from)) {
        return false;
    }
    stage.moves.push_back({from, to});
    return true;
}

void discard_output(const std::string& path) {
    if (!stage.on) {
        std::remove(path.c_str());
        return;
    }
    stage.files.erase(std::remove_if(stage.files.begin(), stage.files.end(),
                                     [&](const staged_file& f) { return f.name == path; }),
                      stage.files.end());
}

void begin_staging(bool log_appendable, const std::vector<std::string>& set_aside) {
    stage = staged_month{};
    stage.on = true;
    stage.log_appendable = log_appendable;
    stage.set_aside = set_aside;
}

bool staging() {
    return stage.on;
}

const std::vector<staged_file>& staged_files() {
    return stage.files;
}

const std::vector<staged_move>& staged_moves() {
    return stage.moves;
}

void end_staging() {
    stage = staged_month{};
}

std::string disk_text(const std::string& content) {
#ifdef _WIN32
    std::string crlf;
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

text_writer::~text_writer() {
    close();
}

bool text_writer::open(const std::string& path, bool append) {
    close();
    path_ = path;
    append_ = append;
    buffer_.clear();
    failed_ = false;
    staged_ = stage.on;
    if (staged_) {
        // A staged file opens where the real one would: not where a folder stands, not over a
        // file the game master made read-only, and the log only when it could be appended to.
        if (append) {
            if (!stage.log_appendable) {
                return false;
            }
        } else if (!moved_away(path) && staged_named(path, false) == nullptr) {
            const disk::kind k = disk::kind_of(path);
            if (k == disk::kind::folder || (k != disk::kind::none && !disk::can_write(path))) {
                return false;
            }
        }
        open_ = true;
        return true;
    }
    // Outside a staged month (single stages, tools): the file itself, created or truncated now.
    std::FILE* file = std::fopen(path.c_str(), append ? "a" : "w");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    open_ = true;
    return true;
}

void text_writer::write(const std::string& text) {
    if (!open_) {
        failed_ = true;
        return;
    }
    buffer_ += text;
}

bool text_writer::close() {
    if (!open_) {
        return !failed_;
    }
    open_ = false;
    if (staged_) {
        if (append_) {
            staged_file* log = staged_named(path_, true);
            if (log == nullptr) {
                stage.files.push_back({path_, std::string(), true});
                log = &stage.files.back();
            }
            log->content += buffer_;
        } else if (staged_file* file = staged_named(path_, false)) {
            file->content = std::move(buffer_);
        } else {
            stage.files.push_back({path_, std::move(buffer_), false});
        }
        buffer_.clear();
        return !failed_;
    }
    std::FILE* file = std::fopen(path_.c_str(), append_ ? "a" : "w");
    if (file == nullptr) {
        failed_ = true;
        return false;
    }
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file) != buffer_.size()) {
        failed_ = true;
    }
    if (std::fflush(file) != 0 || std::ferror(file) != 0) {
        failed_ = true;
    }
    if (std::fclose(file) != 0) {
        failed_ = true;
    }
    buffer_.clear();
    return !failed_;
}
