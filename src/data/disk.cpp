#include "data/disk.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace disk {

namespace {

std::string error_text;
long fault_at = 0;
bool fault_crash = false;
long counted = 0;
std::vector<std::string>* trace_out = nullptr;
std::string lookup_fault;

void set_error(const std::string& what) {
    error_text = what;
}

#ifdef _WIN32
void set_system_error() {
    const DWORD code = GetLastError();
    char buffer[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   buffer, sizeof buffer, nullptr);
    std::string text = buffer;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
        text.pop_back();
    }
    set_error(text.empty() ? "error " + std::to_string(code) : text);
}
#else
void set_system_error() {
    set_error(std::strerror(errno));
}
#endif

// One counted call; true when it is the one a test makes fail.
bool fault(const char* op, const std::string& name) {
    ++counted;
    if (trace_out != nullptr) {
        trace_out->push_back(std::string(op) + " " + name);
    }
    if (fault_at != 0 && counted == fault_at) {
        if (fault_crash) {
            std::fflush(nullptr);
            std::_Exit(86);
        }
        set_error("Input/output error (injected)");
        return true;
    }
    return false;
}

// One counted call that the system answers with success or failure.
template <class Call> bool counted_call(const char* op, const std::string& name, Call call) {
    if (fault(op, name)) {
        return false;
    }
    if (!call()) {
        set_system_error();
        return false;
    }
    return true;
}

// True when a test makes every look-up of this name fail.
bool lookup_faulted(const std::string& path) {
    if (!lookup_fault.empty() && path == lookup_fault) {
        set_error("Input/output error (injected)");
        return true;
    }
    return false;
}

} // namespace

void set_lookup_fault(const std::string& path) {
    lookup_fault = path;
}

const std::string& last_error() {
    return error_text;
}

void set_fault(long at, bool crash) {
    fault_at = at;
    fault_crash = crash;
    counted = 0;
}

long calls_counted() {
    return counted;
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

#ifdef _WIN32

namespace {
HANDLE native(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}
kind kind_of_attributes(DWORD attributes) {
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
            code == ERROR_INVALID_NAME) {
            return kind::none;
        }
        set_system_error();
        return kind::unknown;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return kind::link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kind::folder;
    }
    return kind::regular;
}
} // namespace

kind kind_of(const std::string& path) {
    if (lookup_faulted(path)) {
        return kind::unknown;
    }
    return kind_of_attributes(GetFileAttributesA(path.c_str()));
}

kind kind_behind(const std::string& path) {
    const kind k = kind_of(path);
    if (k != kind::link) {
        return k;
    }
    HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return kind::none;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) {
        return kind::other;
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? kind::folder : kind::regular;
}

file::~file() {
    if (handle_ != -1) {
        CloseHandle(native(handle_));
    }
}

bool file::is_open() const {
    return handle_ != -1;
}

namespace {
std::intptr_t open_handle(const std::string& path, DWORD access, DWORD disposition, DWORD share) {
    HANDLE h = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_system_error();
        return -1;
    }
    return reinterpret_cast<std::intptr_t>(h);
}
} // namespace

