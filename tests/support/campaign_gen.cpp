/*
 * Builds whole campaign folders for the tests and edits existing ones: a control file, a table of
 * ladies and one file per character, with random content drawn from a seeded generator. Generation
 * fills a folder struct in memory, deals out regiments, posts, clubs and lovers, then draws the
 * orders, which depend on all of these, and writes the character files last. The functions that
 * change a finished folder read it back from disk, replace chosen lines and write the files again.
 * They find a value by its position among the 30 value lines, so that order is shared by the
 * writer, the comment table and the editing code.
 */
#include "support/campaign_gen.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <string_view>
#include <utility>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace test {

// Both ends are included. An empty or reversed range gives lo without drawing from the generator,
// and callers rely on this to pass a fixed value through as between(v, v).
int campaign_rng::between(int lo, int hi) {
    if (hi <= lo) {
        return lo;
    }
    // The difference is taken in 64 bits because hi - lo can overflow an int. For -999999..999999
    // the span is 1999999, and an offset of 0 to 1999998 added to lo stays inside the range.
    const auto span = static_cast<std::uint64_t>(std::int64_t{hi} - lo) + 1;
    const auto offset = static_cast<std::int64_t>(static_cast<std::uint64_t>(gen_()) % span);
    return static_cast<int>(lo + offset);
}

namespace {

// ---- names ---------------------------------------------------------------------------------

// 11 and 13 are coprime, so (k mod 11, k mod 13) differs for every k below 143.
const std::vector<std::string> first_names{"PIERRE", "HENRI",  "LOUIS",    "ARMAND",
                                           "GASTON", "RENE",   "FRANCOIS", "ETIENNE",
                                           "CLAUDE", "MAXIME", "JACQUES"};
// The lengths of this list and the one above carry the uniqueness of the names. With 11 surnames
// instead of 13 both indexes would repeat together, and character 11 would get the name of
// character 0.
const std::vector<std::string> surnames{
    "DU_VAL",  "DE_ROCHE", "LEBLANC", "DE_BRISSAC", "FONTAINE", "DUCLOS", "VERNE",
    "MARCEAU", "BERTIN",   "ROLAND",  "DE_LA_TOUR", "MOREAU",   "LAFARGE"};
const std::vector<std::string> players{"JEAN_MARTIN", "ANNE_DUBOIS",  "PAUL_LEROY", "MARC_PETIT",
                                       "LUC_GIRARD",  "SOPHIE_MOREL", "ALAIN_ROUX", "EVE_LAMBERT"};

// MARIE and MARIANNE agree in their first four letters, and ANN is shorter than four: the
// rival search compares only four letters.
const std::vector<std::string> lady_names{"MARIE",     "ISABELLE",  "CATHERINE",
                                          "JEANNE",    "MARIANNE",  "ANNE",
                                          "LOUISE",    "GABRIELLE", "ANN",
                                          "ELISE",     "MADELEINE", "CLAIRE",
                                          "SUZANNE",   "JULIE",     "HELENE",
                                          "NICOLE",    "FRANCOISE", "MARGUERITE",
                                          "AGNES",     "BLANCHE",   "CECILE",
                                          "DIANE",     "EMILIE",    "FLORENCE",
                                          "GENEVIEVE", "HORTENSE",  "IRENE",
                                          "JOSEPHINE", "LAURE",     "LUCIE",
                                          "MATHILDE",  "NATHALIE",  "ODETTE",
                                          "PAULINE",   "ROSALIE",   "SIMONE",
                                          "THERESE",   "VALERIE",   "YVONNE",
                                          "ADELAIDE",  "BEATRICE",  "CHARLOTTE",
                                          "DELPHINE",  "ESTELLE",   "FLEUR",
                                          "GISELE",    "HENRIETTE", "JACQUELINE",
                                          "LEONIE",    "MARTHE",    "MARIE_ANTOINETTE",
                                          "SOLANGE"};

// The pairs of regiments that are each other's enemy.
const std::vector<std::pair<std::string, std::string>> enemy_pairs{
    {"KM", "CG"},  {"DG", "QOC"}, {"ALC", "GDMD"}, {"CPC", "53F"},
    {"RM", "69A"}, {"PM", "4A"},  {"13F", "27M"},  {"PLLD", "GR"}};

// ---- the folder as the tests see it ----------------------------------------------------------

struct lady {
    std::string name;
    int sl = 0;
    int no_upkeep = 0;
    int col4 = 0;
    int extra_sp = 0;
    // Holds a character's full name, the key that character_named looks up, or NONE for a lady
    // without a lover.
    std::string suitor = "NONE";
};

// The three numbers are what the control file states. Position k in chars is the character
// numbered k + 1 in file names and orders, so the vector must not be reordered or have gaps.
struct folder {
    int pcnum = 0;
    int npcnum = 0;
    int ladynum = 0;
    std::vector<char_rec> chars;
    std::vector<lady> ladies;
    int count() const { return static_cast<int>(chars.size()); }
};

// Splits at any run of white space, line ends included, so the rows of a table come out as one
// flat sequence of words.
std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (is_space(c)) {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += c;
        }
    }
    // Text that ends without white space still has its last word pending here.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// Unreadable text counts as 0 and is not reported, so a damaged count in the control file simply
// yields fewer records.
int number_of(const std::string& text) {
    const scanned_int n = scan_int(text);
    return n.ok ? n.value : 0;
}

std::vector<text_line> lines_of(const fs::path& file) {
    std::vector<text_line> lines;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    // The test is marked as failed, but the caller goes on with whatever lines there are.
    EXPECT_TRUE(read_text_lines(file.string(), lines)) << "cannot read " << file;
    return lines;
}

