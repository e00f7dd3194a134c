// Running the built program as on a disk that fills up: every file it writes is limited in size.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "support/fixture.hpp"

namespace test {

// Runs the program in dir like run_program, but no file may grow past max_bytes: a write
// beyond it fails (as on a full disk) instead of ending the process.
run_result run_program_with_file_limit(const std::filesystem::path& dir, std::size_t max_bytes,
                                       const std::string& program = TURN_EXE);

} // namespace test
