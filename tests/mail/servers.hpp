// The real mail servers of turn-mail's tests, started on 127.0.0.1 with free ports and a
// self-signed certificate made for the test, and stopped at its end: aiosmtpd (STARTTLS and
// login, writing what it takes to a Maildir) and Dovecot in the foreground (a passwd-file and a
// Maildir).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// What is missing to run the servers ("" when all is there), for a clear GTEST_SKIP.
std::string missing_mail_tools();

// A port no one listens on now.
int free_port();

// cert.pem and key.pem for 127.0.0.1 in dir.
void make_certificate(const std::filesystem::path& dir);

// A fresh Maildir (new/, cur/, tmp/).
void make_maildir(const std::filesystem::path& dir);
// A message file dropped into new/ as a delivery agent would.
void deliver(const std::filesystem::path& maildir, const std::string& name,
             const std::string& bytes);
// The files of new/ and cur/ together.
std::vector<std::string> maildir_messages(const std::filesystem::path& maildir);

// A Python helper of the tests listening on `port`: started, waited for until it listens (a test
// failure names `what` otherwise), and ended when this goes. Its standard input stays open
// while it runs, so it ends with the test even when the test is killed.
class python_helper {
  public:
    python_helper(const std::vector<std::string>& args, int port, const std::filesystem::path& log,
                  const char* what);
    ~python_helper();
    python_helper(const python_helper&) = delete;
    python_helper& operator=(const python_helper&) = delete;

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

class smtp_server {
  public:
    // mode: "ok", "tempfail", "refuse=ADDRESS", "cut" (see smtp_server.py).
    smtp_server(const std::filesystem::path& dir, const std::string& mode = "ok");
    smtp_server(const smtp_server&) = delete;
    smtp_server& operator=(const smtp_server&) = delete;
    int port() const { return port_; }
    // Every message it took, in the order it took them.
    std::vector<std::string> received() const;
    // Forgets them (between the runs of a sweep, when no message is on its way).
    void clear() const;
    static constexpr const char* user = "gm";
    static constexpr const char* password = "smtp-secret";

  private:
    std::filesystem::path maildir_;
    int port_ = 0;
    python_helper helper_; // after the port it listens on
};

// A proxy to a server on this machine that drops each connection once the server sent more than
// `limit` bytes through it.
class cut_proxy {
  public:
    cut_proxy(const std::filesystem::path& dir, int target, long limit);
    cut_proxy(const cut_proxy&) = delete;
    cut_proxy& operator=(const cut_proxy&) = delete;
    int port() const { return port_; }

  private:
    int port_ = 0;
    python_helper helper_; // after the port it listens on
};

class imap_server {
  public:
    explicit imap_server(const std::filesystem::path& dir);
    ~imap_server();
    imap_server(const imap_server&) = delete;
    imap_server& operator=(const imap_server&) = delete;
    int port() const { return port_; }
    const std::filesystem::path& maildir() const { return maildir_; }
    // Puts a message into the mailbox, owned by the mail user.
    void deliver(const std::string& name, const std::string& bytes) const;
    static constexpr const char* user = "gm";
    static constexpr const char* password = "imap-secret";

  private:
    std::filesystem::path dir_;
    std::filesystem::path maildir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

} // namespace test
