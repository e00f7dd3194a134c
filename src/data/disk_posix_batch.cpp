// The file layer's one sync of a whole file system on POSIX systems (sync_batch); the other
// system calls are in disk_posix.cpp.
#ifndef _WIN32

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#ifdef __linux__
#include <sys/statfs.h>
#include <sys/utsname.h>
#endif

#include "data/disk.hpp"
#include "data/disk_internal.hpp"

namespace disk {

using namespace internal;

namespace {
std::intptr_t open_folder(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        set_system_error();
    }
    return fd;
}
} // namespace

// Before Linux 5.8 syncfs could succeed over a write-back error; those kernels sync file by file.
bool syncfs_reports_errors(const char* release) {
    unsigned major = 0;
    unsigned minor = 0;
    if (std::sscanf(release, "%u.%u", &major, &minor) != 2) {
        return false;
    }
    return major > 5 || (major == 5 && minor >= 8);
}

namespace {
bool kernel_reports_errors() {
#ifdef __linux__
    static const bool reports = [] {
        struct utsname name {};
        return ::uname(&name) == 0 && syncfs_reports_errors(name.release);
    }();
    return reports;
#else
    return false;
#endif
}
} // namespace

bool syncs_whole_file_system(std::uint64_t type) {
    // ext4 (and ext2/3), XFS, Btrfs, tmpfs.
    return type == 0xEF53U || type == 0x58465342U || type == 0x9123683EU || type == 0x01021994U;
}

namespace {
bool syncs_whole([[maybe_unused]] int fd) {
#ifdef __linux__
    struct statfs info {};
    return ::fstatfs(fd, &info) == 0 &&
           syncs_whole_file_system(static_cast<std::uint64_t>(info.f_type));
#else
    return false;
#endif
}
} // namespace

sync_batch::~sync_batch() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
    }
}

void sync_batch::begin(const std::string& folder) {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
    path_ = folder;
    if (!batched_sync_allowed() || !kernel_reports_errors()) {
        return;
    }
    // Opened before anything of the batch is written, so that its sync sees every write-back
    // error from here on. A folder that cannot be opened is synced file by file: each file's own
    // sync then tells what was lost.
    handle_ = fault("open", folder) ? -1 : open_folder(folder);
    if (handle_ < 0) {
        return;
    }
    // Only where the file system itself writes out everything at a syncfs: one reached
    // through FUSE or the network may answer it without syncing, so those sync file by file.
    if (!syncs_whole(static_cast<int>(handle_))) {
        ::close(static_cast<int>(handle_));
        handle_ = -1;
    }
}

bool sync_batch::deferred() const {
    return handle_ != -1;
}

bool sync_batch::finish() {
    if (handle_ == -1) {
        return true;
    }
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    // A test's failure stands for the system's: the same answer follows from it.
    const bool injected = fault("syncfs", path_);
#ifdef __linux__
    const bool ok = !injected && ::syncfs(fd) == 0;
#else
    const bool ok = !injected && ::fsync(fd) == 0; // never reached: no batch is deferred here
#endif
    if (!ok && !injected) {
        set_system_error();
    }
    ::close(fd);
    return ok;
}

} // namespace disk

#endif // _WIN32
