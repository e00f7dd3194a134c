// The players' mail read from an IMAP mailbox with libcurl (TLS unless the settings allow a
// plain connection to this machine, login). A message is marked handled, with our keyword and
// \Seen, only once its id is recorded; the search asks for the messages without our keyword, so
// a message read but not recorded (a crash, a cut connection) is read again by the next run.
#pragma once

#include <string>
#include <vector>

#include "mail/inbox.hpp"

namespace mail {

extern const char* const imap_keyword; // "TurnMailDone"

std::vector<inbox_item> imap_items(const mail_settings& s, std::string& why);

} // namespace mail
