// The file layer's removal of a whole folder: everything below goes, a link goes as a name and
// what it leads to stays, and a failure leaves it saying so. Its second name of a file: the same
// file, never a copy, never through a symbolic link, never over a name that exists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "data/disk.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Every name below root by its path from there, a folder marked with "/" and a link with "@";
// links are listed, never followed.
std::set<std::string> tree_of(const fs::path& root) {
    std::set<std::string> names;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = fs::relative(it->path(), root).generic_string();
        if (it->is_symlink()) {
            names.insert(name + "@");
        } else if (it->is_directory()) {
            names.insert(name + "/");
        } else {
            names.insert(name);
        }
    }
    return names;
}

// A folder "outside" that no removal may touch, beside what each case builds at "top".
void make_outside(const fs::path& root) {
    fs::create_directories(root / "outside" / "inner");
    test::write_file(root / "outside" / "keep.txt", "kept\n");
    test::write_file(root / "outside" / "inner" / "deep.txt", "deep\n");
}

void make_plain_tree(const fs::path& root) {
    fs::create_directories(root / "top" / "sub" / "deeper");
    fs::create_directory(root / "top" / "empty");
    test::write_file(root / "top" / "a.txt", "a\n");
    test::write_file(root / "top" / "sub" / "b.txt", "b\n");
    test::write_file(root / "top" / "sub" / "deeper" / "c.txt", "c\n");
}

struct removal_case {
    const char* what;
    std::function<void(const fs::path&)> build;
    long failing_call; // 0: none fails
    bool removed;      // what remains: outside/ alone, or for a failure what the failed call named
};

const std::set<std::string> outside_names = {"outside/", "outside/keep.txt", "outside/inner/",
                                             "outside/inner/deep.txt"};

TEST(RemoveTree, RemovesAllBelowAndNeverFollowsALink) {
    const removal_case cases[] = {
        {"a plain tree", make_plain_tree, 0, true},
        {"a link to an outside folder inside it",
         [](const fs::path& root) {
             make_plain_tree(root);
             fs::create_directory_symlink(root / "outside", root / "top" / "sub" / "to_outside");
             fs::create_symlink(root / "outside" / "keep.txt", root / "top" / "to_keep");
             fs::create_symlink(root / "nowhere", root / "top" / "dangling");
         },
         0, true},
        {"the top itself a link to the outside folder",
         [](const fs::path& root) { fs::create_directory_symlink(root / "outside", root / "top"); },
         0, true},
        {"a missing path", [](const fs::path&) {}, 0, true},
        // The name of the failed call stays, and with it every folder above it; nothing else.
        {"a plain tree whose second removal fails", make_plain_tree, 2, false},
    };
    for (const removal_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        make_outside(dir.path());
        c.build(dir.path());
        const std::string top = (dir / "top").string();
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        disk::set_fault(c.failing_call, false);
        const bool removed = disk::remove_tree(top);
        disk::set_fault(0, false);
        disk::set_trace(nullptr);

        EXPECT_EQ(removed, c.removed);
        std::set<std::string> expected = outside_names;
        if (c.failing_call != 0) {
            ASSERT_GE(trace.size(), static_cast<std::size_t>(c.failing_call));
            const std::string& failed = trace[static_cast<std::size_t>(c.failing_call - 1)];
            fs::path kept = fs::relative(failed.substr(failed.find(' ') + 1), dir.path());
            expected.insert(kept.generic_string() + (failed.starts_with("rmdir ") ? "/" : ""));
            while (kept.has_parent_path()) {
                kept = kept.parent_path();
                expected.insert(kept.generic_string() + "/");
            }
        }
        EXPECT_EQ(tree_of(dir.path()), expected);
        EXPECT_EQ(test::read_file(dir / "outside" / "keep.txt"), "kept\n");
        // Every call named a name at or below top; nothing was asked of what a link leads to.
        for (const std::string& call : trace) {
            const auto space = call.find(' ');
            const std::string name = call.substr(space + 1);
            EXPECT_EQ(name.rfind(top, 0), 0u) << call;
            EXPECT_TRUE(call.starts_with("unlink ") || call.starts_with("rmdir ")) << call;
        }
    }
}

struct link_case {
    const char* what;
    std::function<void(const fs::path&)> build; // makes "from" (or not) and maybe "to"
    long failing_call;                          // 0: none fails
    bool linked;
};

