// Every name a character file gives is settled here, before the month, so that no lookup of the
// accounts or the weeks can fail halfway through.
#include "check/data_check.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"

namespace {

// Judges the names in a character's record against the rule tables and the loaded ladies, and
// words each failure. name_problems compares each value with its list and, when it fails, has a
// wording helper build the text, which may add a hint about case or about a regiment's full name.
// parse_dat runs it over all characters, prints the fixed console messages, adds what the reader
// noted in each file and returns the total. The tables and state are only read, so the ladies, the
// character records and the reader's notes must be in state beforehand.
bool is_loaded_lady(const month_state& state, const std::string& name) {
    // Index 0 is a real lady, so only a negative result means not found.
    return state.find_lady(name) >= 0;
}

// "; it is written X" when the value differs from a listed name only in upper and lower case.
std::string case_hint(const std::string& value, const std::vector<std::string_view>& names) {
    for (std::string_view name : names) {
        // Callers come here after the exact lookup has failed, so a match in capitals means that
        // only the case is wrong. The first such name wins.
        if (ascii_upper(value) == ascii_upper(name)) {
            // A string_view need not end in a null character, so the length is passed along, as
            // the int that %.*s requires.
            return strf("; it is written %.*s", static_cast<int>(name.size()), name.data());
        }
    }
    return {};
}

std::string not_one_of(const char* what, const std::string& value,
                       const std::vector<std::string_view>& names) {
    return strf("%s \"%s\" is not one of %s", what, value.c_str(), join_words(names, " ").c_str()) +
           case_hint(value, names);
}

std::vector<std::string_view> regiment_abbrevs() {
    std::vector<std::string_view> names;
    for (const rgt_rec& row : rgt_list) {
        names.push_back(row.abbrev);
    }
    return names;
}

std::string regiment_what(const std::string& value) {
    std::string what = not_one_of("regiment", value, regiment_abbrevs());
    // A full name, written with underscores for its blanks, is a common slip.
    std::string spaced = value;
    for (char& c : spaced) {
        c = c == '_' ? ' ' : c;
    }
    // Underscores have become blanks and the letters capitals, so a_b is looked up as A B. The
    // hint is added to the usual message and does not make the value legal.
    if (const rgt_rec* row = find_regiment_by_name(ascii_upper(spaced)); row != nullptr) {
        what += strf("; the regiment %.*s is written %.*s", static_cast<int>(row->name.size()),
                     row->name.data(), static_cast<int>(row->abbrev.size()), row->abbrev.data());
    }
    return what;
}

std::vector<std::string_view> ranks() {
    std::vector<std::string_view> names;
    for (const mpost_rec& row : mposts) {
        // Only neighbouring repeats are dropped: rows ranked A, A, B give A, B, but A, B, A would
        // keep both As. The table must therefore keep the rows of a rank together. The empty test
        // comes first because back() needs an element.
        if (names.empty() || names.back() != row.rank) {
            names.push_back(row.rank);
        }
    }
    return names;
}

std::vector<std::string_view> club_names() {
    std::vector<std::string_view> names;
    for (const club_rec& row : clubs) {
        names.push_back(row.name);
    }
    return names;
}

std::vector<std::string_view> military_posts() {
    std::vector<std::string_view> names;
    for (const mpost_rec& row : mposts) {
        names.push_back(row.post);
    }
    return names;
}

std::vector<std::string_view> civil_posts() {
    std::vector<std::string_view> names{"NONE"};
    for (const cpost_rec& row : cposts) {
        names.push_back(row.post);
    }
    return names;
}

std::vector<std::string_view> title_names() {
    std::vector<std::string_view> names;
    for (const title_rec& row : titles) {
        names.push_back(row.name);
    }
    return names;
}

std::string mistress_what(const month_state& state, const std::string& value) {
    std::vector<std::string_view> names{"NONE"};
    // The second bound keeps k within the entries even if ladynum is larger than max_entries.
    for (int k = 0; k < state.ladynum && k < max_entries; ++k) {
        names.push_back(state.lady(k).lname);
    }
    if (state.ladynum <= 0) {
        return strf("mistress \"%s\" must be NONE: ladies.tqf holds no ladies", value.c_str()) +
               case_hint(value, names);
    }
    return strf("mistress \"%s\" is neither NONE nor one of the %d %s of ladies.tqf", value.c_str(),
                state.ladynum, state.ladynum == 1 ? "lady" : "ladies") +
           case_hint(value, names);
}

std::string military_post_what(const std::string& value) {
    std::vector<std::string_view> names = military_posts();
    // military_posts holds only the table's rows, so NONE is added for the hint: a value of none
    // is then told that it is written NONE. The list serves case_hint alone.
    names.insert(names.begin(), "NONE");
    // The list is long; the guide has it.
    return strf("military post \"%s\" is neither NONE nor one of the military posts of the "
                "rules",
                value.c_str()) +
           case_hint(value, names);
}

} // namespace

