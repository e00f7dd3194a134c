// The files of a month: the rename that never replaces, line reading, writes that are checked,
// in the real folder and in the staged one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_files.hpp"
#include "support/fixture.hpp"
#include "support/folders.hpp"

namespace fs = std::filesystem;

namespace {

// Names are compared as text further down, for instance with the names a staged folder lists, so
// expected and passed names are both built here and come out spelled the same.
std::string at(const test::temp_dir& dir, const char* name) {
    return (dir / name).string();
}

TEST(Rename, MovesTheFileWhenTheNameIsFree) {
    test::temp_dir dir;
    test::write_file(dir / "ladies.tqf", "the ladies\n");
    EXPECT_TRUE(test::on_disk().rename_no_replace(at(dir, "ladies.tqf"), at(dir, "ladies.MAR")));
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"ladies.MAR"});
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), "the ladies\n");
}

TEST(Rename, RefusesToReplaceAnythingThatHoldsTheName) {
    // Two of the kinds are easy to let through: an empty file has no bytes to lose, and a link
    // that leads nowhere looks absent to a check that follows links, yet both hold the name.
    const char* const kinds[] = {"file", "empty file", "folder", "link to a file",
                                 "link that leads nowhere"};
    for (const char* kind : kinds) {
        test::temp_dir dir;
        test::write_file(dir / "char1.tqf", "this month\n");
        const std::string what = kind;
        if (what == "file") {
            test::write_file(dir / "char1.MAR", "last run\n");
        } else if (what == "empty file") {
            test::write_file(dir / "char1.MAR", "");
        } else if (what == "folder") {
            fs::create_directory(dir / "char1.MAR");
        } else if (what == "link to a file") {
            test::write_file(dir / "other", "other\n");
            fs::create_symlink(dir / "other", dir / "char1.MAR");
        } else {
            fs::create_symlink(dir / "nowhere", dir / "char1.MAR");
        }
        const std::vector<std::string> names = test::list_files(dir.path());
        EXPECT_FALSE(test::on_disk().rename_no_replace(at(dir, "char1.tqf"), at(dir, "char1.MAR")))
            << kind;
        EXPECT_EQ(test::list_files(dir.path()), names) << kind;
        EXPECT_EQ(test::read_file(dir / "char1.tqf"), "this month\n") << kind;
        if (what == "file") {
            EXPECT_EQ(test::read_file(dir / "char1.MAR"), "last run\n");
        }
        if (what == "link that leads nowhere") {
            EXPECT_TRUE(fs::is_symlink(dir / "char1.MAR"));
            EXPECT_FALSE(fs::exists(dir / "nowhere"));
        }
    }
}

