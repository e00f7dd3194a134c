/*
 * Scans the arguments in order and answers the first help or version request itself; the version
 * is fixed at compile time through TURN_VERSION, with a fallback when the build does not define
 * it.
 */
#include "base/program_info.hpp"

#include <iostream>
#include <string>

#ifndef TURN_VERSION
#define TURN_VERSION "unknown"
#endif

std::string_view program_version() {
    return TURN_VERSION;
}

bool answer_info_request(int argc, const char* const* argv, std::string_view program,
                         std::string_view usage) {
    for (int k = 1; k < argc; ++k) {
        // A null argument becomes an empty text, which matches neither request.
        const std::string_view arg = argv[k] == nullptr ? std::string_view{} : argv[k];
        if (arg == "--help" || arg == "-h") {
            std::cout << usage;
            if (!usage.empty() && usage.back() != '\n') {
                std::cout << '\n';
            }
            std::cout.flush();
            return true;
        }
        if (arg == "--version") {
            std::cout << program << ' ' << program_version() << '\n';
            std::cout.flush();
            return true;
        }
    }
    return false;
}