// Joins the lines with the end that each one reports for itself, not with a fixed newline, so an
// edit to one line need not normalise the ends of the others.
std::string text_of(const std::vector<text_line>& lines) {
    std::string text;
    for (const text_line& line : lines) {
        text += line.text;
        text += line.end();
    }
    return text;
}

// A control file of fewer than three lines leaves the counts at 0, and then neither ladies nor
// characters are read.
folder read_folder(const fs::path& dir) {
    folder f;
    const std::vector<text_line> control = lines_of(dir / "CTRL.TQF");
    if (control.size() >= 3) {
        f.pcnum = number_of(control[0].text);
        f.npcnum = number_of(control[1].text);
        f.ladynum = number_of(control[2].text);
    }
    const std::vector<std::string> words = words_of(read_file(dir / "ladies.tqf"));
    // A row is six words: name, four numbers, suitor. Reading stops at the stated number of ladies
    // or when fewer than six words are left, so a broken last row is dropped rather than read past
    // the end.
    for (std::size_t at = 0; static_cast<int>(f.ladies.size()) < f.ladynum && at + 5 < words.size();
         at += 6) {
        if (words[at] == "END") {
            break;
        }
        lady l;
        l.name = words[at];
        l.sl = number_of(words[at + 1]);
        l.no_upkeep = number_of(words[at + 2]);
        l.col4 = number_of(words[at + 3]);
        l.extra_sp = number_of(words[at + 4]);
        l.suitor = words[at + 5];
        f.ladies.push_back(l);
    }
    for (int k = 1; k <= f.pcnum + f.npcnum; ++k) {
        auto [rec, problems, rec_layout] = read_character(lines_of(dir / char_file_name(k)));
        EXPECT_TRUE(problems.empty()) << char_file_name(k) << " does not read cleanly";
        // The record is added even when the reader reported problems; leaving it out would shift
        // the numbers of all characters after it.
        f.chars.push_back(rec);
    }
    return f;
}

// Replaces value line `value` (0-based, of the 30) of a character file by `line`.
void replace_value_line(const fs::path& file, int value, const std::string& line) {
    std::vector<text_line> lines = lines_of(file);
    // Gives the place of each value among the raw lines, which differs from its number as soon as
    // a blank line stands between values.
    const std::vector<int> positions = value_line_positions(lines);
    const int at = positions[static_cast<std::size_t>(value)];
    // ASSERT leaves just this function. The file stays unwritten and the caller continues, with
    // the failure recorded in the running test.
    ASSERT_GE(at, 0) << file << " has no value line " << value + 1;
    // Only the text is exchanged; the line end is kept apart from it and survives the edit.
    lines[static_cast<std::size_t>(at)].text = line;
    write_file(file, text_of(lines));
}

// ---- character files -------------------------------------------------------------------------

const std::array<const char*, char_value_lines> comments{
    ":Player",
    ":Character",
    ":Conspicious consumption [1/0]",
    ": week#1 actions",
    ": week#2 actions",
    ": week#3 actions",
    ": week#4 actions",
    ":Purchase .. out of pocket etc",
    ":Horses kept",
    ":Current SL",
    ":Regiment",
    ":Rank",
    ":Strength",
    ":Constitution",
    ":Current endurance <= strength x constitution",
    ":Dexterity",
    ":Charm",
    ":Current expertise",
    ":Allowance",
    ":Current wealth",
    ":Mistress",
    ":House level (0 = lodgings)",
    ":Military post",
    ":Civil post",
    ":Mention in despatches",
    ":MiD's last month",
    ":MiD's 2 months ago ",
    ":MiD's 3 months ago",
    ":Club",
    ":Title",
};

// The value with its comment; a value of 24 characters or more still gets a blank before it.
std::string value_line(const std::string& value, const char* comment) {
    return strf("%-24s%s%s", value.c_str(), value.size() >= 24 ? " " : "", comment);
}

// The order here is the file format and must match the comments table entry for entry. Other code
// counts on these 0-based positions: the four orders at 3 to 6, regiment at 10, rank at 11,
// strength at 12, house at 21.
std::vector<std::string> values_of(const char_rec& r) {
    const auto n = [](int v) { return std::to_string(v); };
    return {r.player,       r.name,
            n(r.consp),     r.week_act[0],
            r.week_act[1],  r.week_act[2],
            r.week_act[3],  n(r.purchase),
            n(r.line9),     n(r.sl),
            r.regt,         r.rank,
            n(r.strength),  n(r.constitution),
            n(r.endurance), n(r.line16),
            n(r.line17),    strf("%.2f", static_cast<double>(r.expertise)),
            n(r.allowance), n(r.wealth),
            r.mistress,     n(r.house),
            r.mil_post,     r.civ_post,
            n(r.mid),       n(r.mid1),
            n(r.mid2),      n(r.mid3),
            r.club,         r.title};
}