TEST(Rename, AMissingSourceFailsAndCreatesNothing) {
    test::temp_dir dir;
    EXPECT_FALSE(test::on_disk().rename_no_replace(at(dir, "char1.tqf"), at(dir, "char1.MAR")));
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

TEST(Rename, OntoItselfFailsAndKeepsTheFile) {
    test::temp_dir dir;
    test::write_file(dir / "char1.upd", "next month\n");
    // The target name is taken, by the source itself, so the same refusal applies. A plain POSIX
    // rename of a name onto itself reports success instead.
    EXPECT_FALSE(test::on_disk().rename_no_replace(at(dir, "char1.upd"), at(dir, "char1.upd")));
    EXPECT_EQ(test::read_file(dir / "char1.upd"), "next month\n");
}

TEST(Files, ExistsForEveryKindOfName) {
    test::temp_dir dir;
    test::write_file(dir / "file", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(test::on_disk().exists(at(dir, "file")));
    EXPECT_TRUE(test::on_disk().exists(at(dir, "folder")));
    // The name counts, not what it leads to: the dangling link exists while its target, asked for
    // next, does not.
    EXPECT_TRUE(test::on_disk().exists(at(dir, "dangling")));
    EXPECT_FALSE(test::on_disk().exists(at(dir, "nowhere")));
    EXPECT_FALSE(test::on_disk().exists(at(dir, "folder/file")));
}

TEST(Files, ReadsLinesOfAnyLengthAndNotesAMissingLastLineEnd) {
    test::temp_dir dir;
    const std::string long_line(100000, 'x');
    test::write_file(dir / "a", "one\n\n" + long_line + "\nlast");
    // The stale entry must vanish: had the reader appended, the count below would be 5, not 4.
    std::vector<text_line> lines{{"stale", true}};
    ASSERT_TRUE(read_text_lines(at(dir, "a"), lines));
    // Three line ends make three ended lines, the second of them empty, and the bytes after the
    // last line end make a fourth with has_end false.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "");
    EXPECT_EQ(lines[2].text, long_line);
    EXPECT_EQ(lines[3].text, "last");
    EXPECT_TRUE(lines[0].has_end);
    EXPECT_TRUE(lines[2].has_end);
    EXPECT_FALSE(lines[3].has_end);

    test::write_file(dir / "b", "one\r\ntwo\r\n");
    ASSERT_TRUE(read_text_lines(at(dir, "b"), lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[1].has_end);

    test::write_file(dir / "empty", "");
    ASSERT_TRUE(read_text_lines(at(dir, "empty"), lines));
    // The two lines of "b" were still in the vector, so an empty result shows that reading an
    // empty file succeeds and clears it.
    EXPECT_TRUE(lines.empty());

    EXPECT_FALSE(read_text_lines(at(dir, "missing"), lines));
    EXPECT_TRUE(lines.empty());
}

// One writer is opened four times in turn: each close ends one file and leaves the writer ready
// for the next open. The third argument of open chooses between adding to the end and replacing;
// left out, it replaces.
TEST(Files, WriterWritesAndAppends) {
    test::temp_dir dir;
    text_writer out;
    ASSERT_TRUE(out.open(test::on_disk(), at(dir, "duels.tqf")));
    out.write("first\n");
    out.write("");
    EXPECT_TRUE(out.close());
    ASSERT_TRUE(out.open(test::on_disk(), at(dir, "duels.tqf"), true));
    out.write("second\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::read_file(dir / "duels.tqf"), "first\nsecond\n");
    ASSERT_TRUE(out.open(test::on_disk(), at(dir, "duels.tqf")));
    out.write("replaced\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::read_file(dir / "duels.tqf"), "replaced\n");
    // A log that is missing is created by its first append.
    ASSERT_TRUE(out.open(test::on_disk(), at(dir, "new.log"), true));
    out.write("begun\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::read_file(dir / "new.log"), "begun\n");
    // Replacing goes through a second file with ".new" added to the name, as the failure test
    // below shows; none may be left once a close has succeeded.
    EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"duels.tqf", "new.log"}));
}

TEST(Files, WriterReportsFailures) {
    test::temp_dir dir;
    {
        text_writer out;
        EXPECT_FALSE(out.open(test::on_disk(), at(dir, "no-folder/char1.res")));
        EXPECT_FALSE(out.is_open());
        // Writing after a failed open is allowed and changes nothing: the failure stays set and
        // close returns false, so a caller can write on and judge the whole by close.
        out.write("lost\n");
        EXPECT_TRUE(out.failed());
        EXPECT_FALSE(out.close());
    }
    // A full disk: the writes are gathered, and the write at the close fails, for a file
    // written from the start (beside its name) and for one appended to.
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append ? "appended" : "written");
        test::write_file(dir / "gossip", "as it was\n");
        text_writer out;
        {
            // The fault strikes the second disk call made after this point, which failed() below
            // pins down as the write. The inner block ends the fault's life before the file is
            // read back and the writer is used again.
            const test::call_fault full_disk(2);
            ASSERT_TRUE(out.open(test::on_disk(), at(dir, "gossip"), append));
            out.write("gossip of the month\n");
            EXPECT_FALSE(out.close());
            EXPECT_TRUE(out.failed());
            // Replacing writes to "gossip.new", so its failure does not touch "gossip"; appending
            // writes to "gossip" itself.
            EXPECT_EQ(full_disk.failed(), "write " + at(dir, append ? "gossip" : "gossip.new"));
        }
        // Nothing half-written stands at the name.
        EXPECT_EQ(test::read_file(dir / "gossip"), "as it was\n");
        // Opening again starts afresh.
        ASSERT_TRUE(out.open(test::on_disk(), at(dir, "fine")));
        out.write("ok\n");
        EXPECT_TRUE(out.close());
        EXPECT_EQ(test::read_file(dir / "fine"), "ok\n");
        EXPECT_EQ(test::list_files(dir.path()), (std::vector<std::string>{"fine", "gossip"}));
    }
}

// The checks of an open are the same in both folders: never where a folder stands, never over a
// file the game master made read-only, a log only when it can be appended to, and never a name
// that cannot be looked at.
TEST(MonthFiles, BothFoldersOpenWhereTheRealFileWould) {
    struct row {
        const char* what;
        bool append;
        bool opens;
    };
    const row rows[] = {
        {"missing", false, true},        {"missing", true, true},
        {"file", false, true},           {"file", true, true},
        {"folder", false, false},        {"folder", true, false},
        {"link to a file", true, false}, {"unlookable", false, false},
        {"unlookable", true, false},     {"read-only", false, false},
        {"read-only", true, false},
    };
    for (const bool staged : {false, true}) {
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.what) + (r.append ? ", appended" : ", written") +
                         (staged ? ", staged" : ", real"));
            test::temp_dir dir;
            const std::string name = at(dir, "char1.res");
            const std::string what = r.what;
            if (what == "file" || what == "read-only" || what == "unlookable") {
                test::write_file(name, "before\n");
            } else if (what == "folder") {
                fs::create_directory(name);
            } else if (what == "link to a file") {
                test::write_file(dir / "other", "other\n");
                fs::create_symlink(dir / "other", name);
            }
            if (what == "read-only") {
                fs::permissions(name, fs::perms::owner_read);
                if (::access(name.c_str(), W_OK) == 0) {
                    continue; // the superuser writes anything
                }
            }
            if (what == "unlookable") {
                disk::set_lookup_fault(name);
            }
            staged_folder month;
            month_files& folder = staged ? static_cast<month_files&>(month) : test::on_disk();
            text_writer out;
            if (what == "unlookable") {
                // No "cannot open": the run stops before anything is written.
                const auto before = test::folder_contents(dir.path());
                EXPECT_THROW(out.open(folder, name, r.append), run_stop);
                disk::set_lookup_fault("");
                EXPECT_EQ(test::folder_contents(dir.path()), before);
                continue;
            }
            EXPECT_EQ(out.open(folder, name, r.append), r.opens);
            out.write("new\n");
            const auto before = test::folder_contents(dir.path());
            EXPECT_EQ(out.close(), r.opens);
            disk::set_lookup_fault("");
            if (staged || !r.opens) {
                // Staged, or refused: the disk is as it was.
                EXPECT_EQ(test::folder_contents(dir.path()), before);
            } else {
                EXPECT_EQ(test::read_file(name),
                          what == "file" && r.append ? "before\nnew\n" : "new\n");
            }
        }
    }
}

