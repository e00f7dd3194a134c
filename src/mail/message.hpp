// An incoming message as turn-mail needs it, taken apart by GMime (never by hand): who sent it,
// its id and date, whether it is mail no one should answer, and its text, decoded to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/mail_settings.hpp"

namespace mail {

// Makes GMime ready (once per process).
void start_mime();

struct incoming {
    bool parsed = false;
    std::string why; // when not parsed, or when refused for a limit
    // Without the angle brackets; given whenever it is readable (one word of printable
    // characters, at most 250), also for a message not taken, so that it is logged by it.
    std::string message_id;
    // The one plain address of From; a message whose From is anything else (several addresses,
    // a group, none, an encoded word, a control character) is not taken, and this is empty.
    std::string from;
    std::string reply_to; // the one plain address of Reply-To, when given
    std::string subject;
    std::int64_t date = 0; // seconds since 1970; 0 when it has none
    std::string automatic; // why no answer is ever sent: a bounce, an auto-reply, a loop
    bool html_only = false;
    std::string text; // the first plain text part, decoded
};

// The message's bytes taken apart within the settings' limits (parts_limit counts the parts its
// body holds, not the body's own multipart).
incoming parse_message(const std::string& bytes, const mail_settings& s);

} // namespace mail
