// turn: processes one game month in the current folder. Arguments are ignored, but for the
// questions every program answers (--help, -h, --version).
#include <cstdio>
#include <iostream>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "settings/settings.hpp"
#include "turn/run.hpp"

namespace {
const char* const usage = "usage: turn\n"
                          "Processes one game month in the current folder: reads CTRL.TQF, "
                          "ladies.tqf\n"
                          "and the character files, writes the month's sheets and next month's "
                          "files.\n"
                          "Check the folder first with turn-check. Other arguments are ignored.\n"
                          "  -h, --help  show this text and exit\n"
                          "  --version   show the version and exit\n";
} // namespace

int main(int argc, char** argv) {
    if (answer_info_request(argc, argv, "turn", usage)) {
        return exit_ok;
    }
    // A malformed settings file stops the run before anything is read or written.
    const int status = settings::refuse_malformed() ? exit_stop : run_turn();
    std::cout.flush();
    if (status == exit_ok) {
        // Wait for a key, as on a console; at the end of input this returns at once.
        std::getchar();
    } else if (on_own_console()) {
        // A window opened for this run alone closes with it: keep the stop readable.
        complain("NOTE press Enter to close this window");
        std::getchar();
    }
    return status;
}
