// turn-undo's words for a file that changed since the month wrote it: which line, what the
// month wrote there and what stands there now.
#pragma once

#include <string>

// "char5.tqf:20: has changed since 1633-MAR was played (beyond the orders of the next month):
// it was "480 ...", it is now "4800 ..."": the first line of `now` that differs from `then`,
// the month's text. With `orders_free`, the lines the game master fills in for the next month
// (a character file's conspicuous consumption, orders and purchase) may differ and are passed
// over. `played` is " has changed since 1633-MAR was played".
std::string changed_line_text(const std::string& name, const std::string& now,
                              const std::string& then, bool orders_free, const std::string& played);
