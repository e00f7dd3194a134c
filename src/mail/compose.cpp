/*
 * Builds mail messages as whole texts and keeps them as files in the outbox. queue_message has
 * build_message check the values, give the message an id and turn headers, letter and attachments
 * into bytes, and then writes these to a file named after the time, the run's count, the key and
 * the kind. queued_before looks for a key in such names and waiting_messages sorts by them, so a
 * change to the name's shape touches all three. queue_message does not look for an earlier message
 * of the same key itself: a caller who wants none twice asks queued_before first.
 */
#include "mail/compose.hpp"

#include <gmime/gmime.h>
#include <sodium.h>

#include <algorithm>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "mail/message.hpp"
#include "mail/roster.hpp"

namespace mail {

const char* const outbox_folder = "outbox";
const char* const sent_folder = "outbox/sent";
const char* const refused_folder = "outbox/refused";

std::string subject_of(const mail_settings& s, const std::string& month,
                       const std::string& character, const std::string& what) {
    // Empty parts leave out their dash as well: with no campaign, month or character the subject
    // is "turn: " and `what`. The blank after each \x94 also ends the escape, which would
    // otherwise take in a hexadecimal digit that followed it.
    std::string subject = s.campaign.empty() ? std::string("turn") : s.campaign;
    if (!month.empty()) {
        subject += " \xE2\x80\x94 " + month;
    }
    if (!character.empty()) {
        subject += " \xE2\x80\x94 " + character;
    }
    return subject + ": " + what;
}

namespace {

bool clean_header(const std::string& value) {
    // Compared as unsigned, since a plain char may be signed: the bytes of UTF-8 letters would
    // then be negative, fall below 0x20 and be refused. A tab counts as a control character here.
    return std::none_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f;
    });
}

std::string random_hex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    std::string hex;
    for (const char c : raw) {
        // Two digits a byte, so 8 bytes give 16. Without the step through unsigned char a negative
        // char would widen to eight digits.
        hex += strf("%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
    return hex;
}

std::string crlf(const std::string& text) {
    std::string out;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // Only a bare line feed gets a carriage return: "a\r\nb\n" becomes "a\r\nb\r\n", with no
        // return doubled.
        if (text[k] == '\n' && (k == 0 || text[k - 1] != '\r')) {
            out += '\r';
        }
        out += text[k];
    }
    return out;
}

} // namespace

