#include "mail/message.hpp"

#include <gmime/gmime.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "mail/roster.hpp"

namespace mail {

void start_mime() {
    static bool started = false;
    if (!started) {
        g_mime_init();
        started = true;
    }
}

namespace {

// Changes A to Z only, whatever the locale; the bytes of UTF-8 letters pass through as they are.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// GMime gives null for a header that is not there. Here it becomes an empty string, so callers
// treat a missing and an empty header alike.
std::string header(GMimeObject* object, const char* name) {
    const char* value = g_mime_object_get_header(object, name);
    return value == nullptr ? std::string() : std::string(value);
}

// " no\r\n" becomes "no"; text of nothing but blanks becomes empty.
std::string trimmed(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t\r\n") - start + 1);
}

// The sender's address when the list is exactly one mailbox whose address is plain: as the roster
// takes addresses, without a control character, and no encoded word (which has no place in an
// address, and which a mail program would show decoded, as another address). Empty, with why,
// for anything else: an answer would go elsewhere than to the address the letter is judged by.
std::string one_plain_address(InternetAddressList* list, std::string& why) {
    const int count = list == nullptr ? 0 : internet_address_list_length(list);
    if (count != 1) {
        why = count == 0 ? "it has no sender address" : "its sender is several addresses";
        return {};
    }
    InternetAddress* address = internet_address_list_get_address(list, 0);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address)) {
        why = "its sender is a group of addresses";
        return {};
    }
    const char* addr = internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address));
    const std::string text = addr == nullptr ? std::string() : std::string(addr);
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    if (text.empty() || control || text.find("=?") != std::string::npos ||
        !plausible_address(text)) {
        why = text.empty() ? "it has no sender address" : "its sender is no plain mail address";
        return {};
    }
    return text;
}

// The id when it is one word of printable characters, at most 250 of them; else empty.
std::string readable_id(const char* id) {
    const std::string text = id == nullptr ? std::string() : std::string(id);
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7f &&
               c != '<' && c != '>';
    });
    return printable && text.size() <= 250 ? text : std::string();
}

GMimeMessage* message_of(std::string_view bytes) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

// The id of a message too large to take apart, from its head alone when that ends within the
// limit.
std::string id_of_head(const std::string& bytes, std::size_t limit) {
    const std::string_view within(bytes.data(), std::min(bytes.size(), limit));
    const std::size_t crlf = within.find("\r\n\r\n");
    const std::size_t lf = within.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        return {};
    }
    // The head with the blank line that ends it, and no body.
    const std::size_t end = std::min(crlf == std::string_view::npos ? crlf : crlf + 4,
                                     lf == std::string_view::npos ? lf : lf + 2);
    GMimeMessage* message = message_of(within.substr(0, end));
    if (message == nullptr) {
        return {};
    }
    std::string id = readable_id(g_mime_message_get_message_id(message));
    g_object_unref(message);
    return id;
}

// What one walk over the parts gathers, handed by reference through all levels of visit. Once
// refused is set, the walk ends and its words become the message's why.
struct walk {
    const mail_settings& s;
    long parts = 0;
    std::string plain;
    bool have_plain = false;
    bool have_html = false;
    bool report = false; // a delivery report
    std::string refused;
};

// The decoded text of a text part, converted from its charset to UTF-8; false past the limit.
bool decoded_text(GMimePart* part, std::size_t limit, std::string& text) {
    GMimeDataWrapper* content = g_mime_part_get_content(part);
    // A part with no content counts as an empty text, not as a failure.
    if (content == nullptr) {
        text.clear();
        return true;
    }
    // The bytes run from the wrapper through the filter stream into memory, where they are
    // measured and copied.
    GMimeStream* memory = g_mime_stream_mem_new();
    GMimeStream* filtered = g_mime_stream_filter_new(memory);
    const char* charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
    // UTF-8 and ASCII need no conversion. A part that names no charset, or one that GMime has no
    // converter for, has its bytes taken unchanged.
    if (charset != nullptr && g_ascii_strcasecmp(charset, "utf-8") != 0 &&
        g_ascii_strcasecmp(charset, "us-ascii") != 0) {
        GMimeFilter* convert = g_mime_filter_charset_new(charset, "UTF-8");
        if (convert != nullptr) {
            g_mime_stream_filter_add(GMIME_STREAM_FILTER(filtered), convert);
            // The stream keeps its own reference to the filter, so ours can go.
            g_object_unref(convert);
        }
    }
    // The wrapper undoes the transfer encoding (base64, quoted-printable) as it writes.
    const gint64 written = g_mime_data_wrapper_write_to_stream(content, filtered);
    // Pushes out what the filter still holds; without it the end of the text could be missing
    // below.
    g_mime_stream_flush(filtered);
    GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
    // The limit is on the decoded, converted text, not on its size in the mail; exactly the limit
    // still fits. A failed write gives false too.
    bool fits = written >= 0 && bytes != nullptr && bytes->len <= limit;
    if (fits) {
        text.assign(reinterpret_cast<const char*>(bytes->data), bytes->len);
    }
    // The byte array belongs to the memory stream, so the text had to be copied before this.
    g_object_unref(filtered);
    g_object_unref(memory);
    return fits;
}