bool file::open_read(const std::string& path) {
    path_ = path;
    writing_ = false;
    if (fault("open", path)) {
        return false;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_system_error();
        return false;
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        set_error("not a regular file");
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool file::create_new(const std::string& path, int /*mode*/) {
    path_ = path;
    writing_ = true;
    if (fault("open", path)) {
        return false;
    }
    handle_ = open_handle(path, GENERIC_WRITE, CREATE_NEW, FILE_SHARE_READ);
    return handle_ != -1;
}

bool file::open_append(const std::string& path) {
    path_ = path;
    writing_ = true;
    if (fault("open", path)) {
        return false;
    }
    if (kind_of(path) != kind::regular) {
        set_error("not a regular file");
        return false;
    }
    handle_ = open_handle(path, FILE_APPEND_DATA, OPEN_EXISTING, FILE_SHARE_READ);
    return handle_ != -1;
}

bool file::open_lock(const std::string& path) {
    path_ = path;
    writing_ = false;
    if (fault("open", path)) {
        return false;
    }
    // Opened without sharing: a second opener is refused, and the system closes the handle,
    // and so frees the lock, when the process ends however it ends.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            held_elsewhere_ = true; // another program has it open: the lock is held
            return true;
        }
        set_system_error();
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool file::try_lock() {
    if (fault("lock", path_)) {
        return false;
    }
    if (held_elsewhere_) {
        held_elsewhere_ = false;
        set_error("held by another program");
        return false;
    }
    return handle_ != -1;
}

bool file::read_all(std::string& content) {
    content.clear();
    char buffer[65536];
    for (;;) {
        if (fault("read", path_)) {
            return false;
        }
        DWORD got = 0;
        if (!ReadFile(native(handle_), buffer, sizeof buffer, &got, nullptr)) {
            set_system_error();
            return false;
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, got);
    }
}

bool file::write_all(std::string_view data) {
    while (!data.empty()) {
        if (fault("write", path_)) {
            return false;
        }
        const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
        DWORD done = 0;
        if (!WriteFile(native(handle_), data.data(), chunk, &done, nullptr) || done == 0) {
            set_system_error();
            return false;
        }
        data.remove_prefix(done);
    }
    return true;
}

bool file::sync() {
    if (fault("sync", path_)) {
        return false;
    }
    if (!FlushFileBuffers(native(handle_))) {
        set_system_error();
        return false;
    }
    return true;
}

bool file::close() {
    if (handle_ == -1) {
        return true;
    }
    HANDLE h = native(handle_);
    handle_ = -1;
    if (fault("close", path_)) {
        CloseHandle(h);
        return !writing_;
    }
    if (!CloseHandle(h)) {
        set_system_error();
        return !writing_;
    }
    return true;
}

bool rename_replace(const std::string& from, const std::string& to) {
    return counted_call("rename", from + " " + to, [&] {
        return MoveFileExA(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    return counted_call("rename", from + " " + to, [&] {
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    });
}

bool remove_file(const std::string& path) {
    return counted_call("unlink", path, [&] { return DeleteFileA(path.c_str()); });
}

bool make_folder(const std::string& path) {
    return counted_call("mkdir", path, [&] { return CreateDirectoryA(path.c_str(), nullptr); });
}

bool remove_folder(const std::string& path) {
    return counted_call("rmdir", path, [&] { return RemoveDirectoryA(path.c_str()); });
}

bool truncate_file(const std::string& path, std::uint64_t size) {
    if (fault("truncate", path)) {
        return false;
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        set_system_error();
        return false;
    }
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool ok =
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h) && FlushFileBuffers(h);
    if (!ok) {
        set_system_error();
    }
    CloseHandle(h);
    return ok;
}

bool sync_folder(const std::string& path) {
    // Renames are made with write-through; a folder cannot be flushed on its own here.
    return !fault("syncdir", path);
}

bool size_of(const std::string& path, std::uint64_t& size) {
    if (lookup_faulted(path)) {
        return false;
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        set_system_error();
        return false;
    }
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        set_error("not a regular file");
        return false;
    }
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

int mode_of(const std::string& path) {
    return kind_of(path) == kind::regular ? 0666 : -1;
}

bool same_file(const std::string& a, const std::string& b) {
    auto id = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            return false;
        }
        const bool ok = GetFileInformationByHandle(h, &info) != 0;
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x{};
    BY_HANDLE_FILE_INFORMATION y{};
    if (lookup_faulted(a) || lookup_faulted(b)) {
        return false;
    }
    return id(a, x) && id(b, y) && x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
}

bool can_write(const std::string& path) {
    if (lookup_faulted(path)) {
        return false;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(h, &data));
    FindClose(h);
    return names;
}

#else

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
    if (lookup_faulted(path)) {
        return -1;
    }
    if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) == 0) {
        return 0;
    }
    // A name under a file that is no folder is no name either, as for the system's own open.
    if (errno == ENOENT || errno == ENOTDIR || (follow && errno == ELOOP)) {
        return 1;
    }
    set_system_error();
    return -1;
}

