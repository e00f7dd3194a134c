// The project's own structure, checked on every build: the floors (src/base below everything,
// src/data on it, src/settings on both) include nothing above them, src/mail is used by
// turn-mail's main alone, no folder of src/ reaches round to itself through includes, nor a
// module to itself, no file grows past 600 lines and no function past 80.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "structure/source_tree.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// The limit itself still passes: 600 lines are fine and 601 are reported. The tests build their
// files from this constant, but some expected texts spell out 601.
constexpr std::size_t line_limit = 600;

// Known offenders; each goes from its list when it is mended. A fault that is not listed here
// fails the check, and so does a listed circle that grows.
const std::set<std::string> allowed_long_files = {};
// Inclusive like the line limit. The expected texts below hold 80, 81 and 85 as plain numbers, so
// a change here has to be carried into them.
constexpr std::size_t function_limit = 80;
// Functions still longer than that, each at most as long as it is listed: one that grows fails,
// and so does one that stands here when it is short or gone, so the list only shrinks.
const std::vector<structure::long_function> allowed_long_functions = {
    {"letters/month_story.cpp", "teller::actions_of", 82},
    {"letters/month_story.cpp", "teller::play_out", 156},
};
// Circles are compared as whole sets, here and in the list below, so a listed circle that gains or
// loses a member counts as a new one.
const std::vector<std::set<std::string>> allowed_module_circles = {};
// The week loop plays the courting, the duels and the week descriptions, which read the orders
// through week/orders.hpp and call back into the week's actions: the game's own design.
const std::vector<std::set<std::string>> allowed_folder_circles = {
    {"court", "duel", "report", "week"},
};

// A tree of files, each given by its path below src/ and its text.
using tree = std::map<std::string, std::string>;

// Gives back the src folder inside dir, so dir has to stay in scope for as long as the files are
// read.
fs::path write_tree(const test::temp_dir& dir, const tree& files) {
    const fs::path src = dir / "src";
    for (const auto& [path, text] : files) {
        // A file needs its parent folder first. For a path without a folder, such as "long.txt",
        // this makes src itself.
        fs::create_directories((src / path).parent_path());
        test::write_file(src / path, text);
    }
    return src;
}

// Each line ends in a newline, so read_sources counts exactly `count` lines; text appended without
// a newline adds one more.
std::string lines(std::size_t count) {
    std::string text;
    for (std::size_t n = 0; n < count; ++n) {
        text += "int line" + std::to_string(n) + ";\n";
    }
    return text;
}

// A function of `count` lines, with braces in the texts, characters and comments of its body.
std::string function_text(const std::string& name, std::size_t count) {
    std::string text = "int " + name + "(int a) {\n";
    for (std::size_t n = 2; n < count; ++n) {
        text += n % 3 == 0 ? "    a += '}'; // }\n"
                           : (n % 3 == 1 ? "    s(\"{\"); /* { */\n" : "    a += R\"(})\"[0];\n");
    }
    return text + "}\n";
}

// What the check finds that is not allowed.
struct findings {
    std::vector<std::string> floor;
    std::vector<std::string> long_files;
    std::vector<std::set<std::string>> folder_circles;
    std::vector<std::set<std::string>> module_circles;
    // Carries its own lists for too long, stale and unscannable, since long_functions applies the
    // allowances itself.
    structure::function_findings functions;
};

// Keeps the order of what was found. Items are compared whole with ==, so for circles only an
// identical set is taken out.
template <class T> std::vector<T> not_in(const std::vector<T>& found, const auto& allowed) {
    std::vector<T> left;
    for (const T& item : found) {
        if (std::find(allowed.begin(), allowed.end(), item) == allowed.end()) {
            left.push_back(item);
        }
    }
    return left;
}

std::vector<std::string> long_paths(const std::vector<std::string>& found) {
    std::vector<std::string> paths;
    for (const std::string& text : found) {
        // Cuts at the first colon: "history/month_record.cpp: 1149 lines" gives
        // "history/month_record.cpp". This relies on paths without a colon.
        paths.push_back(text.substr(0, text.find(':')));
    }
    return paths;
}

