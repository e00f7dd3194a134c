// The file layer: the rename that never replaces, line reading, and writes that are checked.
#include <gtest/gtest.h>

#include "data/files.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

std::string at(const test::temp_dir& dir, const char* name) {
    return (dir / name).string();
}

TEST(Rename, MovesTheFileWhenTheNameIsFree) {
    test::temp_dir dir;
    test::write_file(dir / "ladies.tqf", "the ladies\n");
    EXPECT_TRUE(rename_no_replace(at(dir, "ladies.tqf"), at(dir, "ladies.MAR")));
    EXPECT_EQ(test::list_files(dir.path()), std::vector<std::string>{"ladies.MAR"});
    EXPECT_EQ(test::read_file(dir / "ladies.MAR"), "the ladies\n");
}

TEST(Rename, RefusesToReplaceAnythingThatHoldsTheName) {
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
        EXPECT_FALSE(rename_no_replace(at(dir, "char1.tqf"), at(dir, "char1.MAR"))) << kind;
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
    EXPECT_FALSE(rename_no_replace(at(dir, "char1.tqf"), at(dir, "char1.MAR")));
    EXPECT_TRUE(test::list_files(dir.path()).empty());
}

TEST(Rename, OntoItselfFailsAndKeepsTheFile) {
    test::temp_dir dir;
    test::write_file(dir / "char1.upd", "next month\n");
    EXPECT_FALSE(rename_no_replace(at(dir, "char1.upd"), at(dir, "char1.upd")));
    EXPECT_EQ(test::read_file(dir / "char1.upd"), "next month\n");
}

TEST(Files, ExistsForEveryKindOfName) {
    test::temp_dir dir;
    test::write_file(dir / "file", "x");
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    EXPECT_TRUE(file_exists(at(dir, "file")));
    EXPECT_TRUE(file_exists(at(dir, "folder")));
    EXPECT_TRUE(file_exists(at(dir, "dangling")));
    EXPECT_FALSE(file_exists(at(dir, "nowhere")));
    EXPECT_FALSE(file_exists(at(dir, "folder/file")));
}

TEST(Files, ReadsLinesOfAnyLengthAndNotesAMissingLastLineEnd) {
    test::temp_dir dir;
    const std::string long_line(100000, 'x');
    test::write_file(dir / "a", "one\n\n" + long_line + "\nlast");
    std::vector<text_line> lines{{"stale", true}};
    ASSERT_TRUE(read_text_lines(at(dir, "a"), lines));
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
    EXPECT_TRUE(lines.empty());

    EXPECT_FALSE(read_text_lines(at(dir, "missing"), lines));
    EXPECT_TRUE(lines.empty());
}

TEST(Files, WriterWritesAndAppends) {
    test::temp_dir dir;
    text_writer out;
    ASSERT_TRUE(out.open(at(dir, "duels.tqf")));
    out.write("first\n");
    out.write("");
    EXPECT_TRUE(out.close());
    ASSERT_TRUE(out.open(at(dir, "duels.tqf"), true));
    out.write("second\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::read_file(dir / "duels.tqf"), "first\nsecond\n");
    ASSERT_TRUE(out.open(at(dir, "duels.tqf")));
    out.write("replaced\n");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(test::read_file(dir / "duels.tqf"), "replaced\n");
}

TEST(Files, WriterReportsFailures) {
    test::temp_dir dir;
    {
        text_writer out;
        EXPECT_FALSE(out.open(at(dir, "no-folder/char1.res")));
        EXPECT_FALSE(out.is_open());
        out.write("lost\n");
        EXPECT_TRUE(out.failed());
        EXPECT_FALSE(out.close());
    }
    if (fs::exists("/dev/full")) {
        // A full disk: the write may be buffered, but the flush at the close must fail.
        text_writer out;
        ASSERT_TRUE(out.open("/dev/full"));
        out.write("gossip of the month\n");
        EXPECT_FALSE(out.close());
        // Opening again starts afresh.
        ASSERT_TRUE(out.open(at(dir, "fine")));
        out.write("ok\n");
        EXPECT_TRUE(out.close());
    }
}

} // namespace
