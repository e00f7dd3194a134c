// turn-undo's words for a file that changed since the month wrote it: which line, what the
// month wrote there and what stands there now, and whether the copy the month kept can still put
// it back.
#pragma once

#include <string>

// "char5.tqf:20: has changed since 1633-MAR was played (beyond the orders of the next month):
// it was "480 ...", it is now "4800 ..."": the first line of `now` that differs from `then`,
// the month's text. With `orders_free`, the lines the game master fills in for the next month
// (a character file's conspicuous consumption, orders and purchase) may differ and are passed
// over. `played` is " has changed since 1633-MAR was played".
std::string changed_line_text(const std::string& name, const std::string& now,
                              const std::string& then, bool orders_free, const std::string& played);

// Whether a character file differs from the one the month wrote only on the lines the game
// master fills in for the next month (conspicuous consumption, the four orders, purchases).
bool only_next_months_orders(const std::string& now, const std::string& then);

// How the copy the month kept of a file stands beside the file now in the folder.
enum class kept_copy {
    holds,         // as the month kept it: the way back
    same_file,     // a second name of the folder's file, so an edit made in place changed it too
    print_differs, // no longer the bytes the record of months fingerprints, nor is the file
    copy_changed,  // no longer those bytes, though the file of the folder still is
    missing        // gone, so nothing tells the month's file
};

// "char1.res has changed since 1633-MAR was played" (`played` as above) and, where the copy kept
// at `kept` cannot put it back, why not: the game master then takes his change out by hand (or
// puts the copy back, where the file is as the month left it).
std::string changed_file_text(const std::string& name, const std::string& kept, kept_copy copy,
                              const std::string& played);
