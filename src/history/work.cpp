#include "history/work.hpp"

#include <ctime>

#include "base/console.hpp"

namespace history_work {

[[noreturn]] void stop(const std::string& text) {
    complain(text);
    stop_run(-1);
}

std::string now_text() {
    const std::time_t now = std::time(nullptr);
    char text[32] = "unknown";
    if (const std::tm* utc = std::gmtime(&now)) {
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    }
    return text;
}

// What stands at a name; false, with the reason, when the look-up itself failed.
bool look(const std::string& name, disk::kind& k, std::string& why) {
    k = disk::kind_of(name);
    if (k == disk::kind::unknown) {
        why = "cannot look at " + name + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool read_all(const std::string& name, std::string& bytes, std::string& why) {
    if (!disk::read_bytes(name, bytes)) {
        why = "cannot read " + name + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool failed(const std::string& what, std::string& why) {
    why = what + ": " + disk::last_error();
    return false;
}

bool unproven(const std::string& what, std::string& why) {
    why = what;
    return false;
}

// Whether a file holds the bytes of another (read failures are reasons, not answers).
bool holds(const std::string& name, const std::string& copy, bool& same, std::string& why) {
    std::string a;
    std::string b;
    if (!read_all(name, a, why) || !read_all(copy, b, why)) {
        return false;
    }
    same = a == b;
    return true;
}

} // namespace history_work
