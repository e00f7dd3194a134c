// The file layer's system calls on Windows; the shared part is in disk.cpp.
#ifdef _WIN32

#include "data/disk.hpp"

#include <cerrno>
#include <string>
#include <windows.h>

#include "data/disk_internal.hpp"

namespace disk {

namespace internal {

// Reads the last error before any other call, since later API calls may overwrite it; callers
// therefore call this straight after the call that failed, before any CloseHandle.
void set_system_error() {
    const DWORD code = GetLastError();
    char buffer[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   buffer, sizeof buffer, nullptr);
    std::string text = buffer;
    // System messages end in a full stop and a line break, so "Access is denied.\r\n" loses three
    // characters and becomes "Access is denied", which reads well inside a longer message.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) {
        text.pop_back();
    }
    // FormatMessageA leaves the zeroed buffer empty when it has no text for the code; the number
    // is then given instead, as in "error 12345".
    set_error(text.empty() ? "error " + std::to_string(code) : text);
}

} // namespace internal

using namespace internal;

namespace {
HANDLE native(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}
// Must be given the result of GetFileAttributesA at once: for a failed lookup the reason is still
// in the last error. A name that does not exist is an answer (none) and records no error, while
// any other failure is unknown and does.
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
    // Tested before the folder bit, because a link to a folder carries both bits and has to count
    // as a link.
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
        // An injected failure is sorted as a real one would be: ENOENT means the name is absent,
        // anything else that it could not be looked up.
        return lookup_fault_error() == ENOENT ? kind::none : kind::unknown;
    }
    return kind_of_attributes(GetFileAttributesA(path.c_str()));
}

