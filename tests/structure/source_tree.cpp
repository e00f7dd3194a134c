/*
 * Turns a source tree into a list of records and checks that list for include direction between
 * folders, file length, function length, exit statuses written as numbers, and include circles.
 * read_sources does all the disk access; the checks work on its result, or on a list built by
 * hand, and give back text or sets of names that are empty when nothing is found. Folder and
 * module names are not stored: small helpers derive them from path and include text, so the floor
 * and circle checks agree on what an include points to. Nothing is kept between calls.
 */
#include "structure/source_tree.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace structure {

namespace {

// The match is exact and case-sensitive. Any other file still has its lines counted, but its
// includes, functions and code stay empty.
bool has_includes(const fs::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".cpp" || ext == ".hpp" || ext == ".h";
}

// The name of a quoted include on the line, empty when the line includes nothing that way.
std::string quoted_include(const std::string& line) {
    // Blanks may stand before the '#' and between it and the word, so `  #  include "data/d.hpp"
    // // why` gives data/d.hpp. A line that starts with // fails here at its first character.
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#') {
        return {};
    }
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0) {
        return {};
    }
    at = line.find_first_not_of(" \t", at + 7);
    // This drops <vector> and the like, and also longer words such as include_next, where the
    // character after "include" is no quote.
    if (at == std::string::npos || line[at] != '"') {
        return {};
    }
    const std::size_t end = line.find('"', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
}

// Only the first part of the path counts: "history/undo.cpp" gives "history". A file directly in
// src/ gives an empty name.
std::string folder_part(const std::string& path) {
    const auto slash = path.find('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string without_extension(const std::string& path) {
    const auto dot = path.rfind('.');
    // A dot counts only after the last slash, so a dot in a folder name does not cut the path:
    // "a.b/c" stays whole, while "history/undo.cpp" becomes "history/undo".
    const auto slash = path.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash)
               ? path
               : path.substr(0, dot);
}

// The folder or module a file is, and the one an include of it names.
std::string node_of_file(const std::string& path, level at) {
    return at == level::folder ? folder_part(path) : without_extension(path);
}

// An include without a slash is taken to lie in the including file's own folder: "a.hpp" in
// base/a.cpp becomes "base/a.hpp", so folder base and module base/a. One with a slash is read from
// src/ as written. Nothing is looked up on disk, so a header that does not exist still names a
// folder and a module.
std::string node_of_include(const std::string& include, const std::string& file, level at) {
    const std::string own = folder_part(file);
    const std::string path =
        include.find('/') == std::string::npos && !own.empty() ? own + "/" + include : include;
    return node_of_file(path, at);
}

std::string include_text(const source_file& file, const std::string& include) {
    return file.path + " includes \"" + include + "\"";
}

} // namespace

std::vector<source_file> read_sources(const fs::path& src) {
    std::vector<source_file> files;
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        source_file file;
        // Paths need '/' on every platform, since the helpers split there and the checks compare
        // with texts such as "turn/main_mail.cpp".
        file.path = fs::relative(entry.path(), src).generic_string();
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string text = bytes.str();
        if (has_includes(entry.path())) {
            // function_spans returns the spans and reports unmatched braces through scan_fault,
            // its second argument.
            file.functions = function_spans(text, file.scan_fault);
            file.code = code_only(text);
        }
        std::istringstream lines(text);
        std::string line;
        // getline also yields a last line without a newline, but no extra one after a final
        // newline: "a\nb" and "a\nb\n" both count as 2.
        while (std::getline(lines, line)) {
            ++file.lines;
            if (has_includes(entry.path())) {
                std::string include = quoted_include(line);
                if (!include.empty()) {
                    file.includes.push_back(std::move(include));
                }
            }
        }
        files.push_back(std::move(file));
    }
    // Directory iteration has no fixed order. Sorting gives the findings the same order on each
    // run, which comparing whole lists relies on.
    std::sort(files.begin(), files.end(),
              [](const source_file& a, const source_file& b) { return a.path < b.path; });
    return files;
}

