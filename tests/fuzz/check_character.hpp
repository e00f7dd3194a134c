// The character file: any bytes as char1.tqf, read as at the start of a run, compared with
// the layout rules; a file read without problems must also survive being written out in the
// layout of next month's file and read back.
#pragma once

#include <cmath>

#include "fuzz/harness.hpp"

#include "data/charfile.hpp"
#include "data/ladies.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"

namespace turn_fuzz {

enum class value_kind { word, number, unbounded, real };

struct value_rule {
    value_kind kind;
    std::size_t limit; // word: longest value; number: width in characters
    int low = 0;       // unbounded numbers: the accepted range
    int high = 0;
};

// The 30 value lines, in file order.
inline const value_rule (&value_rules())[char_value_lines] {
    static const value_rule rules[char_value_lines] = {
        {value_kind::word, 29},                                              // player
        {value_kind::word, 29},                                              // name
        {value_kind::unbounded, 0, -plain_number_limit, plain_number_limit}, // consp
        {value_kind::word, 39},                                              // week 1
        {value_kind::word, 39},                                              // week 2
        {value_kind::word, 39},                                              // week 3
        {value_kind::word, 39},                                              // week 4
        {value_kind::number, 5},                                             // purchase
        {value_kind::number, 2},                                             // line9
        {value_kind::number, 2},                                             // sl
        {value_kind::word, 39},                                              // regt
        {value_kind::word, 19},                                              // rank
        {value_kind::number, 2},                                             // strength
        {value_kind::number, 2},                                             // constitution
        {value_kind::number, 3},                                             // endurance
        {value_kind::number, 2},                                             // line16
        {value_kind::number, 2},                                             // line17
        {value_kind::real, 0},                                               // expertise
        {value_kind::number, 3},                                             // allowance
        {value_kind::number, 6},                                             // wealth
        {value_kind::word, 31},                                              // mistress
        {value_kind::unbounded, 0, -house_limit, house_limit},               // house
        {value_kind::word, 29},                                              // mil_post
        {value_kind::word, 29},                                              // civ_post
        {value_kind::unbounded, 0, -plain_number_limit, plain_number_limit}, // mid
        {value_kind::unbounded, 0, -plain_number_limit, plain_number_limit}, // mid1
        {value_kind::unbounded, 0, -plain_number_limit, plain_number_limit}, // mid2
        {value_kind::unbounded, 0, -plain_number_limit, plain_number_limit}, // mid3
        {value_kind::word, 19},                                              // club
        {value_kind::word, 19},                                              // title
    };
    return rules;
}

// The fields of a record by value line, so that records can be built and compared line by line.
inline std::string* word_of(char_rec& rec, int k) {
    std::string* words[char_value_lines] = {
        &rec.player,      &rec.name,        nullptr,       &rec.week_act[0], &rec.week_act[1],
        &rec.week_act[2], &rec.week_act[3], nullptr,       nullptr,          nullptr,
        &rec.regt,        &rec.rank,        nullptr,       nullptr,          nullptr,
        nullptr,          nullptr,          nullptr,       nullptr,          nullptr,
        &rec.mistress,    nullptr,          &rec.mil_post, &rec.civ_post,    nullptr,
        nullptr,          nullptr,          nullptr,       &rec.club,        &rec.title};
    return words[k];
}

inline int* number_of(char_rec& rec, int k) {
    int* numbers[char_value_lines] = {
        nullptr,        nullptr,           &rec.consp,     nullptr,     nullptr,     nullptr,
        nullptr,        &rec.purchase,     &rec.line9,     &rec.sl,     nullptr,     nullptr,
        &rec.strength,  &rec.constitution, &rec.endurance, &rec.line16, &rec.line17, nullptr,
        &rec.allowance, &rec.wealth,       nullptr,        &rec.house,  nullptr,     nullptr,
        &rec.mid,       &rec.mid1,         &rec.mid2,      &rec.mid3,   nullptr,     nullptr};
    return numbers[k];
}

// The first field in which two records differ, or an empty text.
inline std::string record_difference(char_rec a, char_rec b) {
    for (int k = 0; k < char_value_lines; ++k) {
        const std::string where = "value line " + std::to_string(k + 1);
        if (std::string* word = word_of(a, k)) {
            if (*word != *word_of(b, k)) {
                return where + ": " + shown(*word) + " against " + shown(*word_of(b, k));
            }
        } else if (int* number = number_of(a, k)) {
            if (*number != *number_of(b, k)) {
                return where + ": " + std::to_string(*number) + " against " +
                       std::to_string(*number_of(b, k));
            }
        } else if (!(a.expertise == b.expertise)) {
            return where + ": " + std::to_string(a.expertise) + " against " +
                   std::to_string(b.expertise);
        }
    }
    return {};
}

struct character_expectation {
    char_rec rec;
    std::vector<int> problem_lines; // the line of each problem, in the order they are met
};

inline character_expectation character_rules(const std::vector<text_line>& lines) {
    character_expectation want;
    std::vector<std::size_t> value_lines;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!c_blank(lines[n].text)) {
            value_lines.push_back(n);
        }
    }
    // A second byte-order mark (the reader has skipped the first) would end up in the player's
    // name, blanks before it or not: his line is refused, and the values are read all the same.
    if (!value_lines.empty()) {
        const std::string& first = lines[value_lines.front()].text;
        std::size_t start = 0;
        while (start < first.size() && c_space(first[start])) {
            ++start;
        }
        if (first.substr(start, 3) == "\xEF\xBB\xBF") {
            want.problem_lines.push_back(static_cast<int>(value_lines.front()) + 1);
        }
    }
    for (int k = 0; k < char_value_lines; ++k) {
        if (static_cast<std::size_t>(k) >= value_lines.size()) {
            want.problem_lines.push_back(static_cast<int>(lines.size()) + 1);
            return want;
        }
        const std::size_t at = value_lines[static_cast<std::size_t>(k)];
        const std::string& text = lines[at].text;
        const int line = static_cast<int>(at) + 1;
        const value_rule& rule = value_rules()[k];
        switch (rule.kind) {
        case value_kind::word: {
            std::string word = c_word(text);
            // A NUL would end the value when it is written out again.
            if (word.size() > rule.limit || holds_nul(word)) {
                want.problem_lines.push_back(line);
            }
            *word_of(want.rec, k) = word;
            break;
        }
        case value_kind::number: {
            const auto number = c_scan_int(text, rule.limit);
            if (!number) {
                want.problem_lines.push_back(line);
            }
            *number_of(want.rec, k) = number ? number->value : 0;
            break;
        }
        case value_kind::unbounded: {
            const auto number = c_scan_int(text);
            const bool good =
                number && number->fits && number->value >= rule.low && number->value <= rule.high;
            if (!good) {
                want.problem_lines.push_back(line);
            }
            *number_of(want.rec, k) = good ? number->value : 0;
            break;
        }
        case value_kind::real: {
            const auto number = c_scan_real(text);
            const bool good =
                number && number->value >= -expertise_limit && number->value <= expertise_limit;
            if (!good) {
                want.problem_lines.push_back(line);
            }
            want.rec.expertise = good ? number->single : 0.0f;
            break;
        }
        }
    }
    // A complete file whose endurance maximum the three-character endurance line cannot hold.
    if (want.rec.strength * want.rec.constitution > 999) {
        want.problem_lines.push_back(static_cast<int>(value_lines[13]) + 1);
    }
    return want;
}

