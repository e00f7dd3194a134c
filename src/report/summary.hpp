// The summary list <MON>.LIS.
#pragma once

#include <string>

void summary(const std::string& month_name);
void trim(std::string& text);