kind kind_of_status(int status, const struct stat& info) {
    return status == 0 ? kind_of_mode(info.st_mode) : status == 1 ? kind::none : kind::unknown;
}
} // namespace

kind kind_of(const std::string& path) {
    struct stat info {};
    const int status = look(path, info, false);
    return kind_of_status(status, info);
}

kind kind_behind(const std::string& path) {
    struct stat info {};
    const int status = look(path, info, true);
    return kind_of_status(status, info);
}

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
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        set_system_error();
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
    return true;
}

bool file::create_new(const std::string& path, int mode) {
    path_ = path;
    writing_ = true;
    if (fault("open", path)) {
        return false;
    }
    handle_ = open_fd(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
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
    handle_ = open_fd(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (handle_ < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0 || !S_ISREG(info.st_mode)) {
        set_error("not a regular file");
        ::close(static_cast<int>(handle_));
        handle_ = -1;
        return false;
    }
    return true;
}

bool file::open_lock(const std::string& path) {
    path_ = path;
    writing_ = false;
    if (fault("open", path)) {
        return false;
    }
    handle_ = open_fd(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666);
    return handle_ >= 0;
}

bool file::try_lock() {
    if (fault("lock", path_)) {
        return false;
    }
    struct flock request {};
    request.l_type = F_WRLCK;
    request.l_whence = SEEK_SET;
    if (::fcntl(static_cast<int>(handle_), F_SETLK, &request) != 0) {
        set_system_error();
        return false;
    }
    return true;
}

bool file::read_all(std::string& content) {
    content.clear();
    char buffer[65536];
    for (;;) {
        if (fault("read", path_)) {
            return false;
        }
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            set_system_error();
            return false;
        }
        if (got == 0) {
            return true;
        }
        content.append(buffer, static_cast<std::size_t>(got));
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
    if (fault("link", from + " " + to)) {
        return false;
    }
    if (::link(from.c_str(), to.c_str()) == 0) {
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
    set_system_error();
    if (link_error == EEXIST || kind_of(to) != kind::none) {
        set_error("the name " + to + " is taken");
        return false;
    }
    // File systems without hard links: look, then rename.
    if (kind_of(from) == kind::none) {
        return false;
    }
    return rename_replace(from, to);
}

bool remove_file(const std::string& path) {
    return counted_call("unlink", path, [&] { return ::unlink(path.c_str()) == 0; });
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
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
    if (!ok) {
        set_system_error();
    }
    ::close(fd);
    return ok;
}

bool sync_folder(const std::string& path) {
    if (fault("syncdir", path)) {
        return false;
    }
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
    return look(a, x, false) == 0 && look(b, y, false) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

bool can_write(const std::string& path) {
    if (lookup_faulted(path)) {
        return false;
    }
    return ::access(path.c_str(), W_OK) == 0;
}

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(dir);
    return names;
}

#endif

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

bool write_file_durably(const std::string& path, std::string_view content,
                        const std::string& temporary_name) {
    const std::string temporary = temporary_name.empty() ? path + ".new" : temporary_name;
    if (kind_of(temporary) == kind::regular) {
        remove_file(temporary); // left by an earlier attempt that was cut short
    }
    file out;
    if (!out.create_new(temporary, mode_of(path))) {
        return false;
    }
    if (!out.write_all(content) || !out.sync() || !out.close()) {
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
    if (folder_of(temporary) != folder_of(path) && !sync_folder(folder_of(temporary))) {
        return false;
    }
    return sync_folder(folder_of(path));
}

} // namespace disk
