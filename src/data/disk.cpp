// The part of the file layer that is the same on every system: the counting of calls and the
// faults a test injects, and the calls made of other calls. disk_posix.cpp and disk_windows.cpp
// hold the system calls themselves.
#include "data/disk.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/exit_status.hpp"
#include "data/disk_internal.hpp"

namespace disk {

namespace {

std::string error_text;
long fault_at = 0;
bool fault_crash = false;
int fault_errno = EIO;
long counted = 0;
std::vector<std::string>* trace_out = nullptr;
std::string lookup_fault;
long lookup_fault_from = 1;
long lookup_fault_seen = 0;
int lookup_fault_errno = EIO;
bool batching = true;

} // namespace

namespace internal {

void set_error(const std::string& what) {
    error_text = what;
}

// One counted call; true when it is the one a test makes fail.
bool fault(const char* op, const std::string& name) {
    ++counted;
    if (trace_out != nullptr) {
        trace_out->push_back(std::string(op) + " " + name);
    }
    if (fault_at != 0 && counted == fault_at) {
        if (fault_crash) {
            std::fflush(nullptr);
            std::_Exit(exit_injected_crash);
        }
        errno = fault_errno;
        set_error(std::string(std::strerror(fault_errno)) + " (injected)");
        return true;
    }
    return false;
}

bool batched_sync_allowed() {
    return batching;
}

bool lookup_faulted(const std::string& path) {
    if (lookup_fault.empty() || path != lookup_fault || ++lookup_fault_seen < lookup_fault_from) {
        return false;
    }
    errno = lookup_fault_errno;
    set_error(std::string(std::strerror(lookup_fault_errno)) + " (injected)");
    return true;
}

int lookup_fault_error() {
    return lookup_fault_errno;
}

} // namespace internal

using internal::set_error;

long lookup_faults_made() {
    return lookup_fault_seen < lookup_fault_from ? 0 : lookup_fault_seen - lookup_fault_from + 1;
}

void set_lookup_fault(const std::string& path, long from, int error) {
    lookup_fault = path;
    lookup_fault_from = from;
    lookup_fault_seen = 0;
    lookup_fault_errno = error;
}

const std::string& last_error() {
    return error_text;
}

void set_fault(long at, bool crash, int error) {
    fault_at = at;
    fault_crash = crash;
    fault_errno = error;
    counted = 0;
}

long calls_counted() {
    return counted;
}

void set_batched_sync(bool allowed) {
    batching = allowed;
}

void set_trace(std::vector<std::string>* trace) {
    trace_out = trace;
}

const char* kind_words(kind k) {
    switch (k) {
    case kind::none:
        return "missing";
    case kind::regular:
        return "a regular file";
    case kind::folder:
        return "a folder";
    case kind::link:
        return "a symbolic link";
    case kind::fifo:
        return "a FIFO";
    case kind::device:
        return "a device";
    case kind::unknown:
        return "not to be looked at";
    default:
        return "not a regular file";
    }
}

namespace {
std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
} // namespace

bool read_bytes(const std::string& path, std::string& content) {
    content.clear();
    file in;
    return in.open_read(path) && in.read_all(content);
}

bool same_bytes(const std::string& a, const std::string& b) {
    std::string x;
    std::string y;
    return read_bytes(a, x) && read_bytes(b, y) && x == y;
}

namespace {

// A whole file written beside its name and renamed over it, so that a reader never sees half of
// it; synced, with its folder, when it must survive a power cut.
bool write_beside(const std::string& path, std::string_view content,
                  const std::string& temporary_name, bool durable, int mode) {
    const std::string temporary = temporary_name.empty() ? path + ".new" : temporary_name;
    const kind left = kind_of(temporary);
    if (left == kind::unknown) {
        return false;
    }
    if (left == kind::regular) {
        remove_file(temporary); // left by an earlier attempt that was cut short
    }
    file out;
    if (!out.create_new(temporary, mode >= 0 ? mode : mode_of(path))) {
        return false;
    }
    if (!out.write_all(content) || (durable && !out.sync()) || !out.close()) {
        const std::string why = last_error();
        out.close();
        remove_file(temporary);
        set_error(why);
        return false;
    }
    if (!rename_replace(temporary, path)) {
        const std::string why = last_error();
        remove_file(temporary);
        set_error(why);
        return false;
    }
    if (!durable) {
        return true;
    }
    if (folder_of(temporary) != folder_of(path) && !sync_folder(folder_of(temporary))) {
        return false;
    }
    return sync_folder(folder_of(path));
}

} // namespace

bool write_file_durably(const std::string& path, std::string_view content,
                        const std::string& temporary_name, int mode) {
    return write_beside(path, content, temporary_name, true, mode);
}

bool write_file_whole(const std::string& path, std::string_view content) {
    return write_beside(path, content, {}, false, -1);
}

bool remove_tree(const std::string& path) {
    // A link where a folder was is removed itself, never listed through.
    switch (kind_of(path)) {
    case kind::none:
        return true;
    case kind::folder:
        break;
    default:
        return remove_file(path);
    }
    bool ok = true;
    for (const auto& name : names_in(path)) {
        const std::string below = path + "/" + name;
        // kind_of does not follow a link: a link is removed as a name.
        if (kind_of(below) == kind::folder) {
            ok = remove_tree(below) && ok;
        } else {
            ok = remove_file(below) && ok;
        }
    }
    // A name that could not be removed keeps the folder, and rmdir says so.
    return remove_folder(path) && ok;
}

} // namespace disk
