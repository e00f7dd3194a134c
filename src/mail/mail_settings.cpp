/*
 * Turns the [mail] table of campaign.toml into a mail_settings and finds the passwords for the
 * mail servers. The core settings reader parses the file first; each entry of the table is then
 * matched by key and checked by itself, and only after the last one are the values judged
 * together. Problems are gathered in the caller's list instead of ending the work at the first, so
 * one run can report several. Passwords are fetched separately, through server_password, and are
 * not stored in the settings.
 */
#include "mail/mail_settings.hpp"

#include <cstdlib>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "settings/settings.hpp"

namespace mail {

namespace {

using entry = settings::mail_entry;

// Ties a key to the std::string member it fills by a pointer to member, so another text key needs
// only a row in the table below.
struct text_key {
    const char* key;
    std::string mail_settings::*value;
};
const text_key text_keys[] = {
    {"from", &mail_settings::from},
    {"maildir", &mail_settings::maildir},
    {"imap", &mail_settings::imap},
    {"imap_user", &mail_settings::imap_user},
    {"imap_password_file", &mail_settings::imap_password_file},
    {"send_with", &mail_settings::send_with},
    {"smtp", &mail_settings::smtp},
    {"smtp_user", &mail_settings::smtp_user},
    {"smtp_password_file", &mail_settings::smtp_password_file},
    {"ca_file", &mail_settings::ca_file},
    {"sendmail", &mail_settings::sendmail},
    {"deadline", &mail_settings::deadline},
};

// As text_key, for the long members, with the bounds a value must keep; both `least` and `most`
// are allowed values.
struct number_key {
    const char* key;
    long mail_settings::*value;
    long least;
    long most;
};
const number_key number_keys[] = {
    {"reminder_hours", &mail_settings::reminder_hours, 1, 24 * 366},
    {"replies_per_hour", &mail_settings::replies_per_hour, 1, 1000},
    {"wrong_passwords_per_hour", &mail_settings::wrong_passwords_per_hour, 1, 1000},
    {"parts_limit", &mail_settings::parts_limit, 1, 1000},
    {"depth_limit", &mail_settings::depth_limit, 1, 100},
};

// The cast to unsigned char matters: where char is signed, the bytes of UTF-8 letters are negative
// and would count as below 0x20, so a name with an accent would be refused.
bool has_control(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return true;
        }
    }
    return false;
}

// One key of the [mail] table into the settings, or its problem.
void read_mail_entry(const entry& node, mail_settings& s, std::vector<settings_problem>& problems) {
    const std::string k = settings::shown(node.key);
    const int line = node.line;
    bool known = false;
    for (const text_key& t : text_keys) {
        if (k != t.key) {
            continue;
        }
        known = true;
        if (node.type == entry::kind::text) {
            if (has_control(node.text)) {
                problems.push_back({line, "[mail] " + k + " holds a control character"});
            } else {
                s.*t.value = node.text;
            }
        } else {
            problems.push_back({line, "[mail] " + k + " must be text in double quotes"});
        }
    }
    for (const number_key& n : number_keys) {
        if (k != n.key) {
            continue;
        }
        known = true;
        // The type is tested before the number is looked at, and the range before the cast to
        // long, so the cast cannot lose anything. For reminder_hours 8784 (24 * 366) passes and
        // 8785 is a problem; the member then keeps its default.
        if (node.type != entry::kind::whole_number || node.number < n.least ||
            node.number > n.most) {
            problems.push_back({line, strf("[mail] %s must be a whole number from %ld to %ld",
                                           k.c_str(), n.least, n.most)});
        } else {
            s.*n.value = static_cast<long>(node.number);
        }
    }
    // These four have no row in the tables because their members are bool and std::size_t, which
    // neither pointer type can name.
    if (k == "plain_smtp" || k == "attach_sheets" || k == "message_limit" || k == "part_limit") {
        known = true;
        if (k == "plain_smtp" || k == "attach_sheets") {
            if (node.type != entry::kind::boolean) {
                problems.push_back({line, "[mail] " + k + " must be true or false"});
            } else {
                (k == "plain_smtp" ? s.plain_smtp : s.attach_sheets) = node.flag;
            }
        } else {
            if (node.type != entry::kind::whole_number || node.number < 1024 ||
                node.number > 64 * 1048576) {
                problems.push_back({line, "[mail] " + k +
                                              " must be a number of bytes from 1024 to "
                                              "67108864"});
            } else {
                (k == "message_limit" ? s.message_limit : s.part_limit) =
                    static_cast<std::size_t>(node.number);
            }
        }
    }
    // A misspelt key is reported, since otherwise the default would quietly stay in force.
    if (!known) {
        problems.push_back({line, "unknown key \"" + k + "\" in [mail]"});
    }
}