// A file as game masters write them: mostly tidy, now and then a line without a comment, a value
// after some blanks, a blank line between values, notes after the last value, Windows line ends.
std::string character_text(const char_rec& rec, campaign_rng& rng) {
    const std::vector<std::string> values = values_of(rec);
    std::vector<std::string> lines;
    for (std::size_t k = 0; k < values.size(); ++k) {
        // One roll picks the layout of the line: 1 to 5 leaves out the comment, 6 to 10 indents
        // the value, the rest is the tidy form.
        const int style = rng.between(1, 100);
        if (style <= 5) {
            lines.push_back(values[k]);
        } else if (style <= 10) {
            lines.push_back("   " + values[k] + "    " + comments[k]);
        } else {
            lines.push_back(value_line(values[k], comments[k]));
        }
        // The blank line is empty or holds four blanks, since a reader may treat the two
        // differently.
        if (rng.percent(3)) {
            lines.push_back(rng.percent(50) ? "" : "    ");
        }
    }
    if (rng.percent(15)) {
        const int notes = rng.between(1, 3);
        for (int k = 0; k < notes; ++k) {
            lines.push_back(
                strf("Notes %d: owes %d crowns to the tailor", k + 1, rng.between(1, 300)));
        }
    }
    // Drawn once per file, so a file does not mix the two kinds of line end.
    const char* end = rng.percent(5) ? "\r\n" : "\n";
    std::string text;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        text += lines[k];
        // Now and then the last line has no line end.
        if (k + 1 < lines.size() || !rng.percent(5)) {
            text += end;
        }
    }
    return text;
}

// ---- orders ----------------------------------------------------------------------------------

constexpr std::size_t order_limit = 39;

// Gives one partner in about 75 of 100 cases, two in 20 and three in 5. Numbers are drawn
// independently, so a list may repeat one or name the character who gives the order, and it may
// end in a comma, as in 3,3,.
std::string partner_list(campaign_rng& rng, int count) {
    std::string list = std::to_string(rng.between(1, count));
    const int more = rng.percent(75) ? 0 : (rng.percent(80) ? 1 : 2);
    for (int k = 0; k < more; ++k) {
        list += "," + std::to_string(rng.between(1, count));
    }
    if (rng.percent(5)) {
        list += ",";
    }
    return list;
}

// Whether the orders use the whole range the order check accepts.
struct order_style {
    bool extreme = false;
};

// Half of the actions carry an effort, as in COU_MARIE+2. The top of the wide range, 9999, is the
// last accepted value: plant_fault uses +10000 as an error.
std::string courting(campaign_rng& rng, const std::string& lady_name, order_style style = {}) {
    std::string action = "COU_" + lady_name;
    if (rng.percent(50)) {
        const int effort =
            style.extreme && rng.percent(10) ? rng.between(0, 9999) : rng.between(0, 3);
        action += "+" + std::to_string(effort);
    }
    return action;
}

// Draws one of eleven actions with equal chance, in a form the order check should accept. It does
// not know who will give the order, so a partner or opponent may turn out to be that character
// himself.
std::string random_action(campaign_rng& rng, const folder& f, order_style style) {
    const int count = f.count();
    switch (rng.between(0, 10)) {
    case act_dut:
        return rng.percent(5) ? "DUTIES" : "DUT";
    case act_war:
        return "WAR";
    case act_car:
        return rng.percent(3) ? "CARX" : "CAR";
    case act_cam:
        return "CAM";
    case act_tdy:
        return "TDY" + partner_list(rng, count);
    case act_tdm:
        return "TDM" + partner_list(rng, count);
    case act_dul:
        return "DUL" + std::to_string(rng.between(1, count));
    case act_cou:
        // Without ladies there is no name to court, and picking from an empty list must be
        // avoided.
        if (f.ladies.empty()) {
            return "CAR";
        }
        return courting(rng, rng.pick(f.ladies).name, style);
    case act_gam: {
        const int kind = rng.between(1, 100);
        // About 10 in 100 stakes are 0, 15 are negative and 75 lie between 1 and 500. The extreme
        // range ends at 999999 either way, one short of the stakes plant_fault uses as errors.
        int stake = kind <= 10 ? 0 : (kind <= 25 ? rng.between(-100, -1) : rng.between(1, 500));
        if (style.extreme && rng.percent(10)) {
            stake = rng.between(-999999, 999999);
        }
        return "GAM" + std::to_string(stake);
    }
    case act_bwd:
        return "BWD";
    default:
        return "PRA";
    }
}

// Actions joined by ':', as many of them as fit the order's 39 characters.
std::string join_actions(const std::vector<std::string>& actions) {
    std::string order;
    for (const std::string& action : actions) {
        const std::string longer = order.empty() ? action : order + ":" + action;
        // The first action that does not fit ends the order, even if a later one is short enough.
        // COU_MARIE_ANTOINETTE has 20 characters, so a second one would make 20 + 1 + 20 = 41 and
        // is dropped.
        if (longer.size() > order_limit) {
            break;
        }
        order = longer;
    }
    return order;
}

std::string random_order(campaign_rng& rng, const folder& f, order_style style) {
    const int roll = rng.between(1, 100);
    // Rolls up to 55 give one action, up to 85 two, up to 97 three and the last three rolls four.
    const int count = roll <= 55 ? 1 : (roll <= 85 ? 2 : (roll <= 97 ? 3 : 4));
    std::vector<std::string> actions;
    for (int k = 0; k < count; ++k) {
        actions.push_back(random_action(rng, f, style));
    }
    std::string order = join_actions(actions);
    // Empty pieces between separators hold no action: DUT::PRA, :DUT:
    if (rng.percent(4)) {
        const std::size_t colon = order.find(':');
        // One more colon needs one free character, wrapping the order in colons needs two. Without
        // these tests the result could pass the 39 characters and be refused for its length.
        if (colon != std::string::npos && order.size() < order_limit) {
            order.insert(colon, ":");
        } else if (order.size() + 2 <= order_limit) {
            order = ":" + order + ":";
        }
    }
    return order;
}

// `first` must stand first (others notice only the first action); sometimes more follows.
std::string leading(campaign_rng& rng, const folder& f, const std::string& first,
                    order_style style) {
    if (rng.percent(60)) {
        return first;
    }
    // join_actions drops from the end, so a long second action is lost rather than the one that
    // has to lead.
    return join_actions({first, random_action(rng, f, style)});
}

