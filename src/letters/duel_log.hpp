// The duels of a month's slice of the duel log, read back from the lines the duels wrote.
#pragma once

#include <string>
#include <vector>

namespace letters {

struct wound {
    std::string attacker;
    std::string defender;
    int damage = 0;
    std::string where; // "chest", "head", "left leg", ...
};

struct logged_duel {
    enum class cause { challenge, enemies, doorstep };
    cause why = cause::challenge;
    std::string lady; // a doorstep duel's lady
    int week = 0;
    std::string a; // the fighter whose week it was
    std::string b;
    std::vector<wound> wounds;
    int rounds = 0;
    bool have_end = false; // the endurances after the last round
    int end_a = 0;
    int end_b = 0;
    std::string loser; // empty when the log stops before the end of the duel
    std::string text;  // the duel's lines exactly as the log holds them, its heading included

    const std::string& winner() const;
    bool fought_by(const std::string& name) const { return a == name || b == name; }
    const std::string& opponent_of(const std::string& name) const { return a == name ? b : a; }
};

// The duels in the order the log tells them. Lines that belong to no duel are skipped.
std::vector<logged_duel> read_duels(const std::string& log);

} // namespace letters
