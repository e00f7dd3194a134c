/*
 * Sets up a campaign played by mail in a temporary folder, runs turn-mail on it and reads back the
 * mail and orders that result. The constructor prepares the game and gets its players' passwords
 * from turn-mail itself, so later letters can carry them. Runs go either through the built program
 * or through a forked child that calls run_mail directly, which is what lets a fault be set in the
 * file layer. The rest builds incoming messages as bytes and takes outgoing ones apart with GMime,
 * so tests compare plain strings.
 */
#include "mail/mail_game.hpp"

#include <gmime/gmime.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "mail/mail_run.hpp"
#include "mail/servers.hpp"

namespace fs = std::filesystem;

namespace test {

// The folder must be complete and campaign.toml written before the first mail_run, which works on
// them. A failed step is reported with EXPECT and the set-up goes on, since the ASSERT macros
// cannot be used in a constructor.
mail_game::mail_game(int players, const std::string& mail)
    : game(dir / "game"), mailbox(dir / "mailbox") {
    fs::create_directories(game);
    copy_campaign(game);
    for (const char* sub : {"new", "cur", "tmp"}) {
        fs::create_directories(mailbox / sub);
    }
    write_settings(mail);
    for (int n = 1; n <= players; ++n) {
        const std::string address = "player" + std::to_string(n) + "@example.org";
        addresses[n] = address;
        run_result added = mail_run(game, {"roster", "add-address", std::to_string(n), address});
        EXPECT_EQ(added.status, 0) << added.err;
        run_result made = mail_run(game, {"roster", "password", std::to_string(n)});
        EXPECT_EQ(made.status, 0) << made.err;
        const std::string prefix = "the new password of character " + std::to_string(n) + ": ";
        EXPECT_TRUE(made.out.starts_with(prefix)) << made.out;
        // The password is the rest of the first line after the prefix; it is known only from this
        // output, so a change in that wording breaks every test that logs a player in.
        passwords[n] = made.out.substr(prefix.size(), made.out.find('\n') - prefix.size());
    }
}

// The [mail] table comes last and is left open, so the keys that write_settings puts after it
// belong to it. A caller that needs another table has to add it after its own mail keys.
std::string mail_game::settings_head() const {
    return "[campaign]\nname = \"The Siege\"\n[game_master]\nname = \"Jean Martin\"\n"
           "[mail]\nfrom = \"gm@example.org\"\nmaildir = \"" +
           mailbox.string() + "\"\nca_file = \"" + (dir / "cert.pem").string() + "\"\n";
}

// The whole file is replaced each time, so a test can call it again with other keys and nothing of
// the earlier ones remains.
void mail_game::write_settings(const std::string& mail) const {
    write_file(game / "campaign.toml", settings_head() + mail);
}

// The fork keeps the fault settings, the working folder and the environment of the child away from
// the test process. A child ended by a signal gives -1, a failed set-up 120.
int mail_in_child(const fs::path& game, long at, const fs::path& calls) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(game.c_str()) != 0 || !std::freopen("/dev/null", "w", stdout) ||
            !std::freopen((calls.string() + ".err").c_str(), "w", stderr)) {
            _exit(120);
        }
        setenv("TURN_MAIL_SMTP_PASSWORD", test::smtp_server::password, 1);
        // With true the process ends at call `at`, as if it had been cut off there. The count
        // below is written only when run_mail returns, so a run with 0 tells a test how many calls
        // there are to try.
        disk::set_fault(at, true);
        const int status = run_mail({});
        std::fflush(nullptr);
        if (FILE* out = std::fopen(calls.c_str(), "w")) {
            std::fprintf(out, "%ld\n", disk::calls_counted());
            std::fclose(out);
        }
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

run_result mail_run(const fs::path& game, const std::vector<std::string>& args,
                    const std::string& smtp_password, const std::string& imap_password) {
    // The program inherits the passwords from the test's environment; they are taken out again
    // after the run so that nothing started later finds them.
    setenv("TURN_MAIL_SMTP_PASSWORD", smtp_password.c_str(), 1);
    setenv("TURN_MAIL_IMAP_PASSWORD", imap_password.c_str(), 1);
    run_result result = run_with_input(game, TURN_MAIL_EXE, args, "");
    unsetenv("TURN_MAIL_SMTP_PASSWORD");
    unsetenv("TURN_MAIL_IMAP_PASSWORD");
    return result;
}