std::vector<std::string> floor_faults(const std::vector<source_file>& files) {
    // What each floor may include; the folders above the floor are free.
    const std::map<std::string, std::set<std::string>> below = {
        {"base", {"base"}}, {"data", {"base", "data"}}, {"settings", {"base", "data", "settings"}}};
    // The folders of a program's own run, reached only from the thin mains in turn/.
    const std::set<std::string> program_runs = {"cast"};
    std::vector<std::string> faults;
    for (const source_file& file : files) {
        const std::string own = folder_part(file.path);
        if (own != "turn") {
            for (const std::string& include : file.includes) {
                const std::string to = node_of_include(include, file.path, level::folder);
                // Files in turn/ were let through above, and `to != own` lets cast/ include its
                // own headers. For game/k.cpp with "cast/c.hpp", own is game and to is cast, so it
                // is reported.
                if (to != own && program_runs.count(to) != 0) {
                    faults.push_back(include_text(file, include));
                }
            }
        }
        // A folder without an entry, such as game, has no floor to keep. For one that has an
        // entry, a target missing from its set is a fault, even a folder that exists nowhere.
        const auto floor = below.find(own);
        if (floor == below.end()) {
            continue;
        }
        for (const std::string& include : file.includes) {
            if (floor->second.count(node_of_include(include, file.path, level::folder)) == 0) {
                faults.push_back(include_text(file, include));
            }
        }
    }
    // The campaign by mail links libraries of its own: only its program's main may use it.
    for (const source_file& file : files) {
        // The exemption is for this one path, so another file in turn/ that includes mail/ is
        // reported. This loop runs after the first has seen all files, which puts its findings
        // last.
        if (folder_part(file.path) == "mail" || file.path == "turn/main_mail.cpp") {
            continue;
        }
        for (const std::string& include : file.includes) {
            if (node_of_include(include, file.path, level::folder) == "mail") {
                faults.push_back(include_text(file, include));
            }
        }
    }
    return faults;
}

std::vector<std::string> long_files(const std::vector<source_file>& files, std::size_t limit) {
    std::vector<std::string> found;
    for (const source_file& file : files) {
        if (file.lines > limit) {
            found.push_back(file.path + ": " + std::to_string(file.lines) + " lines");
        }
    }
    return found;
}

function_findings long_functions(const std::vector<source_file>& files, std::size_t limit,
                                 const std::vector<long_function>& allowed) {
    function_findings found;
    // One flag for each allowance, so an entry covers at most one function: two overloads over the
    // limit need two entries of the same name.
    std::vector<bool> used(allowed.size(), false);
    for (const source_file& file : files) {
        if (!file.scan_fault.empty()) {
            found.unscannable.push_back(file.path + ": " + file.scan_fault);
        }
        for (const function_span& f : file.functions) {
            // Leaving before the allowances are searched is what makes the entry of a mended
            // function stale: with a limit of 80, an 80-line function listed at 90 never uses its
            // entry.
            if (f.lines <= limit) {
                continue;
            }
            std::string text = file.path + " " + f.name + ": " + std::to_string(f.lines) + " lines";
            bool listed = false;
            for (std::size_t k = 0; k < allowed.size() && !listed; ++k) {
                if (used[k] || allowed[k].file != file.path || allowed[k].name != f.name) {
                    continue;
                }
                used[k] = listed = true;
                // A grown function still uses up its entry, so it is reported once, as too long,
                // and not as stale too.
                if (f.lines > allowed[k].lines) {
                    found.too_long.push_back(text + ", listed at " +
                                             std::to_string(allowed[k].lines));
                }
            }
            if (!listed) {
                found.too_long.push_back(std::move(text));
            }
        }
    }
    for (std::size_t k = 0; k < allowed.size(); ++k) {
        if (!used[k]) {
            found.stale.push_back(allowed[k].file + " " + allowed[k].name + ": no longer over " +
                                  std::to_string(limit) + " lines");
        }
    }
    return found;
}

namespace {

// Where `word` stands on the line as a word of its own, followed (after `open`, when one is
// given) by a number: the text from the word to the end of the statement, or empty.
std::string word_with_number(const std::string& line, const std::string& word, char open) {
    // isalnum is undefined for negative values, which a plain char may hold; hence the cast.
    auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        // The word must stand alone: "exit" is not found in exit_of or quick_exit, but is in
        // std::exit, as ':' is no word character. After a miss the search goes on along the line.
        if ((at > 0 && word_char(line[at - 1])) || (end < line.size() && word_char(line[end]))) {
            continue;
        }
        std::size_t p = line.find_first_not_of(" \t", end);
        if (open != '\0') {
            if (p == std::string::npos || line[p] != open) {
                continue;
            }
            p = line.find_first_not_of(" \t", p + 1);
        }
        // A sign may stand apart from its digits. In `stop_run( - 1);` p moves from '(' to '-' to
        // '1', and the text returned runs to the ')': "stop_run( - 1)".
        if (p != std::string::npos && (line[p] == '-' || line[p] == '+')) {
            p = line.find_first_not_of(" \t", p + 1);
        }
        if (p != std::string::npos && std::isdigit(static_cast<unsigned char>(line[p]))) {
            const std::size_t stop = line.find(open != '\0' ? ')' : ';', p);
            return line.substr(at, stop == std::string::npos ? std::string::npos : stop + 1 - at);
        }
    }
    return {};
}

} // namespace

