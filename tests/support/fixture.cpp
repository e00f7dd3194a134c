/*
 * Gives the tests scratch folders, whole-folder snapshots to compare, ways to run the programs,
 * and sample character files. Programs run either through the shell, with their output redirected
 * to files, or inside the test under a state_guard. The guard takes over the console, the dice and
 * the working folder, which belong to the whole process, and gives them up when it ends. Code run
 * in the test therefore needs a live guard before enter() is called, and its output must be copied
 * out before the guard goes.
 */
#include "support/fixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/disk.hpp"
#include "history/undo.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace test {

// Prefers the memory file system for speed, but a TMPDIR set by the user wins, as does the
// system's default when /dev/shm is missing or not writable. The choice is made at the first call
// and kept, so changing TMPDIR later has no effect.
fs::path scratch_root() {
    static const fs::path root = [] {
        const fs::path memory = "/dev/shm";
        std::error_code failed;
        if (std::getenv("TMPDIR") == nullptr && fs::is_directory(memory, failed) &&
            ::access(memory.c_str(), W_OK) == 0) {
            return memory;
        }
        return fs::temp_directory_path();
    }();
    return root;
}

temp_dir::temp_dir() {
    static std::mt19937_64 names{std::random_device{}()};
    const fs::path base = scratch_root();
    for (;;) {
        path_ = base / ("turn-test-" + std::to_string(names()));
        // create_directory returns false when the name already exists, so a clash leads to another
        // draw. Clashes are possible because a forked child inherits the generator's state and
        // draws the same names as its parent. Other errors throw and end the loop.
        if (fs::create_directory(path_)) {
            break;
        }
    }
}

temp_dir::~temp_dir() {
    std::error_code ignored;
    // A test may have taken the folder's permissions away, and its entries could then not be
    // removed. Only the top folder is restored. Errors are ignored because a destructor must not
    // throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
}

void write_file(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
    // ASSERT_TRUE leaves only this function, so the caller goes on after a failure unless it
    // checks for one itself.
    ASSERT_TRUE(out.good()) << "cannot write " << file;
}

// A file that cannot be opened reads as an empty string, without a failure; a caller that must
// tell missing from empty has to test for existence.
std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<std::string> string_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a newline still counts, while a final newline adds no empty line: "a\nb"
    // and "a\nb\n" both give a and b. joined_lines therefore restores the text exactly only if it
    // ended in a newline.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

std::map<std::string, std::string> folder_contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& name : list_files(dir)) {
        const fs::path path = dir / name;
        // Links are tested first because is_regular_file follows them and would take a link to a
        // file for the file itself.
        if (fs::is_symlink(path)) {
            files[name] = "link to " + fs::read_symlink(path).string();
        } else if (!fs::is_regular_file(path)) {
            files[name] = "not a file";
        } else {
            files[name] = read_file(path);
        }
    }
    return files;
}

// Maps each path below dir to its content, folders as the name with a slash and an empty value, so
// that an empty folder counts too. In the two history files the played and written lines are
// dropped and end lines cut to the bare word, so that two runs made at different times compare
// equal.
std::map<std::string, std::string> whole_folder(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (auto entry = fs::recursive_directory_iterator(dir);
         entry != fs::recursive_directory_iterator(); ++entry) {
        const std::string name = fs::relative(entry->path(), dir).generic_string();
        if (entry->is_symlink()) {
            files[name] = "link to " + fs::read_symlink(entry->path()).string();
        } else if (entry->is_directory()) {
            files[name + "/"] = "";
        } else if (!entry->is_regular_file()) {
            files[name] = "not a file";
        } else {
            std::string text = read_file(entry->path());
            if (name == "history/months.txt" || name == "history/month.txt") {
                std::string kept;
                for (const auto& line : string_lines(text)) {
                    // The end lines' fingerprints cover the times too.
                    if (line.starts_with("end ")) {
                        kept += "end\n";
                    } else if (!line.starts_with("played ") && !line.starts_with("written ")) {
                        kept += line + "\n";
                    }
                }
                text = kept;
            }
            files[name] = text;
        }
    }
    return files;
}

