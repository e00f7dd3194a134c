// turn-mail: the campaign by mail, run by hand or from cron in the game folder.
#pragma once

#include <string>
#include <vector>

constexpr int mail_done = 0;    // everything done
constexpr int mail_partly = 1;  // done, but something waits or failed (standard error says what)
constexpr int mail_refused = 2; // refused: nothing was changed

extern const char* const mail_usage;

// `args` are the arguments after the program name.
int run_mail(const std::vector<std::string>& args);
