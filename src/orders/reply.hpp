// The acknowledgement of an order letter: a short plain text to mail back to the player.
#pragma once

#include <array>
#include <string>
#include <vector>

// One problem the check finds in the character's file.
struct reply_problem {
    std::string text; // as turn-check prints it: "char3.tqf:5: week 2 order ..."
    int line = 0;     // the line of the character file, 0 for the file as a whole
    bool warning = false;
};

struct reply_facts {
    int number = 0; // his file number
    std::string name;
    std::string player;
    std::string month;                   // the month the orders are for, "APR 1630"
    std::array<std::string, 4> orders;   // as they now stand in his file
    std::array<bool, 4> given{};         // the weeks the letter gave
    std::array<int, 4> order_lines{};    // the line of his file that holds each week's order
    bool checked = false;                // false: the folder could not be checked now
    std::array<std::string, 4> forecast; // each week as the gossip sheet will word it
    std::vector<reply_problem> problems; // the check's errors and warnings for his file
    // Value lines 3 and 8 as they now stand, shown when the letter gives them or they are not 0.
    int consp = 0;
    int purchase = 0;
    std::string purchase_words; // what the letter says the purchases are for
    bool consp_given = false;
    bool purchase_given = false;
};

// The reply's lines for show off and spend (empty when neither is shown).
std::string money_lines(const reply_facts& facts);

// The reply: the character, his four weeks with their forecast, the check's verdict, and what
// the player must send again when a week is wrong.
std::string reply_text(const reply_facts& facts);

// The reply to a letter for a month later than the one in play: his orders kept aside until
// `now` (the month in play) is played. `facts.orders` holds the weeks the letter gives;
// `facts.problems` the actions that are plainly wrong, each with its week as its line.
std::string kept_reply_text(const reply_facts& facts, const std::string& now);

// The reply to a letter for a month already played: nothing changed, the month in play (`now`)
// is played with the orders his file holds (`facts.orders`).
std::string late_reply_text(const reply_facts& facts, const std::string& now);

// The weeks (1..4) that an error of the check names by the line of their order.
std::vector<int> wrong_weeks(const reply_facts& facts);

// "week 2", "weeks 2 and 4", "weeks 1, 2 and 4".
std::string weeks_words(const std::vector<int>& weeks);
