/*
 * Runs the programs' entry functions in forked children of the test, so that an injected fault, a
 * changed working folder or an early end stays in the child. A runner flushes, forks, puts up a
 * state_guard, enters the folder, arms the fault, runs, disarms it and leaves through _Exit. The
 * parent learns the result from the exit status and, where text or a count is wanted, from a file
 * the child wrote.
 */
#include "support/child_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "base/dice.hpp"
#include "cast/cast_run.hpp"
#include "check/check_run.hpp"
#include "data/disk.hpp"
#include "history/undo.hpp"
#include "orders/orders_run.hpp"
#include "settings/settings.hpp"
#include "support/fixture.hpp"
#include "turn/month_run.hpp"
#include "turn/run.hpp"

namespace fs = std::filesystem;

namespace test {

namespace {

int wait_for(pid_t pid) {
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    // A child killed by a signal has no exit status and gives -1, which cannot be mistaken for a
    // real status of 0..255.
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

} // namespace

child_run run_in_child(const fs::path& dir, const std::function<int()>& run, long fault_at,
                       bool crash, const std::string& lookup_fault) {
    // The captures lie beside dir, not in it, so a later comparison of the folder does not see
    // them: /a/b gives /a/b.out. Pass an absolute dir, since the child opens these names after
    // changing folder.
    const fs::path out_file = dir.parent_path() / (dir.filename().string() + ".out");
    const fs::path err_file = dir.parent_path() / (dir.filename().string() + ".err");
    fs::remove(out_file);
    fs::remove(err_file);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        {
            state_guard guard;
            // The guard has just installed its own scripted dice, with nothing scripted; this
            // takes them away before the run can draw.
            set_dice(nullptr);
            enter(dir);
            disk::set_fault(fault_at, crash);
            disk::set_lookup_fault(lookup_fault);
            status = run();
            disk::set_lookup_fault({});
            disk::set_fault(0, false);
            // Reached only when run returns. A child ended by the fault leaves no captures, and
            // the parent then reports empty texts.
            write_file(out_file, guard.out.str());
            write_file(err_file, guard.err.str());
        }
        // _Exit skips static destructors and exit handlers, which belong to the parent test. It
        // skips local destructors too, hence the inner block around the guard. The mask keeps the
        // low byte: 256 becomes 0, -1 becomes 255.
        std::_Exit(status & 0xff);
    }
    child_run result;
    result.status = wait_for(pid);
    if (fs::exists(out_file)) {
        result.out = read_file(out_file);
        result.err = read_file(err_file);
        fs::remove(out_file);
        fs::remove(err_file);
    }
    return result;
}

child_run turn_in_child(const fs::path& dir, long fault_at, bool crash,
                        const std::string& lookup_fault) {
    return run_in_child(
        dir, [] { return run_turn(); }, fault_at, crash, lookup_fault);
}

int undo_in_child(const fs::path& dir, long fault_at, bool crash, const fs::path& err_file) {
    // Without this, a child ended by the fault would leave an earlier run's text to pass for its
    // own.
    if (!err_file.empty()) {
        fs::remove(err_file);
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        {
            state_guard guard;
            enter(dir);
            disk::set_fault(fault_at, crash);
            status = run_undo({});
            disk::set_fault(0, false);
            if (!err_file.empty()) {
                write_file(err_file, guard.err.str());
            }
        }
        std::_Exit(status & 0xff);
    }
    return wait_for(pid);
}

int cast_in_child(const fs::path& dir, const std::vector<std::string>& args, long fault_at,
                  bool crash) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        int status = 0;
        {
            state_guard guard;
            enter(dir);
            disk::set_fault(fault_at, crash);
            status = run_cast(args);
            disk::set_fault(0, false);
        }
        std::_Exit(status & 0xff);
    }
    return wait_for(pid);
}

child_run program_in_child(const fs::path& dir, const std::function<int()>& run, long fault_at,
                           bool crash, const std::string& lookup_fault) {
    // As the programs' mains: a malformed settings file is refused first.
    return run_in_child(
        dir, [&run] { return settings::refuse_malformed() ? 1 : run(); }, fault_at, crash,
        lookup_fault);
}

child_run check_in_child(const fs::path& dir, const std::vector<std::string>& args, long fault_at,
                         bool crash, const std::string& lookup_fault) {
    return program_in_child(
        dir, [&] { return run_check(args); }, fault_at, crash, lookup_fault);
}

child_run month_in_child(const fs::path& dir, const std::vector<std::string>& args, long fault_at,
                         bool crash, const std::string& lookup_fault) {
    return program_in_child(
        dir, [&] { return run_month(args); }, fault_at, crash, lookup_fault);
}

child_run orders_in_child(const fs::path& dir, const std::vector<std::string>& args,
                          const std::string& letter, long fault_at, bool crash,
                          const std::string& lookup_fault) {
    return program_in_child(
        dir,
        [&] {
            std::istringstream in(letter);
            return run_orders(args, in);
        },
        fault_at, crash, lookup_fault);
}

long calls_of(const fs::path& dir, const std::function<int()>& run) {
    const fs::path count_file = dir.parent_path() / (dir.filename().string() + ".calls");
    fs::remove(count_file);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        {
            state_guard guard;
            set_dice(nullptr);
            enter(dir);
            // A call number of about 1.1 trillion, too high for a run to reach, so nothing fails.
            // It is set before the settings check so that the count spans the same work as
            // program_in_child.
            disk::set_fault(1L << 40, false);
            if (!settings::refuse_malformed()) {
                run();
            }
            const long calls = disk::calls_counted();
            disk::set_fault(0, false);
            write_file(count_file, std::to_string(calls));
        }
        std::_Exit(0);
    }
    wait_for(pid);
    // No count file means that the child ended early; the answer is then 0.
    const long calls = fs::exists(count_file) ? std::stol(read_file(count_file)) : 0;
    fs::remove(count_file);
    return calls;
}

} // namespace test
