// turn-undo: takes back the last month played in the current folder.
#include <iostream>
#include <string>
#include <vector>

#include "base/exit_status.hpp"
#include "base/program_info.hpp"
#include "history/undo.hpp"
#include "settings/settings.hpp"

namespace {
const char* const usage =
    "usage: turn-undo [--dry-run]\n"
    "Takes back the last month played in the current folder: every file outside\n"
    "history/ becomes byte for byte what it was before that month was played\n"
    "(CTRL.TQF is left as it is). Run it again to take back the month before.\n"
    "It refuses, changing nothing, when a file the month wrote has changed since.\n"
    "  -n, --dry-run  list what it would do and change nothing\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n";
} // namespace

int main(int argc, char** argv) {
    // Questions such as --help are answered before the settings are read, so they work even when
    // campaign.toml is malformed. The settings check in turn comes before run_undo, so a refusal
    // leaves the month untouched.
    if (answer_info_request(argc, argv, "turn-undo", usage)) {
        return exit_ok;
    }
    if (settings::refuse_malformed()) {
        return exit_undo_refused;
    }
    // Skips the program name. With an argc of 0 there is none, and starting at argv + 1 would put
    // the start of the range past its end.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = run_undo(args);
    std::cout.flush();
    return status;
}
