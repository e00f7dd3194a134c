// The ladies file ladies.tqf: records of six white-space separated values, ended by END.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/problem.hpp"
#include "data/records.hpp"

// Ladies' values must fit four columns so that a rewritten file reads back.
class month_files;

constexpr int lady_value_low = -999;
constexpr int lady_value_high = 9999;
constexpr std::size_t lady_name_limit = 19;
constexpr std::size_t suitor_limit = 39;

// A lady's record: her name, four numbers, her lover (NONE for none). The numbers in the order of
// the file, as the reader names them.
struct lady_number {
    const char* label;
    int lady_rec::*field;
};
constexpr std::array<lady_number, 4> lady_numbers{{
    {"social level", &lady_rec::lady_sl},
    {"no-upkeep flag", &lady_rec::no_upkeep},
    {"fourth value", &lady_rec::col4},
    {"extra-SP flag", &lady_rec::extra_sp},
}};

// Where a lady's record stands in ladies.tqf: the lines of her name and of her lover.
struct lady_place {
    int name_line = 0;
    int suitor_line = 0;
};

// What the last reading of the ladies found (the refusal, if any, and its warnings), and where
// each lady read stands in the file.
extern std::vector<problem> ladies_problems;
extern std::array<lady_place, max_entries> lady_places;

// Reads the ladies from the text of a ladies file into misses; 0 when ladynum ladies were
// read, -1 otherwise (the malformed value is recorded in ladies_problems and named on standard
// error unless `say_refusal` is false).
int read_ladies(const std::string& content, bool say_refusal = true);

// The ladies of the text of a ladies file up to END, as many as there are: the records before
// the first malformed one (the letters read the files a month kept with it).
std::vector<lady_rec> ladies_listed(const std::string& content);

// Reads ladies.tqf into misses. A missing file stops the run.
int getladies();

// Keeps ladies.tqf as ladies.<MON> and writes the ladies of misses into a new ladies.tqf.
void up_ladies(month_files& folder);

// One record line as written.
std::string lady_line(int index);
