// The summary list <MON>.LIS.
#pragma once

#include <string>

class month_files;

void summary(month_files& folder, const std::string& month_name);
void trim(std::string& text);
