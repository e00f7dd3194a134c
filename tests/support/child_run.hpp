// The programs run in a forked child of the test, with one file-system call made to fail or to
// end the process there: the child's globals are its own, so every run starts as a fresh
// process does.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct child_run {
    int status = -1; // as the shell sees it (0..255), -1 when the child did not exit
    std::string out;
    std::string err;
};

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

} // namespace test
