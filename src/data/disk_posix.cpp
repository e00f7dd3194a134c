// The file layer's system calls on POSIX systems; the shared part is in disk.cpp.
#ifndef _WIN32

#include "data/disk.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "data/disk_internal.hpp"

namespace disk {

namespace internal {

// Reads errno, so it has to run straight after the failed call: a close or another look-up in
// between could put its own number there. That is why the functions below set the error first and
// close the descriptor afterwards.
void set_system_error() {
    set_error(std::strerror(errno));
}

} // namespace internal

using namespace internal;

namespace {
kind kind_of_mode(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return kind::regular;
    case S_IFDIR:
        return kind::folder;
    case S_IFLNK:
        return kind::link;
    case S_IFIFO:
        return kind::fifo;
    case S_IFCHR:
    case S_IFBLK:
        return kind::device;
    default:
        return kind::other;
    }
}

// The status of a name: 0 found, 1 no such name, -1 the look-up failed (last_error says why).
int look(const std::string& path, struct stat& info, bool follow) {
    // A test's failure comes with its errno, and is read as the system's own would be.
    const bool injected = lookup_faulted(path);
    if (!injected && (follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) {
        return 0;
    }
    // A name under a file that is no folder is no name either, as for the system's own open.
    if (errno == ENOENT || errno == ENOTDIR || (follow && errno == ELOOP)) {
        return 1;
    }
    if (!injected) {
        set_system_error();
    }
    return -1;
}

// The status has to be asked first, since info is filled in only when it is 0. A failed look-up
// becomes unknown and not none, so that write_beside stops instead of taking the name as free.
kind kind_of_status(int status, const struct stat& info) {
    return status == 0 ? kind_of_mode(info.st_mode) : status == 1 ? kind::none : kind::unknown;
}
} // namespace

kind kind_of(const std::string& path) {
    struct stat info {};
    const int status = look(path, info, false);
    return kind_of_status(status, info);
}

// A link whose target is gone gives none here, while kind_of still gives link for the same name.
kind kind_behind(const std::string& path) {
    struct stat info {};
    const int status = look(path, info, true);
    return kind_of_status(status, info);
}

// Closes without counting a call or reporting a failure, so whoever has written must call close()
// to hear of one. After close() the handle is -1 and nothing is left to do here.
file::~file() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
    }
}

bool file::is_open() const {
    return handle_ != -1;
}

namespace {
std::intptr_t open_fd(const std::string& path, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        // A signal can interrupt the open before it has done anything, so it is tried again.
        // Failure returns -1, the same value that marks a file as closed, so callers can store the
        // result in handle_ directly.
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        set_system_error();
    }
    return fd;
}

// An existing regular file (never a link, a device or a fifo) opened with `flags`; -1, with
// the reason, otherwise.
std::intptr_t open_regular(const std::string& path, int flags) {
    // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps it from waiting on a FIFO.
    // The kind is then checked on the open descriptor and not on the name, so nothing can take the
    // name's place between check and use.
    const std::intptr_t fd = open_fd(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(static_cast<int>(fd), &info) != 0 || !S_ISREG(info.st_mode)) {
        set_error("not a regular file");
        ::close(static_cast<int>(fd));
        return -1;
    }
    return fd;
}
} // namespace

bool file::open_read(const std::string& path) {
    path_ = path;
    writing_ = false;
    if (fault("open", path)) {
        return false;
    }
    // Non-blocking, so that a FIFO in the folder is refused instead of waited on.
    const std::intptr_t fd = open_fd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(static_cast<int>(fd), &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(static_cast<int>(fd));
        set_error(std::string("it is ") + kind_words(kind_of_mode(info.st_mode)));
        return false;
    }
    handle_ = fd;
    opened_size_ = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    return true;
}

bool file::create_new(const std::string& path, int mode) {
    path_ = path;
    writing_ = true;
    if (fault("open", path)) {
        return false;
    }
    // Made with no more than the mode asked for, so that a file for its owner alone is never
    // open to another for an instant.
    handle_ = open_fd(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW,
                      mode >= 0 ? static_cast<mode_t>(mode & 0666) : 0666);
    if (handle_ < 0) {
        return false;
    }
    // The mode of the file this one replaces, whatever the umask says.
    if (mode >= 0 && ::fchmod(static_cast<int>(handle_), static_cast<mode_t>(mode)) != 0) {
        set_system_error();
        return false;
    }
    return true;
}