TEST(LinkFile, MakesASecondNameOfARegularFileOrNothing) {
    const auto file = [](const fs::path& root) { test::write_file(root / "from", "bytes\n"); };
    const link_case cases[] = {
        {"a regular file", file, 0, true},
        {"the name taken",
         [&](const fs::path& root) {
             file(root);
             test::write_file(root / "to", "other\n");
         },
         0, false},
        {"a symbolic link to a file",
         [](const fs::path& root) {
             test::write_file(root / "target", "bytes\n");
             fs::create_symlink(root / "target", root / "from");
         },
         0, false},
        {"a folder", [](const fs::path& root) { fs::create_directory(root / "from"); }, 0, false},
        {"no such file", [](const fs::path&) {}, 0, false},
        {"the call failed", file, 1, false},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        c.build(dir.path());
        const bool to_existed = fs::exists(dir / "to");
        const std::string to_before = to_existed ? test::read_file(dir / "to") : "";
        std::vector<std::string> trace;
        disk::set_trace(&trace);
        disk::set_fault(c.failing_call, false);
        const bool linked = disk::link_file((dir / "from").string(), (dir / "to").string());
        disk::set_fault(0, false);
        disk::set_trace(nullptr);
        EXPECT_EQ(linked, c.linked) << disk::last_error();
        ASSERT_EQ(trace.size(), 1u);
        EXPECT_TRUE(trace[0].starts_with("hardlink ")) << trace[0];
        if (c.linked) {
            EXPECT_TRUE(disk::same_file((dir / "from").string(), (dir / "to").string()));
            EXPECT_FALSE(fs::is_symlink(dir / "to"));
            // A write through one name shows under the other: one file.
            test::write_file(dir / "from", "changed\n");
            EXPECT_EQ(test::read_file(dir / "to"), "changed\n");
            // Removing one name leaves the file under the other.
            ASSERT_TRUE(disk::remove_file((dir / "from").string()));
            EXPECT_EQ(test::read_file(dir / "to"), "changed\n");
        } else if (to_existed) {
            EXPECT_EQ(test::read_file(dir / "to"), to_before);
            EXPECT_FALSE(fs::is_symlink(dir / "to"));
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "to")));
        }
    }
}

TEST(OpenExisting, ReadsAndSyncsARegularFileNeverThroughALink) {
    test::temp_dir dir;
    test::write_file(dir / "file", "bytes\n");
    fs::create_symlink(dir / "file", dir / "link");
    {
        disk::file f;
        std::string content;
        ASSERT_TRUE(f.open_existing((dir / "file").string())) << disk::last_error();
        EXPECT_TRUE(f.read_all(content));
        EXPECT_EQ(content, "bytes\n");
        EXPECT_TRUE(f.sync()) << disk::last_error();
        EXPECT_TRUE(f.close());
    }
    for (const char* name : {"link", "missing"}) {
        SCOPED_TRACE(name);
        disk::file f;
        EXPECT_FALSE(f.open_existing((dir / name).string()));
        EXPECT_FALSE(f.is_open());
    }
    disk::set_fault(1, false);
    disk::file f;
    EXPECT_FALSE(f.open_existing((dir / "file").string()));
    disk::set_fault(0, false);
}

// A file is read whole in one pass into its text, whatever its size, also when it has grown
// since it was opened; a failed read leaves no part of it behind.
TEST(ReadAll, ReadsTheWholeFileWhateverItsSizeAndWhatItGainedSinceItWasOpened) {
    struct read_case {
        const char* what;
        std::size_t size;  // bytes when opened
        std::size_t added; // bytes appended after the open, before the read
    };
    const read_case cases[] = {
        {"empty", 0, 0},
        {"one byte", 1, 0},
        {"64 KiB", 65536, 0},
        {"just over 64 KiB", 65537, 0},
        {"grown from empty", 0, 3},
        {"grown by a byte", 10, 1},
        {"grown a lot", 70000, 200001},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        std::string bytes;
        for (std::size_t k = 0; k < c.size + c.added; ++k) {
            bytes += static_cast<char>('a' + k % 26);
        }
        const fs::path path = dir / "file";
        test::write_file(path, bytes.substr(0, c.size));
        disk::file f;
        ASSERT_TRUE(f.open_read(path.string())) << disk::last_error();
        if (c.added > 0) {
            std::ofstream more(path, std::ios::binary | std::ios::app);
            more << bytes.substr(c.size);
        }
        std::string content = "left over";
        ASSERT_TRUE(f.read_all(content)) << disk::last_error();
        EXPECT_EQ(content.size(), bytes.size());
        EXPECT_TRUE(content == bytes);
    }
    test::temp_dir dir;
    test::write_file(dir / "file", "bytes\n");
    disk::file f;
    ASSERT_TRUE(f.open_read((dir / "file").string()));
    disk::set_fault(1, false); // the read
    std::string content;
    EXPECT_FALSE(f.read_all(content));
    disk::set_fault(0, false);
    EXPECT_EQ(content, "");
}

} // namespace

