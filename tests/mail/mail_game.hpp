// A game folder played by mail in a test: the example campaign, a roster of players with their
// passwords, a Maildir for the incoming mail and campaign.toml's [mail] table.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/fixture.hpp"

namespace test {

struct mail_game {
    temp_dir dir; // the test's own folder: game/, mailbox/, the servers' files
    std::filesystem::path game;
    std::filesystem::path mailbox;
    std::map<int, std::string> passwords; // character -> his password
    std::map<int, std::string> addresses; // character -> his address

    // Characters 1..players get the address playerN@example.org and a password; `mail` is the
    // rest of the [mail] table (smtp and the like).
    mail_game(int players, const std::string& mail);
    void write_settings(const std::string& mail) const;
    std::string settings_head() const;
};

// turn-mail run in the folder with its SMTP and IMAP passwords in the environment.
run_result mail_run(const std::filesystem::path& game, const std::vector<std::string>& args = {},
                    const std::string& smtp_password = "smtp-secret",
                    const std::string& imap_password = "imap-secret");

// turn-mail in a child process in `game`, ended at file-layer call `at` (0: none); the calls it
// counted go to the file `calls` when it ends by itself, its standard error beside it (".err").
int mail_in_child(const std::filesystem::path& game, long at, const std::filesystem::path& calls);

// A message as a player's mail program writes it; `head` adds header lines ("Name: value\r\n").
std::string letter_mail(const std::string& from, const std::string& id, const std::string& date,
                        const std::string& body, const std::string& head = {});

// One received message taken apart (GMime), its text part decoded with LF line ends.
struct got_mail {
    std::string envelope_to; // X-Test-Rcpt-To: the envelope's recipients, by commas
    std::string to;
    std::string subject;
    std::string message_id;
    std::string in_reply_to;
    std::string references;
    std::string x_loop;
    std::string auto_submitted;
    std::string body;
    std::vector<std::pair<std::string, std::string>> attachments; // name, decoded bytes
};
got_mail take_apart(const std::string& bytes);

// The messages waiting in the game's outbox/, taken apart, by their file names.
std::vector<got_mail> queued(const std::filesystem::path& game);

// The order lines (value lines 4 to 7) of a character file as they stand.
std::vector<std::string> orders_of(const std::filesystem::path& char_file);

} // namespace test