bool file::open_append(const std::string& path) {
    path_ = path;
    writing_ = true;
    if (fault("open", path)) {
        return false;
    }
    handle_ = open_regular(path, O_WRONLY | O_APPEND);
    return handle_ >= 0;
}

bool file::open_lock(const std::string& path) {
    path_ = path;
    writing_ = false;
    if (fault("open", path)) {
        return false;
    }
    // Opened for writing too, although nothing is written, because a write lock needs a writable
    // descriptor. Without O_EXCL a lock file left by an earlier run is simply used again.
    handle_ = open_fd(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
    return handle_ >= 0;
}

bool file::open_existing(const std::string& path) {
    path_ = path;
    writing_ = true; // it is synced: a failed close may mean the data never reached the disk
    if (fault("open", path)) {
        return false;
    }
    handle_ = open_regular(path, O_RDONLY);
    return handle_ >= 0;
}

bool file::try_lock() {
    lock_held_ = false;
    const bool injected = fault("lock", path_);
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (injected || ::fcntl(static_cast<int>(handle_), F_SETLK, &request) != 0) {
        // Another process holds it; any other failure is no answer of who does.
        lock_held_ = errno == EACCES || errno == EAGAIN;
        if (!injected) {
            set_system_error();
        }
        return false;
    }
    return true;
}

bool file::read_all(std::string& content) {
    // Straight into the text, sized by what the file held when it was opened (and a byte more,
    // so that the read that finds its end needs no second buffer); a file that has grown since
    // is read whole all the same.
    std::size_t have = 0;
    content.assign(std::min<std::size_t>(opened_size_, content.max_size() - 1) + 1, '\0');
    for (;;) {
        if (have == content.size()) {
            content.resize(have + std::max<std::size_t>(have / 2, 65536));
        }
        if (fault("read", path_)) {
            content.clear();
            return false;
        }
        const ssize_t got =
            ::read(static_cast<int>(handle_), content.data() + have, content.size() - have);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            set_system_error();
            content.clear();
            return false;
        }
        if (got == 0) {
            content.resize(have);
            return true;
        }
        have += static_cast<std::size_t>(got);
    }
}

bool file::write_all(std::string_view data) {
    while (!data.empty()) {
        if (fault("write", path_)) {
            return false;
        }
        const ssize_t done = ::write(static_cast<int>(handle_), data.data(), data.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            set_system_error();
            return false;
        }
        if (done == 0) {
            set_error("nothing could be written");
            return false;
        }
        // A write may take only part of the data; the rest goes round again as another counted
        // call. Empty data makes no call and succeeds.
        data.remove_prefix(static_cast<std::size_t>(done));
    }
    return true;
}

bool file::sync() {
    if (fault("sync", path_)) {
        return false;
    }
    if (::fsync(static_cast<int>(handle_)) != 0) {
        set_system_error();
        return false;
    }
    return true;
}

bool file::close() {
    if (handle_ == -1) {
        return true;
    }
    const int fd = static_cast<int>(handle_);
    // Cleared before the close, so that a second close() returns true and the destructor does not
    // close a number the system may have given out again. write_beside relies on this when it
    // closes after a failure.
    handle_ = -1;
    if (fault("close", path_)) {
        ::close(fd);
        return !writing_;
    }
    // A failed close of a file written may mean its data never reached the disk.
    if (::close(fd) != 0 && errno != EINTR) {
        set_system_error();
        return !writing_;
    }
    return true;
}

bool rename_replace(const std::string& from, const std::string& to) {
    return counted_call("rename", from + " " + to,
                        [&] { return std::rename(from.c_str(), to.c_str()) == 0; });
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    const bool injected = fault("link", from + " " + to);
    if (!injected && ::link(from.c_str(), to.c_str()) == 0) {
        if (fault("unlink", from)) {
            ::unlink(to.c_str());
            return false;
        }
        if (::unlink(from.c_str()) == 0) {
            return true;
        }
        set_system_error();
        ::unlink(to.c_str());
        return false;
    }
    const int link_error = errno;
    if (!injected) {
        set_system_error();
    }
    if (link_error == EEXIST) {
        set_error("the name " + to + " is taken");
        return false;
    }
    // Only a file system without hard links (or one at its count of links) renames instead:
    // any other failure (a disk error, no room, no permission) is the answer.
    const bool no_links = link_error == EPERM || link_error == EOPNOTSUPP ||
                          link_error == ENOTSUP || link_error == ENOSYS || link_error == EMLINK;
    if (!no_links) {
        return false;
    }
    // Look, then rename.
    const kind target = kind_of(to);
    if (target != kind::none) {
        if (target != kind::unknown) {
            set_error("the name " + to + " is taken");
        }
        return false;
    }
    if (kind_of(from) == kind::none) {
        set_error(std::strerror(link_error));
        return false;
    }
    return rename_replace(from, to);
}

