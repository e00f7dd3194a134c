// What the readers of a month found besides the records themselves: each character file's lines
// as read, its problems and where its values stand; the ladies file's problems, places and line
// ends; and the bytes of every input as read. The month's value (data/month_state.hpp) holds
// one beside its records. The readers of data/ fill it, so it includes none of them.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/char_schema.hpp"
#include "data/files.hpp"
#include "data/problem.hpp"
#include "data/records.hpp"

// Where a character's values stand in his file, as the reader found them.
struct char_layout {
    // The physical line (1-based) of each value; 0 for a value line the file does not have.
    std::array<int, char_value_lines> line{};
    // What follows the order word on each of the four order lines (the reader's comment).
    std::array<std::string, 4> order_rest;
    // What the reader read as written but warns of (problems holds what it refused).
    std::vector<read_problem> warnings;
};

// Where a lady's record stands in ladies.tqf: the lines of her name and of her lover.
struct lady_place {
    int name_line = 0;
    int suitor_line = 0;
};

// One character file as the month read it.
struct character_input {
    bool read = false; // the file was read: the lines below are its lines
    // As read, for next month's file: a file is read once, so what is copied is exactly what
    // was checked.
    std::vector<text_line> lines;
    std::vector<read_problem> problems; // what the reader refused
    char_layout layout;
};

struct month_inputs {
    // Entry k-1 for character k.
    std::array<character_input, max_entries> characters;
    // Every file of the count has been tried (a check then judges these, reading none again).
    bool characters_read = false;

    // The control file's lines, once read (a check then judges these, reading it not again).
    bool control_file_read = false;
    std::vector<text_line> control_lines;

    // The ladies reader's refusal, if any, and its warnings; where each lady read stands.
    std::vector<problem> ladies_problems;
    std::array<lady_place, max_entries> lady_places;
    bool ladies_crlf = false; // ladies.tqf came with CRLF line ends: its rewrite keeps them

    // Every input the month read, byte for byte, for the copies the month keeps.
    input_bytes bytes;

    // Character index i (0-based); an index outside the table throws.
    const character_input& character(int i) const {
        if (i < 0) {
            throw std::out_of_range("character index " + std::to_string(i));
        }
        return characters.at(static_cast<std::size_t>(i));
    }
};
