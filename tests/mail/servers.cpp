/*
 * Runs the servers that the mail tests talk to, and makes the ports, certificate and maildirs they
 * need. A server object takes a free port, starts its program with the output going to a log, and
 * returns from its constructor once the port answers or the start has failed; its destructor ends
 * the program and waits for it. A failed start is reported as a test failure, not thrown.
 * make_certificate has to run before an smtp_server or imap_server is made on the same folder,
 * since both name its cert.pem and key.pem.
 */
#include "mail/servers.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/fixture.hpp"

extern char** environ;

namespace fs = std::filesystem;

namespace test {

namespace {

const char* const python = "/usr/bin/python3"; // the system's, which has aiosmtpd
const char* const dovecot = "/usr/sbin/dovecot";

// Starts a program without a shell and returns its process id, or -1 if it could not be started.
// args[0] must be a full path, as posix_spawn does not search PATH. A negative input gives the
// program an empty standard input; otherwise the caller still has to close its own copy of the
// descriptor.
pid_t spawn(const std::vector<std::string>& args, int input, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0) {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Errors go to the same file as the output; this must come after the file is opened as
    // descriptor 1.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    // posix_spawn wants pointers to writable characters, so they point into these copies, which
    // must neither move nor change in number until the call is done. The list ends with a null
    // pointer.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

// Starts again when a signal interrupts the wait. The result is the raw wait status, which is 0
// only if the program ended by itself with exit code 0.
int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Tries a real connection and closes it at once, so the server sees a short visit without any
// data.
bool listening(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return up;
}

// Tries up to 200 times with 50 ms between, about 10 seconds in all, before giving up.
bool wait_listening(int port, pid_t pid) {
    for (int k = 0; k < 200; ++k) {
        if (listening(port)) {
            return true;
        }
        int status = 0;
        // A program that has already ended will never listen, so there is no point in waiting out
        // the time.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Gives full paths, sorted, and an empty list for a folder that is not there yet, so callers need
// not wait for the first message to make it.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir)) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Each missing package is added with a space before it, so the text can follow the word "missing"
// directly; an empty result means that all are there.
std::string missing_mail_tools() {
    std::string missing;
    // The import is tried only if the interpreter exists, as || stops at the first condition that
    // holds.
    if (access(python, X_OK) != 0 ||
        std::system("/usr/bin/python3 -c 'import aiosmtpd' >/dev/null 2>&1") != 0) {
        missing += " python3-aiosmtpd";
    }
    if (access(dovecot, X_OK) != 0) {
        missing += " dovecot-imapd";
    }
    if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
        missing += " openssl";
    }
    return missing;
}

int free_port() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in the address is still 0, which asks the system to choose a free one; getsockname
    // then tells which. The socket is closed again so that a server can take the port.
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    close(s);
    return ntohs(address.sin_port);
}

void make_certificate(const fs::path& dir) {
    const pid_t pid =
        spawn({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
               (dir / "key.pem").string(), "-out", (dir / "cert.pem").string(), "-days", "2",
               "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"},
              -1, dir / "openssl.log");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(wait_for(pid), 0) << read_file(dir / "openssl.log");
}

void make_maildir(const fs::path& dir) {
    for (const char* sub : {"new", "cur", "tmp"}) {
        fs::create_directories(dir / sub);
    }
}

// The message is written in tmp/ and then renamed into new/, so a reader of new/ never finds half
// a message. make_maildir or the like must have made both folders.
void deliver(const fs::path& maildir, const std::string& name, const std::string& bytes) {
    write_file(maildir / "tmp" / name, bytes);
    fs::rename(maildir / "tmp" / name, maildir / "new" / name);
}

std::vector<std::string> maildir_messages(const fs::path& maildir) {
    std::vector<std::string> all = files_in(maildir / "new");
    for (const std::string& name : files_in(maildir / "cur")) {
        all.push_back(name);
    }
    // Those in new/ come first, then those in cur/; each part is sorted by itself, not the whole.
    return all;
}

python_helper::python_helper(const std::vector<std::string>& args, int port, const fs::path& log,
                             const char* what) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    // The child must not inherit the writing end: if it held a copy, its standard input would
    // never come to an end. This way it ends when the test closes it or when the test program
    // itself dies.
    fcntl(pipe_ends[1], F_SETFD, FD_CLOEXEC);
    pid_ = spawn(args, pipe_ends[0], log);
    // The child has its own copy of the reading end as standard input, so this one is no longer
    // needed.
    close(pipe_ends[0]);
    input_ = pipe_ends[1];
    if (pid_ <= 0 || !wait_listening(port, pid_)) {
        ADD_FAILURE() << what << " did not start: " << read_file(log);
    }
}

python_helper::~python_helper() {
    if (input_ >= 0) {
        close(input_);
    }
    // The check matters beyond tidiness: kill with -1, the value of a failed start, would signal
    // every process it may. Waiting afterwards leaves no dead child behind and frees the port for
    // others.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait_for(pid_);
    }
}

// Members are initialised in the order the class declares them, so maildir_ and port_ must stand
// before helper_, whose arguments use both.
smtp_server::smtp_server(const fs::path& dir, const std::string& mode)
    : maildir_(dir / "smtp-received"), port_(free_port()),
      helper_({python, TURN_MAIL_SMTP_SERVER, "--port", std::to_string(port_), "--cert",
               (dir / "cert.pem").string(), "--key", (dir / "key.pem").string(), "--maildir",
               maildir_.string(), "--user", user, "--password", password, "--mode", mode},
              port_, dir / "smtp.log", "the SMTP server") {}

std::vector<std::string> smtp_server::received() const {
    std::vector<std::string> messages;
    for (const std::string& file : files_in(maildir_ / "new")) {
        messages.push_back(read_file(file));
    }
    return messages;
}

cut_proxy::cut_proxy(const fs::path& dir, int target, long limit)
    : port_(free_port()),
      helper_({python, TURN_MAIL_CUT_PROXY, "--port", std::to_string(port_), "--target",
               std::to_string(target), "--limit", std::to_string(limit)},
              port_, dir / "proxy.log", "the proxy") {}

void smtp_server::clear() const {
    for (const std::string& file : files_in(maildir_ / "new")) {
        fs::remove(file);
    }
}

imap_server::imap_server(const fs::path& dir) : dir_(dir / "dovecot"), maildir_(dir_ / "mail") {
    port_ = free_port();
    fs::create_directories(dir_ / "run");
    make_maildir(maildir_);
    // Dovecot never reads mail as root: the mailbox belongs to nobody.
    const passwd* nobody = getpwnam("nobody");
    const unsigned uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const unsigned gid = nobody != nullptr ? nobody->pw_gid : 65534;
    // One line serves as both password and user database: name, password kept as plain text, uid,
    // gid and, after an empty field, the home folder.
    write_file(dir_ / "passwd", std::string(user) + ":{PLAIN}" + password + ":" +
                                    std::to_string(uid) + ":" + std::to_string(gid) +
                                    "::" + dir_.string() + "::\n");
    const std::string d = dir_.string();
    // Plain text logins are disabled and TLS is required, so a client has to switch to TLS on the
    // plain IMAP port before it logs in. Port 0 turns off the separate imaps listener.
    write_file(dir_ / "dovecot.conf",
               "protocols = imap\nlisten = 127.0.0.1\nbase_dir = " + d + "/run\nstate_dir = " + d +
                   "/run\nlog_path = " + d + "/log\nssl = required\nssl_cert = <" +
                   (dir / "cert.pem").string() + "\nssl_key = <" + (dir / "key.pem").string() +
                   "\ndisable_plaintext_auth = yes\nauth_mechanisms = plain login\n"
                   "first_valid_uid = 1\nmail_location = maildir:" +
                   maildir_.string() + "\npassdb {\n  driver = passwd-file\n  args = " + d +
                   "/passwd\n}\nuserdb {\n  driver = passwd-file\n  args = " + d +
                   "/passwd\n}\nservice imap-login {\n  chroot =\n  inet_listener imap {\n"
                   "    address = 127.0.0.1\n    port = " +
                   std::to_string(port_) +
                   "\n  }\n  inet_listener imaps {\n    port = 0\n  }\n}\n"
                   "service anvil {\n  chroot =\n}\ndefault_login_user = dovenull\n"
                   "default_internal_user = dovecot\n");
    std::error_code ignored;
    // The mailbox is read under another user, who must be able to pass through each folder on the
    // way to it.
    for (const fs::path& p : {dir, dir_, maildir_}) {
        fs::permissions(p,
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                        ignored);
    }
    const std::string own = std::to_string(uid) + ":" + std::to_string(gid);
    const pid_t chown = spawn({"/bin/chown", "-R", own, maildir_.string()}, -1, dir_ / "chown.log");
    // The change of owner must be finished before Dovecot starts and opens the mailbox.
    wait_for(chown);
    // With -F Dovecot stays in the foreground, so pid_ is the server itself and the signal in the
    // destructor reaches it.
    pid_ = spawn({dovecot, "-F", "-c", (dir_ / "dovecot.conf").string()}, -1, dir_ / "out.log");
    if (pid_ <= 0 || !wait_listening(port_, pid_)) {
        // Two logs are shown, as what Dovecot prints on starting goes to out.log and what it logs
        // itself goes to the log_path of its settings.
        ADD_FAILURE() << "Dovecot did not start: " << read_file(dir_ / "out.log")
                      << read_file(dir_ / "log");
    }
}

imap_server::~imap_server() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait_for(pid_);
    }
}

void imap_server::deliver(const std::string& name, const std::string& bytes) const {
    // The change of owner in the constructor covered only what was there then; a message delivered
    // later belongs to the test's user until it is handed over below.
    test::deliver(maildir_, name, bytes);
    const passwd* nobody = getpwnam("nobody");
    if (nobody != nullptr) {
        chown((maildir_ / "new" / name).c_str(), nobody->pw_uid, nobody->pw_gid);
    }
}

} // namespace test
