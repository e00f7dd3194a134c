// Week descriptions in words and the gossip sheet gossip.<MON>.
#pragma once

#include <string>

#include "data/month_state.hpp"

class month_files;

void explain_wk(month_state& state, std::string& description, const std::string& action, int i);

void make_gossip(month_state& state, month_files& folder);
