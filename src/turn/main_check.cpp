// turn-check: checks the month's files in the current folder as turn would, changing nothing.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "check/check_run.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-check", check_usage())) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_check_errors;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_check(args);
    std::cout.flush();
    return status;
}
