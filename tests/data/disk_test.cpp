// The file layer's removal of a whole folder: everything below goes, a link goes as a name and
// what it leads to stays, and a failure leaves it saying so.
#include <gtest/gtest.h>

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

} // namespace
