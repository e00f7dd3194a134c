// The file-system floor of a month: writes the outputs a month wrote in the game folder, each
// the way a careful writer would (a temporary name, the data, a sync, a rename into place; the
// archives by a rename), then syncs the folder once, without playing anything and without
// history/ (no record, no kept month, no letters, no page). scripts/bench times it beside the
// month.
//
// Usage: turn_bench_copy_floor PLAYED TARGET LIST
//   PLAYED: a folder after the month; TARGET: a copy of the folder before it; LIST: the files
//   the month wrote, one relative path a line, and "rename FROM TO" lines for the archives.
//   Names under history/ are left out.
// The files are read first; what is timed, and printed in microseconds, is the writing alone.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/disk.hpp"

namespace fs = std::filesystem;

namespace {

std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: turn_bench_copy_floor PLAYED TARGET LIST\n");
        return 2;
    }
    const fs::path played = argv[1];
    const fs::path target = argv[2];
    std::ifstream list(argv[3]);
    struct step {
        bool rename = false;
        std::string from; // rename: this month's file; otherwise the relative path written
        std::string to;
        std::string content;
    };
    std::vector<step> steps;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream words(line);
        step s;
        words >> s.from;
        if (s.from == "rename") {
            s.rename = true;
            words >> s.from >> s.to;
        } else {
            if (s.from.empty() || s.from.starts_with("history/")) {
                continue;
            }
            s.content = bytes_of(played / s.from);
            fs::create_directories((target / s.from).parent_path());
        }
        steps.push_back(std::move(s));
    }

    const auto start = std::chrono::steady_clock::now();
    std::set<std::string> folders;
    for (const step& s : steps) {
        if (s.rename) {
            if (!disk::rename_no_replace((target / s.from).string(), (target / s.to).string())) {
                std::fprintf(stderr, "cannot rename %s\n", s.from.c_str());
                return 1;
            }
            folders.insert(target.string());
            continue;
        }
        const fs::path to = target / s.from;
        const std::string temporary = to.string() + ".new";
        disk::file out;
        if (!out.create_new(temporary) || !out.write_all(s.content) || !out.sync() ||
            !out.close() || !disk::rename_replace(temporary, to.string())) {
            std::fprintf(stderr, "cannot write %s: %s\n", to.string().c_str(),
                         disk::last_error().c_str());
            return 1;
        }
        folders.insert(to.parent_path().string());
    }
    for (const auto& folder : folders) {
        disk::sync_folder(folder);
    }
    const auto spent = std::chrono::steady_clock::now() - start;
    std::printf("%lld\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(spent).count()));
    return 0;
}