// The first pass finds names that b lacks or holds with other content, the second those only b
// has, so no name comes twice. With a = {x:1, y:2} and b = {y:3, z:4} the result is x, y, z.
std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b,
                                     const std::string& leave_out) {
    std::vector<std::string> names;
    for (const auto& [name, content] : a) {
        if (name != leave_out && (b.count(name) == 0 || b.at(name) != content)) {
            names.push_back(name);
        }
    }
    for (const auto& [name, content] : b) {
        if (name != leave_out && a.count(name) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

std::string joined_names(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        // The blank goes before each name, so the list can follow straight after a word, as in
        // same_tree's message.
        text += " " + name;
    }
    return text;
}

testing::AssertionResult same_tree(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b) {
    if (a == b) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "the folders differ in" << joined_names(differences(a, b));
}

void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The old target goes first so that no stale file survives the copy. Links are copied as
    // links; otherwise their targets' contents would take their place and snapshots of the two
    // trees would differ.
    std::filesystem::remove_all(to);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy(from, to,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::copy_symlinks);
}

// Stricter than whole_folder: the history files keep their times, so this suits checks that
// nothing at all was touched, not comparisons of two separate runs.
std::map<std::string, std::string> names_below(const std::filesystem::path& dir) {
    std::map<std::string, std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = std::filesystem::relative(entry.path(), dir).generic_string();
        if (entry.is_symlink()) {
            names[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            names[name] = "folder";
        } else {
            names[name] = read_file(entry.path());
        }
    }
    return names;
}

std::vector<std::string> list_files(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        // history/ is the program's own record, beside the game's files.
        if (entry.path().filename() != "history") {
            names.push_back(entry.path().filename().string());
        }
    }
    // The directory iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

fs::path campaign_dir() {
    return fs::path(TURN_SOURCE_DIR) / "examples" / "campaign";
}

void copy_campaign(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(campaign_dir())) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), dir / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
}

run_result run_program(const fs::path& dir, const std::string& program) {
    return run_program(dir, program, {});
}

// The words are wrapped in single quotes, so blanks are fine but a quote inside a path or argument
// would end the word early. dir must be absolute, because the shell opens the redirected files
// after its cd. Both files lie in dir while the program runs and are removed before the return.
run_result run_program(const fs::path& dir, const std::string& program,
                       const std::vector<std::string>& args) {
    run_result result;
    const fs::path out_file = dir / ".stdout";
    const fs::path err_file = dir / ".stderr";
    std::string words;
    for (const std::string& arg : args) {
        words += " '" + arg + "'";
    }
    const std::string command = "cd '" + dir.string() + "' && '" + program + "'" + words +
                                " </dev/null >'" + out_file.string() + "' 2>'" + err_file.string() +
                                "'";
    const int raw = std::system(command.c_str());
    // A program killed by a signal reads as 128 plus its number, whether the shell reports it that
    // way or was itself killed: signal 11 gives 139.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    fs::remove(out_file);
    fs::remove(err_file);
    return result;
}

run_result run_with_input(const fs::path& dir, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input) {
    // Input and captures are kept in a folder of their own, so the program finds nothing extra in
    // dir.
    temp_dir outside;
    write_file(outside / "in", input);
    std::string command = "cd '" + dir.string() + "' && '" + program + "'";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    command += " <'" + (outside / "in").string() + "' >'" + (outside / "out").string() + "' 2>'" +
               (outside / "err").string() + "'";
    const int raw = std::system(command.c_str());
    run_result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(outside / "out");
    result.err = read_file(outside / "err");
    return result;
}

int scripted_draws::draw() {
    if (draws_.empty()) {
        ADD_FAILURE() << "the dice were rolled more often than the test scripted";
        // 0 is the draw for a roll of 1 by draw_for's formula, so the run can go on to its end
        // after the failure is noted.
        return 0;
    }
    const int next = draws_.front();
    draws_.pop_front();
    return next;
}