// Reads the tree once and runs the floor, length and circle rules on it; exit statuses are not
// among them. With allowances it leaves only what is not listed, without them everything found.
// Floor faults have no allowances and come back in full either way.
findings check(const fs::path& src, bool with_allowances) {
    using structure::level;
    const std::vector<structure::source_file> files = structure::read_sources(src);
    findings f;
    f.floor = structure::floor_faults(files);
    f.long_files = structure::long_files(files, line_limit);
    f.folder_circles = structure::include_circles(files, level::folder);
    f.module_circles = structure::include_circles(files, level::module);
    // The function allowances go into the rule itself, because it has to compare lengths and
    // notice unused entries. An empty list therefore also means that nothing can be stale.
    f.functions = structure::long_functions(
        files, function_limit,
        with_allowances ? allowed_long_functions : std::vector<structure::long_function>{});
    if (with_allowances) {
        std::vector<std::string> long_left;
        for (const std::string& text : f.long_files) {
            // Matched by path alone, so a listed file is let through at any length, unlike a
            // listed function.
            if (allowed_long_files.count(text.substr(0, text.find(':'))) == 0) {
                long_left.push_back(text);
            }
        }
        f.long_files = long_left;
        f.folder_circles = not_in(f.folder_circles, allowed_folder_circles);
        f.module_circles = not_in(f.module_circles, allowed_module_circles);
    }
    return f;
}

// A set is walked in sorted order, so the text does not depend on how the circle was found: play
// and game always give "game play".
std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : " ") + name;
    }
    return text;
}

std::vector<std::string> circle_texts(const std::vector<std::set<std::string>>& circles) {
    std::vector<std::string> texts;
    for (const auto& circle : circles) {
        texts.push_back(joined(circle));
    }
    return texts;
}

using strings = std::vector<std::string>;

// Each case adds files to a tree without faults and states all four lists in full, so a rule that
// reports too much fails just as one that reports too little.
TEST(StructureCheck, FindsEachKindOfFaultInASmallTree) {
    struct tree_case {
        const char* what;
        tree files;
        strings floor;
        strings long_files;
        strings folder_circles;
        strings module_circles;
    };
    // Holds what must pass: includes down the floors and within a folder, a bare "a.hpp" that
    // resolves to base/a.hpp, a system header, and a file of exactly 600 lines directly in src/,
    // which belongs to no folder.
    const tree clean = {
        {"base/a.hpp", "#pragma once\n#include <string>\n"},
        {"base/a.cpp", "#include \"base/a.hpp\"\n#include \"a.hpp\"\n"},
        {"data/d.cpp", "#include \"base/a.hpp\"\n#include \"data/d.hpp\"\n"},
        {"data/d.hpp", "#include \"base/a.hpp\"\n"},
        {"game/g.cpp", "#include \"data/d.hpp\"\n#include \"base/a.hpp\"\n"},
        {"long.txt", lines(line_limit)},
    };
    // A path that is already in the clean tree is replaced, not added to. The circle cases use
    // this to give game/g.cpp other includes.
    auto with = [&](const tree& more) {
        tree t = clean;
        for (const auto& [path, text] : more) {
            t[path] = text;
        }
        return t;
    };
    // The four lists after the files are floor, long files, folder circles and module circles. One
    // include can break two rules: base/b.cpp including data/d.hpp breaks the floor and, as data
    // already includes base, closes the circle "base data". No module circle comes of it, since
    // nothing includes base/b. In the case with the third folder, play/p leads to show/s while
    // show/t leads to game/h, so the folders close but the modules do not.
    const tree_case cases[] = {
        {"a clean tree, one file at the limit", clean, {}, {}, {}, {}},
        {"base includes data",
         with({{"base/b.cpp", "#include \"base/a.hpp\"\n  #  include \"data/d.hpp\" // why\n"}}),
         {"base/b.cpp includes \"data/d.hpp\""},
         {},
         {"base data"},
         {}},
        {"data includes a folder above it",
         with({{"data/e.hpp", "#pragma once\n#include \"game/g.hpp\"\n"}}),
         {"data/e.hpp includes \"game/g.hpp\""},
         {},
         {"data game"},
         {}},
        {"settings includes a folder above it",
         with({{"settings/s.cpp", "#include \"data/d.hpp\"\n#include \"game/g.hpp\"\n"}}),
         {"settings/s.cpp includes \"game/g.hpp\""},
         {},
         {},
         {}},
        {"a core program's folder includes the mail folder, which only turn-mail's main may",
         with({{"game/r.cpp", "#include \"mail/m.hpp\"\n"},
               {"turn/main_mail.cpp", "#include \"mail/m.hpp\"\n"},
               {"mail/m.cpp", "#include \"mail/m.hpp\"\n#include \"data/d.hpp\"\n"}}),
         {"game/r.cpp includes \"mail/m.hpp\""},
         {},
         {},
         {}},
        {"a program's run included from below the mains",
         with({{"cast/c.cpp", "#include \"data/d.hpp\"\n#include \"cast/c.hpp\"\n"},
               {"game/k.cpp", "#include \"cast/c.hpp\"\n"},
               {"turn/main_cast.cpp", "#include \"cast/c.hpp\"\n"}}),
         {"game/k.cpp includes \"cast/c.hpp\""},
         {},
         {},
         {}},
        {"a system header and a commented include are no includes",
         with({{"base/c.cpp", "#include <vector>\n// #include \"data/d.hpp\"\n"}}),
         {},
         {},
         {},
         {}},
        {"a file one line too long, its last line without an end",
         with({{"game/long.cpp", lines(line_limit) + "int last;"}}),
         {},
         {"game/long.cpp: 601 lines"},
         {},
         {}},
        {"two folders include each other",
         with({{"game/h.cpp", "#include \"play/p.hpp\"\n"},
               {"play/p.cpp", "#include \"game/h.hpp\"\n"}}),
         {},
         {},
         {"game play"},
         {"game/h play/p"}},
        {"a circle through a third folder, and the modules in it only at folder level",
         with({{"game/g.cpp", "#include \"play/p.hpp\"\n"},
               {"play/p.cpp", "#include \"show/s.hpp\"\n"},
               {"show/t.cpp", "#include \"game/h.hpp\"\n"}}),
         {},
         {},
         {"game play show"},
         {}},
        {"two modules of one folder include each other",
         with(
             {{"game/h.cpp", "#include \"game/g.hpp\"\n"}, {"game/g.cpp", "#include \"h.hpp\"\n"}}),
         {},
         {},
         {},
         {"game/g game/h"}},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so that no file of an earlier one is left in the tree.
        test::temp_dir dir;
        // Without allowances, so the lists for the real sources cannot hide a finding here.
        const findings f = check(write_tree(dir, c.files), false);
        EXPECT_EQ(f.floor, c.floor);
        EXPECT_EQ(f.long_files, c.long_files);
        EXPECT_EQ(circle_texts(f.folder_circles), c.folder_circles);
        EXPECT_EQ(circle_texts(f.module_circles), c.module_circles);
    }
}