// Two different characters, the first of them the lower-numbered one when `ordered`.
std::pair<int, int> two_characters(campaign_rng& rng, int count, bool ordered) {
    const int a = rng.between(0, count - 1);
    // Draws from one value fewer and steps over a, which gives two different characters without a
    // retry. With count 3 and a = 1, b is drawn as 0 or 1 and becomes 0 or 2. The count must be at
    // least 2.
    int b = rng.between(0, count - 2);
    if (b >= a) {
        ++b;
    }
    if (ordered && b < a) {
        return {b, a};
    }
    return {a, b};
}

// Returns the 0-based index of the first match, or -1 when nobody bears the name. 0 is a valid
// result, so test the sign and not the truth of it.
int character_named(const folder& f, const std::string& name) {
    for (int k = 0; k < f.count(); ++k) {
        if (f.chars[static_cast<std::size_t>(k)].name == name) {
            return k;
        }
    }
    return -1;
}

using order_table = std::vector<std::array<std::string, 4>>;

// The encounters that only happen when two orders agree, written over the random orders.
void add_encounter(campaign_rng& rng, const folder& f, order_table& orders, int w,
                   order_style style) {
    const int count = f.count();
    // Every encounter below needs two different characters, and two_characters relies on that.
    if (count < 2) {
        return;
    }
    const auto week = static_cast<std::size_t>(w - 1);
    // Replaces the character's whole order for the week. A later encounter in the same week may
    // hit the same character and undo an earlier one.
    auto set = [&orders, week](int who, const std::string& order) {
        orders[static_cast<std::size_t>(who)][week] = order;
    };
    // Orders name characters by their 1-based number, while the code here works with 0-based
    // indexes.
    const auto num = [](int index) { return std::to_string(index + 1); };
    switch (rng.between(1, 5)) {
    case 1: { // both challenge each other; the answer need not stand first
        const auto [a, b] = two_characters(rng, count, false);
        set(a, leading(rng, f, "DUL" + num(b), style));
        set(b, rng.percent(60) ? "DUL" + num(a)
                               : join_actions({random_action(rng, f, style), "DUL" + num(a)}));
        break;
    }
    case 2: { // toadying to each other
        const auto [a, b] = two_characters(rng, count, false);
        set(a, leading(rng, f, (rng.percent(70) ? "TDY" : "TDM") + num(b), style));
        set(b, leading(rng, f, (rng.percent(70) ? "TDY" : "TDM") + num(a), style));
        break;
    }
    case 3: { // enemies out on the town in their club
        std::vector<std::pair<int, int>> pairs;
        for (int a = 0; a < count; ++a) {
            for (int b = a + 1; b < count; ++b) {
                const char_rec& x = f.chars[static_cast<std::size_t>(a)];
                const char_rec& y = f.chars[static_cast<std::size_t>(b)];
                // The inner loop starts after a, so the first of a pair is the lower-numbered one.
                if (enemy_abbrev(x.regt) == y.regt && x.club == y.club) {
                    pairs.emplace_back(a, b);
                }
            }
        }
        // No other kind of encounter is tried in its place; the random orders just stay as they
        // are.
        if (pairs.empty()) {
            return;
        }
        const auto [a, b] = rng.pick(pairs);
        const std::vector<std::string> outings{"CAR", "CAM",
                                               "TDY" + num(rng.between(0, count - 1))};
        set(a, leading(rng, f, rng.pick(outings), style));
        if (rng.percent(70)) {
            set(b, leading(rng, f, rng.percent(50) ? "CAR" : "CAM", style));
        } else {
            // Toadying to someone of the lower one's club also brings them together.
            std::vector<int> members;
            // The lower-numbered enemy matches his own club, so the list has at least one entry
            // for pick.
            for (int k = 0; k < count; ++k) {
                if (f.chars[static_cast<std::size_t>(k)].club ==
                    f.chars[static_cast<std::size_t>(a)].club) {
                    members.push_back(k);
                }
            }
            set(b, leading(rng, f, "TDY" + num(rng.pick(members)), style));
        }
        break;
    }
    case 4: { // a lover at home when a lower-numbered suitor calls
        std::vector<std::pair<int, int>> calls; // (lady, lover)
        for (std::size_t l = 0; l < f.ladies.size(); ++l) {
            const int lover = character_named(f, f.ladies[l].suitor);
            // Leaves out -1, a suitor who is no character, and also 0: the first character has
            // nobody numbered below him who could call.
            if (lover > 0) {
                calls.emplace_back(static_cast<int>(l), lover);
            }
        }
        if (calls.empty()) {
            return;
        }
        const auto [l, lover] = rng.pick(calls);
        const int suitor = rng.between(0, lover - 1);
        const std::string& name = f.ladies[static_cast<std::size_t>(l)].name;
        set(suitor, leading(rng, f, courting(rng, name, style), style));
        // All three orders are built before one is picked, so the same kinds of draws are made
        // whichever is used. The third sends the lover courting too, perhaps to the same lady.
        const std::vector<std::string> at_home{"CAM", "TDM" + num(rng.between(0, count - 1)),
                                               courting(rng, rng.pick(f.ladies).name, style)};
        set(lover, leading(rng, f, rng.pick(at_home), style));
        break;
    }
    default: { // two suitors of a lady without a lover
        std::vector<int> free;
        for (std::size_t l = 0; l < f.ladies.size(); ++l) {
            if (f.ladies[l].suitor == "NONE") {
                free.push_back(static_cast<int>(l));
            }
        }
        if (free.empty()) {
            return;
        }
        const std::string& name = f.ladies[static_cast<std::size_t>(rng.pick(free))].name;
        // The lower-numbered suitor comes first. Both orders name the same lady but draw their
        // efforts separately, so the efforts may differ, be equal or be absent.
        const auto [a, b] = two_characters(rng, count, true);
        set(a, leading(rng, f, courting(rng, name, style), style));
        set(b, leading(rng, f, courting(rng, name, style), style));
        break;
    }
    }
}

