// The tables of the players' rulebook, printed as Markdown from the very tables and constants
// the month is played with, so that the book cannot drift from the program.
#pragma once

#include <string>
#include <vector>

struct rulebook_block {
    std::string name; // the block's name in its begin and end marks
    std::string text; // Markdown, each line ending in "\n"
};

// Every table of the rulebook, in the order of the book.
std::vector<rulebook_block> rulebook_blocks();

// "<!-- tables:begin NAME -->" and "<!-- tables:end NAME -->".
std::string block_begin_mark(const std::string& name);
std::string block_end_mark(const std::string& name);

// All blocks, each between its marks and followed by a blank line: what `turn-check --rules`
// prints.
std::string rulebook_tables_text();
