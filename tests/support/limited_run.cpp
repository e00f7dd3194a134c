/*
 * Forks a child that sends its output to two files in dir, lowers its own file size limit and then
 * becomes the program, while the parent waits and collects status and output. The limit is set in
 * the child alone, so the test process keeps its own.
 */
#include "support/limited_run.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace test {

run_result run_program_with_file_limit(const fs::path& dir, std::size_t max_bytes,
                                       const std::string& program) {
    run_result result;
    const fs::path out_file = dir / ".stdout";
    const fs::path err_file = dir / ".stderr";
    // Everything the child needs is made before the fork: after it only system calls follow.
    const std::string dir_name = dir.string();
    const std::string out_name = out_file.string();
    const std::string err_name = err_file.string();
    // Soft and hard limit are the same, so an unprivileged program cannot raise it again. It also
    // holds for the two output files.
    const rlimit limit{static_cast<rlim_t>(max_bytes), static_cast<rlim_t>(max_bytes)};

    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "cannot start " << program;
        return result;
    }
    if (child == 0) {
        // The output files are opened before chdir, because a relative dir would no longer lead to
        // them afterwards. A failed step ends the child with 127.
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
            ::dup2(err, 2) < 0 || ::chdir(dir_name.c_str()) != 0) {
            ::_exit(127);
        }
        // Past the limit the kernel sends SIGXFSZ; ignored, the write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the limit and the ignored signal survive exec.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(127);
        }
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int raw = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(child, &raw, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "lost " << program;
            return result;
        }
    }
    // A program ended by signal 9 gives 137, as in a shell.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    // Removed once read, so that dir does not keep the capture files.
    fs::remove(out_file);
    fs::remove(err_file);
    return result;
}

} // namespace test
