// The names of every file the programs read, which turn-orders never writes a reply over: the one
// list of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Whether the game or its record owns the name: anything under history/ or outbox/ (the messages
// turn-mail sends; the path read with "." and ".." taken as they lead and "\" as "/"), and, in
// whatever folder, the settings campaign.toml, the roster roster.txt, CTRL.TQF, ladies.tqf,
// ladies.<MON>, charK.tqf, charK.upd, charK.res, charK.<MON>, gossip.<MON>, <MON>.LIS, duels.tqf
// and every other *.tqf. Names are compared without regard to case, as Windows opens them.
bool is_game_name(std::string_view path);

// The game's folders among them (a reply path that reaches one by another way, a full name or
// "../paris/outbox", is the game's too).
inline constexpr std::string_view game_folders[] = {"history", "outbox"};

// Whether the reply may be written to `reply`: beside the game's files, never over a file any
// program reads (is_game_name), into history/ or outbox/ by whatever way, through a link, over
// what is no regular file, nor over the letter (`letter`, when read from a file) by whatever name
// it is read, a link to it followed. Says why when it may not.
bool reply_name_usable(const std::string& reply, const std::optional<std::string>& letter);