std::string letter_mail(const std::string& from, const std::string& id, const std::string& date,
                        const std::string& body, const std::string& head) {
    std::string text = "From: " + from +
                       "\r\nTo: gm@example.org\r\nSubject: orders\r\nDate: " + date +
                       "\r\nMessage-ID: <" + id + ">\r\nMIME-Version: 1.0\r\n" + head;
    // The default type is added only when `head` brings none, as two Content-Type headers would
    // make the message ambiguous. The name is compared with its exact case.
    if (head.find("Content-Type:") == std::string::npos) {
        text += "Content-Type: text/plain; charset=utf-8\r\n";
    }
    text += "\r\n";
    // Mail lines end in CRLF. A bare LF gets its CR, an LF that already has one is copied alone:
    // "a\nb\r\n" becomes "a\r\nb\r\n".
    for (std::size_t k = 0; k < body.size(); ++k) {
        text +=
            body[k] == '\n' && (k == 0 || body[k - 1] != '\r') ? "\r\n" : std::string(1, body[k]);
    }
    return text;
}

namespace {

// A header that is absent and one that is empty both give an empty string; a test cannot tell them
// apart by this.
std::string header(GMimeObject* object, const char* name) {
    const char* value = g_mime_object_get_header(object, name);
    return value == nullptr ? std::string() : std::string(value);
}

} // namespace

got_mail take_apart(const std::string& bytes) {
    g_mime_init();
    got_mail got;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    // The failure is recorded against the running test, and the caller gets an empty message in
    // place of a null pointer.
    if (message == nullptr) {
        ADD_FAILURE() << "a received message cannot be parsed";
        return got;
    }
    GMimeObject* object = GMIME_OBJECT(message);
    got.envelope_to = header(object, "X-Test-Rcpt-To");
    got.to = header(object, "To");
    // GMime gives the subject decoded and the id without its angle brackets, while header gives
    // In-Reply-To and References with theirs; a test comparing them has to add the brackets.
    if (const char* subject = g_mime_message_get_subject(message)) {
        got.subject = subject;
    }
    if (const char* id = g_mime_message_get_message_id(message)) {
        got.message_id = id;
    }
    got.in_reply_to = header(object, "In-Reply-To");
    got.references = header(object, "References");
    got.x_loop = header(object, "X-Loop");
    got.auto_submitted = header(object, "Auto-Submitted");
    GMimeObject* body = g_mime_message_get_mime_part(message);
    // In a multipart message part 0 is taken for the text and the parts from 1 on for attachments.
    // The parts belong to the message and are not released one by one.
    if (body != nullptr && GMIME_IS_MULTIPART(body)) {
        GMimeMultipart* mixed = GMIME_MULTIPART(body);
        for (int k = 1; k < g_mime_multipart_get_count(mixed); ++k) {
            GMimeObject* part = g_mime_multipart_get_part(mixed, k);
            // A nested multipart or an enclosed message has no content of its own to decode, so it
            // is passed over.
            if (!GMIME_IS_PART(part)) {
                continue;
            }
            GMimeStream* memory = g_mime_stream_mem_new();
            // Writing the content to a stream undoes its transfer encoding, base64 for example, so
            // the bytes are those of the attached file.
            g_mime_data_wrapper_write_to_stream(g_mime_part_get_content(GMIME_PART(part)), memory);
            GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
            const char* name = g_mime_part_get_filename(GMIME_PART(part));
            got.attachments.emplace_back(
                name == nullptr ? "" : name,
                std::string(reinterpret_cast<const char*>(bytes->data), bytes->len));
            g_object_unref(memory);
        }
        body = g_mime_multipart_get_part(mixed, 0);
    }
    // A message whose body, or first part, is not text leaves the body empty.
    if (body != nullptr && GMIME_IS_TEXT_PART(body)) {
        char* text = g_mime_text_part_get_text(GMIME_TEXT_PART(body));
        std::string raw = text == nullptr ? "" : text;
        g_free(text);
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc".
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] != '\r' || k + 1 >= raw.size() || raw[k + 1] != '\n') {
                got.body += raw[k];
            }
        }
    }
    g_object_unref(message);
    return got;
}

std::vector<got_mail> queued(const fs::path& game) {
    std::vector<fs::path> files;
    if (fs::is_directory(game / "outbox")) {
        for (const auto& entry : fs::directory_iterator(game / "outbox")) {
            // This leaves out the folder outbox/sent, so only messages still to be sent are
            // counted.
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    }
    // A folder is listed in no fixed order; sorting by name gives tests a steady one to index.
    std::sort(files.begin(), files.end());
    std::vector<got_mail> got;
    for (const fs::path& file : files) {
        got.push_back(take_apart(read_file(file)));
    }
    return got;
}

std::vector<std::string> orders_of(const fs::path& char_file) {
    // The file goes through the game's own reader, so a character file it cannot read shows up
    // here too.
    const char_rec rec = read_character(split_lines(read_file(char_file))).rec;
    return {rec.week_act.begin(), rec.week_act.end()};
}

} // namespace test
