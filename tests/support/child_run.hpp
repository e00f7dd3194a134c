// The programs run in a forked child of the test, with one file-system call made to fail or to
// end the process there: the child's console, dice and file layer are its own, so every run
// starts as a fresh process does.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct child_run {
    int status = -1; // as the shell sees it (0..255), -1 when the child did not exit
    std::string out;
    std::string err;
};

// Runs `run` (returning the exit status) in a forked child in dir, its console kept, with call
// `fault_at` failed, or the process ended there when `crash` is set (0: no fault), or the
// look-ups of `lookup_fault` failing.
child_run run_in_child(const std::filesystem::path& dir, const std::function<int()>& run,
                       long fault_at, bool crash, const std::string& lookup_fault = {});

// Plays the month of dir (turn) with call `fault_at` failed, or the process ended there when
// `crash` is set (0: no fault), or every look-up of `lookup_fault` failing.
child_run turn_in_child(const std::filesystem::path& dir, long fault_at, bool crash,
                        const std::string& lookup_fault = {});

// turn-undo the same way; its standard error goes to err_file when one is given.
int undo_in_child(const std::filesystem::path& dir, long fault_at, bool crash,
                  const std::filesystem::path& err_file = {});

// turn-cast with these arguments the same way.
int cast_in_child(const std::filesystem::path& dir, const std::vector<std::string>& args,
                  long fault_at, bool crash);

// Any program's run (its main's work: the settings refused when malformed, then the run) the
// same way, with its console kept: `run` returns the exit status.
child_run program_in_child(const std::filesystem::path& dir, const std::function<int()>& run,
                           long fault_at, bool crash, const std::string& lookup_fault = {});

// turn-check, turn-month and turn-orders (the letter on its standard input) with these
// arguments the same way.
child_run check_in_child(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         long fault_at, bool crash, const std::string& lookup_fault = {});
child_run month_in_child(const std::filesystem::path& dir, const std::vector<std::string>& args,
                         long fault_at, bool crash, const std::string& lookup_fault = {});
child_run orders_in_child(const std::filesystem::path& dir, const std::vector<std::string>& args,
                          const std::string& letter, long fault_at, bool crash,
                          const std::string& lookup_fault = {});

// The calls a program's run makes when nothing fails (counted in a child as above).
long calls_of(const std::filesystem::path& dir, const std::function<int()>& run);

} // namespace test
