// The roster of a campaign by mail, roster.txt in the game folder: for each character his
// player's address(es) and the hash of his password (Argon2id, libsodium's crypto_pwhash_str).
// One line per character:
//     3 $argon2id$v=19$m=65536,t=2,p=1$... pierre@example.org pierre@work.example.org
// "-" stands for a password not yet set; "#" starts a comment line. The password itself is never
// stored.
#pragma once

#include <string>
#include <vector>

namespace mail {

extern const char* const roster_file; // "roster.txt"

struct roster_line {
    int number = 0;
    std::string hash; // empty: none set
    std::vector<std::string> addresses;
};

struct roster {
    std::vector<roster_line> lines;
    roster_line* find(int number);
    const roster_line* find(int number) const;
    // The characters an address belongs to.
    std::vector<int> numbers_of(const std::string& address) const;
};

// A missing file is an empty roster; false, with "roster.txt:LINE: ...", when it is malformed.
bool read_roster(roster& r, std::string& why);
// Written durably, readable by its owner alone.
bool write_roster(const roster& r, std::string& why);
std::string roster_text(const roster& r);

// Addresses are compared without regard to case.
std::string address_key(const std::string& address);
bool plausible_address(const std::string& address);

// A new password of 4 words of 5 letters from the system's random source, and its hash.
std::string new_password();
bool hash_password(const std::string& password, std::string& hash);
// In constant time, by libsodium.
bool password_matches(const std::string& hash, const std::string& password);

} // namespace mail
