// The messages turn-mail sends, each built with GMime as a whole message and written into the
// game folder's outbox/ (a file per message, NAME.eml, which any mail program opens) before
// anything is sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/mail_settings.hpp"

namespace mail {

extern const char* const outbox_folder;  // "outbox"
extern const char* const sent_folder;    // "outbox/sent"
extern const char* const refused_folder; // "outbox/refused"

struct outgoing {
    std::vector<std::string> to; // bare addresses
    std::string subject;
    std::string body;        // UTF-8 text, LF line ends
    std::string in_reply_to; // the message id answered, without brackets; empty: none
    std::string kind;        // "reply", "letter", "reminder": the file name's middle part
    // Text files attached after the body (name, bytes), each kept byte for byte.
    std::vector<std::pair<std::string, std::string>> attachments;
};

// "Campaign — MAR 1633 — PIERRE_DU_VAL: what"
std::string subject_of(const mail_settings& s, const std::string& month,
                       const std::string& character, const std::string& what);

// The whole message; false, with the reason, when a header value holds a line break or a
// control character, or an address is none.
bool build_message(const mail_settings& s, const outgoing& m, std::int64_t now, std::string& bytes,
                   std::string& message_id, std::string& why);

// Builds the message and writes it durably into outbox/; its file name, or false with the reason.
// `key`, when given, names what the message is for (the message answered, a month's letter to
// one character): it goes into the file's name, so that a run cut short after queueing it does
// not queue it again.
bool queue_message(const mail_settings& s, const outgoing& m, std::int64_t now, std::string& file,
                   std::string& message_id, std::string& why, const std::string& key = {});

// Whether a message of this key waits in outbox/ or went to outbox/sent/ or outbox/refused/.
bool queued_before(const std::string& key);

// The outbox's messages waiting, oldest first (names below outbox/); `why` names the first that
// cannot be looked at (it is left for the next run).
std::vector<std::string> waiting_messages(std::string& why);

} // namespace mail
