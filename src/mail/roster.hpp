// The roster of a campaign by mail, roster.txt in the game folder: for each character his
// name, his player's address(es) and the hash of his password (Argon2id, libsodium's
// crypto_pwhash_str). Its text is read and written by data/roster_file, which turn-cast shares;
// here the file is kept owner-only and the passwords are made and checked. The password itself
// is never stored.
#pragma once

#include <string>
#include <vector>

#include "data/roster_file.hpp"

namespace mail {

using roster_data::address_key;
using roster_data::plausible_address;
using roster_data::roster_file;
using roster_line = roster_data::roster_line;

struct roster : roster_data::roster_list {
    // The first line of character `number`.
    roster_line* find(int number);
    const roster_line* find(int number) const;
    // The characters an address belongs to.
    std::vector<int> numbers_of(const std::string& address) const;
};

// A missing file is an empty roster; false, with the reason ("roster.txt:LINE: ..." when it is
// malformed), when it cannot be read, is no regular file of its own or can be read or written by
// others than its owner (it holds the password hashes).
bool read_roster(roster& r, std::string& why);
// Written durably, readable by its owner alone from the moment it is made; each line names its
// character where his file can be read.
bool write_roster(roster& r, std::string& why);

// The cast as CTRL.TQF counts it (-1 when it cannot be read) and each character's name from his
// file ("" where it cannot be read).
struct cast_names {
    int count = -1;
    std::vector<std::string> names; // number K at K-1
};
cast_names read_cast_names();

// A new password of 4 words of 5 letters from the system's random source, and its hash.
std::string new_password();
bool hash_password(const std::string& password, std::string& hash);
// In constant time, by libsodium.
bool password_matches(const std::string& hash, const std::string& password);

} // namespace mail