TEST(StructureCheck, TheFunctionRuleHoldsItsListToWhatStandsInTheSources) {
    using structure::long_function;
    // One function at the limit and one just over it, a member function that must be named
    // s::listed, a brace that is never closed, and a text file whose 81-line function must not be
    // seen because only source files are scanned.
    const tree files = {
        {"game/a.cpp",
         function_text("at_limit", function_limit) + function_text("over", function_limit + 1)},
        {"game/b.hpp", "struct s {\n" + function_text("listed", function_limit + 5) + "};\n"},
        {"game/c.cpp", "int open() {\n"},
        {"game/notes.txt", function_text("text", function_limit + 1)},
    };
    struct list_case {
        const char* what;
        std::vector<long_function> allowed;
        strings too_long;
        strings stale;
    };
    // s::listed has 85 lines: listed at 90 it passes, at 84 it is reported with ", listed at 84".
    // at_limit has 80 lines and so never needs its entry, which makes that entry stale. The entry
    // for "over" in game/c.cpp is stale too, since file and name must both match.
    const list_case cases[] = {
        {"nothing listed", {}, {"game/a.cpp over: 81 lines", "game/b.hpp s::listed: 85 lines"}, {}},
        {"each listed at its length or more",
         {{"game/a.cpp", "over", 81}, {"game/b.hpp", "s::listed", 90}},
         {},
         {}},
        {"one grown past its listed length",
         {{"game/a.cpp", "over", 81}, {"game/b.hpp", "s::listed", 84}},
         {"game/b.hpp s::listed: 85 lines, listed at 84"},
         {}},
        {"one listed that is short now, one that is gone, one in another file",
         {{"game/a.cpp", "over", 81},
          {"game/b.hpp", "s::listed", 85},
          {"game/a.cpp", "at_limit", 90},
          {"game/a.cpp", "gone", 100},
          {"game/c.cpp", "over", 81}},
         {},
         {"game/a.cpp at_limit: no longer over 80 lines",
          "game/a.cpp gone: no longer over 80 lines", "game/c.cpp over: no longer over 80 lines"}},
    };
    test::temp_dir dir;
    // Read once for all cases, as they differ only in the list of allowances.
    const auto sources = structure::read_sources(write_tree(dir, files));
    for (const list_case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto found = structure::long_functions(sources, function_limit, c.allowed);
        EXPECT_EQ(found.too_long, c.too_long);
        EXPECT_EQ(found.stale, c.stale);
        // The same in each case: no allowance can excuse a file whose braces do not match.
        EXPECT_EQ(found.unscannable, strings{"game/c.cpp: the brace on line 1 is never closed"});
    }
}