namespace {

// Whether the message can be written: recipients, attachments' names and header values that
// fit their lines.
bool fit_to_build(const mail_settings& s, const outgoing& m, std::string& why) {
    if (m.to.empty()) {
        why = "the message has no recipient";
        return false;
    }
    for (const std::string& to : m.to) {
        if (!plausible_address(to)) {
            why = "\"" + to + "\" is no mail address";
            return false;
        }
    }
    for (const auto& [name, content] : m.attachments) {
        // The name goes into the attachment's headers as its file name, where a line break would
        // end the header line; a slash or backslash would make it read as a path.
        if (!clean_header(name) || name.find_first_of("\"/\\") != std::string::npos) {
            why = "an attachment's name holds a line break, a quote or a slash";
            return false;
        }
    }
    // A line break in one of these would end its header early and turn the rest of the value into
    // a header of its own.
    for (const std::string* value : {&m.subject, &m.in_reply_to, &s.from_name, &s.from}) {
        if (!clean_header(*value)) {
            why = "a header value holds a line break or a control character";
            return false;
        }
    }
    // message_with_headers puts the id between angle brackets, so a bracket or blank of its own
    // would break it up. An empty id means that no message is answered, and passes.
    if (!m.in_reply_to.empty() && m.in_reply_to.find_first_of(" <>") != std::string::npos) {
        why = "the message answered has an id that cannot be quoted";
        return false;
    }
    return true;
}

// The message with its headers, `message_id` its id.
GMimeMessage* message_with_headers(const mail_settings& s, const outgoing& m, std::int64_t now,
                                   const std::string& message_id) {
    // The reference made here goes to the caller: build_message releases it once the message has
    // been turned into text.
    GMimeMessage* message = g_mime_message_new(TRUE);
    g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_FROM,
                               s.from_name.empty() ? nullptr : s.from_name.c_str(), s.from.c_str());
    for (const std::string& to : m.to) {
        g_mime_message_add_mailbox(message, GMIME_ADDRESS_TYPE_TO, nullptr, to.c_str());
    }
    g_mime_message_set_subject(message, m.subject.c_str(), "utf-8");
    GDateTime* date = g_date_time_new_from_unix_utc(now);
    g_mime_message_set_date(message, date);
    g_date_time_unref(date);
    g_mime_message_set_message_id(message, message_id.c_str());
    GMimeObject* object = GMIME_OBJECT(message);
    if (!m.in_reply_to.empty()) {
        // `in_reply_to` comes without brackets, so they are added here. Both headers get the same
        // id, by which mail programs put the answer beside the message it answers.
        const std::string quoted = "<" + m.in_reply_to + ">";
        g_mime_object_set_header(object, "In-Reply-To", quoted.c_str(), nullptr);
        g_mime_object_set_header(object, "References", quoted.c_str(), nullptr);
    }
    g_mime_object_set_header(object, "X-Loop", loop_mark(s).c_str(), nullptr);
    // Set on letters and reminders as well as replies: it tells other automatic senders that no
    // person wrote this, so that they do not answer it.
    g_mime_object_set_header(object, "Auto-Submitted", "auto-replied", nullptr);
    return message;
}

// The letter as the text part, and the sheets each as an attachment of its own.
void set_body(GMimeMessage* message, const outgoing& m) {
    GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(text, crlf(m.body).c_str());
    g_mime_text_part_set_charset(text, "utf-8");
    // Quoted-printable keeps every byte of the letter, its blanks at line ends too.
    g_mime_part_set_content_encoding(GMIME_PART(text), GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    // Without attachments the text part is the whole message. With them it goes first into a
    // multipart, so that the letter is shown before the sheets.
    if (m.attachments.empty()) {
        g_mime_message_set_mime_part(message, GMIME_OBJECT(text));
    } else {
        GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
        g_mime_multipart_add(mixed, GMIME_OBJECT(text));
        for (const auto& [name, content] : m.attachments) {
            GMimePart* sheet = g_mime_part_new_with_type("text", "plain");
            g_mime_object_set_content_type_parameter(GMIME_OBJECT(sheet), "charset", "utf-8");
            g_mime_part_set_filename(sheet, name.c_str());
            GMimeStream* bytes_in =
                g_mime_stream_mem_new_with_buffer(content.data(), content.size());
            // DEFAULT says that the stream holds plain bytes, not yet encoded; the Base64 set on
            // the part below is applied when the message is written out.
            GMimeDataWrapper* wrapper =
                g_mime_data_wrapper_new_with_stream(bytes_in, GMIME_CONTENT_ENCODING_DEFAULT);
            g_mime_part_set_content(sheet, wrapper);
            // Base64 keeps every byte of the sheet, its line ends too.
            g_mime_part_set_content_encoding(sheet, GMIME_CONTENT_ENCODING_BASE64);
            g_mime_multipart_add(mixed, GMIME_OBJECT(sheet));
            // The message and its parts hold references of their own, so each one made in this
            // function is given up here, in the loop or after it; without that they would outlive
            // the message.
            g_object_unref(wrapper);
            g_object_unref(bytes_in);
            g_object_unref(sheet);
        }
        g_mime_message_set_mime_part(message, GMIME_OBJECT(mixed));
        g_object_unref(mixed);
    }
    g_object_unref(text);
}

} // namespace