// Follows a link to what it leads to; for other names it is the same as kind_of. A link whose
// target cannot be opened counts as none, and one that opens but gives no information as other.
kind kind_behind(const std::string& path) {
    const kind k = kind_of(path);
    if (k != kind::link) {
        return k;
    }
    // Access 0 is enough to ask for attributes, and full sharing keeps this from disturbing other
    // users of the file. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened at all.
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

// Frees the handle but has no way to report a failed close; a writer that needs to know calls
// close() first, which sets handle_ to -1 and leaves nothing to do here.
file::~file() {
    if (handle_ != -1) {
        CloseHandle(native(handle_));
    }
}

bool file::is_open() const {
    return handle_ != -1;
}

namespace {
// FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target, so a link put in the
// place of a file is not followed. INVALID_HANDLE_VALUE becomes -1, the value that means "not
// open" throughout the class.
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

// Unlike the opens that go through open_handle, this one follows links. Sharing everything lets
// others write, rename or delete the file while it is read.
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
    // Devices and pipes can be opened by name too; only a disk file is accepted, and the handle is
    // closed here because handle_ does not own it yet.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        set_error("not a regular file");
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

// CREATE_NEW makes the check and the creation one step: it fails if the name is already there, so
// an existing file is never overwritten. The mode has no use here.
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
    // With FILE_APPEND_DATA and no general write access, each write lands at the end of the file.
    // Others may read meanwhile but not open it for writing.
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
            // handle_ is not set on this path; the refusal is kept in the flag for try_lock to
            // report, so that opening and locking fail at separate steps.
            held_elsewhere_ = true; // another program has it open: the lock is held
            return true;
        }
        set_system_error();
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool file::open_existing(const std::string& path) {
    path_ = path;
    writing_ = true; // it is synced: a failed close may mean the data never reached the disk
    if (fault("open", path)) {
        return false;
    }
    if (kind_of(path) != kind::regular) {
        set_error("not a regular file");
        return false;
    }
    // Write access, for FlushFileBuffers; nothing is written through it.
    handle_ = open_handle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    return handle_ != -1;
}

// Makes no locking call: the unshared handle from open_lock is the lock, so that must come first.
// lock_held_ tells a caller whether false means "held by someone else" or some other failure.
bool file::try_lock() {
    lock_held_ = false;
    if (fault("lock", path_)) {
        // Only these two codes mean that another holder has the lock; any other injected error is
        // a plain failure.
        lock_held_ = errno == EACCES || errno == EAGAIN;
        return false;
    }
    if (held_elsewhere_) {
        // The flag is used up by one refusal. Another call without a new open_lock finds no handle
        // and returns false with lock_held_ false.
        held_elsewhere_ = false;
        lock_held_ = true;
        set_error("held by another program");
        return false;
    }
    return handle_ != -1;
}

// Replaces the content rather than adding to it. After a failure it holds whatever was read up to
// then, so it is only complete when the result is true.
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
        // A successful read of zero bytes is the end of the file; an empty file gets here on the
        // first pass and yields an empty string.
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
        // WriteFile takes a 32-bit length, so a larger size must not be cast directly: 4 GiB would
        // become 0. With pieces of at most 1 GiB, 2.5 GiB goes out as 1, 1 and 0.5 GiB if each
        // write is complete.
        const DWORD chunk = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
        DWORD done = 0;
        // A write that succeeds with zero bytes done is treated as a failure, as the loop would
        // otherwise never end.
        if (!WriteFile(native(handle_), data.data(), chunk, &done, nullptr) || done == 0) {
            set_system_error();
            return false;
        }
        // Moves on by what was really written, not by the chunk asked for, so a short write is
        // continued where it stopped.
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
    // Cleared before closing, whatever the outcome, so that neither a second close() nor the
    // destructor closes the same handle again.
    handle_ = -1;
    if (fault("close", path_)) {
        CloseHandle(h);
        // A failed close matters only where data may be lost: a file opened for reading or as a
        // lock still reports success, a written one reports failure.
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
        // Write-through makes the call return only once the move is on disk, which sync_folder
        // relies on. No flag allows copying, so a move to another volume fails.
        return MoveFileExA(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
}

bool rename_no_replace(const std::string& from, const std::string& to) {
    return counted_call("rename", from + " " + to, [&] {
        // Without MOVEFILE_REPLACE_EXISTING an existing target makes the call fail and stay as it
        // is.
        return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH);
    });
}

bool remove_file(const std::string& path) {
    return counted_call("unlink", path, [&] {
        if (DeleteFileA(path.c_str())) {
            return true;
        }
        // A link to a folder is a folder to the system: it goes as one, its target untouched.
        const DWORD code = GetLastError();
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const DWORD folder_link = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY;
        // Both bits are required. A plain folder (0x10) masked with 0x410 gives 0x10, so it is not
        // removed here; a folder link gives 0x410 and is.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & folder_link) == folder_link) {
            return RemoveDirectoryA(path.c_str()) != 0;
        }
        // The attribute lookup may have changed the last error, so the reason DeleteFileA gave is
        // put back.
        SetLastError(code);
        return false;
    });
}

bool link_file(const std::string& from, const std::string& to) {
    return counted_call("hardlink", from + " " + to, [&] {
        if (kind_of(from) != kind::regular) {
            // No system call has failed at this point, so the last error is set by hand to give
            // the refusal a reason.
            SetLastError(ERROR_NOT_SUPPORTED);
            return false;
        }
        return CreateHardLinkA(to.c_str(), from.c_str(), nullptr) != 0;
    });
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
    // SetEndOfFile cuts at the file pointer, hence the move first. A size beyond the present end
    // makes the file longer.
    bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    if (!ok) {
        set_system_error();
    }
    // The cut is durable before anything that rests on it (a call of its own, as on POSIX).
    if (ok) {
        const bool injected = fault("sync", path);
        ok = !injected && FlushFileBuffers(h);
        // After an injected failure the last error belongs to no failed call, so it is not read.
        if (!ok && !injected) {
            set_system_error();
        }
    }
    CloseHandle(h);
    return ok;
}

// No sync of a whole volume that reports what it lost: each file is synced as it is written.
sync_batch::~sync_batch() = default;

void sync_batch::begin(const std::string& folder) {
    path_ = folder;
}