TEST(StructureCheck, FindsExitStatusesWrittenAsNumbers) {
    test::temp_dir dir;
    // Mixes statuses that count with ones that do not: named ones (exit_ok, exit_stop), a number
    // in a comment, one in a #define, a `return 1` in a function that is no run, and exit_of,
    // which only starts like exit. _Exit(86) counts although g is no run, because the ending calls
    // are looked for on every line of code.
    const fs::path src = write_tree(
        dir, {{"turn/main_x.cpp", "int main() {\n    if (a) {\n        return exit_ok;\n    }\n"
                                  "    return -2;\n}\n"},
              {"game/run.cpp", "int run_game(int a) {\n    stop_run( - 1);\n    return 0;\n}\n"
                               "int count() {\n    std::exit(exit_stop); // exit(1)\n"
                               "    return 1;\n}\nvoid g() { std::_Exit(86); }\n"},
              {"game/run.hpp", "#define STOP exit(3)\nint x = exit_of(2);\n"}});
    // The findings follow the sorted paths, then the lines. Each text is quoted as it stands in
    // the source, blanks included, and ends at the ')' of a call or the ';' of a return.
    EXPECT_EQ(structure::literal_exit_statuses(structure::read_sources(src)),
              (strings{"game/run.cpp:2: stop_run( - 1)", "game/run.cpp:3: return 0;",
                       "game/run.cpp:9: _Exit(86)", "turn/main_x.cpp:5: return -2;"}));
}

TEST(StructureCheck, NamesTheIncludesThatCloseACircle) {
    test::temp_dir dir;
    // game/g.hpp includes base, which lies outside the circle, so that include must be missing
    // from the result.
    const fs::path src = write_tree(dir, {{"game/g.cpp", "#include \"play/p.hpp\"\n"},
                                          {"game/g.hpp", "#include \"base/a.hpp\"\n"},
                                          {"play/p.cpp", "#include \"game/g.hpp\"\n"}});
    const auto files = structure::read_sources(src);
    EXPECT_EQ(
        structure::circle_includes(files, {"game", "play"}, structure::level::folder),
        (strings{"game/g.cpp includes \"play/p.hpp\"", "play/p.cpp includes \"game/g.hpp\""}));
}

// Each rule fails on the real sources too, with one offender planted in a copy of them.
TEST(StructureCheck, APlantedOffenderInACopyOfTheSourcesFails) {
    // TURN_SOURCE_DIR has to be defined by the build as a string naming the folder that holds
    // src/.
    const fs::path real = fs::path(TURN_SOURCE_DIR) / "src";
    struct plant {
        const char* what;
        // Below src/. The name must be new to the sources, or the plant would replace a real file.
        const char* file;
        std::string text;
        strings floor;
        strings long_files;
        // Two folders that a new circle (or a listed one grown) now holds; empty: no circle.
        std::set<std::string> circle;
        strings long_functions;
    };
    const plant plants[] = {
        {"base includes the file layer",
         "base/planted.cpp",
         "#include \"base/console.hpp\"\n#include \"data/disk.hpp\"\n",
         {"base/planted.cpp includes \"data/disk.hpp\""},
         {},
         {"base", "data"},
         {}},
        {"base includes a folder nothing else knows",
         "base/planted.hpp",
         "#include \"planted/x.hpp\"\n",
         {"base/planted.hpp includes \"planted/x.hpp\""},
         {},
         {},
         {}},
        {"data includes the rules, which include data",
         "data/planted.hpp",
         "#include \"rules/rulebook.hpp\"\n",
         {"data/planted.hpp includes \"rules/rulebook.hpp\""},
         {},
         {"data", "rules"},
         {}},
        {"the accounts include the week, which includes the accounts",
         "accounts/planted.cpp",
         "#include \"week/week.hpp\"\n",
         {},
         {},
         {"accounts", "week"},
         {}},
        {"a file one line too long",
         "accounts/planted.cpp",
         lines(line_limit + 1),
         {},
         {"accounts/planted.cpp: 601 lines"},
         {},
         {}},
        {"a function one line too long, braces in its texts and comments",
         "accounts/planted.cpp",
         function_text("planted", function_limit + 1),
         {},
         {},
         {},
         {"accounts/planted.cpp planted: 81 lines"}},
    };
    for (const plant& p : plants) {
        SCOPED_TRACE(p.what);
        test::temp_dir dir;
        // The plant goes into a copy, so the real sources are only read and each row starts from
        // the same tree.
        fs::copy(real, dir / "src", fs::copy_options::recursive);
        test::write_file(dir / "src" / p.file, p.text);
        // With the allowances on, known offenders drop out and what remains is due to the plant,
        // provided the sources themselves pass.
        const findings f = check(dir / "src", true);
        EXPECT_EQ(f.floor, p.floor);
        EXPECT_EQ(f.long_files, p.long_files);
        // No real file includes the planted module, so nothing can lead back to it, and it closes
        // a circle between folders at most.
        EXPECT_EQ(f.module_circles.size(), 0u);
        EXPECT_EQ(f.functions.too_long, p.long_functions);
        EXPECT_EQ(f.functions.stale, strings{});
        EXPECT_EQ(f.functions.unscannable, strings{});
        if (p.circle.empty()) {
            EXPECT_EQ(circle_texts(f.folder_circles), strings{});
        } else {
            // Must be fatal, since front() on an empty vector is undefined. When it fails, it ends
            // the whole test, and the rows after this one are not run.
            ASSERT_EQ(f.folder_circles.size(), 1u) << testing::PrintToString(f.folder_circles);
            const std::set<std::string>& found = f.folder_circles.front();
            // A subset is enough, because the circle found may hold more folders: planting
            // accounts to week can also bring in the listed circle around week. std::includes
            // needs both ranges sorted, which sets are.
            EXPECT_TRUE(std::includes(found.begin(), found.end(), p.circle.begin(), p.circle.end()))
                << joined(found);
        }
    }
}

