/*
 * Turns the files kept for one month into a JSON document, in two steps. read_month_sources copies
 * the files as bytes into a month_sources, and month_json builds the document from that struct
 * alone, without touching the disk. Character, ladies and control files go through the shared
 * readers, while the duels are pieced together here from the lines of the log. An absent file is
 * no failure and shows as a missing or empty value; a missing month folder, or a file that is
 * there but cannot be read, ends the reading with a reason.
 */
#include "report/month_json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/duel_log_lines.hpp"
#include "data/files.hpp"
#include "data/json_text.hpp"
#include "data/ladies.hpp"
#include "data/records.hpp"

namespace {

// The document's name of each value line of a character file, in the order of the file; the
// four orders stand together as "orders" at the place of the first.
struct field_name {
    value_line line;
    const char* key;
};
constexpr field_name character_fields[] = {
    {line_player, "player"},
    {line_name, "name"},
    {line_consp, "conspicuous_consumption"},
    {line_week1, "orders"},
    {line_purchase, "purchase"},
    {line_line9, "unused_line_9"},
    {line_sl, "social_level"},
    {line_regt, "regiment"},
    {line_rank, "rank"},
    {line_strength, "strength"},
    {line_constitution, "constitution"},
    {line_endurance, "endurance"},
    {line_line16, "unused_line_16"},
    {line_line17, "unused_line_17"},
    {line_expertise, "expertise_hundredths"},
    {line_allowance, "allowance"},
    {line_wealth, "wealth"},
    {line_mistress, "mistress"},
    {line_house, "house"},
    {line_mil_post, "military_post"},
    {line_civ_post, "civil_post"},
    {line_mid, "mentions"},
    {line_mid1, "mentions_1_month_ago"},
    {line_mid2, "mentions_2_months_ago"},
    {line_mid3, "mentions_3_months_ago"},
    {line_club, "club"},
    {line_title, "title"},
};

json_value text(std::string_view s) {
    return json_value::string(s);
}

json_value number(long long n) {
    return json_value::integer(n);
}

// The lines a reader sees in a kept file's bytes.
std::vector<text_line> lines_of(const std::string& bytes) {
    return split_lines(text_as_read(bytes));
}

// A real value in hundredths, held within +-expertise_limit (the reader refuses a value beyond)
// so that it is the same whole number on every platform whatever a file holds.
long long hundredths(float value) {
    const double v = static_cast<double>(value);
    // Tested before the clamp, because clamp lets a NaN through and llround has no defined result
    // for one.
    if (!std::isfinite(v)) {
        return 0;
    }
    // Rounded, not cut off: 0.29 held as a float is slightly below 0.29, so cutting off would give
    // 28 where rounding gives 29.
    return std::llround(std::clamp(v, -expertise_limit, expertise_limit) * 100.0);
}

json_value character_values(const std::string& bytes) {
    const char_rec rec = read_character(lines_of(bytes)).rec;
    json_value values = json_value::object();
    for (const field_name& field : character_fields) {
        const value_line_row& row = schema_row(field.line);
        // This one row stands for all four weeks, so the array is filled from the record and not
        // from the row. Without the continue below, the switch would set the same key again from
        // the row alone.
        if (field.line == line_week1) {
            json_value& orders = values.set(field.key, json_value::array());
            for (const std::string& order : rec.week_act) {
                orders.push(text(order));
            }
            continue;
        }
        switch (row.kind) {
        case value_kind::number:
            values.set(field.key, number(number_of(rec, row)));
            break;
        case value_kind::real:
            // The row holds a pointer to the record's member, used here only for rows of kind
            // real.
            values.set(field.key, number(hundredths(rec.*row.real)));
            break;
        case value_kind::word:
        case value_kind::order:
            values.set(field.key, text(word_of(rec, row)));
            break;
        }
    }
    return values;
}

json_value ladies_values(bool has, const std::string& bytes) {
    json_value list = json_value::array();
    // A month without the file gives the same empty array as a file that lists no ladies.
    if (!has) {
        return list;
    }
    for (const lady_rec& lady : ladies_listed(text_as_read(bytes))) {
        json_value& l = list.push(json_value::object());
        l.set("name", text(lady.lname));
        l.set("social_level", number(lady.lady_sl));
        l.set("no_upkeep", number(lady.no_upkeep));
        l.set("fourth_value", number(lady.col4));
        l.set("extra_sp", number(lady.extra_sp));
        l.set("lover", text(lady.suitor));
    }
    return list;
}

bool starts(std::string_view s, std::string_view head) {
    // substr shortens itself to what is there, so an `s` shorter than `head` compares unequal and
    // needs no length test.
    return s.substr(0, head.size()) == head;
}

bool ends(std::string_view s, std::string_view tail) {
    // The length test must come first: the sizes are unsigned, so with a longer tail the
    // subtraction would wrap round and substr would throw.
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Takes off blanks only, not tabs. The result is a view into the caller's characters and must not
// outlive them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') {
        s.remove_suffix(1);
    }
    while (!s.empty() && s.front() == ' ') {
        s.remove_prefix(1);
    }
    return s;
}

