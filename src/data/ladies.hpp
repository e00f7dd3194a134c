// The ladies file ladies.tqf: records of six white-space separated values, ended by END.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/problem.hpp"
#include "data/records.hpp"

class month_files;

// Ladies' values must fit four columns so that a rewritten file reads back.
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

// What a reading of the ladies file found.
struct ladies_read {
    // The ladies in the order of the file; when the file is refused, those before the
    // malformed record (they are in play as read so far).
    std::vector<lady_rec> ladies;
    std::vector<lady_place> places; // entry k for ladies[k]
    // The refusal (an error), if any, and the warnings.
    std::vector<problem> problems;
    bool refused = false;
    bool crlf = false; // the file came with CRLF line ends
};

// Reads `count` ladies from the text of a ladies file; refused unless exactly that many are
// there before END. Prints nothing.
ladies_read read_ladies(const std::string& content, int count);

// The ladies of the text of a ladies file up to END, as many as there are: the records before
// the first malformed one (the letters read the files a month kept with it).
std::vector<lady_rec> ladies_listed(const std::string& content);

// What read_ladies found, in play: the ladies into misses, the rest into inputs.
void take_ladies(month_state& state, ladies_read read);

// Reads ladies.tqf into misses and inputs, its bytes kept there; 0 when the ladies were read,
// -1 after naming the refusal on standard error. A missing file stops the run.
int getladies(month_state& state);

// Keeps ladies.tqf as ladies.<MON> and writes the ladies of misses into a new ladies.tqf, with
// the line ends the month read it with.
void up_ladies(const month_state& state, month_files& folder);

// One record line as written.
std::string lady_line(const month_state& state, int index);
