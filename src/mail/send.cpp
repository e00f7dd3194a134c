/*
 * Hands one finished message to a mail server or to the local sendmail, and reads recipients and
 * Message-ID back out of a message's bytes. send_bytes picks the way by the settings, and both
 * ways answer with a send_result whose verdict starts as `later`, so a path that sets no verdict
 * leaves the message to be tried again. `stop` is separate from the verdict: it says that the
 * trouble lies with the connection or the program rather than with this message. recipients_of and
 * message_id_of each parse the bytes afresh and share nothing with the sending.
 */
#include "mail/send.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <gmime/gmime.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/console.hpp"
#include "mail/message.hpp"

// POSIX leaves the declaration of environ to the program; posix_spawn below passes it on, so
// sendmail gets our environment.
extern char** environ;

namespace mail {

namespace {

struct upload {
    const std::string* bytes;
    std::size_t at = 0;
};

// libcurl calls this until it returns 0, which marks the end of the message. `at` carries the
// position from call to call: with 40000 bytes and room for 16384, the calls return 16384, 16384,
// 7232 and 0.
std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* data) {
    upload* u = static_cast<upload*>(data);
    const std::size_t room = size * count;
    const std::size_t left = u->bytes->size() - u->at;
    const std::size_t n = left < room ? left : room;
    std::memcpy(buffer, u->bytes->data() + u->at, n);
    u->at += n;
    return n;
}

send_result by_smtp(const mail_settings& s, const std::string& password, const std::string& bytes,
                    const std::vector<std::string>& to) {
    send_result result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.why = "libcurl cannot start";
        result.stop = true;
        return result;
    }
    curl_slist* recipients = nullptr;
    for (const std::string& address : to) {
        // curl_slist_append copies the string, so the temporary may go at once. The list itself is
        // not copied by the handle and must live until the transfer is over.
        recipients = curl_slist_append(recipients, ("<" + address + ">").c_str());
    }
    const std::string from = "<" + s.from + ">";
    upload u{&bytes};
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, s.smtp.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Both conditions are needed for an unencrypted session: the setting alone does nothing for a
    // server elsewhere. In all other cases CURLUSESSL_ALL makes the transfer fail when TLS cannot
    // be had, before login or message are sent.
    const bool plain = s.plain_smtp && local_host(s.smtp);
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!s.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, s.ca_file.c_str());
    }
    if (!s.smtp_user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, s.smtp_user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_upload);
    // `u`, and `error` below, are used by libcurl through their addresses during the transfer, so
    // both must outlive curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_READDATA, &u);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // 20 seconds to connect and 120 for the whole transfer, so that a silent server cannot hold up
    // the run for ever.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl);
    long response = 0;
    // The server's last reply code has to be fetched before the cleanup frees the handle. It stays
    // 0 when no reply came.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    const std::string words = error[0] != '\0' ? error : curl_easy_strerror(code);
    if (code == CURLE_OK) {
        result.verdict = send_verdict::sent;
    } else if (code == CURLE_LOGIN_DENIED) {
        result.why = "the SMTP server refused the login (" + words + ")";
        result.stop = true;
    } else if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
               code == CURLE_OPERATION_TIMEDOUT || code == CURLE_USE_SSL_FAILED ||
               code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION) {
        result.why = "cannot reach the SMTP server (" + words + ")";
        result.stop = true;
    } else if (response >= 500 && response < 600) {
        result.verdict = send_verdict::refused;
        result.why = strf("the SMTP server refused it for good (%ld: %s)", response, words.c_str());
    } else if (response >= 400 && response < 500) {
        result.why =
            strf("the SMTP server asks to try again later (%ld: %s)", response, words.c_str());
    } else {
        result.why = "the SMTP server did not take it (" + words + ")";
        // Without any reply the server itself is in doubt, so the other messages are not tried
        // either.
        result.stop = response == 0;
    }
    return result;
}

