// Every name a character file gives is settled here, before the month, so that no lookup of the
// accounts or the weeks can fail halfway through.
#include "check/data_check.hpp"

#include <cstddef>
#include <string>

#include "data/charfile.hpp"
#include "data/records.hpp"
#include "data/tables.hpp"
#include "turn/console.hpp"

namespace {

bool is_loaded_lady(const std::string& name) {
    for (int k = 0; k < ladynum && k < max_entries; ++k) {
        if (misses[static_cast<std::size_t>(k)].lname == name) {
            return true;
        }
    }
    return false;
}

// The seven checks of one character, in their fixed order; returns the failures.
int check_names(int i) {
    const char_rec& c = charlist[static_cast<std::size_t>(i)];
    const int number = i + 1;
    int errors = 0;
    const auto fail = [&errors, number](const char* format) {
        say(strf(format, number));
        ++errors;
    };
    if (find_regiment_by_abbrev(c.regt) == nullptr) {
        fail("ERROR in char#%2d's regt. not legal\n");
    }
    if (!is_legal_rank(c.rank)) {
        fail("ERROR in char#%2d's rank not legal\n");
    }
    if (find_club(c.club) == nullptr) {
        fail("ERROR in char#%2d's club  not legal\n");
    }
    if (!is_loaded_lady(c.mistress) && c.mistress != "NONE") {
        fail("ERROR in char#%2d's mistress not legal\n");
    }
    if (find_mpost_by_post(c.mil_post) == nullptr && c.mil_post != "NONE") {
        fail("ERROR in char#%2d's military post not legal\n");
    }
    if (find_cpost(c.civ_post) == nullptr && c.civ_post != "NONE") {
        fail("ERROR in char#%2d's civil post not legal\n");
    }
    if (find_title(c.title) == nullptr && c.title != "NONE") {
        fail("ERROR in char#%2d's title not legal\n");
    }
    return errors;
}

// What the reader met in the file: a value it could not read or had to refuse.
int report_read_problems(int i) {
    const auto& problems = char_problems[static_cast<std::size_t>(i)];
    for (const read_problem& problem : problems) {
        complain(strf("ERROR %s line %d: %s", char_file_name(i + 1).c_str(), problem.line,
                      problem.what.c_str()));
    }
    return static_cast<int>(problems.size());
}

} // namespace

int parse_dat() {
    int errors = 0;
    for (int i = 0; i < totnum && i < max_entries; ++i) {
        errors += check_names(i);
        errors += report_read_problems(i);
    }
    return errors;
}
