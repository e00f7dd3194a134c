// The [mail] table of campaign.toml: where the players' mail comes in, how the answers go out,
// and the limits on what a stranger's mail may cost. The passwords of the mailbox and of the SMTP
// server are never here: they come from the environment or from a file only its owner can read.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace mail {

struct mail_settings {
    bool present = false;  // campaign.toml has a [mail] table
    std::string campaign;  // [campaign] name, for the subjects
    std::string from;      // the game master's sender address
    std::string from_name; // [game_master] name, shown with it
    std::string maildir;   // the incoming Maildir
    std::string imap;      // or an IMAP mailbox: imaps://host/INBOX
    std::string imap_user;
    std::string imap_password_file;
    std::string send_with = "smtp"; // "smtp" or "sendmail"
    std::string smtp;               // smtp://host:587
    std::string smtp_user;
    std::string smtp_password_file;
    bool plain_smtp = false;    // plain SMTP allowed, to a local host only
    bool attach_sheets = false; // the month's letter carries his sheets as text attachments
    std::string ca_file;        // certificates to trust besides the system's
    std::string sendmail = "/usr/sbin/sendmail";
    std::string deadline;              // words for the reminders: "the 25th of each month"
    long reminder_hours = 72;          // at most one reminder a month per player in this many hours
    long replies_per_hour = 5;         // answers to one address in an hour
    long wrong_passwords_per_hour = 5; // per character; then his letters wait an hour
    std::size_t message_limit = 262144; // bytes of a message
    std::size_t part_limit = 65536;     // bytes of a decoded text part
    long parts_limit = 32;
    long depth_limit = 8;
};

struct settings_problem {
    int line = 0;
    std::string what;
};

// Reads campaign.toml of the current folder; problems name their line.
mail_settings read_mail_settings(std::vector<settings_problem>& problems);

// The password of "smtp" or "imap": the environment's TURN_MAIL_SMTP_PASSWORD (or ..._IMAP_...),
// else the file the settings name, which must be a regular file that only its owner can read.
// False, with the reason, when neither gives one.
bool server_password(const mail_settings& s, const std::string& which, std::string& password,
                     std::string& why);

// Our X-Loop value: mail that carries it is our own coming back.
std::string loop_mark(const mail_settings& s);

// Whether the URL's host is this machine (127.0.0.1, ::1, localhost).
bool local_host(const std::string& url);

} // namespace mail
