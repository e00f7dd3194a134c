// turn_campaign: plays a random campaign of several months in a new game folder, keeping each
// month in history/ with its letters and the campaign page, and tells how long the months and
// the letters took.
//
//   turn_campaign DIR MONTHS CHARACTERS [SEED [AT]]
//
// AT, a list of months such as 12,120: the game folder as it stands after each of those months
// is kept aside (DIR.after-M), and at the end the letters and the page of each are made again 21
// times more, the months taking turns, so that whatever slows the machine meanwhile falls on them
// alike. The median of those times is told (and of their parts: made in memory, written) with
// the page's size.
// The same seed always gives the same campaign. Used by scripts/bench and the page check of CI.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "letters/reports.hpp"
#include "support/campaign_gen.hpp"
#include "support/kept_months.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int timed_runs = 21;

int usage() {
    std::cerr << "usage: turn_campaign DIR MONTHS CHARACTERS [SEED [AT]]\n";
    return 2;
}

bool whole_number(const char* text, int low, int high, int& value) {
    try {
        std::size_t used = 0;
        value = std::stoi(text, &used);
        return text[used] == '\0' && value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// "12,120": months counted from 1.
bool month_list(const std::string& text, int months, std::set<int>& at) {
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int m = 0;
        if (!whole_number(item.c_str(), 1, months, m)) {
            return false;
        }
        at.insert(m);
    }
    return !at.empty();
}

// The letters and the page of the month made again in dir; false, with the reason told, when
// they cannot be. `making` and `writing` get the time of each part: made in memory, then
// written.
bool remake(const fs::path& dir, const std::string& id,
            std::chrono::steady_clock::duration* making = nullptr,
            std::chrono::steady_clock::duration* writing = nullptr) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::string why;
    std::vector<report_file> files;
    const auto start = std::chrono::steady_clock::now();
    bool made = month_reports(id, files, why);
    const auto middle = std::chrono::steady_clock::now();
    made = made && write_reports(files, why);
    const auto end = std::chrono::steady_clock::now();
    fs::current_path(previous);
    if (!made) {
        std::cerr << "ERROR " << id << ": " << why << "\n";
    }
    if (making != nullptr && writing != nullptr) {
        *making = middle - start;
        *writing = end - middle;
    }
    return made;
}

double median_of(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A month whose letters and page are timed at the end, in the copy of the game folder kept
// after it.
struct timed_month {
    int number = 0;
    std::string id;
    fs::path dir;
    std::vector<double> times;
    std::vector<double> making;
    std::vector<double> writing;
};

std::uintmax_t kib_of(const fs::path& file) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    return error ? 0 : (size + 512) / 1024;
}

} // namespace

int main(int argc, char** argv) {
    int months = 0;
    int characters = 0;
    int seed = 1;
    std::set<int> timed_at;
    if (argc < 4 || argc > 6 || !whole_number(argv[2], 1, 600, months) ||
        !whole_number(argv[3], 1, 50, characters) ||
        (argc >= 5 && !whole_number(argv[4], 0, 1000000, seed)) ||
        (argc == 6 && !month_list(argv[5], months, timed_at))) {
        return usage();
    }
    const fs::path dir = fs::absolute(argv[1]);
    if (fs::exists(dir) && !fs::is_empty(dir)) {
        std::cerr << "ERROR " << dir.string() << " is not empty\n";
        return 1;
    }
    for (const int m : timed_at) {
        const fs::path kept = dir.string() + ".after-" + std::to_string(m);
        if (fs::exists(kept)) {
            std::cerr << "ERROR " << kept.string() << " exists\n";
            return 1;
        }
    }
    fs::create_directories(dir);
    test::campaign_options options;
    options.seed = static_cast<unsigned>(seed);
    options.characters = characters;
    options.ladies = characters < 20 ? characters : 20;
    options.month = "MAR";
    options.year = 1633;
    test::generate_campaign(dir, options);

    std::vector<timed_month> timed;
    std::chrono::steady_clock::duration played{};
    std::chrono::steady_clock::duration reported{};
    for (int m = 0; m < months; ++m) {
        const auto start = std::chrono::steady_clock::now();
        const test::kept_run run = test::play_and_keep(dir);
        const auto middle = std::chrono::steady_clock::now();
        if (run.status != 0) {
            std::cerr << run.out << run.err << "ERROR month " << m + 1 << " (" << run.id
                      << ") stopped with status " << run.status << "\n";
            return 1;
        }
        // turn made the letters and the page at the end of its month; made again here, their
        // own share of the month is timed apart.
        if (!remake(dir, run.id)) {
            return 1;
        }
        const auto end = std::chrono::steady_clock::now();
        played += middle - start;
        reported += end - middle;
        if (timed_at.count(m + 1) != 0) {
            timed_month kept;
            kept.number = m + 1;
            kept.id = run.id;
            kept.dir = dir;
            kept.dir += ".after-" + std::to_string(m + 1);
            std::error_code error;
            fs::copy(dir, kept.dir, fs::copy_options::recursive, error);
            if (error) {
                std::cerr << "ERROR cannot copy " << dir.string() << " to " << kept.dir.string()
                          << ": " << error.message() << "\n";
                return 1;
            }
            timed.push_back(std::move(kept));
        }
        test::enter_random_orders(dir, options.seed * 1000u + static_cast<unsigned>(m));
        test::advance_month(dir);
    }
    // The making in memory is the program's own work; the writing also waits on the file system
    // (which replaces the files of the same names), so it is told apart.
    for (int k = 0; k < timed_runs; ++k) {
        for (timed_month& t : timed) {
            std::chrono::steady_clock::duration made{};
            std::chrono::steady_clock::duration written{};
            if (!remake(t.dir, t.id, &made, &written)) {
                return 1;
            }
            t.making.push_back(milliseconds(made));
            t.writing.push_back(milliseconds(written));
            t.times.push_back(milliseconds(made + written));
        }
    }
    for (const timed_month& t : timed) {
        std::uintmax_t summaries = 0;
        for (const auto& entry : fs::recursive_directory_iterator(t.dir / "history")) {
            if (entry.path().filename() == "page.txt") {
                summaries += entry.file_size();
            }
        }
        std::printf("month %d (%s): letters and page made in %.2f ms (median of %d: in memory "
                    "%.2f ms, written %.2f ms); page %ju KiB, summaries %ju KiB (in one file "
                    "%ju KiB)\n",
                    t.number, t.id.c_str(), median_of(t.times), timed_runs, median_of(t.making),
                    median_of(t.writing), kib_of(t.dir / "history" / "index.html"),
                    (summaries + 512) / 1024, kib_of(t.dir / "history" / "page-months.txt"));
    }
    std::printf("campaign: %d characters, %d months in %s\n", characters, months,
                dir.string().c_str());
    std::printf("months played and kept, letters and page included: %.1f ms; the letters and page "
                "alone, made again after each month: %.1f ms\n",
                milliseconds(played), milliseconds(reported));
    return 0;
}
