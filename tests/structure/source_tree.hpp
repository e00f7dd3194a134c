// The shape of the sources as a test sees it: which folder of src/ includes which, and how long
// each file is. The checks take a list of files, so a test can give them a tree of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "structure/function_spans.hpp"

namespace structure {

struct source_file {
    std::string path;                     // from src/, with '/': "history/undo.cpp"
    std::size_t lines = 0;                // as wc -l counts them, a last line without an end too
    std::vector<std::string> includes;    // the quoted ones, as written: "data/disk.hpp"
    std::vector<function_span> functions; // of a .cpp, .hpp or .h file
    std::string scan_fault;               // why its braces cannot be matched, if they cannot
    std::string code;                     // of a .cpp, .hpp or .h file, as code_only leaves it
};

// Every regular file below src, sorted by path; includes and functions are read from .cpp, .hpp
// and .h files.
std::vector<source_file> read_sources(const std::filesystem::path& src);

// Includes that reach above their floor: src/base includes only src/base, src/data only src/base
// and src/data, src/settings only those and itself; src/cast (turn-cast's run) is included only
// by itself and src/turn. Each as "data/x.cpp includes
// \"letters/y.hpp\"".
std::vector<std::string> floor_faults(const std::vector<source_file>& files);

// Files longer than `limit` lines, as "history/month_record.cpp: 1149 lines".
std::vector<std::string> long_files(const std::vector<source_file>& files, std::size_t limit);

// A function allowed to be longer than the limit for now, at no more than its length.
struct long_function {
    std::string file; // "history/month_record.cpp"
    std::string name; // as function_span names it: "month_folder::commit"
    std::size_t lines = 0;
};

// What the function rule finds: each as "history/x.cpp f: 90 lines" (with ", listed at 85" when
// an allowed one grew); the allowances no longer needed (gone, or no longer too long), so that
// the list only shrinks; and the files whose braces cannot be matched.
struct function_findings {
    std::vector<std::string> too_long;
    std::vector<std::string> stale;
    std::vector<std::string> unscannable;
};

function_findings long_functions(const std::vector<source_file>& files, std::size_t limit,
                                 const std::vector<long_function>& allowed);

// Exit statuses written as numbers rather than by their names in base/exit_status.hpp: a number
// handed to stop_run, exit, _Exit or quick_exit, or returned by a program's main or a run_
// function. Each as "turn/run.cpp:42: stop_run(-1)".
std::vector<std::string> literal_exit_statuses(const std::vector<source_file>& files);

// What an include circle is drawn between: the folders of src/, or its modules (a .cpp with its
// .hpp: "history/undo").
enum class level { folder, module };

// The include circles: each set of folders (or modules) of which every one reaches every other
// through includes, when there are two or more of them.
std::vector<std::set<std::string>> include_circles(const std::vector<source_file>& files, level at);

// The includes that run between members of one circle, as "a/x.cpp includes \"b/y.hpp\"": what
// has to change to open it.
std::vector<std::string> circle_includes(const std::vector<source_file>& files,
                                         const std::set<std::string>& circle, level at);

} // namespace structure
