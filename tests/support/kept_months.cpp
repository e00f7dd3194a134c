/*
 * Reads a month's input files into memory, plays the month in this process, and builds the kept
 * folder by hand only if the run succeeded and history/months.txt does not list the month already.
 * The order matters because the run rewrites the character and lady files in place, so their old
 * content must be read beforehand. letter_section stands apart from this and cuts one titled part
 * out of a letter.
 */
#include "support/kept_months.hpp"

#include <fstream>
#include <sstream>
#include <vector>

#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace test {

namespace {

// Makes the missing parent folders first, since an ofstream does not. An existing file is
// replaced, and binary mode keeps the bytes unchanged.
void put(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << content;
}

// The first word of each of the control file's first five value lines.
std::vector<std::string> control_values(const fs::path& dir) {
    std::istringstream in(read_file(dir / "CTRL.TQF"));
    std::vector<std::string> values;
    std::string line;
    // Blank lines do not count. A short file gives fewer than five values, so the caller checks
    // the size before it indexes them.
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
    std::istringstream in(read_file(record));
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
        // A control file that is too short gives -2, and the month is not played.
        run.status = -2;
        return run;
    }
    const int characters = std::stoi(control[0]) + std::stoi(control[1]);
    const std::string mon = control[3];
    // Value 4 is the year and value 3 the month: 1632 and MAR give "1632-MAR".
    run.id = control[4] + "-" + mon;

    // What the month reads, before it runs.
    std::vector<std::pair<std::string, std::string>> read;
    read.emplace_back("CTRL.TQF", read_file(dir / "CTRL.TQF"));
    read.emplace_back("ladies.tqf", read_file(dir / "ladies.tqf"));
    for (int k = 1; k <= characters; ++k) {
        const std::string name = "char" + std::to_string(k) + ".tqf";
        read.emplace_back(name, read_file(dir / name));
    }
    // A missing log counts as empty, so the month's part is then the whole log.
    const std::string log_before =
        fs::exists(dir / "duels.tqf") ? read_file(dir / "duels.tqf") : "";

    const console_run played = play_month(dir);
    run.status = played.status;
    run.out = played.out;
    run.err = played.err;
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
        put(kept / sheet, read_file(dir / sheet));
        const std::string next = "char" + std::to_string(k) + ".tqf";
        // The same name is stored twice: above as the month read it, here under next/ as the month
        // left it.
        put(kept / "next" / next, read_file(dir / next));
    }
    put(kept / ("gossip." + mon), read_file(dir / ("gossip." + mon)));
    put(kept / (mon + ".LIS"), read_file(dir / (mon + ".LIS")));
    put(kept / "next" / "ladies.tqf", read_file(dir / "ladies.tqf"));
    const std::string log_after = read_file(dir / "duels.tqf");
    // The old length is cut off the front: with 300 bytes before and 420 after, the last 120 are
    // kept. This needs a log that only grows; substr throws if it became shorter than before.
    put(kept / "duels.tqf", log_after.substr(log_before.size()));

    std::string block = "month " + run.id + "\n";
    block += "characters " + std::to_string(characters) + "\n";
    block += "ladies " + control[2] + "\n";
    block += "log-before " + std::to_string(log_before.size()) + "\n";
    block += "log-after " + std::to_string(log_after.size()) + "\n";
    block += "end\n";
    // put() replaces the file, so the earlier blocks are read back and written ahead of the new
    // one.
    put(record, (fs::exists(record) ? read_file(record) : std::string()) + block);
    return run;
}

std::string letter_section(const std::string& letter, const std::string& title) {
    const std::string rule(70, '=');
    const std::string head = rule + "\n" + title + "\n" + rule + "\n\n";
    const std::size_t at = letter.find(head);
    if (at == std::string::npos) {
        return "(no section " + title + ")";
    }
    const std::size_t start = at + head.size();
    // The search starts past the heading, so the heading's own lower rule is not taken for the
    // next one. The last section runs to the end of the letter.
    const std::size_t end = letter.find("\n" + rule + "\n", start);
    return letter.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace test
