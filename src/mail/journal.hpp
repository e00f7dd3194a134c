// What turn-mail keeps under history/mail/: the log of every message in and out, and the record
// of message ids already handled. The log is one line per message, fields separated by tabs:
//     TIME  in|out|sent|kept|refused  MESSAGE-ID  ADDRESS  CHARACTER  MONTH  VERDICT
// (TIME as 2026-12-24T16:43:40Z, CHARACTER a number or -, MONTH as 1633-MAR or -). The record
// of ids, history/mail/seen.txt, holds one id a line. Both only grow.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/disk.hpp"

namespace mail {

extern const char* const mail_folder; // "history/mail"
extern const char* const log_file;    // "history/mail/log.txt"
extern const char* const seen_file;   // "history/mail/seen.txt"
extern const char* const queued_file; // "history/mail/letters.txt": the letters sent

struct log_entry {
    std::int64_t time = 0;
    std::string direction;
    std::string message_id;
    std::string address;
    int character = 0;
    std::string month;
    std::string verdict;
};

// A line of history/mail/letters.txt: the player of `number` holds the month's letter (or its
// welcome letter) as one play of the month made it,
//     1633-MAR 3 letter PLAY PRINT        1633-MAR 3 welcome PLAY PRINT
// PLAY the fingerprint of the month's block in history/months.txt (a new play after turn-undo
// has another time and other sheets, so another block), PRINT the fingerprint of what was
// mailed: the letter and the sheets attached. A play whose letter is the one the player holds
// has its line too, without a message. Lines of earlier versions, "1633-MAR 3" and
// "1633-MAR 3 welcome", say a letter went out of an unknown play with unknown bytes (`play`
// empty): no correction can be told for them, so none is sent.
struct sent_letter {
    std::string month;
    int number = 0;
    std::string kind; // "letter" or "welcome"
    std::string play;
    std::string print;
};
std::string sent_line(const sent_letter& s);
// The line read back; false for a line of neither form (a line cut short is no line).
bool read_sent_line(const std::string& line, sent_letter& s);

// Why a file of this kind could not be had: the system's words for the failed call when it is
// one that may be read or written (disk::last_error()), or for a look-up that failed, or what
// else stands at its name.
std::string reason_of(disk::kind k);

std::string time_text(std::int64_t time);
std::string log_line(const log_entry& e);

// The folder history/mail/, made when missing; false with the reason.
bool make_mail_folder(std::string& why);

// Moves a file to a name that must be free; a move cut short, which left the file under both
// names, is finished. False, with disk::last_error().
bool move_file(const std::string& from, const std::string& to);

// Appends one line to the file, synced; false with the reason.
bool append_line(const std::string& file, const std::string& line, std::string& why);

class journal {
  public:
    // Reads the log and the record of ids; false, with the reason, when they cannot be read.
    bool open(std::string& why);
    bool seen(const std::string& message_id) const;
    bool mark_seen(const std::string& message_id, std::string& why);
    bool log(const log_entry& e, std::string& why);
    const std::vector<log_entry>& entries() const { return entries_; }
    // Entries of this direction since `since` whose address (or character) matches.
    long count_since(std::int64_t since, const std::string& direction, const std::string& address,
                     const std::string& verdict_start) const;
    long count_since(std::int64_t since, const std::string& direction, int character,
                     const std::string& verdict_start) const;
    // Dry runs change nothing: the calls above then only remember.
    bool dry_run = false;

  private:
    std::set<std::string> seen_;
    std::vector<log_entry> entries_;
};

} // namespace mail
