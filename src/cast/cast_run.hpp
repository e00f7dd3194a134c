// turn-cast: retires, adds and lists the characters of the folder between months, keeping the
// numbers running from 1 without a gap (players first, then the non-player characters), and
// takes its last change back.
#pragma once

#include <string>
#include <vector>

const char* cast_usage();

// The program's run over its arguments; the exit status.
int run_cast(const std::vector<std::string>& args);