std::vector<std::string> literal_exit_statuses(const std::vector<source_file>& files) {
    std::vector<std::string> found;
    for (const source_file& file : files) {
        std::vector<std::string> lines;
        std::istringstream in(file.code);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        // The lines of the programs' mains and runs, where a returned number is a status.
        std::vector<bool> in_run(lines.size() + 1, false);
        // Span lines count from 1, hence the extra slot in in_run. They index the lines of code,
        // so code_only has to leave the line breaks where they were.
        for (const function_span& f : file.functions) {
            // Without a colon rfind gives npos, and npos + 1 wraps to 0, which keeps the whole
            // name; "game::run_all" gives "run_all".
            const std::string last = f.name.substr(f.name.rfind(':') + 1);
            if (f.name == "main" || last.rfind("run_", 0) == 0) {
                for (std::size_t n = f.line; n < f.line + f.lines && n <= lines.size(); ++n) {
                    in_run[n] = true;
                }
            }
        }
        for (std::size_t n = 1; n <= lines.size(); ++n) {
            std::string text;
            for (const char* ender : {"stop_run", "exit", "_Exit", "quick_exit"}) {
                // The first word that matches is kept, so a line gives at most one finding, and
                // `return` is tried only when none of these matched.
                text = text.empty() ? word_with_number(lines[n - 1], ender, '(') : text;
            }
            if (text.empty() && in_run[n]) {
                text = word_with_number(lines[n - 1], "return", '\0');
            }
            if (!text.empty()) {
                found.push_back(file.path + ":" + std::to_string(n) + ": " + text);
            }
        }
    }
    return found;
}

std::vector<std::set<std::string>> include_circles(const std::vector<source_file>& files,
                                                   level at) {
    std::map<std::string, std::set<std::string>> reaches;
    for (const source_file& file : files) {
        const std::string from = node_of_file(file.path, at);
        reaches[from];
        for (const std::string& include : file.includes) {
            const std::string to = node_of_include(include, file.path, at);
            // Includes inside one folder, or from a .cpp to its own .hpp, are no edges, so a node
            // never points to itself.
            if (to != from) {
                reaches[from].insert(to);
                // The target gets a key even if no listed file stands for it, so reaches[node] in
                // visit adds nothing while the loop below walks the map.
                reaches[to];
            }
        }
    }
    // The strongly connected parts of the include graph (Tarjan); the graph is small enough for
    // the recursion.
    std::map<std::string, int> index;
    std::map<std::string, int> low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::set<std::string>> circles;
    int next = 0;
    // index numbers the nodes as they are met, and low sinks to the smallest index found to be
    // reachable on the stack. With game and play including each other, game gets 0 and play 1;
    // play sees game on the stack and its low becomes 0, so it returns without closing. Back in
    // game low equals index, and both are popped as one part.
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        index[node] = low[node] = next++;
        stack.push_back(node);
        on_stack.insert(node);
        for (const std::string& to : reaches[node]) {
            if (index.count(to) == 0) {
                visit(to);
                low[node] = std::min(low[node], low[to]);
            } else if (on_stack.count(to) != 0) {
                // A node already off the stack belongs to a finished part; letting it lower low
                // would keep this part from closing.
                low[node] = std::min(low[node], index[to]);
            }
        }
        if (low[node] != index[node]) {
            return;
        }
        std::set<std::string> part;
        for (;;) {
            // A copy, because pop_back destroys the element.
            const std::string member = stack.back();
            stack.pop_back();
            on_stack.erase(member);
            part.insert(member);
            if (member == node) {
                break;
            }
        }
        // A node in no circle forms a part of one and is dropped here.
        if (part.size() > 1) {
            circles.push_back(std::move(part));
        }
    };
    for (const auto& [node, to] : reaches) {
        if (index.count(node) == 0) {
            visit(node);
        }
    }
    std::sort(circles.begin(), circles.end());
    return circles;
}

std::vector<std::string> circle_includes(const std::vector<source_file>& files,
                                         const std::set<std::string>& circle, level at) {
    std::vector<std::string> found;
    for (const source_file& file : files) {
        const std::string from = node_of_file(file.path, at);
        if (circle.count(from) == 0) {
            continue;
        }
        for (const std::string& include : file.includes) {
            const std::string to = node_of_include(include, file.path, at);
            // Both ends must lie in the circle, so an include that leads out of it is not named.
            if (to != from && circle.count(to) != 0) {
                found.push_back(include_text(file, include));
            }
        }
    }
    return found;
}

} // namespace structure
