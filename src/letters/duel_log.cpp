/*
 * Reads a duel log line by line and rebuilds each duel from the fixed phrases in it. A duel starts
 * at a heading rule or, without a heading, at its NEW DUEL line, and the lines that follow go to
 * the latest duel until another starts. Whether a heading is still open decides how a line is
 * read: for the cause of the duel, or for its fighters, rounds, wounds and loser.
 */
#include "letters/duel_log.hpp"

#include <charconv>
#include <sstream>
#include <string_view>
#include <vector>

#include "data/duel_log_lines.hpp"
#include "data/files.hpp"

namespace letters {

namespace {

using namespace duel_log_text;

bool starts_with(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// The number at the start of text (after blanks), if any.
bool number_at(std::string_view text, int& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    // from_chars skips no blanks itself, hence the loop above. On failure it leaves value as it
    // was, so a caller's earlier number or default stands; text after the digits is ignored.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end != text.data();
}

std::string first_word(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::string word;
    in >> word;
    return word;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

// "NAME has hit doing 6 pts of damage on OTHER      's chest"
bool read_wound(std::string_view line, wound& w) {
    // The line is cut at its fixed phrases, and the last owner mark is taken, so that an earlier
    // one inside the defender's name does not cut it short. A false return can leave w partly
    // filled, so the caller must drop it.
    const std::size_t hit = line.find(hit_mark);
    const std::size_t doing = line.find(damage_head);
    const std::size_t on = line.find(damage_mark);
    const std::size_t owner = line.rfind(owner_mark);
    if (hit == std::string_view::npos || doing == std::string_view::npos ||
        on == std::string_view::npos || owner == std::string_view::npos || owner < on) {
        return false;
    }
    w.attacker = trimmed(line.substr(0, hit));
    if (!number_at(line.substr(doing + damage_head.size()), w.damage)) {
        return false;
    }
    const std::size_t defender_at = on + damage_mark.size();
    w.defender = trimmed(line.substr(defender_at, owner - defender_at));
    std::string where = trimmed(line.substr(owner + owner_mark.size()));
    if (!where.empty() && where.back() == '!') {
        where.pop_back();
    }
    w.where = where;
    return true;
}

} // namespace

// The result is a reference into this duel, or to a lasting empty string while no loser is known.
// A loser who is not a is taken to be b.
const std::string& logged_duel::winner() const {
    static const std::string nobody;
    if (loser.empty()) {
        return nobody;
    }
    return loser == a ? b : a;
}

std::vector<logged_duel> read_duels(const std::string& log) {
    std::vector<logged_duel> duels;
    // A duel opened by a heading of its own, still waiting for its NEW DUEL line.
    bool heading_open = false;
    int chances_read = 0;
    for (const text_line& read : split_lines(log)) {
        // The line end is put back, so that text keeps the log's lines exactly.
        const std::string raw = read.text + read.end();
        const std::string_view line = read.text;

        if (line == heading_rule) {
            duels.emplace_back();
            duels.back().text = raw;
            heading_open = true;
            continue;
        }
        if (line == new_duel) {
            // A heading has already made the entry, and a second one here would split the duel in
            // two.
            if (!heading_open) {
                duels.emplace_back();
            }
            heading_open = false;
            chances_read = 0;
            duels.back().text += raw;
            continue;
        }
        if (duels.empty()) {
            continue; // before the first duel: not ours
        }
        logged_duel& d = duels.back();
        d.text += raw;
        // Until NEW DUEL arrives, lines are searched just for the cause; the fight's own phrases
        // are not looked for.
        if (heading_open) {
            if (starts_with(line, enemies_head)) {
                d.why = logged_duel::cause::enemies;
                number_at(line.substr(enemies_head.size()), d.week);
            } else if (starts_with(line, doorstep_head)) {
                const std::size_t tail = line.rfind(doorstep_tail);
                // The tail must not begin inside the head, or the length of the lady's name would
                // wrap below zero.
                if (tail != std::string_view::npos && tail >= doorstep_head.size()) {
                    d.why = logged_duel::cause::doorstep;
                    d.lady =
                        std::string(line.substr(doorstep_head.size(), tail - doorstep_head.size()));
                    number_at(line.substr(tail + doorstep_tail.size()), d.week);
                }
            }
            continue;
        }
        if (starts_with(line, week_head)) {
            number_at(line.substr(week_head.size()), d.week);
        } else if (line.find(chance_tail) != std::string_view::npos && chances_read < 2) {
            (chances_read == 0 ? d.a : d.b) = first_word(line);
            ++chances_read;
        } else if (starts_with(line, round_head)) {
            number_at(line.substr(round_head.size()), d.rounds);
        } else if (starts_with(line, round_end_head)) {
            const std::size_t mark = endurance_mark.size();
            const std::size_t first = line.find(endurance_mark);
            // The second mark is sought past the first, and not at all when the first is missing,
            // since npos + mark would wrap round to the start of the line.
            const std::size_t second =
                first == std::string_view::npos ? first : line.find(endurance_mark, first + mark);
            if (second != std::string_view::npos && number_at(line.substr(first + mark), d.end_a) &&
                number_at(line.substr(second + mark), d.end_b)) {
                // Each round's end overwrites the one before, so the last one read remains.
                d.have_end = true;
            }
        } else if (line.find(damage_mark) != std::string_view::npos) {
            wound w;
            if (read_wound(line, w)) {
                d.wounds.push_back(w);
            }
        } else if (line.size() > yielded_tail.size() && line.ends_with(yielded_tail)) {
            d.loser = trimmed(line.substr(0, line.size() - yielded_tail.size()));
        }
    }
    // A heading whose duel never reached the log tells of no duel.
    std::erase_if(duels, [](const logged_duel& d) { return d.a.empty() || d.b.empty(); });
    return duels;
}

} // namespace letters
