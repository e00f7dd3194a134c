#include "data/month_files.hpp"

#include <algorithm>
#include <utility>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"

namespace {

std::string holder_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Whether a file may be written at a name of the disk, as opening it would find: a new file only
// in a folder that is there, never where a folder stands or over a file the game master made
// read-only; a file to append to only when it is missing or a regular file that can be written.
// A name that cannot be looked at is no name that cannot be opened: the month would go on
// without the file (a gossip sheet, the duels), so the run stops before anything is written.
[[noreturn]] void cannot_look(const std::string& path) {
    complain("ERROR cannot look at " + path + ": " + disk::last_error() +
             "; the month writes a file of that name and cannot tell whether it may, so "
             "nothing was written. Mend what is named and run again");
    stop_run(exit_stop);
}

bool writable(const std::string& path) {
    switch (disk::write_access(path)) {
    case disk::write_answer::yes:
        return true;
    case disk::write_answer::no:
        return false;
    default:
        cannot_look(path);
    }
}

bool may_write_on_disk(const std::string& path, bool append) {
    const disk::kind k = disk::kind_of(path);
    if (k == disk::kind::unknown) {
        cannot_look(path);
    }
    if (k == disk::kind::none) {
        const disk::kind holder = disk::kind_behind(holder_of(path));
        if (holder == disk::kind::unknown) {
            cannot_look(holder_of(path));
        }
        return holder == disk::kind::folder;
    }
    if (append) {
        return k == disk::kind::regular && writable(path);
    }
    return k != disk::kind::folder && writable(path);
}

} // namespace

// The staged folder.

staged_folder::staged_folder(std::vector<std::string> set_aside)
    : set_aside_(std::move(set_aside)) {}

staged_file* staged_folder::named(const std::string& name, bool append) {
    for (auto& file : files_) {
        if (file.name == name && file.append == append) {
            return &file;
        }
    }
    return nullptr;
}

bool staged_folder::moved_away(const std::string& name) const {
    return std::any_of(moves_.begin(), moves_.end(),
                       [&](const staged_move& move) { return move.from == name; }) ||
           std::find(set_aside_.begin(), set_aside_.end(), name) != set_aside_.end();
}

bool staged_folder::taken_after_month(const std::string& name) {
    if (named(name, false) != nullptr) {
        return true;
    }
    for (const auto& move : moves_) {
        if (move.to == name) {
            return true;
        }
    }
    return disk::kind_of(name) != disk::kind::none && !moved_away(name);
}

bool staged_folder::may_open(const std::string& path, bool append) {
    // A name the month has freed or written already is its own; any other opens where the real
    // file would.
    if (!append && (moved_away(path) || named(path, false) != nullptr)) {
        return true;
    }
    return may_write_on_disk(path, append);
}

bool staged_folder::put(const std::string& path, std::string text, bool append) {
    if (append) {
        staged_file* tail = named(path, true);
        if (tail == nullptr) {
            files_.push_back({path, std::string(), true});
            tail = &files_.back();
        }
        tail->content += text;
    } else if (staged_file* file = named(path, false)) {
        file->content = std::move(text);
    } else {
        files_.push_back({path, std::move(text), false});
    }
    return true;
}

bool staged_folder::exists(const std::string& path) {
    return taken_after_month(path);
}

bool staged_folder::rename_no_replace(const std::string& from, const std::string& to) {
    if (taken_after_month(to)) {
        return false;
    }
    if (staged_file* file = named(from, false)) {
        file->name = to;
        return true;
    }
    if (disk::kind_of(from) == disk::kind::none || moved_away(from)) {
        return false;
    }
    moves_.push_back({from, to});
    return true;
}

void staged_folder::discard(const std::string& path) {
    files_.erase(std::remove_if(files_.begin(), files_.end(),
                                [&](const staged_file& f) { return f.name == path; }),
                 files_.end());
}

// The real folder.

bool real_folder::may_open(const std::string& path, bool append) {
    return may_write_on_disk(path, append);
}

bool real_folder::put(const std::string& path, std::string text, bool append) {
    const std::string bytes = disk_text(text);
    if (!append) {
        return disk::write_file_whole(path, bytes);
    }
    disk::file out;
    const bool opened =
        disk::kind_of(path) == disk::kind::none ? out.create_new(path) : out.open_append(path);
    if (!opened) {
        return false;
    }
    if (!out.write_all(bytes)) {
        out.close();
        return false;
    }
    return out.close();
}

bool real_folder::exists(const std::string& path) {
    return disk::kind_of(path) != disk::kind::none;
}

bool real_folder::rename_no_replace(const std::string& from, const std::string& to) {
    return disk::rename_no_replace(from, to);
}

void real_folder::discard(const std::string& path) {
    if (disk::kind_of(path) != disk::kind::none) {
        disk::remove_file(path);
    }
}

// The writer.

text_writer::~text_writer() {
    close();
}

bool text_writer::open(month_files& folder, const std::string& path, bool append) {
    close();
    folder_ = &folder;
    path_ = path;
    append_ = append;
    buffer_.clear();
    failed_ = false;
    open_ = folder.may_open(path, append);
    return open_;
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
    if (!folder_->put(path_, std::move(buffer_), append_)) {
        failed_ = true;
    }
    buffer_.clear();
    return !failed_;
}
