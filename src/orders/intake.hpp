// The one intake of order letters, for turn-orders and turn-mail alike: a letter in, its outcome
// out, as values. The letter is read once, the folder's lock taken once, the folder read once;
// the name matching, the month (its month line or the subject), the quoted-text rules and every
// reply are the same whichever way the letter came.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/month_key.hpp"
#include "data/orders_record.hpp"
#include "orders/letter.hpp"

// What a gate says of a letter once it names its character: go on, or refuse with a reply.
struct intake_gate {
    bool go = true;
    std::string reply; // the reply to a refused letter; empty for none
};

struct intake_request {
    std::string text;                           // the letter
    std::string letter_name = "standard input"; // as the game master's messages name it
    std::string sender;                         // for the record; kept when it fits its line
    std::string message_id;                     // likewise; a refusal is recorded with it
    std::int64_t date = 0;  // when it was written (seconds), 0 unknown: a letter written later
                            // keeps the weeks it gave
    std::string subject;    // the mail's Subject:, which may name the month or a request
    bool requests = false;  // "status" and "resend" are answered by the caller
    bool look_only = false; // nothing is locked or written (a dry run); the gate stops it
    // Asked once the character is named, under the lock and before anything is written.
    std::function<intake_gate(int number, const order_letter& letter)> gate;
};

enum class intake_kind {
    applied, // written into his file (and recorded)
    kept,    // kept in the record for a later month
    asked,   // a request ("status", "resend") for the caller to answer; nothing written
    refused, // refused for what it says, its month (late) or by the gate; nothing written
    busy,    // the folder is busy, or a month or a change of the cast was cut short: try later
    unread,  // a file of the folder stands but cannot be read: try again once it is mended
    fault,   // the folder cannot be used as it stands; the game master's notes say why
};

struct intake_outcome {
    intake_kind kind = intake_kind::refused;
    int character = 0;                     // once named
    std::string name;                      // his name, once named
    std::optional<month_key> month;        // the month the letter is for, once known
    std::optional<month_key> in_play;      // the month of CTRL.TQF, once read and a month
    std::array<std::string, 4> orders_now; // for `asked`: his four weeks as his file holds them
    std::string reply;                     // for the player: what turn-orders prints; may be empty
    std::string player_text;               // for the player where turn-orders prints no reply
    std::vector<std::string> notes_before; // the game master's ERROR and NOTE lines, before
    std::vector<std::string> notes;        // the reply, and after it
    std::optional<orders_entry> record;    // the record's entry of the letter
    std::vector<int> weeks;                // the weeks written or kept
    std::vector<int> later_weeks;          // given by a letter written later: left as they are
    std::string request;                   // for `asked`
    std::string problem;    // for `busy`, `unread` and `fault`: what stands in the way, for the
                            // game master
    std::string refusal;    // refused for what it says: "letter", "late", "ahead" or "later"
    bool by_gate = false;   // refused by the gate
    bool by_letter = false; // refused for the letter's lines or its name (a reply of its own)
    bool wrong = false;     // written or kept, but the check finds errors or cannot judge
    bool locked = false;    // the folder's lock is held: the caller releases it
};

// The letter judged and, when it can be, written; see intake_kind.
intake_outcome take_letter(const intake_request& request);

// "NOTE nothing was changed", the last note of every letter not written.
extern const char* const nothing_changed_note;