// Gives every character a random order for all four weeks first and writes the encounters over
// them afterwards; the other way round the encounters would be lost.
order_table month_orders(campaign_rng& rng, const folder& f, order_style style) {
    order_table orders(f.chars.size());
    for (auto& weeks : orders) {
        for (auto& order : weeks) {
            order = random_order(rng, f, style);
        }
    }
    for (int w = 1; w <= 4; ++w) {
        // The upper limit grows with the folder: 32 characters allow up to 8 encounters a week, 3
        // characters still allow 1.
        const int encounters = rng.between(0, std::max(1, f.count() / 4));
        for (int e = 0; e < encounters; ++e) {
            add_encounter(rng, f, orders, w, style);
        }
    }
    return orders;
}

// ---- the first month -------------------------------------------------------------------------

template <class T> std::vector<T> deck(campaign_rng& rng, std::vector<T> items) {
    rng.shuffle(items);
    return items;
}

// A plausible value; in an extreme folder now and then anything the checks let through.
int value_in(campaign_rng& rng, bool extreme, int lo, int hi, int wide_lo, int wide_hi) {
    // An ordinary folder does not make this draw, so the same seed leads to different folders with
    // and without the extreme option.
    if (extreme && rng.percent(5)) {
        return rng.between(wide_lo, wide_hi);
    }
    return rng.between(lo, hi);
}

// Fills the personal values of character k, counted from 0. Regiment, rank, posts, club, title and
// orders are left to generate_campaign, and the mistress starts as NONE. Characters 0 and 11 share
// a first name but take surnames 0 and 11, so their full names differ, which lookups by name
// depend on.
char_rec new_character(campaign_rng& rng, int k, const std::vector<std::size_t>& first_perm,
                       const std::vector<std::size_t>& last_perm, bool extreme) {
    constexpr int big = plain_number_limit;
    char_rec c;
    c.player = rng.pick(players);
    c.name = first_names[first_perm[static_cast<std::size_t>(k) % first_names.size()]] + "_" +
             surnames[last_perm[static_cast<std::size_t>(k) % surnames.size()]];
    const int consp = rng.between(1, 100);
    c.consp = consp <= 60 ? 0 : (consp <= 95 ? 1 : 2);
    // The skewed value drawn above is passed as both limits, so it comes back unchanged unless an
    // extreme value takes its place. Several fields below use the same pattern.
    c.consp = value_in(rng, extreme, c.consp, c.consp, -big, big);
    c.purchase = rng.percent(70) ? 0 : rng.between(1, 500);
    c.purchase = value_in(rng, extreme, c.purchase, c.purchase, -9999, 99999);
    c.line9 = value_in(rng, extreme, 0, 99, -9, 99);
    c.sl = value_in(rng, extreme, 3, 25, -9, 99);
    c.strength = value_in(rng, extreme, 5, 20, -9, 99);
    c.constitution = value_in(rng, extreme, 5, 20, -9, 99);
    // The file's endurance line holds at most 999, so the data check refuses a larger maximum.
    if (c.strength > 0 && c.strength * c.constitution > 999) {
        // Strength 99 with constitution 99 would give 9801; constitution becomes 999 / 99 = 10 and
        // the product 990. The test for a positive strength also keeps the division away from 0,
        // and products with other strengths stay below the limit.
        c.constitution = 999 / c.strength;
    }
    const int cap = c.strength * c.constitution;
    const int vigour = rng.between(1, 100);
    // Now and then above the maximum: the reader does not enforce it, the first rest does.
    c.endurance =
        vigour <= 85 ? rng.between(cap / 2, cap) : (vigour <= 95 ? cap : cap + rng.between(1, 10));
    // The clamp keeps the value within the file's range. A maximum of 990 plus 10 becomes 999.
    // With strength -9 and constitution 99 the maximum is -891, between(-445, -891) returns -445,
    // and the clamp makes that -99.
    c.endurance = value_in(rng, extreme, std::clamp(c.endurance, -99, 999),
                           std::clamp(c.endurance, -99, 999), -99, 999);
    c.line16 = value_in(rng, extreme, 0, 99, -9, 99);
    c.line17 = value_in(rng, extreme, 0, 99, -9, 99);
    // Drawn in hundredths, because the file shows two decimals: 1234 becomes 12.34.
    c.expertise =
        static_cast<float>(value_in(rng, extreme, 0, 1600, -100 * big, 100 * big)) / 100.0f;
    c.allowance = value_in(rng, extreme, 0, 200, -99, 999);
    const int purse = rng.between(1, 100);
    c.wealth = purse <= 80 ? rng.between(0, 20000)
                           : (purse <= 90 ? rng.between(-200, -1) : rng.between(20000, 200000));
    c.wealth = value_in(rng, extreme, c.wealth, c.wealth, -99999, 999999);
    c.mistress = "NONE";
    const int house = rng.between(1, 100);
    // In 100 houses about 20 are lodgings, 70 are level 1 to 5, 5 are level 6 and 5 are level -1.
    c.house = house <= 20 ? 0 : (house <= 90 ? rng.between(1, 5) : (house <= 95 ? 6 : -1));
    c.house = value_in(rng, extreme, c.house, c.house, -house_limit, house_limit);
    const auto mentions = [&rng, extreme]() {
        // The upper limit of 0 is deliberate: with lo at 0 or above, between returns lo itself. So
        // the result is 0 or the 1 to 7 just drawn, unless an extreme value replaces it.
        return value_in(rng, extreme, rng.percent(30) ? rng.between(1, 7) : 0, 0, -big, big);
    };
    c.mid = rng.percent(30) ? rng.between(1, 5) : 0;
    c.mid1 = mentions();
    c.mid2 = mentions();
    c.mid3 = rng.percent(5) ? 6 : mentions();
    return c;
}

} // namespace