// sendmail -t -oi, started without a shell; the recipients come from the message's headers.
send_result by_sendmail(const mail_settings& s, const std::string& bytes) {
    send_result result;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        result.why = std::string("cannot make a pipe: ") + std::strerror(errno);
        result.stop = true;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the message as its standard input. It must also close its copy of the
    // writing end, or it would hold its own input open and never see the end of it.
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);
    posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
    std::string program = s.sendmail;
    char arg_t[] = "-t";
    char arg_oi[] = "-oi";
    char* argv[] = {program.data(), arg_t, arg_oi, nullptr};
    pid_t child = 0;
    // posix_spawn returns the error number instead of setting errno, and takes the program as a
    // path without searching PATH.
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[0]);
    if (spawned != 0) {
        ::close(pipe_ends[1]);
        result.why = "cannot start " + program + ": " + std::strerror(spawned);
        result.stop = true;
        return result;
    }
    // A sendmail that stops reading must not end us.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    // Set after the spawn, because an ignored signal stays ignored in a started program. With
    // SIGPIPE ignored, write fails with EPIPE when the child has gone. The setting holds for the
    // whole process, so the former one is put back after the loop.
    sigaction(SIGPIPE, &ignore, &before);
    std::size_t at = 0;
    bool written = true;
    while (at < bytes.size()) {
        // A pipe may take fewer bytes than offered, so the loop goes on from `at` until all are
        // written.
        const ssize_t n = ::write(pipe_ends[1], bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            written = false;
            break;
        }
        at += static_cast<std::size_t>(n);
    }
    ::close(pipe_ends[1]);
    sigaction(SIGPIPE, &before, nullptr);
    int status = 0;
    // The child is waited for after the writing end is closed: sendmail reads to the end of its
    // input, and waiting sooner would block both sides.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // Sent needs the whole message written and an exit status of 0. Any other end leaves the
    // verdict at `later`, without `stop`.
    if (written && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.verdict = send_verdict::sent;
    } else {
        result.why = WIFEXITED(status)
                         ? strf("%s ended with status %d", program.c_str(), WEXITSTATUS(status))
                         : program + " did not end normally";
    }
    return result;
}

} // namespace

// `password` and `to` count for SMTP alone; sendmail takes its recipients from the message. Any
// value of send_with other than "sendmail" means SMTP.
send_result send_bytes(const mail_settings& s, const std::string& password,
                       const std::string& bytes, const std::vector<std::string>& to) {
    return s.send_with == "sendmail" ? by_sendmail(s, bytes) : by_smtp(s, password, bytes, to);
}

std::vector<std::string> recipients_of(const std::string& bytes) {
    start_mime();
    std::vector<std::string> to;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (message == nullptr) {
        return to;
    }
    for (const GMimeAddressType type : {GMIME_ADDRESS_TYPE_TO, GMIME_ADDRESS_TYPE_CC}) {
        InternetAddressList* list = g_mime_message_get_addresses(message, type);
        const int count = list == nullptr ? 0 : internet_address_list_length(list);
        for (int k = 0; k < count; ++k) {
            InternetAddress* a = internet_address_list_get_address(list, k);
            // An entry may also be a named group, which has no address of its own; groups are
            // passed over. The list belongs to the message, so it is not released here, and the
            // addresses are copied before the message goes.
            if (INTERNET_ADDRESS_IS_MAILBOX(a)) {
                to.emplace_back(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(a)));
            }
        }
    }
    g_object_unref(message);
    return to;
}

std::string message_id_of(const std::string& bytes) {
    start_mime();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (message == nullptr) {
        return {};
    }
    const char* id = g_mime_message_get_message_id(message);
    // The id's memory belongs to the message, so it is copied before the unref. An empty result
    // stands both for bytes that cannot be parsed and for a message without an id.
    std::string text = id == nullptr ? "" : id;
    g_object_unref(message);
    return text;
}

} // namespace mail
