// What turn-check warns of: what is legal and played as written, but almost surely a typing
// mistake. A warning never changes what turn does.
#pragma once

#include <span>
#include <vector>

#include "data/month_state.hpp"
#include "data/problem.hpp"

struct month_state;

// One rule of the warnings about a character: adds what it finds for character index i, each
// warning located in his file (or in another file it concerns) by what the readers found. New
// rules are rows of the table that character_rules() returns.
using character_rule = void (*)(const month_state& state, int i, std::vector<problem>& found);
std::span<const character_rule> character_rules();

// The warnings of character index i: his reader's warnings and every rule's, in rule order.
// The files of all characters and the ladies must have been read into state.inputs.
std::vector<problem> character_warnings(const month_state& state, int i);

// The warnings that belong to no one character: the ladies file and files beyond the count.
// Those that judge by the counts of CTRL.TQF are left out when `counts_as_meant` is false (a
// control file with errors, whose counts may not be what the game master typed).
std::vector<problem> folder_warnings(const month_state& state, bool counts_as_meant);