// Here the line is counted from 1 to 30, while the tables and replace_value_line count from 0. The
// new line is written in the tidy form with its usual comment, whatever layout it had before.
void set_value_line(const fs::path& file, int line, const std::string& value) {
    ASSERT_GE(line, 1);
    ASSERT_LE(line, char_value_lines);
    replace_value_line(file, line - 1,
                       value_line(value, comments[static_cast<std::size_t>(line - 1)]));
}

std::string order_line(const std::string& order, int w) {
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // throughout the call to value_line.
    return value_line(order, strf(": week#%d actions", w).c_str());
}

// All draws come from one generator in a fixed sequence. Adding, removing or moving a draw changes
// everything after it, so seeds noted for earlier failures would then give other folders.
void generate_campaign(const fs::path& dir, const campaign_options& options) {
    ASSERT_GE(options.characters, 1);
    ASSERT_LE(options.characters, max_entries);
    ASSERT_GE(options.ladies, 0);
    ASSERT_LE(options.ladies, max_entries);
    ASSERT_GE(lady_names.size(), static_cast<std::size_t>(max_entries));
    campaign_rng rng(options.seed);
    const int n = options.characters;

    std::vector<std::size_t> first_perm(first_names.size());
    std::vector<std::size_t> last_perm(surnames.size());
    for (std::size_t k = 0; k < first_perm.size(); ++k) {
        first_perm[k] = k;
    }
    for (std::size_t k = 0; k < last_perm.size(); ++k) {
        last_perm[k] = k;
    }
    rng.shuffle(first_perm);
    rng.shuffle(last_perm);

    // Decks dealt round the characters: every entry is dealt once the folder is large enough.
    std::vector<std::string> regiments;
    for (const rgt_rec& r : rgt_list) {
        regiments.emplace_back(r.abbrev);
    }
    std::vector<const mpost_rec*> posts;
    for (const mpost_rec& p : mposts) {
        posts.push_back(&p);
    }
    // The NONE entries are dealt like posts, so they set how many characters go without one; the
    // title deck below does the same with three.
    std::vector<std::string> civil{"NONE", "NONE", "NONE", "NONE", "NONE", "NONE", "NONE", "NONE"};
    for (const cpost_rec& p : cposts) {
        civil.emplace_back(p.post);
    }
    std::vector<std::string> club_deck;
    for (const club_rec& c : clubs) {
        club_deck.emplace_back(c.name);
    }
    std::vector<std::string> title_deck{"NONE", "NONE", "NONE"};
    for (const title_rec& t : titles) {
        title_deck.emplace_back(t.name);
    }
    regiments = deck(rng, regiments);
    posts = deck(rng, posts);
    civil = deck(rng, civil);
    club_deck = deck(rng, club_deck);
    title_deck = deck(rng, title_deck);

    folder f;
    for (int k = 0; k < n; ++k) {
        char_rec c = new_character(rng, k, first_perm, last_perm, options.extreme);
        const auto at = static_cast<std::size_t>(k);
        c.regt = regiments[at % regiments.size()];
        const mpost_rec& post = *posts[at % posts.size()];
        // The rank comes from the same entry as the military post, so the two fit together. A
        // character whose post is then left out keeps the rank.
        c.rank = std::string(post.rank);
        // One round of the deck gives every post a holder. Characters after that hold theirs in
        // about 30 of 100 cases.
        c.mil_post =
            k < static_cast<int>(posts.size()) || rng.percent(30) ? std::string(post.post) : "NONE";
        c.civ_post = civil[at % civil.size()];
        c.club = club_deck[at % club_deck.size()];
        c.title = title_deck[at % title_deck.size()];
        // Placeholders; the drawn orders replace them before any character file is written.
        c.week_act = {"DUT", "DUT", "DUT", "DUT"};
        f.chars.push_back(c);
    }

    // Enemies who share a club, chosen past the first round of the decks when there is room, so
    // that every regiment and club keeps a member.
    if (n >= 2) {
        const int pairs = std::max(1, n / 8);
        // With 32 characters there are 4 pairs and 32 >= 28, so they are chosen from index 20 on.
        // With 24 there are 3 pairs and 24 < 26, so anyone may be chosen.
        const int from = n >= 20 + 2 * pairs ? 20 : 0;
        for (int p = 0; p < pairs; ++p) {
            const int a = rng.between(from, n - 1);
            int b = rng.between(from, n - 2);
            if (b >= a) {
                ++b;
            }
            auto regts = rng.pick(enemy_pairs);
            // Swapped half of the time, so that either regiment of a pair can fall to the first
            // character.
            if (rng.percent(50)) {
                std::swap(regts.first, regts.second);
            }
            f.chars[static_cast<std::size_t>(a)].regt = regts.first;
            f.chars[static_cast<std::size_t>(b)].regt = regts.second;
            f.chars[static_cast<std::size_t>(b)].club = f.chars[static_cast<std::size_t>(a)].club;
        }
    }

    // Ladies; the names whose beginnings agree are among them whenever there is room.
    std::vector<std::string> names = lady_names;
    rng.shuffle(names);
    if (options.ladies >= 4) {
        for (const char* special : {"MARIE", "MARIANNE", "ANN", "ANNE"}) {
            const auto found = std::find(names.begin(), names.end(), special);
            if (found - names.begin() >= options.ladies) {
                std::iter_swap(found, names.begin() + rng.between(0, options.ladies - 1));
            }
        }
    }
    for (int l = 0; l < options.ladies; ++l) {
        lady her;
        her.name = names[static_cast<std::size_t>(l)];
        her.sl = value_in(rng, options.extreme, 1, 20, -999, 9999);
        const int upkeep = rng.between(1, 100);
        her.no_upkeep = upkeep <= 75 ? 0 : (upkeep <= 95 ? 1 : 2);
        her.no_upkeep = value_in(rng, options.extreme, her.no_upkeep, her.no_upkeep, -999, 9999);
        her.col4 = value_in(rng, options.extreme, 0, 9, -999, 9999);
        const int extra = rng.between(1, 100);
        her.extra_sp = extra <= 70 ? 0 : (extra <= 95 ? 1 : 2);
        her.extra_sp = value_in(rng, options.extreme, her.extra_sp, her.extra_sp, -999, 9999);
        f.ladies.push_back(her);
    }
    f.ladynum = options.ladies;

    // Mistresses, recorded on both sides; now and then a lady still names a lover who has
    // since taken another mistress, as courting leaves it.
    for (auto& c : f.chars) {
        if (!rng.percent(40)) {
            continue;
        }
        std::vector<std::size_t> free;
        for (std::size_t l = 0; l < f.ladies.size(); ++l) {
            if (f.ladies[l].suitor == "NONE") {
                free.push_back(l);
            }
        }
        // No lady will become free again in this loop, so the characters after this one need not
        // be tried.
        if (free.empty()) {
            break;
        }
        lady& her = f.ladies[rng.pick(free)];
        // Both sides must be set together, and the lady no longer counts as free for the next
        // character.
        her.suitor = c.name;
        c.mistress = her.name;
    }
    for (auto& her : f.ladies) {
        if (her.suitor == "NONE" && rng.percent(8)) {
            her.suitor = rng.pick(f.chars).name;
        }
    }

    // Any split will do, 0 players included, but the two numbers must add up to n because
    // read_folder opens that many character files.
    f.pcnum = rng.between(0, n);
    f.npcnum = n - f.pcnum;
    // The line order is the format: read_folder takes its counts from the first three lines, and
    // advance_month edits the fourth and fifth.
    write_file(dir / "CTRL.TQF",
               strf("%-24d number of player characters\n"
                    "%-24d number of non-player characters\n"
                    "%-24d number of ladies in ladies.tqf\n"
                    "%-24s month being played\n"
                    "%-24d year\n",
                    f.pcnum, f.npcnum, f.ladynum, options.month.c_str(), options.year));
    std::string ladies_text;
    for (const lady& her : f.ladies) {
        // Numbers lie between -999 and 9999, at most four characters in a field of five, so a
        // blank remains between them and the row can be split into words.
        ladies_text += strf("%-25s%5d%5d%5d%5d    %-25s\n", her.name.c_str(), her.sl, her.no_upkeep,
                            her.col4, her.extra_sp, her.suitor.c_str());
    }
    write_file(dir / "ladies.tqf", ladies_text + "END\n");

    // Must come after regiments, clubs and lovers are settled, since the encounters are chosen
    // from them.
    const order_table orders = month_orders(rng, f, {options.extreme});
    for (int k = 0; k < n; ++k) {
        char_rec& c = f.chars[static_cast<std::size_t>(k)];
        for (std::size_t w = 0; w < 4; ++w) {
            c.week_act[w] = orders[static_cast<std::size_t>(k)][w];
        }
        write_file(dir / char_file_name(k + 1), character_text(c, rng));
    }
}