int draw_for(int n, int roll) {
    // The smallest draw r with 1 + floor((n - 1) r / 32767 + 1/2) == roll.
    for (int r = 0; r <= 32767; ++r) {
        // Doubling both sides keeps the half in whole numbers. For a roll of 2 on die(6), r = 3276
        // gives 65527 / 65534 = 0, hence 1; r = 3277 gives 65537 / 65534 = 1, hence 2, and 3277 is
        // returned.
        const long long twice = 2LL * (n - 1) * r + 32767LL; // 2 * ((n-1) r + 32767/2)
        if (1 + twice / (2LL * 32767) == roll) {
            return r;
        }
    }
    ADD_FAILURE() << "no draw gives " << roll << " on die(" << n << ")";
    return 0;
}

namespace {
// The guards alive, innermost last: the_month() is the month of the last.
std::vector<state_guard*>& live_guards() {
    static std::vector<state_guard*> guards;
    return guards;
}
} // namespace

month_state& the_month() {
    if (live_guards().empty()) {
        throw std::logic_error("the_month() without a state_guard");
    }
    return live_guards().back()->month;
}

// The working folder is saved before a test can call enter(). The scripted dice start empty, so a
// test must either fill draws or call set_dice(nullptr) before anything rolls.
state_guard::state_guard() : previous_dir_(fs::current_path()) {
    live_guards().push_back(this);
    set_console(&out, &err);
    set_dice(&draws);
}

// The console and dice are detached before the members they point to are destroyed. The guard is
// looked up rather than popped, so guards need not end in reverse order. A folder that has since
// been deleted cannot be returned to, and that error is ignored.
state_guard::~state_guard() {
    disk::set_batched_sync(true);
    set_console(nullptr, nullptr);
    set_dice(nullptr);
    live_guards().erase(std::find(live_guards().begin(), live_guards().end(), this));
    std::error_code ignored;
    fs::current_path(previous_dir_, ignored);
}

void enter(const fs::path& dir) {
    fs::current_path(dir);
}

std::vector<std::string> traced_run(const std::filesystem::path& dir,
                                    const std::function<int()>& run) {
    std::vector<std::string> trace;
    state_guard guard;
    set_dice(nullptr);
    enter(dir);
    disk::set_trace(&trace);
    // The number is too high for a run to reach, so every call goes through while the trace is
    // taken.
    disk::set_fault(1L << 40, false);
    run();
    // The file layer holds a pointer to the local vector, which must be withdrawn before the
    // function returns.
    disk::set_trace(nullptr);
    disk::set_fault(0, false);
    return trace;
}

