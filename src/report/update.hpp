// Next month's character files and the rotation of this month's.
#pragma once

#include <string>

void update();
void tidy_up(const std::string& month_name);