// Draws a new month of orders for an existing folder and replaces just the four order lines of
// each character file. The folder is read once beforehand, so the encounters fit the lovers,
// regiments and clubs now on disk.
void enter_random_orders(const fs::path& dir, unsigned seed, bool extreme) {
    campaign_rng rng(seed);
    const folder f = read_folder(dir);
    const order_table orders = month_orders(rng, f, {extreme});
    for (int k = 0; k < f.count(); ++k) {
        const fs::path file = dir / char_file_name(k + 1);
        for (int w = 1; w <= 4; ++w) {
            replace_value_line(
                file, 2 + w,
                order_line(orders[static_cast<std::size_t>(k)][static_cast<std::size_t>(w - 1)],
                           w));
        }
    }
}

// Moves the control file on by one month and leaves the ladies and characters alone. It needs all
// five lines, and a month whose first three letters match an entry of the month table exactly.
void advance_month(const fs::path& dir) {
    std::vector<text_line> lines = lines_of(dir / "CTRL.TQF");
    ASSERT_GE(lines.size(), 5u);
    const std::string current = first_word(lines[3].text).substr(0, 3);
    const auto found = std::find(month.begin(), month.end(), current);
    ASSERT_NE(found, month.end()) << "CTRL.TQF plays no month: " << lines[3].text;
    const auto next = static_cast<std::size_t>(found - month.begin() + 1) % month.size();
    lines[3].text = strf("%-24s month being played", std::string(month[next]).c_str());
    // The remainder is 0 only after the last month of the table, which is when the year goes up by
    // one.
    if (next == 0) {
        lines[4].text = strf("%-24d year", number_of(lines[4].text) + 1);
    }
    write_file(dir / "CTRL.TQF", text_of(lines));
}

