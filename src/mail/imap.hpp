// The players' mail read from an IMAP mailbox with libcurl (imaps://, or imap:// with STARTTLS
// required; login). The fetch marks a message \Seen, as IMAP does; it gets our keyword only once
// its id is recorded, and the search asks for the messages without our keyword, so a message read
// but not recorded (a crash, a cut connection) is read again by the next run.
#pragma once

#include <string>
#include <vector>

#include "mail/inbox.hpp"

namespace mail {

extern const char* const imap_keyword; // "TurnMailDone"

std::vector<inbox_item> imap_items(const mail_settings& s, std::string& why);

} // namespace mail
