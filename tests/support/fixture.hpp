// Shared test helpers: scratch game folders, running the built program, exact draws.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/dice.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"

namespace test {

// Where the tests' scratch folders go: in memory (/dev/shm) when the system has it and TMPDIR
// names no other place. The programs sync every file they write, and on a disk the suite's
// thousands of runs spend most of their time waiting for that.
std::filesystem::path scratch_root();

// A scratch folder removed at the end of the test.
class temp_dir {
  public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

void write_file(const std::filesystem::path& file, const std::string& content);
std::string read_file(const std::filesystem::path& file);
// A text's lines without their line ends (a last line without one counts too), and back: every
// line with a line end.
std::vector<std::string> string_lines(const std::string& text);
std::string joined_lines(const std::vector<std::string>& lines);
// Every file of a folder but history/ with its bytes; a link is shown by its target and any other
// special file by a mark (never opened: a FIFO would wait).
std::map<std::string, std::string> folder_contents(const std::filesystem::path& dir);
// Every file below a folder, history/ included, by its path from there ("history/months.txt"),
// with the times of history/'s two records ("played ...", "written ...", and the fingerprints of
// their end lines, which cover the times) left out, so that two
// folders that played the same months compare equal. A link is shown by its target.
std::map<std::string, std::string> whole_folder(const std::filesystem::path& dir);
// The names whose content differs between two maps of files, leave_out left out (a short message
// when a test fails).
std::vector<std::string> differences(const std::map<std::string, std::string>& a,
                                     const std::map<std::string, std::string>& b,
                                     const std::string& leave_out = {});
// The names, each after a blank (" a b"), for a test's failure message.
std::string joined_names(const std::vector<std::string>& names);
// Two maps of files alike, or the names in which they differ.
testing::AssertionResult same_tree(const std::map<std::string, std::string>& a,
                                   const std::map<std::string, std::string>& b);
// A copy of a whole folder (history/ and all, links copied as links) in place of `to`.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);
// Every name below a folder, links never followed: a file's bytes, "folder", or "link to" and
// its target.
std::map<std::string, std::string> names_below(const std::filesystem::path& dir);
// The names of the files in a folder, sorted.
std::vector<std::string> list_files(const std::filesystem::path& dir);
// Copies every file of the example campaign into dir.
void copy_campaign(const std::filesystem::path& dir);
std::filesystem::path campaign_dir();

struct run_result {
    int status = 0; // the exit status as the shell sees it (0..255)
    std::string out;
    std::string err;
};

// Runs the built turn program in dir with empty standard input.
run_result run_program(const std::filesystem::path& dir, const std::string& program = TURN_EXE);

// Standard error without the NOTE lines of turn-check's warnings that turn shows before a month
// ("NOTE char3.tqf:7: warning: ..."): what a month says besides them.
std::string without_warning_notes(const std::string& err);
// The same with arguments, each passed as one word.
run_result run_program(const std::filesystem::path& dir, const std::string& program,
                       const std::vector<std::string>& args);

// Runs a built program in dir with the arguments and `input` as its standard input; its input
// and output are kept outside the folder, so that the folder can be compared byte for byte.
run_result run_with_input(const std::filesystem::path& dir, const std::string& program,
                          const std::vector<std::string>& args, const std::string& input);

// Exact draws for the dice; running out of draws fails the test.
class scripted_draws final : public draw_source {
  public:
    scripted_draws() = default;
    explicit scripted_draws(std::initializer_list<int> draws) : draws_(draws) {}
    void seed(std::uint32_t) override {}
    int draw() override;
    void push(int draw) { draws_.push_back(draw); }
    std::size_t left() const { return draws_.size(); }

  private:
    std::deque<int> draws_;
};

// The first draw that gives each result of die(n).
int draw_for(int n, int roll);

// A month of the test's own, the console routed to strings and the dice to a script; undoes it
// all (and the working folder) at the end of the test.
class state_guard {
  public:
    state_guard();
    ~state_guard();
    state_guard(const state_guard&) = delete;
    state_guard& operator=(const state_guard&) = delete;
    std::ostringstream out;
    std::ostringstream err;
    scripted_draws draws;
    month_state month;

  private:
    std::filesystem::path previous_dir_;
};

// The month of the innermost state_guard alive, for the helpers that set a test's characters up;
// a test without one has no month to play.
month_state& the_month();

// Changes the working folder for the rest of the test (restored by state_guard).
void enter(const std::filesystem::path& dir);

// What a program run in this process returned (negative statuses included) and printed.
struct console_run {
    int status = 0;
    std::string out;
    std::string err;
};

// The calls, each as "op name", of one run in this process in dir of `run` (a program's run,
// returning its status, with the month's own seeded dice); none is made to fail.
std::vector<std::string> traced_run(const std::filesystem::path& dir,
                                    const std::function<int()>& run);

// turn-undo run in this process in dir with these arguments, its console kept.
console_run undo_here(const std::filesystem::path& dir, const std::vector<std::string>& args = {});
// The calls, as the file layer counts them, of a turn-undo in this process that runs to its end.
std::vector<std::string> traced_undo(const std::filesystem::path& dir);

// Plays the month of dir in this process with run_turn() and the month's own seeded dice; the
// run state and the working folder are restored afterwards.
console_run play_month(const std::filesystem::path& dir);

// Replaces the value at the start of line n (1-based) of a file, keeping its comment, as the
// game master does in his editor.
void edit_value(const std::filesystem::path& file, int n, const std::string& value);

// A plausible character record: KM captain, club HUNTERS, no mistress, posts or title.
char_rec sample_character(const std::string& name);

// "C<n>": the name the table-driven tests give their n-th character.
std::string numbered_name(long long n);

// The text of a character file holding rec, each value line with a comment.
std::string character_file(const char_rec& rec);

} // namespace test
