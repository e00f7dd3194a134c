// The orders the game master typed into next month's files before turn-undo takes the month
// back: found, kept as lines of the record of orders (history/orders.txt) before those files
// go, and known again when an undo cut short is finished.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/months.hpp"
#include "data/orders_record.hpp"
#include "history/proof.hpp"

// (this month's file, its archive) for every file the month renamed.
std::vector<std::pair<std::string, std::string>> moved_pairs(const month_entry& entry);

// Character files, not yet taken back, that hold orders typed for the next month, with their
// bytes: the undo keeps them aside before it removes them.
using typed_files = std::vector<std::pair<std::string, std::string>>;
typed_files typed_orders(const month_entry& entry);
// The record of orders can take them (stops when it cannot).
void check_typed_place(const typed_files& typed);
// Their lines that differ from the files the month wrote, as kept lines of the record, less
// those the record keeps already (an undo run again).
std::vector<orders_entry> typed_entries(const month_entry& entry, const typed_files& typed);
// Whether a next month's file is the one the month wrote with the lines the record keeps for it
// (kept by an earlier run of the undo that was cut short).
bool written_with_kept_lines(const month_entry& entry, const std::string& now,
                             const proof::bytes& found);
// What the undo keeps aside of the orders typed for the month after: one NOTE text naming every
// file, or none.
std::vector<std::string> typed_orders_notes(const month_entry& last);
