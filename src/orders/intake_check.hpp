// The intake's check of the character file it has just written, as turn-check finds it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "data/month_state.hpp"
#include "orders/reply.hpp"

// The check's problems of the character's file, as turn-check finds them.
struct character_verdict {
    bool checked = false;
    std::vector<reply_problem> problems;
    std::size_t elsewhere = 0; // problems of the other files of the folder
    std::string cut_short;
    // The record of months, read before the writing, failed the check's reading of it: the
    // check could not tell the month, so it is no check.
    bool record_unread = false;
};

// `state` holds the folder as read for the letter, character `number`'s file as now written.
character_verdict check_character(month_state& state, int number);
