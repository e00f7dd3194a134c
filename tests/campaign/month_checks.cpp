/*
 * Turns the text of a results sheet into checked numbers, and renders records as plain text so
 * that two of them can be compared as strings. parse_sheet walks the sheet by position: a heading,
 * the rows in the order of one table, then the totals and closing lines at fixed distances below.
 * It stops at the first line that does not fit, records a failure on the running test and returns
 * what it has so far, so callers need to look at the complete flag before they use the numbers.
 */
#include "campaign/month_checks.hpp"

#include <gtest/gtest.h>
#include <sstream>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/scan.hpp"

namespace fs = std::filesystem;

namespace campaign {

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// A whole word that is a decimal number.
bool read_number(const std::string& word, int& value) {
    // The number has to end where the word ends, so a word with other characters after its digits
    // is refused. On failure value keeps what it held.
    const scanned_int n = scan_int(word);
    if (!n.ok || !n.in_range || n.end != word.size()) {
        return false;
    }
    value = n.value;
    return true;
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The row labels in the order of the sheet, and which columns each row shows.
struct row_kind {
    const char* start;
    bool money;
    bool sp;
};
// parse_sheet expects one line per entry, in this order. The footing, totals and closing lines are
// found by counting on from the last entry, so adding or dropping one moves them as well.
const row_kind row_kinds[] = {
    {"SUPPORT", true, true},
    {"ALLOWANCES", true, false},
    {"RANK: ", true, true},
    {"CLUB: ", true, true},
    {"HORSES", true, false},
    {"BUY", true, false},
    {"HOUSE: House level ", true, true},
    {"MIL POST: ", true, true},
    {"CIVIL POST: ", true, true},
    {"TITLE: ", true, false},
    {"M i D's", false, true},
    {"MISTRESS: ", true, true},
    {"GAMBLING:", true, true},
    {"WEEK #1", true, true},
    {"WEEK #2", true, true},
    {"WEEK #3", true, true},
    {"WEEK #4", true, true},
};

// The number after "= " on a closing line.
bool closing_value(const std::string& line, const std::string& start, std::string& value) {
    if (!starts_with(line, start)) {
        return false;
    }
    const std::vector<std::string> words = words_of(line.substr(start.size()));
    if (words.size() != 1) {
        return false;
    }
    value = words[0];
    return true;
}

} // namespace

results_sheet parse_sheet(const std::string& text) {
    results_sheet sheet;
    const std::vector<std::string> lines = lines_of(text);
    if (lines.size() < 9 + std::size(row_kinds) + 13) {
        ADD_FAILURE() << "a results sheet of only " << lines.size() << " lines:\n" << text;
        return sheet;
    }
    sheet.heading = lines[0];
    std::size_t at = 9;
    for (const row_kind& kind : row_kinds) {
        const std::string& line = lines[at++];
        if (!starts_with(line, kind.start)) {
            ADD_FAILURE() << "expected the row " << kind.start << ", found: " << line;
            return sheet;
        }
        // Labels differ in their number of words, so the numbers are counted from the end of the
        // line. A RANK row has two, so in a line of five words the reading starts at word index 3;
        // ALLOWANCES has its money and the plain zero, also two.
        const std::vector<std::string> words = words_of(line);
        // The allowance row shows its SP column as a plain 0.
        const std::size_t numbers = (kind.money ? 1u : 0u) + (kind.sp ? 1u : 0u) +
                                    (starts_with(line, "ALLOWANCES") ? 1u : 0u);
        sheet_row row;
        row.label = kind.start;
        int shown_zero = 0;
        // At least one word of label has to remain before the numbers. With fewer words than
        // numbers the subtraction below wraps around, but ok is then false and w is not used.
        bool ok = words.size() > numbers;
        std::size_t w = words.size() - numbers;
        if (ok && kind.money) {
            ok = read_number(words[w++], row.money);
        }
        if (ok && kind.sp) {
            ok = read_number(words[w++], row.sp);
        }
        if (ok && starts_with(line, "ALLOWANCES")) {
            ok = read_number(words[w++], shown_zero) && shown_zero == 0;
        }
        if (!ok) {
            ADD_FAILURE() << "the row does not read as its columns: " << line;
            return sheet;
        }
        sheet.rows.push_back(row);
    }
    // After the 17 rows at is 26: a blank line, the dashes under both columns, then the totals at
    // 28.
    if (!lines[at].empty() || lines[at + 1] != strf("%50s----        ----", " ")) {
        ADD_FAILURE() << "no footing after the rows: " << lines[at] << "|" << lines[at + 1];
        return sheet;
    }
    const std::vector<std::string> totals = words_of(lines[at + 2]);
    if (totals.size() != 2 || !read_number(totals[0], sheet.total_money) ||
        !read_number(totals[1], sheet.total_sp)) {
        ADD_FAILURE() << "the totals line does not read: " << lines[at + 2];
        return sheet;
    }
    std::string wealth, sl, endurance;
    // The chain stops at the first line that fails, so later values keep their defaults. Expertise
    // stays text because it is written with decimals, which a whole-number read would refuse.
    bool ok = lines[at + 4] == "NOTES." &&
              closing_value(lines[at + 7], "Current Wealth\t      = ", wealth) &&
              closing_value(lines[at + 9], "Current Social Level = ", sl) &&
              closing_value(lines[at + 11], "Current Expertise    = ", sheet.expertise) &&
              closing_value(lines[at + 13], "Current Endurance    = ", endurance) &&
              read_number(wealth, sheet.wealth) && read_number(sl, sheet.sl) &&
              read_number(endurance, sheet.endurance);
    if (!ok) {
        ADD_FAILURE() << "the closing lines do not read:\n" << text;
        return sheet;
    }
    // Set at this one place, so every early return above leaves it false.
    sheet.complete = true;
    return sheet;
}

// One name and value per line, so a failed comparison of two texts shows the differing field.
// Expertise is rounded to two decimals, so smaller differences do not count.
std::string describe(const char_rec& r) {
    std::string text;
    const auto field = [&text](const char* name, const std::string& value) {
        text += std::string(name) + " = " + value + "\n";
    };
    const auto number = [&field](const char* name, int value) {
        field(name, std::to_string(value));
    };
    field("player", r.player);
    field("name", r.name);
    number("consp", r.consp);
    for (std::size_t w = 0; w < 4; ++w) {
        field(strf("week %zu", w + 1).c_str(), r.week_act[w]);
    }
    number("purchase", r.purchase);
    number("line9", r.line9);
    number("sl", r.sl);
    field("regt", r.regt);
    field("rank", r.rank);
    field("club", r.club);
    number("strength", r.strength);
    number("constitution", r.constitution);
    number("endurance", r.endurance);
    number("line16", r.line16);
    number("line17", r.line17);
    field("expertise", strf("%.2f", static_cast<double>(r.expertise)));
    number("allowance", r.allowance);
    number("wealth", r.wealth);
    field("mistress", r.mistress);
    number("house", r.house);
    field("mil_post", r.mil_post);
    field("civ_post", r.civ_post);
    number("mid", r.mid);
    number("mid1", r.mid1);
    number("mid2", r.mid2);
    number("mid3", r.mid3);
    field("title", r.title);
    return text;
}

std::string describe(const lady_rec& l) {
    return strf("%s sl=%d no_upkeep=%d col4=%d extra_sp=%d suitor=%s", l.lname.c_str(), l.lady_sl,
                l.no_upkeep, l.col4, l.extra_sp, l.suitor.c_str());
}

// A missing file or a reading problem fails the test without ending the loop, and a record is
// added either way. Character k is therefore at index k - 1 of the result, which has count
// entries.
std::vector<char_rec> read_characters(const fs::path& dir, int count) {
    std::vector<char_rec> records;
    for (int k = 1; k <= count; ++k) {
        std::vector<text_line> lines;
        EXPECT_TRUE(read_text_lines((dir / char_file_name(k)).string(), lines))
            << "no " << char_file_name(k);
        auto [rec, problems, rec_layout] = read_character(lines);
        for (const read_problem& problem : problems) {
            ADD_FAILURE() << char_file_name(k) << " line " << problem.line << ": " << problem.what;
        }
        records.push_back(rec);
    }
    return records;
}

// Whatever is not reset here is expected to come through the update unchanged, a field newly added
// to the record included.
char_rec next_month_record(const char_rec& rec) {
    char_rec next = rec;
    next.consp = 0;
    next.purchase = 0;
    next.week_act = {"DUT", "DUT", "DUT", "DUT"};
    return next;
}

} // namespace campaign