// The staged month reaches no disk; the folder is seen as the month will leave it.
TEST(MonthFiles, TheStagedFolderKeepsTheMonthInMemory) {
    test::temp_dir dir;
    test::write_file(dir / "char1.tqf", "this month\n");
    test::write_file(dir / "ladies.tqf", "the ladies\n");
    test::write_file(dir / "duels.tqf", "last month\n");
    test::write_file(dir / "char1.JUN", "last year\n");
    const auto before = test::folder_contents(dir.path());
    // The listed name is treated as set aside: char1.JUN stays on the disk, but the staged folder
    // answers as if it were gone.
    staged_folder month({at(dir, "char1.JUN")});
    text_writer out;
    ASSERT_TRUE(out.open(month, at(dir, "char1.upd")));
    out.write("next month\n");
    EXPECT_TRUE(out.close());
    for (const char* tail : {"one duel\n", "another\n"}) {
        // Two appends to one name are gathered into a single entry. It holds the added text
        // without the "last month" that stands on the disk, and its append flag records that the
        // text goes after what is there.
        ASSERT_TRUE(out.open(month, at(dir, "duels.tqf"), true));
        out.write(tail);
        EXPECT_TRUE(out.close());
    }
    // The order matters: char1.tqf has to move away first, or the second rename would find its
    // target taken and be refused.
    EXPECT_TRUE(month.rename_no_replace(at(dir, "char1.tqf"), at(dir, "char1.MAR")));
    EXPECT_TRUE(month.rename_no_replace(at(dir, "char1.upd"), at(dir, "char1.tqf")));
    EXPECT_EQ(test::folder_contents(dir.path()), before);

    // Two files, not three: renaming the staged char1.upd renames its entry, which is now listed
    // as char1.tqf.
    ASSERT_EQ(month.files().size(), 2u);
    EXPECT_EQ(month.files()[0].name, at(dir, "char1.tqf"));
    EXPECT_EQ(month.files()[0].content, "next month\n");
    EXPECT_FALSE(month.files()[0].append);
    EXPECT_EQ(month.files()[1].name, at(dir, "duels.tqf"));
    EXPECT_EQ(month.files()[1].content, "one duel\nanother\n");
    EXPECT_TRUE(month.files()[1].append);
    // One move for two renames, because char1.upd was never on the disk; its rename shows in
    // files() instead.
    ASSERT_EQ(month.moves().size(), 1u);
    EXPECT_EQ(month.moves()[0].from, at(dir, "char1.tqf"));
    EXPECT_EQ(month.moves()[0].to, at(dir, "char1.MAR"));

    // As the folder will be: taken names refuse a rename, names freed or set aside are gone.
    EXPECT_TRUE(month.exists(at(dir, "char1.MAR")));
    EXPECT_TRUE(month.exists(at(dir, "char1.tqf")));
    EXPECT_TRUE(month.exists(at(dir, "ladies.tqf")));
    EXPECT_FALSE(month.exists(at(dir, "char1.upd")));
    EXPECT_FALSE(month.exists(at(dir, "char1.JUN")));
    // Three refusals with three reasons: the target is taken by a staged move, the source has
    // already been renamed away, and the source is set aside. A name set aside can still be a
    // target, as the fourth call shows.
    EXPECT_FALSE(month.rename_no_replace(at(dir, "ladies.tqf"), at(dir, "char1.MAR")));
    EXPECT_FALSE(month.rename_no_replace(at(dir, "char1.upd"), at(dir, "char2.upd")));
    EXPECT_FALSE(month.rename_no_replace(at(dir, "char1.JUN"), at(dir, "char1.OLD")));
    EXPECT_TRUE(month.rename_no_replace(at(dir, "ladies.tqf"), at(dir, "char1.JUN")));

    // A name the month freed is its own: it opens whatever the disk says of it.
    disk::set_lookup_fault(at(dir, "ladies.tqf"));
    EXPECT_TRUE(out.open(month, at(dir, "ladies.tqf")));
    out.write("new ladies\n");
    EXPECT_TRUE(out.close());
    disk::set_lookup_fault("");

    // Drops the staged file. The char1.tqf still on the disk must not show through, because a move
    // has already taken that name away.
    month.discard(at(dir, "char1.tqf"));
    EXPECT_FALSE(month.exists(at(dir, "char1.tqf")));
    ASSERT_EQ(month.files().size(), 2u);
    EXPECT_EQ(month.files()[1].name, at(dir, "ladies.tqf"));
    EXPECT_EQ(test::folder_contents(dir.path()), before);
}

