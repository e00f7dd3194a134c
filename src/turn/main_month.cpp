// turn-month: sets CTRL.TQF to the month after the last one played in the current folder.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "settings/settings.hpp"
#include "turn/month_run.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-month", month_usage)) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_month_refused;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_month(args);
    std::cout.flush();
    return status;
}
