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
    std::string why;        // when not parsed, or when refused for a limit
    std::string message_id; // without the angle brackets
    std::string from;       // the bare address of From
    std::string reply_to;   // the bare address of Reply-To, when given
    std::string subject;
    std::int64_t date = 0; // seconds since 1970; 0 when it has none
    std::string automatic; // why no answer is ever sent: a bounce, an auto-reply, a loop
    bool html_only = false;
    std::string text; // the first plain text part, decoded
};

// The message's bytes taken apart within the settings' limits.
incoming parse_message(const std::string& bytes, const mail_settings& s);

} // namespace mail