// Puts one mistake into a folder that must hold at least one character, and returns a description
// of it together with the text the program is expected to report. The seed decides the character,
// the week and the kind of mistake.
planted_fault plant_fault(const fs::path& dir, unsigned seed) {
    campaign_rng rng(seed);
    const folder f = read_folder(dir);
    const int who = rng.between(0, f.count() - 1);
    const int number = who + 1;
    const fs::path file = dir / char_file_name(number);
    const int w = rng.between(1, 4);
    // Takes the 0-based position of the value, as replace_value_line does; the description built
    // in data adds 1 for the reader.
    const auto value = [&](int line, const std::string& text) {
        replace_value_line(file, line, value_line(text, comments[static_cast<std::size_t>(line)]));
    };
    const auto order = [&](const std::string& text) {
        replace_value_line(file, 2 + w, order_line(text, w));
        // The expected text must match to the blank. %2d pads the number, so character 3 in week 2
        // gives "char# 3  week#2".
        return planted_fault{strf("char%d.tqf week %d order %s", number, w, text.c_str()),
                             strf("ERRORS found in char#%2d  week#%1d\n", number, w)};
    };
    const auto data = [&](int line, const std::string& text, const char* message) {
        value(line, text);
        // The message is itself a format and must contain exactly one %2d for the character's
        // number.
        return planted_fault{strf("char%d.tqf value line %d: %s", number, line + 1, text.c_str()),
                             strf(message, number)};
    };
    const std::string some_lady = f.ladies.empty() ? "MARIE" : rng.pick(f.ladies).name;
    // Kinds 0 to 19 have their own case, so default stands for 20 alone.
    switch (rng.between(0, 20)) {
    case 0:
        return data(10, rng.percent(50) ? "KINGS_MUSKETEERS" : "km",
                    "ERROR in char#%2d's regt. not legal\n");
    case 1:
        return data(11, rng.percent(50) ? "BRIG_GENERAL" : "NONE",
                    "ERROR in char#%2d's rank not legal\n");
    case 2:
        return data(28, rng.percent(50) ? "hunters" : "WHITES",
                    "ERROR in char#%2d's club  not legal\n");
    case 3:
        return data(20, "NOBODY_AT_ALL", "ERROR in char#%2d's mistress not legal\n");
    case 4:
        return data(22, rng.percent(50) ? "COP" : "BRIGADIER_GENERAL",
                    "ERROR in char#%2d's military post not legal\n");
    case 5:
        return data(23, rng.percent(50) ? "BRIGADIER" : "DUT",
                    "ERROR in char#%2d's civil post not legal\n");
    case 6:
        return data(29, rng.percent(50) ? "DUKE" : "sir", "ERROR in char#%2d's title not legal\n");
    case 7:
        return order(rng.percent(50) ? "DUT:XYZ" : "dut");
    case 8:
        // The two numbers just outside the valid range: with 8 characters, 0 and 9.
        return order(rng.percent(50) ? "TDY0" : "TDM" + std::to_string(f.count() + 1));
    case 9:
        // The first action is valid, so the mistake is found only if the check goes on to the
        // second.
        return order("CAR:DUL" + std::to_string(f.count() + 1));
    case 10:
        return order("COU_NOBODY_AT_ALL");
    case 11:
        return order(rng.percent(50) ? "GAM1000000" : "GAM-1000000");
    case 12:
        return order("COU_" + some_lady + "+10000");
    case 13:
        return order("COU_" + some_lady + "+2X");
    case 14:
        return order(rng.percent(50) ? "COUMARIE" : "DUL");
    case 15:
        // The first partner is the character himself, a number random orders may use too; the 0
        // after the comma is the mistake.
        return order("TDY" + std::to_string(number) + ",0");
    case 16: { // a courted lady whose lover is nobody in the game
        if (f.ladies.empty()) {
            return order("COU_NOBODY_AT_ALL");
        }
        const int l = rng.between(0, static_cast<int>(f.ladies.size()) - 1);
        std::string text;
        // The whole table is written again with one suitor exchanged. The order for that lady is
        // needed as well, because the expected error is reported against a week's order.
        for (std::size_t k = 0; k < f.ladies.size(); ++k) {
            const lady& her = f.ladies[k];
            text += strf("%-25s%5d%5d%5d%5d    %-25s\n", her.name.c_str(), her.sl, her.no_upkeep,
                         her.col4, her.extra_sp,
                         static_cast<int>(k) == l ? "THE_MAN_IN_THE_MASK" : her.suitor.c_str());
        }
        write_file(dir / "ladies.tqf", text + "END\n");
        return order("COU_" + f.ladies[static_cast<std::size_t>(l)].name);
    }
    case 17: { // an order too long for the reader
        // This text has exactly 40 characters, one more than the limit. It goes through value and
        // not order, because the expected message is about the length and not the usual one for a
        // week.
        value(2 + w, "CAR:GAM100:PRA:BWD:DUT:WAR:CAM:PRA:PRAXX");
        return {strf("char%d.tqf week %d order of 40 characters", number, w),
                "is longer than 39 characters"};
    }
    case 18:
        value(12, "STRONG");
        return {strf("char%d.tqf strength STRONG", number), "no readable number for the strength"};
    case 19:
        // One above the highest level, so it tests the limit itself.
        value(21, "31");
        return {strf("char%d.tqf house level 31", number), "house level 31 is outside -30..30"};
    default:
        return data(11, "captain", "ERROR in char#%2d's rank not legal\n");
    }
}

} // namespace test
