// Week descriptions in words and the gossip sheet gossip.<MON>.
#pragma once

#include <string>

class month_files;

void explain_wk(std::string& description, const std::string& action, int i);

void make_gossip(month_files& folder);