namespace {

// A look-up that fails is read by its errno as the system's own failure would be: "no such
// file" is a free name, anything else is no answer at all.
TEST(LookUp, AFailureIsAFreeNameOnlyWhenTheSystemSaysNoSuchFile) {
    test::temp_dir dir;
    const std::string name = (dir / "file").string();
    test::write_file(name, "bytes\n");
    struct row {
        int error;
        disk::kind kind;
        disk::write_answer write;
    };
    const row rows[] = {
        {ENOENT, disk::kind::none, disk::write_answer::no},
        {ENOTDIR, disk::kind::none, disk::write_answer::no},
        {EIO, disk::kind::unknown, disk::write_answer::unknown},
        {EACCES, disk::kind::unknown, disk::write_answer::no},
        {ELOOP, disk::kind::unknown, disk::write_answer::unknown},
        {ENOMEM, disk::kind::unknown, disk::write_answer::unknown},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::strerror(r.error));
        disk::set_lookup_fault(name, 1, r.error);
        EXPECT_EQ(disk::kind_of(name), r.kind);
        EXPECT_EQ(disk::write_access(name), r.write);
        std::uint64_t size = 0;
        EXPECT_FALSE(disk::size_of(name, size));
        EXPECT_EQ(disk::lookup_faults_made(), 3);
        disk::set_lookup_fault({});
        EXPECT_EQ(disk::kind_of(name), disk::kind::regular);
    }
    // From the third look-up on.
    disk::set_lookup_fault(name, 3, EIO);
    EXPECT_EQ(disk::kind_of(name), disk::kind::regular);
    EXPECT_EQ(disk::kind_of(name), disk::kind::regular);
    EXPECT_EQ(disk::kind_of(name), disk::kind::unknown);
    disk::set_lookup_fault({});
}

// A rename that must not replace is made of a second name and the removal of the first. Where
// the file system has no second names it renames after a look; any other failure of the link
// is the answer, and nothing changes.
TEST(RenameNoReplace, RenamesInsteadOnlyWhereTheFileSystemHasNoHardLinks) {
    struct row {
        int error;
        bool renamed;
    };
    const row rows[] = {{EPERM, true},   {EOPNOTSUPP, true}, {EMLINK, true},  {EIO, false},
                        {ENOSPC, false}, {EACCES, false},    {EEXIST, false}, {EROFS, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(std::strerror(r.error));
        test::temp_dir dir;
        const std::string from = (dir / "from").string();
        const std::string to = (dir / "to").string();
        test::write_file(from, "moved\n");
        disk::set_fault(1, false, r.error);
        const bool done = disk::rename_no_replace(from, to);
        disk::set_fault(0, false);
        EXPECT_EQ(done, r.renamed);
        EXPECT_EQ(fs::exists(from), !r.renamed);
        EXPECT_EQ(fs::exists(to), r.renamed);
        if (!r.renamed) {
            EXPECT_EQ(test::read_file(from), "moved\n");
        }
    }
    // Without hard links, a name taken is never replaced.
    test::temp_dir dir;
    test::write_file(dir / "from", "moved\n");
    test::write_file(dir / "to", "kept\n");
    disk::set_fault(1, false, EPERM);
    EXPECT_FALSE(disk::rename_no_replace((dir / "from").string(), (dir / "to").string()));
    disk::set_fault(0, false);
    EXPECT_EQ(test::read_file(dir / "to"), "kept\n");
    EXPECT_EQ(test::read_file(dir / "from"), "moved\n");
}

} // namespace

namespace {

// Only file systems that write out everything at one syncfs may defer a batch's syncs to it: a
// file system reached through FUSE, the network or an overlay may answer without syncing.
TEST(SyncBatch, OnlyFileSystemsThatSyncWholeAreSyncedAtOnce) {
    const std::pair<std::uint64_t, bool> rows[] = {
        {0xEF53, true},      // ext2/3/4
        {0x58465342, true},  // XFS
        {0x9123683E, true},  // Btrfs
        {0x01021994, true},  // tmpfs
        {0x6969, false},     // NFS
        {0x65735546, false}, // FUSE
        {0x794C7630, false}, // overlayfs
        {0xFF534D42, false}, // CIFS
        {0x01021997, false}, // 9p
        {0, false},
    };
    for (const auto& [type, whole] : rows) {
        EXPECT_EQ(disk::syncs_whole_file_system(type), whole) << std::hex << type;
    }
}

} // namespace