bool remove_file(const std::string& path) {
    return counted_call("unlink", path, [&] { return ::unlink(path.c_str()) == 0; });
}

bool link_file(const std::string& from, const std::string& to) {
    if (fault("hardlink", from + " " + to)) {
        return false;
    }
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) {
        set_system_error();
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        set_error(std::string("it is ") + kind_words(kind_of_mode(info.st_mode)));
        return false;
    }
    // Flags 0: a symbolic link that took the name meanwhile is linked as itself, never followed.
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) {
        set_system_error();
        return false;
    }
    return true;
}

bool make_folder(const std::string& path) {
    return counted_call("mkdir", path, [&] { return ::mkdir(path.c_str(), 0777) == 0; });
}

bool remove_folder(const std::string& path) {
    return counted_call("rmdir", path, [&] { return ::rmdir(path.c_str()) == 0; });
}

bool truncate_file(const std::string& path, std::uint64_t size) {
    if (fault("truncate", path)) {
        return false;
    }
    const int fd = static_cast<int>(open_fd(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK));
    if (fd < 0) {
        return false;
    }
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (!ok) {
        set_system_error();
    }
    // The cut is durable before anything that rests on it (a call of its own, so that a test
    // sees it made).
    if (ok) {
        const bool injected = fault("sync", path);
        ok = !injected && ::fsync(fd) == 0;
        if (!ok && !injected) {
            set_system_error();
        }
    }
    ::close(fd);
    return ok;
}

bool sync_folder(const std::string& path) {
    if (fault("syncdir", path)) {
        return false;
    }
    // Syncing a file does not cover its name, which is held by the folder; write_beside therefore
    // calls this after its rename. A folder can only be opened for reading, and that is enough for
    // fsync.
    const int fd = static_cast<int>(open_fd(path, O_RDONLY | O_DIRECTORY));
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) {
        set_system_error();
    }
    ::close(fd);
    return ok;
}

bool size_of(const std::string& path, std::uint64_t& size) {
    struct stat info {};
    const int status = look(path, info, false);
    if (status != 0) {
        if (status == 1) {
            set_error("no such file");
        }
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        set_error("not a regular file");
        return false;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// A link, a missing name and a failed look-up all give -1, which create_new takes as the system's
// default mode.
int mode_of(const std::string& path) {
    struct stat info {};
    if (look(path, info, false) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<int>(info.st_mode & 07777);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    // Inode numbers are unique only within one device, so both must match. Two names made by
    // link_file are the same file; a symbolic link and its target are not.
    return look(a, x, false) == 0 && look(b, y, false) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool same_file_behind(const std::string& a, const std::string& b) {
    struct stat x {};
    struct stat y {};
    return look(a, x, true) == 0 && look(b, y, true) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool can_write(const std::string& path) {
    return write_access(path) == write_answer::yes;
}

write_answer write_access(const std::string& path) {
    const bool injected = lookup_faulted(path);
    if (!injected && ::access(path.c_str(), W_OK) == 0) {
        return write_answer::yes;
    }
    const int error = errno;
    if (!injected) {
        set_system_error();
    }
    const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY ||
                         error == ENOENT || error == ENOTDIR;
    return refused ? write_answer::no : write_answer::unknown;
}

namespace {
// Calls each(name, entry) for every name in the folder but "." and ".."; false, with the
// reason, when the folder cannot be listed whole.
template <class Each> bool list_folder(const std::string& folder, Each each) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        set_system_error();
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            each(name, *entry);
        }
        errno = 0;
    }
    const bool listed = errno == 0;
    if (!listed) {
        set_system_error();
    }
    ::closedir(dir);
    return listed;
}
} // namespace

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    list_folder(folder, [&](const std::string& name, const dirent&) { names.push_back(name); });
    return names;
}

bool links_in(const std::string& folder, std::vector<std::string>& links) {
    links.clear();
    if (lookup_faulted(folder)) {
        return false;
    }
    return list_folder(folder, [&](const std::string& name, const dirent& entry) {
        // Where the listing does not tell the kind, the name is looked at.
        if (entry.d_type == DT_LNK ||
            (entry.d_type == DT_UNKNOWN && kind_of(folder + "/" + name) == kind::link)) {
            links.push_back(name);
        }
    });
}

} // namespace disk

#endif // _WIN32
