// A small campaign for the letters and the page: three months kept in history/ with known
// duels, a lady won and lost, an unanswered challenge, and social levels that rise and fall.
#pragma once

#include <filesystem>

namespace letters_test {

// Plays March, April and May 1632 in dir, each month kept in history/ (and its letters made).
void play_small_campaign(const std::filesystem::path& dir);

} // namespace letters_test
