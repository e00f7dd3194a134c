/*
 * Fetches messages from an IMAP mailbox with libcurl and lets the caller mark them there once they
 * are dealt with. imap_items searches for the messages without the keyword, fetches each one whole
 * and returns it with two functions, `done` and `aside`, to be run later. Both set the keyword,
 * which keeps the message out of the next search; a message for which neither succeeds is found
 * again. Each request opens and closes a connection of its own, so the items hold the data for
 * connecting and no open link.
 */
#include "mail/imap.hpp"

#include <curl/curl.h>

#include <memory>
#include <sstream>

#include "base/console.hpp"

namespace mail {

// Kept on the server as the mark of a handled message: under another word, all those handled
// before would be found again.
const char* const imap_keyword = "TurnMailDone";

namespace {

struct connection {
    std::string url; // imaps://host/INBOX
    std::string user;
    std::string password;
    std::string ca_file;
    bool plain = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* into) {
    std::string* text = static_cast<std::string*>(into);
    const std::size_t n = size * count;
    // A message past the largest limit is cut off, past it: parse_message then refuses it.
    if (text->size() <= 64 * 1048576) {
        text->append(data, n);
    }
    // The full count goes back even when the bytes were dropped, since libcurl takes any other
    // number as a failed write and ends the transfer. The size is tested before the piece is
    // added, so the text can end a little past 64 MiB, which is how the reader can tell that it is
    // too large.
    return n;
}

// One request; false with the reason.
bool request(const connection& c, const std::string& url, const std::string& command,
             std::string& response, std::string& why) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        why = "libcurl cannot start";
        return false;
    }
    // libcurl writes into this during the transfer, so it must last until then. It starts empty so
    // that the message below can fall back on the general text for the code when nothing was
    // written.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     static_cast<long>(c.plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    if (!c.ca_file.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, c.ca_file.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USERNAME, c.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, c.password.c_str());
    // An empty command leaves libcurl to fetch what the address names, which is how a message's
    // bytes are read.
    if (!command.empty()) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    // This limit holds for one request as a whole, its 20 seconds for connecting included, so a
    // large message must arrive within it.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        why = std::string("the IMAP server: ") +
              (error[0] != '\0' ? error : curl_easy_strerror(code));
        return false;
    }
    return true;
}

} // namespace

std::vector<inbox_item> imap_items(const mail_settings& s, std::string& why) {
    std::vector<inbox_item> items;
    auto c = std::make_shared<connection>();
    c->url = s.imap;
    while (!c->url.empty() && c->url.back() == '/') {
        c->url.pop_back();
    }
    if (c->url.find('/', c->url.find("://") + 3) == std::string::npos) {
        c->url += "/INBOX";
    }
    c->user = s.imap_user;
    c->ca_file = s.ca_file;
    // imap:// goes on with STARTTLS or not at all; imaps:// is TLS from the start.
    c->plain = false;
    if (!server_password(s, "imap", c->password, why)) {
        return items;
    }
    std::string found;
    if (!request(*c, c->url, std::string("UID SEARCH UNKEYWORD ") + imap_keyword, found, why)) {
        return items;
    }
    std::istringstream lines(found);
    std::string line;
    std::vector<std::string> uids;
    while (std::getline(lines, line)) {
        if (!line.starts_with("* SEARCH")) {
            continue;
        }
        // The 8 characters of "* SEARCH" are cut off and the rest is read by words, which also
        // drops the carriage return: "* SEARCH 4 17" gives 4 and 17, and a reply with no numbers
        // gives none.
        std::istringstream words(line.substr(8));
        std::string uid;
        while (words >> uid) {
            // A UID is a 32-bit number, ten digits at most. The test also keeps anything but
            // digits out of the address and the commands built from it below.
            if (uid.size() <= 10 && uid.find_first_not_of("0123456789") == std::string::npos) {
                uids.push_back(uid);
            }
        }
    }
    for (const std::string& uid : uids) {
        inbox_item item;
        item.name = "IMAP UID " + uid;
        if (!request(*c, c->url + "/;UID=" + uid, "", item.bytes, why)) {
            return items; // what was read is handled; the rest waits for the next run
        }
        // Read whole already: parse_message refuses it when it is past the limit.
        const std::string store = "UID STORE " + uid + " +FLAGS (\\Seen " + imap_keyword + ")";
        // Runs after imap_items has returned, so it holds the connection data by shared pointer
        // and its command by value. The address is the mailbox's, not the message's, because the
        // command names the UID itself.
        item.done = [c, store](std::string& w) {
            std::string ignored;
            return request(*c, c->url, store, ignored, w);
        };
        // Aside on a server: marked as handled and flagged for the game master's eye.
        const std::string flag = "UID STORE " + uid + " +FLAGS (\\Flagged " + imap_keyword + ")";
        item.aside = [c, flag](std::string& w) {
            std::string ignored;
            return request(*c, c->url, flag, ignored, w);
        };
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace mail