bool sync_batch::deferred() const {
    // No handle is ever opened for a batch here, so callers are told that nothing is put off until
    // finish(), which then has nothing to do.
    return false;
}

bool sync_batch::finish() {
    return true;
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
    // The size comes in two 32-bit halves, and the high one is widened before the shift so that
    // its bits survive: high 1 and low 5 give 4294967301.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

int mode_of(const std::string& path) {
    // There are no POSIX mode bits to read, so every regular file gets the same mode; -1 covers
    // links, folders and names that are missing or cannot be looked up.
    return kind_of(path) == kind::regular ? 0666 : -1;
}

namespace {
// Whether two names are one file: the same volume and index, the names' links themselves
// (`flags` FILE_FLAG_OPEN_REPARSE_POINT) or what they lead to (0).
bool same_file_opened(const std::string& a, const std::string& b, DWORD flags) {
    // Fills in the identity of what the path opens and closes the handle again. If either name
    // cannot be opened or queried the answer is false, so false does not prove that the files
    // differ.
    auto id = [flags](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
        HANDLE h =
            CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, flags, nullptr);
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
} // namespace

// A link and its target are two different files here; same_file_behind follows the link and finds
// them the same.
bool same_file(const std::string& a, const std::string& b) {
    return same_file_opened(a, b, FILE_FLAG_OPEN_REPARSE_POINT);
}

bool same_file_behind(const std::string& a, const std::string& b) {
    return same_file_opened(a, b, 0);
}

bool syncs_whole_file_system(std::uint64_t) {
    return false;
}

bool syncfs_reports_errors(const char*) {
    return false; // no syncfs: every file is synced on its own
}

bool can_write(const std::string& path) {
    // Folds unknown into no; a caller that must tell the two apart uses write_access.
    return write_access(path) == write_answer::yes;
}

write_answer write_access(const std::string& path) {
    if (lookup_faulted(path)) {
        return lookup_fault_error() == ENOENT ? write_answer::no : write_answer::unknown;
    }
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Kept before set_system_error, whose own calls may change the last error. A missing or
        // forbidden name is a definite no, other failures leave the answer unknown.
        const DWORD code = GetLastError();
        set_system_error();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
                       code == ERROR_ACCESS_DENIED
                   ? write_answer::no
                   : write_answer::unknown;
    }
    // Judged by the read-only attribute alone, without opening the file or looking at its
    // permissions.
    return (attributes & FILE_ATTRIBUTE_READONLY) == 0 ? write_answer::yes : write_answer::no;
}

namespace {
// Calls each(entry) for every name in the folder but "." and ".."; false, with the reason,
// when the folder cannot be listed whole.
template <class Each> bool list_folder(const std::string& folder, Each each) {
    WIN32_FIND_DATAA data{};
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        set_system_error();
        return false;
    }
    do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") {
            each(name, data);
        }
    } while (FindNextFileA(h, &data));
    // FindNextFileA returns false both at the end and on an error; only this code means that every
    // name was seen. It is read before FindClose, which could replace it.
    const bool listed = GetLastError() == ERROR_NO_MORE_FILES;
    if (!listed) {
        set_system_error();
    }
    FindClose(h);
    return listed;
}
} // namespace

// The result of the listing is dropped: a folder that cannot be listed gives an empty list, or the
// names found before the failure. links_in returns that result to its caller.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    list_folder(folder,
                [&](const std::string& name, const WIN32_FIND_DATAA&) { names.push_back(name); });
    return names;
}

bool links_in(const std::string& folder, std::vector<std::string>& links) {
    links.clear();
    if (lookup_faulted(folder)) {
        return false;
    }
    return list_folder(folder, [&](const std::string& name, const WIN32_FIND_DATAA& data) {
        // The attributes come with each entry found, so no second lookup by name is needed, and
        // links to folders are included as well as links to files.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            links.push_back(name);
        }
    });
}

} // namespace disk

#endif // _WIN32
