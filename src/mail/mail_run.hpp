// turn-mail: the campaign by mail, run by hand or from cron in the game folder.
#pragma once

#include <string>
#include <vector>

#include "base/exit_status.hpp"

constexpr int mail_done = exit_mail_done;
constexpr int mail_partly = exit_mail_partly;
constexpr int mail_refused = exit_mail_refused;

extern const char* const mail_usage;

// `args` are the arguments after the program name.
int run_mail(const std::vector<std::string>& args);
