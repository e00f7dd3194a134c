// Orders kept aside for the month after the one being played (a player's letter for a later
// month, or orders turn-undo took out of next month's files): written into next month's files
// inside the month, before it is put in place, so that they come with it or not at all.
#pragma once

#include "base/month_key.hpp"
#include "data/month_files.hpp"
#include "data/orders_record.hpp"

// The record of orders, read once before the month; refuses, before anything is written, a
// record that cannot be read, has a line that is no entry, or kept orders for the month after
// `played` that contradict each other. Stops the run.
orders_record usable_kept_orders(const month_key& played);

// Puts the record's kept lines for the month after `played` into the staged next month's files
// charN.tqf (N up to `characters`), with one NOTE naming them. Stops the run when a file lacks a
// line.
void write_kept_orders(staged_folder& month, const month_key& played, int characters,
                       const orders_record& record);
