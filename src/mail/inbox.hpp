// The players' mail taken in: each message read, its letter handed to the one intake of order
// letters (take_letter, as turn-orders does), its sender known by the password of his letter
// (checked by the intake's gate once the letter names its character) and the answer queued in
// the outbox. A message is marked handled in its mailbox only once its id is recorded.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "mail/journal.hpp"
#include "mail/mail_settings.hpp"
#include "mail/roster.hpp"

namespace mail {

// One message waiting in a mailbox.
struct inbox_item {
    std::string name;  // as the log and the console name it: "new/1703-x.host" or "IMAP UID 7"
    std::string bytes; // empty with `too_large` when it was not even read
    bool too_large = false;
    std::function<bool(std::string& why)> done;  // marked handled
    std::function<bool(std::string& why)> aside; // moved aside, never to be read again
};

struct run_state {
    mail_settings settings;
    roster players;
    journal record;
    std::int64_t now = 0;
    bool dry_run = false;
    bool failed = false; // something could not be done; the exit status says so
};

// Handles the items in the order of their dates; stops early (leaving the rest for the next
// run) when the folder is busy or a record cannot be written.
void take_in(run_state& run, std::vector<inbox_item>& items);

// The Maildir's new messages, each with its moves to cur/ and aside/.
std::vector<inbox_item> maildir_items(const std::string& maildir, const mail_settings& s,
                                      std::string& why);

// The month being played, from CTRL.TQF: "1633-MAR"; empty when it cannot be read.
std::string current_month();
int player_count(); // pcnum of CTRL.TQF, 0 when it cannot be read

// The character's name from his file, empty when it cannot be read.
std::string character_name(int number);

} // namespace mail
