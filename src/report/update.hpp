// Next month's character files and the rotation of this month's.
#pragma once

#include <string>

class month_files;

void update(month_files& folder);
void tidy_up(month_files& folder, const std::string& month_name);
