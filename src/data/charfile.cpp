#include "data/charfile.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/scan.hpp"

namespace {

enum class kind { word, integer, real };

struct field_spec {
    kind type;
    const char* label;
    std::size_t limit; // text: longest value; integer: width in characters (0: none)
    int low = 0;       // bounds of an integer read without a width
    int high = 0;
};

const field_spec fields[char_value_lines] = {
    {kind::word, "player", 29},
    {kind::word, "name", 29},
    {kind::integer, "conspicuous consumption", 0, -plain_number_limit, plain_number_limit},
    {kind::word, "week 1 order", order_length_limit},
    {kind::word, "week 2 order", order_length_limit},
    {kind::word, "week 3 order", order_length_limit},
    {kind::word, "week 4 order", order_length_limit},
    {kind::integer, "purchase", 5},
    {kind::integer, "line 9 value", 2},
    {kind::integer, "social level", 2},
    {kind::word, "regiment", 39},
    {kind::word, "rank", 19},
    {kind::integer, "strength", 2},
    {kind::integer, "constitution", 2},
    {kind::integer, "endurance", 3},
    {kind::integer, "line 16 value", 2},
    {kind::integer, "line 17 value", 2},
    {kind::real, "expertise", 0},
    {kind::integer, "allowance", 3},
    {kind::integer, "wealth", 6},
    {kind::word, "mistress", 31},
    {kind::integer, "house level", 0, -house_limit, house_limit},
    {kind::word, "military post", 29},
    {kind::word, "civil post", 29},
    {kind::integer, "mentions in despatches", 0, -plain_number_limit, plain_number_limit},
    {kind::integer, "mentions of last month", 0, -plain_number_limit, plain_number_limit},
    {kind::integer, "mentions of two months ago", 0, -plain_number_limit, plain_number_limit},
    {kind::integer, "mentions of three months ago", 0, -plain_number_limit, plain_number_limit},
    {kind::word, "club", 19},
    {kind::word, "title", 19},
};

std::string* text_field(char_rec& rec, int k) {
    switch (k) {
    case 0:
        return &rec.player;
    case 1:
        return &rec.name;
    case 3:
        return &rec.week_act[0];
    case 4:
        return &rec.week_act[1];
    case 5:
        return &rec.week_act[2];
    case 6:
        return &rec.week_act[3];
    case 10:
        return &rec.regt;
    case 11:
        return &rec.rank;
    case 20:
        return &rec.mistress;
    case 22:
        return &rec.mil_post;
    case 23:
        return &rec.civ_post;
    case 28:
        return &rec.club;
    case 29:
        return &rec.title;
    default:
        return nullptr;
    }
}

int* int_field(char_rec& rec, int k) {
    switch (k) {
    case 2:
        return &rec.consp;
    case 7:
        return &rec.purchase;
    case 8:
        return &rec.line9;
    case 9:
        return &rec.sl;
    case 12:
        return &rec.strength;
    case 13:
        return &rec.constitution;
    case 14:
        return &rec.endurance;
    case 15:
        return &rec.line16;
    case 16:
        return &rec.line17;
    case 18:
        return &rec.allowance;
    case 19:
        return &rec.wealth;
    case 21:
        return &rec.house;
    case 24:
        return &rec.mid;
    case 25:
        return &rec.mid1;
    case 26:
        return &rec.mid2;
    case 27:
        return &rec.mid3;
    default:
        return nullptr;
    }
}

} // namespace

std::string char_file_name(int number) {
    return strf("char%d.tqf", number);
}

std::vector<int> value_line_positions(const std::vector<text_line>& lines) {
    std::vector<int> positions(char_value_lines, -1);
    int k = 0;
    for (std::size_t n = 0; n < lines.size() && k < char_value_lines; ++n) {
        if (!is_blank_text(lines[n].text)) {
            positions[static_cast<std::size_t>(k++)] = static_cast<int>(n);
        }
    }
    return positions;
}

std::array<char_layout, max_entries> char_layouts;