// The file as next month's update lays it out: the lines it rewrites in its own format, the
// others copied from the file read.
inline std::vector<text_line> written_back(const char_rec& rec,
                                           const std::vector<text_line>& lines) {
    const std::vector<int> at = value_line_positions(lines);
    auto copied = [&](int k) {
        return lines[static_cast<std::size_t>(at[static_cast<std::size_t>(k)])].text + "\n";
    };
    std::string text;
    text += copied(0);
    text += copied(1);
    text += strf("%-24d:Conspicious consumption [1/0]\n", rec.consp);
    for (int w = 0; w < 4; ++w) {
        text += strf("%-24s: week#%d actions\n", rec.week_act[static_cast<std::size_t>(w)].c_str(),
                     w + 1);
    }
    text += strf("%-24d:Purchase .. out of pocket etc\n", rec.purchase);
    text += copied(8);
    text += strf("%-24d:Current SL\n", rec.sl);
    text += copied(10);
    text += copied(11);
    text += copied(12);
    text += copied(13);
    text += strf("%-24d:Current endurance <= strength x constitution\n", rec.endurance);
    text += copied(15);
    text += copied(16);
    text += strf("%-24.2f:Current expertise\n", static_cast<double>(rec.expertise));
    text += copied(18);
    text += strf("%-24d:Current wealth\n", rec.wealth);
    text += strf("%-24s:Mistress\n", rec.mistress.c_str());
    text += copied(21);
    text += copied(22);
    text += copied(23);
    text += strf("%-24d:Mention in despatches\n", rec.mid);
    text += strf("%-24d:MiD's last month\n", rec.mid1);
    text += strf("%-24d:MiD's 2 months ago \n", rec.mid2);
    text += strf("%-24d:MiD's 3 months ago\n", rec.mid3);
    text += copied(28);
    text += copied(29);
    return lines_of(text);
}