// The whole number at the start of `s` (after blanks); `fallback` when there is none.
long long leading_number(std::string_view s, long long fallback) {
    s = trimmed(s);
    long long n = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
    // from_chars does not skip blanks, hence the trim above, and it stops at the first character
    // that is no digit: " 138 : B" gives 138. A number too large for long long sets an error and
    // gives the fallback as well.
    return error == std::errc() && end != s.data() ? n : fallback;
}

// One duel of the log as its lines tell it.
struct duel_lines {
    // Holds unless a line before the duel names another occasion.
    std::string occasion = "challenge";
    std::string lady;
    bool has_lady = false;
    long long week = 0;
    std::vector<std::pair<std::string, long long>> fighters;
    long long rounds = 0;
    std::vector<long long> endurance_after;
    std::string yielded;
    std::string outcome;
    bool ended = false;
};

// "At end of round 1  , A   end= 138 : B   end= 165": the endurances after the round.
std::vector<long long> endurances(std::string_view line) {
    std::vector<long long> found;
    std::size_t at = 0;
    while ((at = line.find(duel_log_text::endurance_mark, at)) != std::string_view::npos) {
        // Stepping past the mark keeps find from returning the same one for ever. The line shown
        // above gives 138 and 165, in that order.
        at += duel_log_text::endurance_mark.size();
        found.push_back(leading_number(line.substr(at), 0));
    }
    return found;
}

// Works as a small state machine over the log. A line telling the occasion comes before the line
// that opens the duel, so it is gathered in `occasion` and moved into `duels` when the duel opens.
// Later lines go to the last duel until one tells who yielded. The caller must therefore pass the
// lines in log order and keep both variables from call to call.
void read_duel_line(std::string_view line, std::vector<duel_lines>& duels, duel_lines& occasion) {
    namespace t = duel_log_text;
    if (starts(line, t::enemies_head)) {
        occasion = {};
        occasion.occasion = "enemies";
    } else if (starts(line, t::doorstep_head) && line.find(t::doorstep_tail) != line.npos) {
        occasion = {};
        occasion.occasion = "doorstep";
        occasion.has_lady = true;
        // The lady is what stands between head and tail, so the length is the tail's position less
        // the head's size.
        occasion.lady = line.substr(t::doorstep_head.size(),
                                    line.find(t::doorstep_tail) - t::doorstep_head.size());
    } else if (line == t::new_duel) {
        duels.push_back(occasion);
        // Cleared so that the next duel does not take over this one's occasion or lady.
        occasion = {};
    } else if (duels.empty() || duels.back().ended) {
        return; // lines that belong to no duel
    } else if (starts(line, t::week_head) && ends(line, t::week_tail)) {
        duels.back().week = leading_number(line.substr(t::week_head.size()), 0);
    } else if (ends(line, t::chance_tail) && line.find(" has a ") != line.npos) {
        const std::size_t at = line.find(" has a ");
        // The 7 is the length of " has a ": the name is the text before it, the chance the number
        // that follows.
        duels.back().fighters.emplace_back(trimmed(line.substr(0, at)),
                                           leading_number(line.substr(at + 7), 0));
    } else if (starts(line, t::round_head)) {
        ++duels.back().rounds;
    } else if (starts(line, t::round_end_head)) {
        // Replaced at each round's end, so the values of the last such line remain.
        duels.back().endurance_after = endurances(line);
    } else if (ends(trimmed(line), t::yielded_tail)) {
        const std::string_view whole = trimmed(line);
        duels.back().yielded = trimmed(whole.substr(0, whole.size() - t::yielded_tail.size()));
        duels.back().outcome = line;
        // Closes the duel: lines that follow are passed over until a new one opens.
        duels.back().ended = true;
    }
}

json_value duel_values(const std::string& log) {
    std::vector<duel_lines> duels;
    // Lives outside the loop because the occasion and the opening of a duel stand on different
    // lines.
    duel_lines occasion;
    for (const text_line& line : lines_of(log)) {
        read_duel_line(line.text, duels, occasion);
    }
    json_value list = json_value::array();
    for (const duel_lines& d : duels) {
        json_value& duel = list.push(json_value::object());
        duel.set("week", number(d.week));
        duel.set("occasion", text(d.occasion));
        // An empty json_value marks what the log did not tell, here and for a duel without an end
        // below, so that it differs from an empty text.
        duel.set("lady", d.has_lady ? text(d.lady) : json_value());
        json_value& fighters = duel.set("fighters", json_value::array());
        for (const auto& [name, chance] : d.fighters) {
            json_value& f = fighters.push(json_value::object());
            f.set("name", text(name));
            f.set("chance", number(chance));
        }
        duel.set("rounds", number(d.rounds));
        json_value& after = duel.set("endurance_after", json_value::array());
        for (long long e : d.endurance_after) {
            after.push(number(e));
        }
        duel.set("yielded", d.ended ? text(d.yielded) : json_value());
        duel.set("outcome", d.ended ? text(d.outcome) : json_value());
    }
    return list;
}