void read_character(const std::vector<text_line>& lines, char_rec& rec,
                    std::vector<read_problem>& problems, char_layout* places) {
    const std::vector<int> positions = value_line_positions(lines);
    if (places != nullptr) {
        *places = char_layout{};
        for (int k = 0; k < char_value_lines; ++k) {
            places->line[static_cast<std::size_t>(k)] = positions[static_cast<std::size_t>(k)] + 1;
        }
    }
    for (int k = 0; k < char_value_lines; ++k) {
        const int at = positions[static_cast<std::size_t>(k)];
        if (at < 0) {
            problems.push_back({static_cast<int>(lines.size()) + 1,
                                strf("the file has only %d value lines, %d are needed (%s "
                                     "and the lines after it are missing)",
                                     k, char_value_lines, fields[k].label)});
            return;
        }
        const std::string& text = lines[static_cast<std::size_t>(at)].text;
        const int line_number = at + 1;
        const field_spec& layout = fields[k];
        switch (layout.type) {
        case kind::word: {
            std::string word = first_word(text);
            if (word.size() > layout.limit) {
                problems.push_back({line_number, strf("%s \"%s\" is longer than %zu characters",
                                                      layout.label, word.c_str(), layout.limit)});
            } else if (word.find('\0') != std::string::npos) {
                // Written out again the value would end at the NUL: refuse it rather than let
                // next month's file hold another value.
                problems.push_back({line_number, strf("%s \"%s...\" holds a NUL byte", layout.label,
                                                      word.c_str())});
            }
            if (places != nullptr && k >= line_week1 && k <= line_week4) {
                const std::size_t start = text.find_first_not_of(" \t\n\r\v\f");
                const std::size_t after = text.find_first_of(" \t\n\r\v\f", start);
                places->order_rest[static_cast<std::size_t>(k - line_week1)] =
                    after == std::string::npos ? std::string() : text.substr(after);
            }
            *text_field(rec, k) = std::move(word);
            break;
        }
        case kind::integer: {
            const scanned_int number = scan_int(text, layout.limit);
            int* target = int_field(rec, k);
            if (!number.ok) {
                problems.push_back({line_number, strf("no readable number for the %s in \"%s\"",
                                                      layout.label, first_word(text).c_str())});
                *target = 0;
            } else if (layout.limit == 0 && (!number.in_range || number.value < layout.low ||
                                             number.value > layout.high)) {
                problems.push_back(
                    {line_number, strf("%s %s is outside %d..%d", layout.label,
                                       first_word(text).c_str(), layout.low, layout.high)});
                *target = 0;
            } else {
                *target = number.value;
                if (places != nullptr && fraction_follows(text, number.end)) {
                    places->warnings.push_back(
                        {line_number,
                         strf("%s \"%s\" is read as %d; the rest of the line is a comment "
                              "(write whole numbers without ',' or '.')",
                              layout.label, first_word(text).c_str(), number.value)});
                }
            }
            break;
        }
        case kind::real: {
            const scanned_real number = scan_real(text);
            if (!number.ok) {
                problems.push_back({line_number, strf("no readable number for the %s in \"%s\"",
                                                      layout.label, first_word(text).c_str())});
                rec.expertise = 0.0f;
            } else if (!(number.value >= -expertise_limit && number.value <= expertise_limit)) {
                problems.push_back({line_number, strf("%s %s is outside -%.0f..%.0f", layout.label,
                                                      first_word(text).c_str(), expertise_limit,
                                                      expertise_limit)});
                rec.expertise = 0.0f;
            } else {
                rec.expertise = number.single;
            }
            break;
        }
        }
    }
    // Endurance heals up to strength x constitution, and its line holds three characters: a
    // larger maximum would leave an endurance next month's file cannot hold.
    if (rec.strength * rec.constitution > endurance_limit) {
        problems.push_back({positions[line_constitution] + 1,
                            strf("strength %d x constitution %d is %d, above %d, the most "
                                 "endurance the file can hold",
                                 rec.strength, rec.constitution, rec.strength * rec.constitution,
                                 endurance_limit)});
    } else if (places != nullptr && rec.endurance > rec.strength * rec.constitution &&
               rec.strength >= 0 && rec.constitution >= 0) {
        places->warnings.push_back(
            {positions[line_endurance] + 1,
             strf("endurance %d is above strength %d x constitution %d = %d, the "
                  "most he heals to; he fights this month with more than he can "
                  "have",
                  rec.endurance, rec.strength, rec.constitution, rec.strength * rec.constitution)});
    }
}

read_outcome read_char_file(int number) {
    const auto index = static_cast<std::size_t>(number - 1);
    charlist[index] = char_rec{};
    char_problems[index].clear();
    char_layouts[index] = char_layout{};
    std::vector<text_line>& lines = char_lines[index];
    const read_outcome read = read_text_lines(char_file_name(number), lines);
    char_lines_read[index] = static_cast<bool>(read);
    if (!read) {
        return read;
    }
    read_character(lines, charlist[index], char_problems[index], &char_layouts[index]);
    return read;
}

int chget() {
    for (int k = 1; k <= totnum; ++k) {
        const read_outcome read = read_char_file(k);
        if (read.what == read_outcome::missing) {
            say(strf("ERROR char%2d.tqf not found\n", k));
            stop_run(exit_missing_file);
        }
        if (!read) {
            complain(strf("ERROR cannot read %s: %s; nothing was written",
                          char_file_name(k).c_str(), read.reason.c_str()));
            stop_run(exit_missing_file);
        }
    }
    return 0;
}
