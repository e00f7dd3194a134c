// A player's order letter as it arrives by mail: which character it is for, his orders for some
// of the four weeks, and whether he shows off and what he spends. The form is forgiving (case of
// the keys, blanks, line ends, a greeting before and a signature after, quoted text passed
// over), but what it says must be unambiguous.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/month_key.hpp"

// One line of the letter that names the character, as written after "character:".
struct letter_name {
    std::string text;
    int line = 0; // the line of the letter (1 for the first)
};

// The order of one week as the letter gives it.
struct letter_order {
    std::string order;
    int line = 0;
};

// A line of the letter that cannot be taken as written.
struct letter_problem {
    int line = 0; // 0: the letter as a whole
    std::string message;
};

// "show off: yes|no": conspicuous consumption, value line 3.
struct letter_show_off {
    int consp = 0; // 1 yes, 0 no
    int line = 0;
};

// "spend: N [what for]": the month's purchases, value line 8.
struct letter_spend {
    int amount = 0;
    std::string words; // what for, as the player put it; may be empty
    int line = 0;
};

// The month the letter says its orders are for: a "month:" line, or a month and year in its
// subject line ("Subject: Orders for APR 1630").
struct letter_month {
    month_key month;
    int line = 0;
};

struct order_letter {
    std::vector<letter_name> names;                  // every "character:" line, in order
    std::optional<letter_month> month;               // empty: the month of CTRL.TQF
    std::array<std::optional<letter_order>, 4> week; // week w is week[w - 1]; empty: left out
    std::optional<letter_show_off> show_off;
    std::optional<letter_spend> spend;
    std::vector<letter_problem> problems; // empty when the letter can be applied
    // The writer's own "password: ..." line (the first), for the mail; read by the rules of
    // quoted text like the orders, so that a password quoted from another letter is never his.
    std::optional<std::string> password;
    // A line "resend" or "status" of his own: what the mail is asked besides orders.
    std::string request;
};

// Reads the letter's text (LF or CRLF line ends). The password and request lines are no lines
// of orders: they stand as blank lines, wherever they are.
// `subject`, the mail's Subject: line when the letter came by mail, names the month when the
// letter does not, and asks "resend" or "status" as a line of his own does.
order_letter read_letter(std::string_view text, std::string_view subject = {});

// The month a text names: "APR 1630", "April 1630", "1630-APR" (case as it comes); false when it
// names none.
bool month_in_words(std::string_view text, month_key& month);
