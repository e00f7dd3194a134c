/*
 * Loads and saves the roster, finds characters by number or address, and makes and checks
 * passwords. A caller fills a roster with read_roster, changes lines through the pointers find
 * gives, and passes it to write_roster, which first refreshes the names from the character files.
 * hash_password turns a password into the string that password_matches later tests an attempt
 * against.
 */
#include "mail/roster.hpp"

#include <sodium.h>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/records.hpp"
#include "mail/journal.hpp"

namespace mail {

roster_line* roster::find(int number) {
    for (roster_line& line : lines) {
        if (line.number == number) {
            return &line;
        }
    }
    return nullptr;
}

const roster_line* roster::find(int number) const {
    return const_cast<roster*>(this)->find(number);
}

std::vector<int> roster::numbers_of(const std::string& address) const {
    std::vector<int> numbers;
    for (const roster_line& line : lines) {
        for (const std::string& a : line.addresses) {
            // Both sides go through address_key, so spellings with one key match; the break lists
            // a line once even if two of its addresses share that key.
            if (address_key(a) == address_key(address)) {
                numbers.push_back(line.number);
                break;
            }
        }
    }
    return numbers;
}

bool read_roster(roster& r, std::string& why) {
    // Emptied first, so that a missing file leaves no lines of an earlier read.
    static_cast<roster_data::roster_list&>(r) = {};
    // The roster itself, never a link: a write would put a file in the link's place.
    const disk::kind k = disk::kind_of(roster_file);
    if (k == disk::kind::none) {
        return true;
    }
    if (k == disk::kind::unknown) {
        why = std::string(roster_file) + ": cannot be read: " + reason_of(k);
        return false;
    }
    if (k != disk::kind::regular) {
        why = std::string(roster_file) + " is " + disk::kind_words(k) +
              "; turn-mail reads and writes the roster itself only: put the file in its place";
        return false;
    }
    // It holds the password hashes, as the servers' password file holds their password.
    const int mode = disk::mode_of(roster_file);
    // Tested before the mask below: the bits of -1 would pass for an open mode.
    if (mode < 0) {
        why = std::string(roster_file) + ": cannot be read: " + reason_of(disk::kind::unknown);
        return false;
    }
    // The bits of the group and of others: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and is
    // refused.
    if ((mode & 077) != 0) {
        why = strf("%s can be read or written by others than its owner (mode %03o), and it holds "
                   "the password hashes; make it his alone: chmod 600 %s",
                   roster_file, static_cast<unsigned>(mode & 0777), roster_file);
        return false;
    }
    std::string text;
    if (!disk::read_bytes(roster_file, text)) {
        why = std::string(roster_file) + ": cannot be read: " + disk::last_error();
        return false;
    }
    return roster_data::parse_roster(text, r, why);
}

cast_names read_cast_names() {
    cast_names cast;
    std::vector<text_line> lines;
    if (!read_text_lines("CTRL.TQF", lines)) {
        return cast;
    }
    const control_read control = read_control(lines);
    if (!control.faults.empty() || control.values.totnum < 0 ||
        control.values.totnum > max_entries) {
        return cast;
    }
    cast.count = control.values.totnum;
    for (int k = 1; k <= cast.count; ++k) {
        std::vector<text_line> file;
        const character_read read =
            read_text_lines(char_file_name(k), file) ? read_character(file) : character_read{};
        // A file with problems still adds an entry, an empty one; without it each later name would
        // stand at the wrong number.
        cast.names.push_back(read.problems.empty() ? read.rec.name : std::string());
    }
    return cast;
}

bool write_roster(roster& r, std::string& why) {
    // This changes the caller's roster too, and the change stays when the write fails.
    roster_data::name_roster_lines(r, read_cast_names().names);
    // Owner-only from its creation: the file beside it that replaces it is made so.
    if (!disk::write_file_durably(roster_file, roster_data::roster_text(r), {}, 0600)) {
        why = std::string("cannot write ") + roster_file + ": " + disk::last_error();
        return false;
    }
    return true;
}

std::string new_password() {
    static const char letters[] = "abcdefghijkmnopqrstuvwxyz"; // no l: it looks like a 1
    std::string password;
    for (int word = 0; word < 4; ++word) {
        if (word > 0) {
            password += '-';
        }
        for (int k = 0; k < 5; ++k) {
            // sizeof counts the closing zero: 26 - 1 leaves 25 letters, drawn evenly as 0 to 24.
            // Twenty draws give about 93 bits.
            password += letters[randombytes_uniform(sizeof letters - 1)];
        }
    }
    return password;
}

bool hash_password(const std::string& password, std::string& hash) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return false;
    }
    hash = out;
    // libsodium chooses the algorithm, so the prefix is checked; by then `hash` is already
    // overwritten, even when the answer is false.
    return hash.starts_with("$argon2id$");
}

bool password_matches(const std::string& hash, const std::string& password) {
    // An empty hash matches no password, not even an empty one; a hash string fits
    // crypto_pwhash_STRBYTES with its closing zero included.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace mail