console_run undo_here(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    state_guard guard;
    enter(dir);
    console_run run;
    run.status = run_undo(args);
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

std::vector<std::string> traced_undo(const std::filesystem::path& dir) {
    std::vector<std::string> trace;
    state_guard guard;
    enter(dir);
    disk::set_trace(&trace);
    // EXPECT rather than ASSERT, so that a failed undo still reaches the line that detaches the
    // trace.
    EXPECT_EQ(run_undo({}), 0) << guard.err.str();
    disk::set_trace(nullptr);
    return trace;
}

console_run play_month(const fs::path& dir) {
    state_guard guard;
    // The real dice are wanted here; with the guard's empty script each roll would be a test
    // failure.
    set_dice(nullptr);
    enter(dir);
    console_run run;
    run.status = run_turn();
    run.out = guard.out.str();
    run.err = guard.err.str();
    return run;
}

std::string numbered_name(long long n) {
    // Built by appending: "C" + std::to_string(n) trips a false -Wrestrict in GCC 12 at -O3.
    std::string name = "C";
    name += std::to_string(n);
    return name;
}

// Replaces the first word of line n, counted from 1 with blank lines included. The word ends at a
// blank, tab or colon, so of an order of several words only the first changes. If n is past the
// end, the test fails and the file stays as it was.
void edit_value(const std::filesystem::path& file, int n, const std::string& value) {
    std::vector<std::string> lines;
    {
        std::istringstream in(read_file(file));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
    }
    ASSERT_LE(static_cast<std::size_t>(n), lines.size()) << file;
    std::string& line = lines[static_cast<std::size_t>(n - 1)];
    const std::size_t end = line.find_first_of(" \t:");
    const std::string rest = end == std::string::npos ? "" : line.substr(end);
    std::string replaced = value + rest;
    // Keep the comment's column when the value fits.
    if (end != std::string::npos && value.size() < end) {
        // Putting 20 over 500 adds one blank, so the comment stays put. A longer value, 12000 over
        // 500, pushes it two places right.
        replaced = value + std::string(end - value.size(), ' ') + rest;
    } else if (value.size() >= end && !rest.empty() && rest[0] != ' ') {
        // The old value touched its comment, as in 500:Wealth; the added blank keeps the new one
        // apart from it.
        replaced = value + " " + rest;
    }
    line = replaced;
    std::string text;
    for (const std::string& l : lines) {
        text += l + "\n";
    }
    write_file(file, text);
}

char_rec sample_character(const std::string& name) {
    char_rec rec;
    rec.player = "PLAYER_" + name;
    rec.name = name;
    rec.consp = 0;
    rec.week_act = {"DUT", "DUT", "DUT", "DUT"};
    rec.purchase = 0;
    rec.line9 = 0;
    rec.sl = 5;
    rec.regt = "KM";
    rec.rank = "CAPTAIN";
    rec.club = "HUNTERS";
    rec.strength = 6;
    rec.constitution = 5;
    // Exactly strength 6 times constitution 5, the most that the file's own comment allows; a test
    // that lowers either must lower this too.
    rec.endurance = 30;
    rec.line16 = 0;
    rec.line17 = 0;
    rec.expertise = 3.0f;
    rec.allowance = 20;
    rec.wealth = 500;
    rec.mistress = "NONE";
    rec.house = 0;
    rec.mil_post = "NONE";
    rec.civ_post = "NONE";
    rec.mid = 0;
    rec.mid1 = 0;
    rec.mid2 = 0;
    rec.mid3 = 0;
    rec.title = "NONE";
    return rec;
}

std::string character_file(const char_rec& r) {
    std::string text;
    auto line = [&text](const std::string& value, const char* comment) {
        // A value of 24 characters or more still needs a blank before its comment.
        text += strf(value.size() < 24 ? "%-24s%s\n" : "%s %s\n", value.c_str(), comment);
    };
    auto num = [&line](int value, const char* comment) { line(std::to_string(value), comment); };
    line(r.player, ":Player");
    line(r.name, ":Character");
    num(r.consp, ":Conspicious consumption [1/0]");
    line(r.week_act[0], ": week#1 actions");
    line(r.week_act[1], ": week#2 actions");
    line(r.week_act[2], ": week#3 actions");
    line(r.week_act[3], ": week#4 actions");
    num(r.purchase, ":Purchase .. out of pocket etc");
    num(r.line9, ":Line 9");
    num(r.sl, ":Current SL");
    line(r.regt, ":Regiment");
    line(r.rank, ":Rank");
    num(r.strength, ":Strength");
    num(r.constitution, ":Constitution");
    num(r.endurance, ":Current endurance <= strength x constitution");
    num(r.line16, ":Line 16");
    num(r.line17, ":Line 17");
    line(strf("%.2f", static_cast<double>(r.expertise)), ":Current expertise");
    num(r.allowance, ":Allowance");
    num(r.wealth, ":Current wealth");
    line(r.mistress, ":Mistress");
    num(r.house, ":House");
    line(r.mil_post, ":Military post");
    line(r.civ_post, ":Civil post");
    num(r.mid, ":Mention in despatches");
    num(r.mid1, ":MiD's last month");
    num(r.mid2, ":MiD's 2 months ago ");
    num(r.mid3, ":MiD's 3 months ago");
    line(r.club, ":Club");
    line(r.title, ":Title");
    return text;
}

} // namespace test

// Drops a line only if it both starts with NOTE and holds the warning mark; other notes and errors
// stay. Lines are copied with their newlines, and a last line without one is kept as it is.
std::string test::without_warning_notes(const std::string& err) {
    std::string kept;
    std::size_t at = 0;
    while (at < err.size()) {
        const std::size_t end = err.find('\n', at);
        const std::size_t next = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, next - at);
        const bool warning_note =
            line.starts_with("NOTE ") && line.find(": warning: ") != std::string::npos;
        if (!warning_note) {
            kept += line;
        }
        at = next;
    }
    return kept;
}
