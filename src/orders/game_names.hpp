// The names that belong to the game and to its record, which turn-orders never writes over.
#pragma once

#include <string_view>

// Whether the game or its record owns the name: anything under history/ (the path read with
// "." and ".." taken as they lead and "\" as "/"), and, in whatever folder, CTRL.TQF, ladies.tqf,
// ladies.<MON>, charK.tqf, charK.upd, charK.res, charK.<MON>, gossip.<MON>, <MON>.LIS, duels.tqf
// and every other *.tqf. Names are compared without regard to case, as Windows opens them.
bool is_game_name(std::string_view path);
