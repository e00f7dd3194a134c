/*
 * Reports failures either by ending the run or as false with a reason for the caller, and supplies
 * UTC time text.
 */
#include "history/work.hpp"

#include <ctime>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "history/proof.hpp"

namespace history_work {

[[noreturn]] void stop(const std::string& text) {
    complain(text);
    stop_run(exit_stop);
}

std::string now_text() {
    const std::time_t now = std::time(nullptr);
    // Stays "unknown" when gmtime gives null; a full stamp takes 23 characters and its terminator.
    char text[32] = "unknown";
    if (const std::tm* utc = std::gmtime(&now)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    }
    return text;
}

bool look(const std::string& name, disk::kind& k, std::string& why) {
    try {
        k = proof::kind_at(name, proof::commit_voice);
        return true;
    } catch (const proof::cannot_prove& unproven) {
        // The throw came before the assignment, so k keeps its old value.
        why = unproven.why;
        return false;
    }
}

bool failed(const std::string& what, std::string& why) {
    why = what + ": " + disk::last_error();
    return false;
}

} // namespace history_work
