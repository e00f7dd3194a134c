// turn-report: makes again the letters of a kept month (every kept month without an argument)
// and the campaign page, from history/ alone.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "settings/settings.hpp"
#include "turn/report_run.hpp"

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn-report", report_usage)) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_report_failed;
    }
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_report(args);
    std::cout.flush();
    return status;
}
