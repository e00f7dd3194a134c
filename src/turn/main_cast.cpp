// turn-cast: retires, adds and lists the characters of the current folder between months.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "cast/cast_run.hpp"
#include "settings/settings.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-cast", cast_usage())) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_cast_refused;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_cast(args);
    std::cout.flush();
    return status;
}