inline std::string check_character(std::string_view input) {
    findings f;
    month_state state;
    console_capture console;
    state.totnum = 1;
    state.pcnum = 1;
    std::vector<text_line> lines;
    {
        inside_folder here(scratch_folder::path());
        if (!write_bytes("char1.tqf", input)) {
            return "cannot write char1.tqf into the scratch folder";
        }
        TURN_FUZZ_EXPECT(f, read_text_lines("char1.tqf", lines),
                         "read_text_lines cannot open char1.tqf");
        try {
            TURN_FUZZ_EXPECT(f, chget(state) == 0, "chget did not return 0");
        } catch (const run_stop& stop) {
            f.fail("chget stopped the run with status " + std::to_string(stop.status) +
                   " on a file that exists");
        }
    }
    TURN_FUZZ_EXPECT(f, console.out.str().empty() && console.err.str().empty(),
                     "reading a character printed " + shown(console.out.str() + console.err.str()));
    const std::string line_fault = compare_lines(lines, lines_of(input));
    TURN_FUZZ_EXPECT(f, line_fault.empty(), "read_text_lines: " + line_fault);

    const char_rec& got = state.charlist[0];
    const std::vector<read_problem>& problems = state.inputs.characters[0].problems;
    const character_expectation want = character_rules(lines);
    const std::string difference = record_difference(got, want.rec);
    TURN_FUZZ_EXPECT(f, difference.empty(), "the record differs from the rules at " + difference);
    std::vector<int> problem_lines;
    for (const read_problem& problem : problems) {
        problem_lines.push_back(problem.line);
        TURN_FUZZ_EXPECT(f, !problem.what.empty(), "a problem without words");
    }
    if (problem_lines != want.problem_lines) {
        std::string listed;
        for (const read_problem& problem : problems) {
            listed += " [" + std::to_string(problem.line) + ": " + problem.what + "]";
        }
        std::string wanted;
        for (int line : want.problem_lines) {
            wanted += " " + std::to_string(line);
        }
        f.fail("problems" + listed + "; the rules find problems on lines" + wanted);
    }
    TURN_FUZZ_EXPECT(f,
                     record_difference(state.charlist[1], char_rec{}).empty() &&
                         !state.inputs.characters[1].read &&
                         state.inputs.characters[1].problems.empty(),
                     "the reader wrote beyond its character");
    if (f.any() || !problems.empty()) {
        return f.first();
    }

    // Written back in next month's layout and read again, the record is the one written: each
    // order "DUT", no consumption or purchase, the expertise as its two written decimals. A
    // mistress must be one of the ladies (the data check refuses any other), whose names are
    // short enough to keep a blank before the line's comment.
    if (got.mistress.size() > lady_name_limit) {
        return f.first();
    }
    char_rec next = got;
    next.consp = 0;
    next.purchase = 0;
    next.week_act = {"DUT", "DUT", "DUT", "DUT"};
    const std::vector<text_line> rewritten = written_back(next, lines);
    auto [again, again_problems, again_layout] = read_character(rewritten);
    TURN_FUZZ_EXPECT(f, again_problems.empty(),
                     "the written-back file reads with a problem: " + again_problems[0].what);
    next.expertise = static_cast<float>(
        std::strtod(strf("%.2f", static_cast<double>(got.expertise)).c_str(), nullptr));
    const std::string drift = record_difference(again, next);
    TURN_FUZZ_EXPECT(f, drift.empty(),
                     "written back and read again, the record changed at " + drift);
    return f.first();
}

} // namespace turn_fuzz