// What the table's values say together.
void judge_mail_table(const mail_settings& s, std::vector<settings_problem>& problems) {
    if (s.from.empty()) {
        problems.push_back({0, "[mail] needs from, the address the players' mail goes to and "
                               "the answers come from"});
    } else if (s.from.find('@') == std::string::npos ||
               s.from.find_first_of(" <>,\"") != std::string::npos) {
        problems.push_back({0, "[mail] from must be a bare address such as gm@example.org"});
    }
    if (!s.maildir.empty() && !s.imap.empty()) {
        problems.push_back({0, "[mail] takes maildir or imap, not both"});
    }
    if (!s.imap.empty() && !s.imap.starts_with("imaps://") && !s.imap.starts_with("imap://")) {
        problems.push_back(
            {0, "[mail] imap must be an address such as imaps://mail.example.org/INBOX"});
    }
    if (s.send_with != "smtp" && s.send_with != "sendmail") {
        problems.push_back({0, "[mail] send_with must be \"smtp\" or \"sendmail\""});
    }
    if (s.send_with == "smtp" && !s.smtp.empty() && !s.smtp.starts_with("smtp://") &&
        !s.smtp.starts_with("smtps://")) {
        problems.push_back(
            {0, "[mail] smtp must be an address such as smtp://mail.example.org:587"});
    }
    if (s.plain_smtp && !s.smtp.empty() && !local_host(s.smtp)) {
        problems.push_back({0, "[mail] plain_smtp is allowed only for a server on this machine "
                               "(127.0.0.1, ::1 or localhost); a server elsewhere needs STARTTLS"});
    }
}

void read_mail_table(const std::vector<entry>& table, mail_settings& s,
                     std::vector<settings_problem>& problems) {
    for (const entry& node : table) {
        read_mail_entry(node, s, problems);
    }
    judge_mail_table(s, problems);
}

} // namespace

// The mark is built from `from`, so changing that address changes the mark, and mail sent under
// the old one no longer matches.
std::string loop_mark(const mail_settings& s) {
    return "turn-mail " + s.from;
}

bool local_host(const std::string& url) {
    std::size_t start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    std::string host = url.substr(start);
    host = host.substr(0, host.find('/'));
    if (host.starts_with("[")) {
        // Without a closing bracket the length is 0, and the empty host matches nothing.
        host = host.substr(1, host.find(']') == std::string::npos ? 0 : host.find(']') - 1);
    } else {
        // Cuts the port off. An IPv6 address needs its brackets, since a bare "::1" would be cut
        // to nothing at its first colon.
        host = host.substr(0, host.find(':'));
    }
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

mail_settings read_mail_settings(std::vector<settings_problem>& problems) {
    mail_settings s;
    const settings::read_result core = settings::read_settings();
    for (const settings::problem& p : core.problems) {
        problems.push_back({p.line, p.what});
    }
    // The caller must look at `problems` before `present`: after a core problem the defaults come
    // back with `present` false, just as when there is no table.
    if (!core.ok()) {
        return s;
    }
    s.campaign = core.values.campaign_name;
    s.from_name = core.values.master_name;
    if (core.mail_table) {
        s.present = true;
        read_mail_table(core.mail, s, problems);
    }
    return s;
}

// The environment wins over the file. `password` is written only on success and `why` only on
// failure.
bool server_password(const mail_settings& s, const std::string& which, std::string& password,
                     std::string& why) {
    const char* variable = which == "smtp" ? "TURN_MAIL_SMTP_PASSWORD" : "TURN_MAIL_IMAP_PASSWORD";
    // A variable set to nothing counts as unset, and the file is tried.
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
        password = value;
        return true;
    }
    const std::string& file = which == "smtp" ? s.smtp_password_file : s.imap_password_file;
    if (file.empty()) {
        why = std::string("no password for the ") + which + " server: set " + variable +
              " or name a password file in [mail] " + which + "_password_file";
        return false;
    }
    if (const disk::kind k = disk::kind_behind(file); k == disk::kind::unknown) {
        why = "cannot look at the password file " + file + ": " + disk::last_error();
        return false;
    } else if (k != disk::kind::regular) {
        why = "the password file " + file + " is no regular file";
        return false;
    }
    const int mode = disk::mode_of(file);
    // The mask 077 keeps the bits of group and others: 0600 gives 0 and passes, 0640 gives 040 and
    // is refused. A negative mode is refused as well.
    if (mode < 0 || (mode & 077) != 0) {
        why = "the password file " + file +
              " can be read by others than its owner; make it so that only he can (chmod 600)";
        return false;
    }
    std::string content;
    if (!disk::read_bytes(file, content)) {
        why = "cannot read the password file " + file + ": " + disk::last_error();
        return false;
    }
    // Line ends after the password are dropped, so "abc\r\n" gives "abc"; spaces stay, as they may
    // belong to it.
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) {
        content.pop_back();
    }
    if (content.empty()) {
        why = "the password file " + file + " is empty";
        return false;
    }
    password = content;
    return true;
}

} // namespace mail
