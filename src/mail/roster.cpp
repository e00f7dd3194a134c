#include "mail/roster.hpp"

#include <sodium.h>

#include <algorithm>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "mail/journal.hpp"

namespace mail {

const char* const roster_file = "roster.txt";

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

} // namespace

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
            if (address_key(a) == address_key(address)) {
                numbers.push_back(line.number);
                break;
            }
        }
    }
    return numbers;
}

std::string address_key(const std::string& address) {
    std::string key = address;
    std::transform(key.begin(), key.end(), key.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return key;
}

bool plausible_address(const std::string& address) {
    const std::size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == address.size() ||
        address.find('@', at + 1) != std::string::npos || address.size() > 254) {
        return false;
    }
    return std::all_of(address.begin(), address.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7f && c != '<' && c != '>' && c != ',' && c != '"' &&
               c != '(' && c != ')' && c != ';' && c != ':' && c != '\\';
    });
}

bool read_roster(roster& r, std::string& why) {
    r.lines.clear();
    const disk::kind k = disk::kind_behind(roster_file);
    if (k == disk::kind::none) {
        return true;
    }
    std::string text;
    if (k != disk::kind::regular || !disk::read_bytes(roster_file, text)) {
        why = std::string(roster_file) + ": cannot be read: " + reason_of(k);
        return false;
    }
    int line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        const std::vector<std::string> words = words_of(line);
        if (words.empty() || words.front().starts_with("#")) {
            continue;
        }
        roster_line entry;
        const std::string& n = words.front();
        if (n.size() > 4 ||
            !std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            (entry.number = std::stoi(n)) < 1) {
            why =
                strf("%s:%d: a line starts with the character's number", roster_file, line_number);
            return false;
        }
        if (words.size() < 2 || (words[1] != "-" && !words[1].starts_with("$argon2id$"))) {
            why = strf("%s:%d: the number is followed by the password's hash (or - for none)",
                       roster_file, line_number);
            return false;
        }
        entry.hash = words[1] == "-" ? "" : words[1];
        for (std::size_t w = 2; w < words.size(); ++w) {
            if (!plausible_address(words[w])) {
                why = strf("%s:%d: \"%s\" is no mail address", roster_file, line_number,
                           words[w].c_str());
                return false;
            }
            entry.addresses.push_back(words[w]);
        }
        if (r.find(entry.number) != nullptr) {
            why = strf("%s:%d: character %d has a line already", roster_file, line_number,
                       entry.number);
            return false;
        }
        r.lines.push_back(std::move(entry));
    }
    return true;
}

std::string roster_text(const roster& r) {
    std::string text = "# turn-mail's roster: character number, password hash (- for none), "
                       "the player's addresses\n";
    std::vector<roster_line> sorted = r.lines;
    std::sort(sorted.begin(), sorted.end(),
              [](const roster_line& a, const roster_line& b) { return a.number < b.number; });
    for (const roster_line& line : sorted) {
        text += std::to_string(line.number) + " " + (line.hash.empty() ? "-" : line.hash);
        for (const std::string& a : line.addresses) {
            text += " " + a;
        }
        text += "\n";
    }
    return text;
}

bool write_roster(const roster& r, std::string& why) {
    // A new roster is made readable by its owner alone before anything is in it.
    if (disk::kind_of(roster_file) == disk::kind::none) {
        disk::file made;
        if (!made.create_new(roster_file, 0600) || !made.close()) {
            why = std::string("cannot make ") + roster_file + ": " + disk::last_error();
            return false;
        }
    }
    if (!disk::write_file_durably(roster_file, roster_text(r))) {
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
    return hash.starts_with("$argon2id$");
}

bool password_matches(const std::string& hash, const std::string& password) {
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace mail
