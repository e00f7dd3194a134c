#include "support/kept_months.hpp"

#include <fstream>
#include <sstream>
#include <vector>

#include "data/records.hpp"
#include "turn/console.hpp"
#include "turn/dice.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace test {

namespace {

std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void put(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The first word of each of the control file's first five value lines.
std::vector<std::string> control_values(const fs::path& dir) {
    std::istringstream in(slurp(dir / "CTRL.TQF"));
    std::vector<std::string> values;
    std::string line;
    while (values.size() < 5 && std::getline(in, line)) {
        std::istringstream words(line);
        std::string word;
        if (words >> word) {
            values.push_back(word);
        }
    }
    return values;
}

bool listed(const fs::path& record, const std::string& id) {
    std::istringstream in(slurp(record));
    std::string line;
    while (std::getline(in, line)) {
        if (line == "month " + id) {
            return true;
        }
    }
    return false;
}

} // namespace

kept_run play_and_keep(const fs::path& dir) {
    kept_run run;
    const std::vector<std::string> control = control_values(dir);
    if (control.size() < 5) {
        run.status = -2;
        return run;
    }
    const int characters = std::stoi(control[0]) + std::stoi(control[1]);
    const std::string mon = control[3];
    run.id = control[4] + "-" + mon;

    // What the month reads, before it runs.
    std::vector<std::pair<std::string, std::string>> read;
    read.emplace_back("CTRL.TQF", slurp(dir / "CTRL.TQF"));
    read.emplace_back("ladies.tqf", slurp(dir / "ladies.tqf"));
    for (int k = 1; k <= characters; ++k) {
        const std::string name = "char" + std::to_string(k) + ".tqf";
        read.emplace_back(name, slurp(dir / name));
    }
    const std::string log_before = fs::exists(dir / "duels.tqf") ? slurp(dir / "duels.tqf") : "";

    const fs::path previous = fs::current_path();
    std::ostringstream out;
    std::ostringstream err;
    reset_state();
    set_console(&out, &err);
    set_dice(nullptr);
    fs::current_path(dir);
    run.status = run_turn();
    fs::current_path(previous);
    set_console(nullptr, nullptr);
    reset_state();
    run.out = out.str();
    run.err = err.str();
    if (run.status != 0) {
        return run;
    }

    const fs::path record = dir / "history" / "months.txt";
    if (fs::exists(record) && listed(record, run.id)) {
        run.kept_by_turn = true;
        return run;
    }
    const fs::path kept = dir / "history" / run.id;
    for (const auto& [name, content] : read) {
        put(kept / name, content);
    }
    for (int k = 1; k <= characters; ++k) {
        const std::string sheet = "char" + std::to_string(k) + ".res";
        put(kept / sheet, slurp(dir / sheet));
        const std::string next = "char" + std::to_string(k) + ".tqf";
        put(kept / "next" / next, slurp(dir / next));
    }
    put(kept / ("gossip." + mon), slurp(dir / ("gossip." + mon)));
    put(kept / (mon + ".LIS"), slurp(dir / (mon + ".LIS")));
    put(kept / "next" / "ladies.tqf", slurp(dir / "ladies.tqf"));
    const std::string log_after = slurp(dir / "duels.tqf");
    put(kept / "duels.tqf", log_after.substr(log_before.size()));

    std::string block = "month " + run.id + "\n";
    block += "characters " + std::to_string(characters) + "\n";
    block += "ladies " + control[2] + "\n";
    block += "log-before " + std::to_string(log_before.size()) + "\n";
    block += "log-after " + std::to_string(log_after.size()) + "\n";
    block += "end\n";
    put(record, (fs::exists(record) ? slurp(record) : std::string()) + block);
    return run;
}

} // namespace test