json_value control_values_of(const month_sources& s, int& players) {
    json_value counts = json_value::object();
    // Without a control file the counts are the defaults of control_values.
    control_values v;
    if (s.has_control) {
        v = read_control(lines_of(s.control)).values;
    }
    players = v.pcnum;
    counts.set("player_characters", number(v.pcnum));
    counts.set("non_player_characters", number(v.npcnum));
    counts.set("ladies", number(v.ladynum));
    return counts;
}

// True with `has` false means that nothing stands at the path, which the caller accepts. False
// means that something is there but could not be read, and `why` then says what.
bool read_if_there(const std::string& path, bool& has, std::string& bytes, std::string& why) {
    // Read first, looked at only when that fails: most files are there, one call fewer each.
    has = disk::read_bytes(path, bytes);
    if (has) {
        return true;
    }
    // Fetched before kind_behind, which asks the file system again and could replace the error of
    // the read.
    const std::string error = disk::last_error();
    switch (disk::kind_behind(path)) {
    case disk::kind::none:
        return true;
    case disk::kind::regular:
        why = "cannot read " + path + ": " + error;
        return false;
    default:
        why = "cannot read " + path + ": it is " + disk::kind_words(disk::kind_behind(path));
        return false;
    }
}

} // namespace

std::string month_json_path(const month_key& id) {
    return "history/" + id.id() + "/month.json";
}

bool read_month_sources(const month_key& id, month_sources& s, std::string& why) {
    // Clears whatever an earlier call left, the campaign's name included. This function does not
    // set that name, so a caller must fill it in after the call.
    s = month_sources{};
    s.id = id;
    const std::string folder = "history/" + id.id();
    if (disk::kind_behind(folder) != disk::kind::folder) {
        why = folder + " is missing";
        return false;
    }
    // Not kept in the result: month_json reads the log's text without asking whether the file was
    // there.
    bool has_log = false;
    if (!read_if_there(folder + "/CTRL.TQF", s.has_control, s.control, why) ||
        !read_if_there(folder + "/ladies.tqf", s.has_ladies_before, s.ladies_before, why) ||
        !read_if_there(folder + "/next/ladies.tqf", s.has_ladies_after, s.ladies_after, why) ||
        !read_if_there(folder + "/duels.tqf", has_log, s.log, why)) {
        return false;
    }
    // The characters are the files the month read, numbered from 1 without a gap.
    for (int k = 1; k <= max_entries; ++k) {
        month_sources::character c;
        const std::string name = char_file_name(k);
        if (!read_if_there(folder + "/" + name, c.has_before, c.before, why) ||
            !read_if_there(folder + "/next/" + name, c.has_after, c.after, why)) {
            return false;
        }
        // Only a number with neither file ends the list. A character with just one of the two is
        // kept, so character K stays at index K-1.
        if (!c.has_before && !c.has_after) {
            break;
        }
        s.characters.push_back(std::move(c));
    }
    return true;
}

std::string month_json(const month_sources& s) {
    json_value doc = json_value::object();
    doc.set("version", number(month_json_version));
    doc.set("month", text(s.id.mon));
    doc.set("year", number(s.id.year));
    doc.set("campaign", s.campaign.empty() ? json_value() : text(s.campaign));
    int players = 0;
    // Must run before the loop below, which needs `players` to tell the player characters from the
    // others.
    doc.set("counts", control_values_of(s, players));
    json_value& characters = doc.set("characters", json_value::array());
    for (std::size_t k = 0; k < s.characters.size(); ++k) {
        const month_sources::character& c = s.characters[k];
        const long long number_k = static_cast<long long>(k) + 1;
        json_value& entry = characters.push(json_value::object());
        entry.set("number", number(number_k));
        // Player characters have the lowest numbers: with 3 players, 1 to 3 are true and 4 is
        // false.
        entry.set("player_character", json_value::boolean(number_k <= players));
        entry.set("before", c.has_before ? character_values(c.before) : json_value());
        entry.set("after", c.has_after ? character_values(c.after) : json_value());
    }
    json_value& ladies = doc.set("ladies", json_value::object());
    ladies.set("before", ladies_values(s.has_ladies_before, s.ladies_before));
    ladies.set("after", ladies_values(s.has_ladies_after, s.ladies_after));
    doc.set("duels", duel_values(s.log));
    // The weeks' facts (who did what, the draws, what it brought) come in a later version.
    doc.set("facts", json_value::array());
    return json_text(doc);
}