// The real folder drops what the run wrote and must not leave behind.
TEST(MonthFiles, TheRealFolderDiscardsAFile) {
    test::temp_dir dir;
    test::write_file(dir / "char1.upd", "half\n");
    test::on_disk().discard(at(dir, "char1.upd"));
    // A name that is not there is no failure, so a caller can discard without asking first.
    test::on_disk().discard(at(dir, "nothing"));
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

} // namespace

namespace {

// A new file's folder that cannot be looked at is no folder that is missing: the run stops.
TEST(MonthFiles, ANewFileWhoseFolderCannotBeLookedAtStopsTheRun) {
    test::temp_dir dir;
    const std::string name = at(dir, "gossip.MAR");
    const std::string folder = name.substr(0, name.find_last_of('/'));
    real_folder real;
    for (const bool append : {false, true}) {
        disk::set_lookup_fault(folder);
        text_writer out;
        EXPECT_THROW(out.open(real, name, append), run_stop);
        disk::set_lookup_fault("");
        EXPECT_FALSE(fs::exists(name));
    }
}

} // namespace

namespace {

// A file the system refuses to let be written (its permission, a read-only file system) cannot
// be opened, as the superuser too is told by a file system mounted read-only.
TEST(MonthFiles, AFileTheSystemRefusesToWriteCannotBeOpened) {
    for (const int error : {EACCES, EROFS, EPERM}) {
        SCOPED_TRACE(std::strerror(error));
        test::temp_dir dir;
        const std::string name = at(dir, "char1.res");
        test::write_file(name, "before\n");
        real_folder real;
        text_writer out;
        // Its kind is looked at first, then whether it may be written.
        disk::set_lookup_fault(name, 2, error);
        EXPECT_FALSE(out.open(real, name, true));
        disk::set_lookup_fault("");
        EXPECT_EQ(test::read_file(name), "before\n");
    }
}

} // namespace