void visit(GMimeObject* object, long depth, walk& w) {
    if (!w.refused.empty()) {
        return;
    }
    // The body's own multipart is the message, not one of its parts.
    const bool whole = depth == 1 && GMIME_IS_MULTIPART(object);
    if (!whole && ++w.parts > w.s.parts_limit) {
        w.refused = "it has more than " + std::to_string(w.s.parts_limit) + " parts";
        return;
    }
    if (depth > w.s.depth_limit) {
        w.refused = "its parts are nested deeper than " + std::to_string(w.s.depth_limit);
        return;
    }
    GMimeContentType* type = g_mime_object_get_content_type(object);
    if (GMIME_IS_MULTIPART(object)) {
        if (type != nullptr && g_mime_content_type_is_type(type, "multipart", "report")) {
            w.report = true;
        }
        GMimeMultipart* multi = GMIME_MULTIPART(object);
        const int count = g_mime_multipart_get_count(multi);
        for (int k = 0; k < count && w.refused.empty(); ++k) {
            visit(g_mime_multipart_get_part(multi, k), depth + 1, w);
        }
        return;
    }
    if (GMIME_IS_MESSAGE_PART(object)) {
        return; // a forwarded message is never taken for the letter
    }
    if (!GMIME_IS_PART(object) || type == nullptr) {
        return;
    }
    GMimePart* part = GMIME_PART(object);
    if (g_mime_part_is_attachment(part)) {
        return;
    }
    if (g_mime_content_type_is_type(type, "text", "plain") && !w.have_plain) {
        std::string text;
        if (!decoded_text(part, w.s.part_limit, text)) {
            w.refused = "its text is larger than " + std::to_string(w.s.part_limit) + " bytes";
            return;
        }
        w.plain = text;
        w.have_plain = true;
    } else if (g_mime_content_type_is_type(type, "text", "html")) {
        w.have_html = true;
    }
}

bool address_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           byte >= 0x80 || std::strchr("!#$%&'*+-/=?^_`{|}~.@", c) != nullptr;
}

// Whether the text names the address as a whole address, in any case: bare, in angle brackets,
// after a name or a word. An address of which ours is only a piece is another's.
bool names_address(const std::string& text, const std::string& address) {
    if (address.empty()) {
        return false;
    }
    const std::string haystack = lower(text);
    const std::string needle = lower(address);
    for (std::size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + 1)) {
        const std::size_t end = at + needle.size();
        if ((at == 0 || !address_character(haystack[at - 1])) &&
            (end == haystack.size() || !address_character(haystack[end]))) {
            return true;
        }
    }
    return false;
}

// Whether one of the X-Loop lines is ours: our own mark, or our address in any form a mail
// filter stamps it.
bool our_loop(GMimeObject* object, const mail_settings& s) {
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    const int count = headers == nullptr ? 0 : g_mime_header_list_get_count(headers);
    for (int k = 0; k < count; ++k) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, k);
        const char* name = g_mime_header_get_name(h);
        const char* value = g_mime_header_get_value(h);
        if (name == nullptr || value == nullptr || g_ascii_strcasecmp(name, "X-Loop") != 0) {
            continue;
        }
        if (lower(value).find(lower(loop_mark(s))) != std::string::npos ||
            names_address(value, s.from)) {
            return true;
        }
    }
    return false;
}

// Why a message is one that is never answered; empty when it may be.
std::string automatic_reason(GMimeMessage* message, const std::string& from, bool report,
                             const mail_settings& s) {
    GMimeObject* object = GMIME_OBJECT(message);
    const std::string submitted = lower(trimmed(header(object, "Auto-Submitted")));
    if (!submitted.empty() && submitted != "no") {
        return "Auto-Submitted: " + submitted;
    }
    const std::string precedence = lower(trimmed(header(object, "Precedence")));
    if (precedence == "bulk" || precedence == "junk" || precedence == "list") {
        return "Precedence: " + precedence;
    }
    if (our_loop(object, s)) {
        return "X-Loop: our own mark";
    }
    const std::string local = lower(from.substr(0, from.find('@')));
    if (local == "mailer-daemon" || local == "postmaster") {
        return "sent by " + from;
    }
    if (address_key(from) == address_key(s.from)) {
        return "sent from our own address";
    }
    if (!header(object, "List-Id").empty() || !header(object, "X-Autoreply").empty() ||
        !header(object, "X-Autorespond").empty()) {
        return "a list's or an auto-reply's header";
    }
    if (report) {
        return "a delivery report";
    }
    return {};
}

} // namespace

incoming parse_message(const std::string& bytes, const mail_settings& s) {
    start_mime();
    incoming in;
    if (bytes.size() > s.message_limit) {
        in.why = "it is larger than " + std::to_string(s.message_limit) + " bytes";
        in.message_id = id_of_head(bytes, s.message_limit);
        return in;
    }
    GMimeMessage* message = message_of(bytes);
    if (message == nullptr) {
        in.why = "it cannot be read as a mail message";
        return in;
    }
    // The id is given whenever it is readable, so that a message moved aside is logged by it.
    in.message_id = readable_id(g_mime_message_get_message_id(message));
    std::string sender_why;
    in.from = one_plain_address(g_mime_message_get_from(message), sender_why);
    std::string unused;
    in.reply_to = one_plain_address(g_mime_message_get_reply_to(message), unused);
    if (const char* subject = g_mime_message_get_subject(message)) {
        in.subject = subject;
    }
    if (GDateTime* date = g_mime_message_get_date(message)) {
        in.date = g_date_time_to_unix(date);
    }
    walk w{s, 0, {}, false, false, false, {}};
    if (GMimeObject* body = g_mime_message_get_mime_part(message)) {
        visit(body, 1, w);
    }
    in.automatic = automatic_reason(message, in.from, w.report, s);
    g_object_unref(message);
    if (!w.refused.empty()) {
        in.why = w.refused;
        return in;
    }
    if (in.message_id.empty()) {
        in.why = "it has no usable Message-ID";
        return in;
    }
    if (!sender_why.empty()) {
        in.why = sender_why;
        return in;
    }
    in.parsed = true;
    in.text = w.plain;
    in.html_only = !w.have_plain && w.have_html;
    return in;
}

} // namespace mail
