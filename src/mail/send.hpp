// The outbox sent: each message by SMTP (libcurl; STARTTLS required unless the settings allow
// plain SMTP to this machine) or handed to the local sendmail, and moved to outbox/sent/ only
// once the server took it.
#pragma once

#include <string>
#include <vector>

#include "mail/mail_settings.hpp"

namespace mail {

enum class send_verdict { sent, later, refused };

struct send_result {
    send_verdict verdict = send_verdict::later;
    std::string why;
    bool stop = false; // no use trying the other messages now (no connection, login refused)
};

// One message's bytes to its recipients, from the settings' sender.
send_result send_bytes(const mail_settings& s, const std::string& password,
                       const std::string& bytes, const std::vector<std::string>& to);

// The bare addresses of To and Cc of a message's bytes (GMime).
std::vector<std::string> recipients_of(const std::string& bytes);
// Its Message-ID, without brackets.
std::string message_id_of(const std::string& bytes);

} // namespace mail
