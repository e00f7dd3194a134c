// The operating system's files, one call at a time. Every call that touches the disk goes through
// here, so a failure of any one of them can be seen by the caller, and a test can make any one of
// them fail or end the process at that very point.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace disk {

// `unknown`: the look-up itself failed (an input/output error, no permission to search the
// folder), so nothing is known of the name; last_error() says why. Only "no such file" is `none`.
enum class kind { none, regular, folder, link, fifo, device, other, unknown };

// What stands at the name, the name itself (a link is a link).
kind kind_of(const std::string& path);
// What a reader of the name finds, links followed.
kind kind_behind(const std::string& path);
// "a symbolic link", "a FIFO", ...
const char* kind_words(kind k);

// The text of the last failure of a call of this layer ("No space left on device").
const std::string& last_error();

// One open file. Reading opens never wait: a FIFO or a device is refused, not read.
class file {
  public:
    file() = default;
    file(const file&) = delete;
    file& operator=(const file&) = delete;
    ~file();

    // An existing regular file (or a link to one) for reading.
    bool open_read(const std::string& path);
    // A new file that must not exist yet, never through a link; mode -1: the system's default.
    bool create_new(const std::string& path, int mode = -1);
    // An existing regular file, never through a link, for appending at its end.
    bool open_append(const std::string& path);
    // The lock file of the folder, created when missing.
    bool open_lock(const std::string& path);
    // An existing regular file, never through a link, to read it and to sync what was written
    // to it under another name (a second name made by link_file).
    bool open_existing(const std::string& path);

    bool read_all(std::string& content);
    bool write_all(std::string_view data);
    bool sync();
    bool close();
    // An exclusive lock that the system drops when the process ends; false when another holds it
    // (lock_held() then says so) or the lock could not be asked for (last_error() says why).
    bool try_lock();
    bool lock_held() const { return lock_held_; }
    bool is_open() const;

  private:
    std::intptr_t handle_ = -1;
    std::string path_;
    bool writing_ = false;
    bool lock_held_ = false;
    // The size the file had when opened for reading, so that read_all reads straight into its
    // text (POSIX).
    [[maybe_unused]] std::size_t opened_size_ = 0;
    // Windows: the lock file is open in another program.
    [[maybe_unused]] bool held_elsewhere_ = false;
};

bool rename_replace(const std::string& from, const std::string& to);
// Fails, changing nothing, when the target name exists.
bool rename_no_replace(const std::string& from, const std::string& to);
bool remove_file(const std::string& path);
// A second name for a regular file (a hard link): one file, no second copy of its bytes. Fails,
// changing nothing, when `to` exists, when `from` is no regular file (a symbolic link is never
// linked) or when the file system has no such links; the caller then copies.
bool link_file(const std::string& from, const std::string& to);
bool make_folder(const std::string& path);
bool remove_folder(const std::string& path);
bool truncate_file(const std::string& path, std::uint64_t size);
// Makes the folder's names (creations, renames, removals) durable.
bool sync_folder(const std::string& path);
// Removes a folder and everything below it. A link is removed as a name and never followed, the
// top one too; a missing name is nothing to remove. False when anything remains.
bool remove_tree(const std::string& path);

// Queries; they change nothing and are no fault points (but see set_lookup_fault).
// size_of: false, with last_error(), when the name is no regular file or cannot be looked at.
bool size_of(const std::string& path, std::uint64_t& size);
// The permission bits of a regular file, -1 when there is none.
int mode_of(const std::string& path);
bool same_file(const std::string& a, const std::string& b);
// The same with links followed: whether what a reader of each name finds is one file.
bool same_file_behind(const std::string& a, const std::string& b);
bool can_write(const std::string& path);
// Whether a name may be written: `no` where the system says so (no permission, a read-only
// file or file system, no such name), `unknown` where asking it failed (last_error() says why).
enum class write_answer { yes, no, unknown };
write_answer write_access(const std::string& path);
std::vector<std::string> names_in(const std::string& folder);
// The names in a folder that are symbolic links (on Windows, reparse points), from one listing
// of it; false, with last_error(), when the folder cannot be listed.
bool links_in(const std::string& folder, std::vector<std::string>& links);

// A whole file's bytes as they are on disk; false when it cannot be read.
bool read_bytes(const std::string& path, std::string& content);
// Whether two files hold the same bytes (false when either cannot be read).
bool same_bytes(const std::string& a, const std::string& b);

// One durability point for many files. Where deferred() is true, the files and folders written
// after begin() are made durable together by finish(), one sync of the file system that holds
// the folder (Linux since 5.8, whose syncfs reports every write-back error since begin(), as
// fsync does for one file, on a local file system that syncs itself whole: ext4, XFS, Btrfs,
// tmpfs); the writer then syncs none of them on its own. Elsewhere deferred() is false: the
// writer syncs each file and folder as it writes them, and finish() has nothing left to do.
// Every file of the batch must lie on the folder's file system (below it, or linked into it).
// Whether a file system of this type (as Linux's statfs names it) writes out everything it
// holds at one syncfs: only those let a batch be deferred.
bool syncs_whole_file_system(std::uint64_t type);
// Whether a Linux kernel of this release ("6.1.0-18-amd64") reports at a syncfs every write-back
// error since the file system was opened (never on Windows, which has no such sync).
bool syncfs_reports_errors(const char* release);
class sync_batch {
  public:
    sync_batch() = default;
    sync_batch(const sync_batch&) = delete;
    sync_batch& operator=(const sync_batch&) = delete;
    ~sync_batch();

    // Before the first file of the batch is written. Where the folder cannot be opened the
    // batch is not deferred: its files are synced one by one.
    void begin(const std::string& folder);
    bool deferred() const;
    bool finish();

  private:
    std::intptr_t handle_ = -1;
    std::string path_;
};

// Writes a whole file durably: a temporary name beside it, written, synced, renamed over the
// name, the folder synced. The new file keeps the mode of the one it replaces, or with `mode`
// given has that mode from the moment it is made (on Windows the system's). `temporary`, when
// given, is the temporary name (on the same disk); otherwise it is the name with ".new".
bool write_file_durably(const std::string& path, std::string_view content,
                        const std::string& temporary = {}, int mode = -1);
// The same, neither synced nor its folder: for a file that can always be made again (a letter,
// the campaign page), which the record of the month knows by its fingerprint.
bool write_file_whole(const std::string& path, std::string_view content);

// Tests only: make call number `at` (counted from 1 after this call) fail, as the system fails
// a call with the errno `error` (a call that tells one failure from another reads it so), or
// end the process there when `crash` is set; 0 turns it off. Returns the calls counted so far.
void set_fault(long at, bool crash, int error = EIO);
long calls_counted();
// Tests only: the look-ups of this exact name (kind_of, kind_behind, size_of, mode_of,
// same_file, can_write, write_access, links_in) fail from its `from`-th look-up on (counted
// from 1 after this call) with the system error `error` (an errno value), which each look-up
// reads as it reads the system's own; an empty name turns it off.
void set_lookup_fault(const std::string& path, long from = 1, int error = EIO);
// Tests only: how many look-ups the fault above has failed since it was set.
long lookup_faults_made();
// Tests only: false makes every sync_batch sync file by file, as on a system without syncfs;
// true (the default) lets it sync at once where the system can.
void set_batched_sync(bool allowed);
// Tests only: when set, each call is written here as "op name".
void set_trace(std::vector<std::string>* trace);

} // namespace disk