bool build_message(const mail_settings& s, const outgoing& m, std::int64_t now, std::string& bytes,
                   std::string& message_id, std::string& why) {
    start_mime();
    if (!fit_to_build(s, m, why)) {
        return false;
    }
    // With no @ in the address find gives npos, and adding 1 wraps to 0, so the whole text becomes
    // the domain.
    const std::string domain = s.from.substr(s.from.find('@') + 1);
    // The time is in whole seconds, so the random digits are what sets apart the ids of messages
    // made within the same second.
    message_id = strf("turn-mail.%lld.%s@%s", static_cast<long long>(now), random_hex(8).c_str(),
                      domain.c_str());

    GMimeMessage* message = message_with_headers(s, m, now, message_id);
    GMimeObject* object = GMIME_OBJECT(message);
    set_body(message, m);

    // A copy of the default options, so that the CRLF line ends hold for this message and not for
    // other uses of GMime in the program.
    GMimeFormatOptions* options = g_mime_format_options_clone(nullptr);
    g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
    char* formatted = g_mime_object_to_string(object, options);
    // Options and message are released before the result is looked at, so that the failing way out
    // leaves nothing behind either.
    g_mime_format_options_free(options);
    g_object_unref(message);
    if (formatted == nullptr) {
        why = "GMime could not write the message";
        return false;
    }
    bytes = formatted;
    g_free(formatted);
    return true;
}

bool queue_message(const mail_settings& s, const outgoing& m, std::int64_t now, std::string& file,
                   std::string& message_id, std::string& why, const std::string& key) {
    std::string bytes;
    if (!build_message(s, m, now, bytes, message_id, why)) {
        return false;
    }
    // Made only when nothing stands under the name; anything else there is left alone, and the
    // write below reports the failure if it cannot go through.
    if (disk::kind_of(outbox_folder) == disk::kind::none && !disk::make_folder(outbox_folder)) {
        why = std::string("cannot make ") + outbox_folder + ": " + disk::last_error();
        return false;
    }
    // The time and the count of this run first, so that the names sort in the order the
    // messages were made.
    static unsigned made = 0;
    // Zeros in front make the order of the text that of the numbers. The first message of a run,
    // made at 1700000000 with key "k1" and kind "letter", becomes
    // outbox/001700000000-0000-k1-letter.eml. The count starts again at 0000 after 9999, and
    // without a key eight random digits take its place.
    file = strf("%s/%012lld-%04u-%s-%s.eml", outbox_folder, static_cast<long long>(now),
                made++ % 10000, key.empty() ? random_hex(4).c_str() : key.c_str(), m.kind.c_str());
    // The second name ends in ".new", so queued_before and waiting_messages, which want ".eml" at
    // the end, pass over a file left under it.
    if (!disk::write_file_durably(file, bytes, file + ".new")) {
        why = "cannot write " + file + ": " + disk::last_error();
        return false;
    }
    return true;
}

bool queued_before(const std::string& key) {
    // The hyphens on both sides keep a key from matching part of a longer one: "-12-" is not found
    // in "-123-". A message moved to another folder must therefore keep its name, or its key is
    // lost.
    const std::string mark = "-" + key + "-";
    for (const char* folder : {outbox_folder, sent_folder, refused_folder}) {
        for (const std::string& name : disk::names_in(folder)) {
            if (name.ends_with(".eml") && name.find(mark) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

std::vector<std::string> waiting_messages(std::string& why) {
    std::vector<std::string> names;
    for (const std::string& name : disk::names_in(outbox_folder)) {
        if (name.size() <= 4 || !name.ends_with(".eml")) {
            continue;
        }
        const std::string path = std::string(outbox_folder) + "/" + name;
        const disk::kind k = disk::kind_of(path);
        // Folders and other things with a fitting name are passed over without a word. `why` can
        // be set while names are returned, so a caller looks at both; it must come in empty, or
        // the first failure is not noted.
        if (k == disk::kind::regular) {
            names.push_back(name);
        } else if (k == disk::kind::unknown && why.empty()) {
            why = "cannot look at " + path + ": " + disk::last_error();
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace mail