// Each failure carries the value's position in the file, which character_problems turns into a
// line number, dropping names whose line is not above 0. check_names drops nothing and counts them
// all.
std::vector<name_problem> name_problems(const month_state& state, int i) {
    const char_rec& c = state.character(i);
    std::vector<name_problem> problems;
    if (find_regiment_by_abbrev(c.regt) == nullptr) {
        problems.push_back(
            {line_regt, "ERROR in char#%2d's regt. not legal\n", regiment_what(c.regt)});
    }
    if (!is_legal_rank(c.rank)) {
        problems.push_back({line_rank, "ERROR in char#%2d's rank not legal\n",
                            not_one_of("rank", c.rank, ranks())});
    }
    if (find_club(c.club) == nullptr) {
        problems.push_back({line_club, "ERROR in char#%2d's club  not legal\n",
                            not_one_of("club", c.club, club_names())});
    }
    // NONE is accepted here and for both posts and the title, in capitals only; regiment, rank and
    // club must be found in their tables.
    if (!is_loaded_lady(state, c.mistress) && c.mistress != "NONE") {
        problems.push_back({line_mistress, "ERROR in char#%2d's mistress not legal\n",
                            mistress_what(state, c.mistress)});
    }
    if (find_mpost_by_post(c.mil_post) == nullptr && c.mil_post != "NONE") {
        problems.push_back({line_mil_post, "ERROR in char#%2d's military post not legal\n",
                            military_post_what(c.mil_post)});
    }
    if (find_cpost(c.civ_post) == nullptr && c.civ_post != "NONE") {
        problems.push_back({line_civ_post, "ERROR in char#%2d's civil post not legal\n",
                            not_one_of("civil post", c.civ_post, civil_posts())});
    }
    if (find_title(c.title) == nullptr && c.title != "NONE") {
        problems.push_back({line_title, "ERROR in char#%2d's title not legal\n",
                            not_one_of("title", c.title, title_names())});
    }
    return problems;
}

namespace {

// The seven checks of one character, in their fixed order; returns the failures.
int check_names(const month_state& state, int i) {
    const std::vector<name_problem> problems = name_problems(state, i);
    for (const name_problem& problem : problems) {
        // The message is itself the format string, so it must hold exactly one int conversion.
        // Index 0 is shown as character 1.
        say(strf(problem.message, i + 1));
    }
    return static_cast<int>(problems.size());
}

// What the reader met in the file: a value it could not read or had to refuse.
int report_read_problems(const month_state& state, int i) {
    int errors = 0;
    for (const read_problem& problem : state.inputs.character(i).problems) {
        complain(strf("ERROR %s line %d: %s", char_file_name(i + 1).c_str(), problem.line,
                      problem.what.c_str()));
        ++errors;
    }
    return errors;
}

} // namespace

// Names come before reader problems for each character, which keeps his messages together. Two bad
// names and one unreadable value add 3; with no characters the result is 0.
int parse_dat(const month_state& state) {
    int errors = 0;
    for (int i = 0; i < state.character_count(); ++i) {
        errors += check_names(state, i);
        errors += report_read_problems(state, i);
    }
    return errors;
}