namespace {

// A batch synced file by file has nothing left for its end: finish() succeeds and makes no call.
TEST(SyncBatch, ABatchNotDeferredFinishesWithoutACall) {
    test::temp_dir dir;
    disk::set_batched_sync(false);
    disk::sync_batch batch;
    batch.begin(dir.path().string());
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    EXPECT_FALSE(batch.deferred());
    EXPECT_TRUE(batch.finish());
    disk::set_trace(nullptr);
    disk::set_batched_sync(true);
    EXPECT_EQ(trace, std::vector<std::string>{});
}

} // namespace

namespace {

// Only kernels from 5.8 on report at syncfs what was lost since; older ones sync file by file.
TEST(SyncBatch, OnlyKernelsThatReportLostWritesAtSyncfsSyncAtOnce) {
    const std::pair<const char*, bool> rows[] = {
        {"6.1.0-18-amd64", true}, {"5.8.0", true}, {"5.10.2", true}, {"5.7.19", false},
        {"4.19.0", false},        {"10.0", true},  {"5", false},     {"", false},
        {"x.y", false},
    };
    for (const auto& [release, reports] : rows) {
        EXPECT_EQ(disk::syncfs_reports_errors(release), reports) << release;
    }
}

} // namespace

namespace {

// A file never opened, or closed already, closes again without a call and without a failure.
TEST(File, AFileNotOpenClosesWithoutACall) {
    test::temp_dir dir;
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    disk::file never;
    EXPECT_TRUE(never.close());
    disk::file failed;
    EXPECT_FALSE(failed.create_new((dir / "missing" / "name").string()));
    const std::size_t opening = trace.size();
    EXPECT_TRUE(failed.close());
    disk::file written;
    ASSERT_TRUE(written.create_new((dir / "name").string()));
    EXPECT_TRUE(written.close());
    const std::size_t closed = trace.size();
    EXPECT_TRUE(written.close());
    disk::set_trace(nullptr);
    EXPECT_EQ(opening, 1u); // the failed open alone
    EXPECT_EQ(trace.size(), closed);
}

} // namespace

namespace {

// A file written durably through a temporary name in another folder: both folders are synced,
// the temporary's (its name went) and the file's (its name came).
TEST(WriteFileDurably, ATemporaryElsewhereHasItsFolderSyncedToo) {
    test::temp_dir dir;
    fs::create_directory(dir / "work");
    const std::string path = (dir / "record.txt").string();
    const std::string temporary = (dir / "work" / "record.new").string();
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    ASSERT_TRUE(disk::write_file_durably(path, "bytes\n", temporary));
    disk::set_trace(nullptr);
    EXPECT_EQ(test::read_file(path), "bytes\n");
    EXPECT_FALSE(fs::exists(temporary));
    const auto at = [&](const std::string& call) {
        return std::find(trace.begin(), trace.end(), call) - trace.begin();
    };
    const auto renamed = at("rename " + temporary + " " + path);
    ASSERT_LT(renamed, static_cast<long>(trace.size()));
    EXPECT_GT(at("syncdir " + (dir / "work").string()), renamed);
    EXPECT_GT(at("syncdir " + dir.path().string()), renamed);
    EXPECT_LT(at("syncdir " + dir.path().string()), static_cast<long>(trace.size()));
    EXPECT_LT(at("syncdir " + (dir / "work").string()), static_cast<long>(trace.size()));
}

// The permission bits of a regular file only: none of a folder, a link or a free name.
TEST(ModeOf, OnlyARegularFileHasAMode) {
    test::temp_dir dir;
    test::write_file(dir / "file", "x\n");
    fs::permissions(dir / "file",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "file", dir / "link");
    EXPECT_EQ(disk::mode_of((dir / "file").string()), 0640);
    EXPECT_EQ(disk::mode_of((dir / "folder").string()), -1);
    EXPECT_EQ(disk::mode_of((dir / "link").string()), -1);
    EXPECT_EQ(disk::mode_of((dir / "missing").string()), -1);
    disk::set_lookup_fault((dir / "file").string());
    EXPECT_EQ(disk::mode_of((dir / "file").string()), -1);
    disk::set_lookup_fault("");
}

} // namespace
