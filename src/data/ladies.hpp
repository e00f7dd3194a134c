// The ladies file ladies.tqf: records of six white-space separated values, ended by END.
#pragma once

#include <string>

// Ladies' values must fit four columns so that a rewritten file reads back.
constexpr int lady_value_low = -999;
constexpr int lady_value_high = 9999;
constexpr std::size_t lady_name_limit = 19;
constexpr std::size_t suitor_limit = 39;

// Reads the ladies from the text of a ladies file into misses; 0 when ladynum ladies were
// read, -1 otherwise (a malformed record is named on standard error).
int read_ladies(const std::string& content);

// Reads ladies.tqf into misses. A missing file stops the run.
int getladies();

// Keeps ladies.tqf as ladies.<MON> and writes the ladies of misses into a new ladies.tqf.
void up_ladies();

// One record line as written.
std::string lady_line(int index);
