// The answers every program of the project gives to --help, -h and --version.
#pragma once

#include <string_view>

// The version of the programs, as the build names it.
std::string_view program_version();

// When an argument asks for help (--help, -h) or the version (--version), prints the usage or
// "<program> <version>" on standard output and returns true: the main then exits 0, reading and
// writing nothing else. Otherwise returns false and prints nothing; other arguments are left to
// the main. The first such argument decides.
bool answer_info_request(int argc, const char* const* argv, std::string_view program,
                         std::string_view usage);
