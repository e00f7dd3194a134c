// Counts the syncs of one month: plays the month of a folder in this process, through the file
// layer's trace, and prints how many file syncs and folder syncs it made.
//
// Usage: turn_bench_sync_count DIR [--list]
//   DIR: a game folder ready for its month (it is played, and so changed).
//   --list: every sync, in order, on standard error, and the calls of each kind.
// Prints one line: "syncs: F files, D folders, S file systems" (a file system synced at once).
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/disk.hpp"
#include "turn/run.hpp"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--list")) {
        std::fprintf(stderr, "usage: turn_bench_sync_count DIR [--list]\n");
        return 2;
    }
    const bool list = argc == 3;
    std::error_code error;
    std::filesystem::current_path(argv[1], error);
    if (error) {
        std::fprintf(stderr, "cannot enter %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    std::ostringstream out;
    std::ostringstream err;
    set_console(&out, &err);
    set_dice(nullptr);
    std::vector<std::string> trace;
    disk::set_trace(&trace);
    const int status = run_turn();
    disk::set_trace(nullptr);
    set_console(nullptr, nullptr);
    if (status != 0) {
        std::fprintf(stderr, "the month stopped with status %d:\n%s", status, err.str().c_str());
        return 1;
    }
    long files = 0;
    long folders = 0;
    long systems = 0;
    std::map<std::string, long> kinds;
    for (const auto& call : trace) {
        const std::string op = call.substr(0, call.find(' '));
        ++kinds[op];
        if (op == "sync" || op == "syncdir" || op == "syncfs") {
            (op == "sync" ? files : op == "syncdir" ? folders : systems) += 1;
            if (list) {
                std::fprintf(stderr, "%s\n", call.c_str());
            }
        }
    }
    if (list) {
        for (const auto& [op, n] : kinds) {
            std::fprintf(stderr, "%-8s %ld\n", op.c_str(), n);
        }
    }
    std::printf("syncs: %ld files, %ld folders, %ld file systems\n", files, folders, systems);
    return 0;
}