TEST(StructureCheck, TheSourcesKeepTheirStructure) {
    const fs::path src = fs::path(TURN_SOURCE_DIR) / "src";
    const auto files = structure::read_sources(src);
    // A nearly empty folder would pass each rule below without a word, so the test first makes
    // sure that it has found the real sources.
    ASSERT_GT(files.size(), 50u) << "the sources were not found at " << src;
    const findings f = check(src, true);
    EXPECT_EQ(f.floor, strings{});
    EXPECT_EQ(f.long_files, strings{});
    EXPECT_EQ(f.functions.too_long, strings{})
        << "shorten it; the list above is for functions that were long before the rule";
    EXPECT_EQ(f.functions.stale, strings{}) << "take it off the list above";
    EXPECT_EQ(f.functions.unscannable, strings{});
    // Asked for separately, from the files read above, because findings has no field for it.
    EXPECT_EQ(structure::literal_exit_statuses(files), strings{})
        << "name each exit status in base/exit_status.hpp";
    // Reports each circle left over with the includes that make it up. ADD_FAILURE does not stop
    // the test, so all circles show up in one run.
    for (const auto& circle : f.folder_circles) {
        ADD_FAILURE() << "the folders " << joined(circle) << " include each other:\n  "
                      << testing::PrintToString(
                             structure::circle_includes(files, circle, structure::level::folder));
    }
    for (const auto& circle : f.module_circles) {
        ADD_FAILURE() << "the modules " << joined(circle) << " include each other:\n  "
                      << testing::PrintToString(
                             structure::circle_includes(files, circle, structure::level::module));
    }
    // An allowance that no longer offends is a line to remove from the lists above.
    const findings all = check(src, false);
    // These notes are only printed and do not fail the test, unlike a stale function allowance,
    // which failed above. They need the findings without allowances, where a listed offender still
    // shows if it is there.
    for (const std::string& path : allowed_long_files) {
        const strings found = long_paths(all.long_files);
        if (std::find(found.begin(), found.end(), path) == found.end()) {
            std::cout << "NOTE " << path << " is no longer too long: take it off the list\n";
        }
    }
    for (const auto& circle : allowed_folder_circles) {
        // The sets must be equal, so the note also appears when the circle has grown or shrunk,
        // not only when it is gone.
        if (std::find(all.folder_circles.begin(), all.folder_circles.end(), circle) ==
            all.folder_circles.end()) {
            std::cout << "NOTE the folders " << joined(circle)
                      << " are no longer that circle: take it off the list\n";
        }
    }
    for (const auto& circle : allowed_module_circles) {
        if (std::find(all.module_circles.begin(), all.module_circles.end(), circle) ==
            all.module_circles.end()) {
            std::cout << "NOTE the modules " << joined(circle)
                      << " are no longer that circle: take it off the list\n";
        }
    }
}

} // namespace
