/*
 * Turns the names written in a letter into one file number, or into a refusal worded twice: an
 * ERROR line for the game master and a reply for the player. A name is tried as an outright name,
 * then as a part of a roster name, then by edit distance, and a later way is tried only when the
 * earlier ones found nothing. Near names serve only as suggestions and do not choose a character.
 * The numbers found are looked up again in the roster to word the messages, so matching and
 * wording must use the same roster.
 */
#include "orders/names.hpp"

#include <algorithm>
#include <utility>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/scan.hpp"

namespace {

// A part shorter than this names a character only when it is a whole word of his name: "JO"
// is no one's prefix, but it is JO_DE_LUZ's first name.
constexpr std::size_t shortest_prefix = 3;
// Texts longer than any name cannot be a slip in one.
constexpr std::size_t longest_compared = 64;
constexpr std::size_t most_suggested = 3;

// Where the words of a name begin.
std::vector<std::size_t> word_starts(std::string_view name) {
    std::vector<std::size_t> starts = {0};
    // Comparing n + 1 with the size keeps an empty name from wrapping the unsigned count, and an
    // underscore at the very end opens no word. JO_DE_LUZ gives 0, 3 and 6.
    for (std::size_t n = 0; n + 1 < name.size(); ++n) {
        if (name[n] == '_') {
            starts.push_back(n + 1);
        }
    }
    return starts;
}

// The key is tried from the start of each word and may run on over later words, so DE_BRAS is
// found in ETIENNE_DE_BRAS from its second word.
bool names_by_part(const std::string& key, const std::string& name) {
    for (const std::size_t start : word_starts(name)) {
        const std::string_view rest = std::string_view(name).substr(start);
        if (!rest.starts_with(key)) {
            continue;
        }
        // The rest begins with the key here, so if it is not the same length there is a character
        // after the key to look at. JO fits JO_DE_LUZ as a whole word, but not JOSEPH, where it is
        // only a prefix of two letters.
        const bool whole_word = rest.size() == key.size() || rest[key.size()] == '_';
        if (whole_word || key.size() >= shortest_prefix) {
            return true;
        }
    }
    return false;
}

// How far the text is from the name: from the whole name, or from its first words, or from one
// of its words, whichever is nearest.
std::size_t distance_to(const std::string& key, const std::string& name) {
    // PIERE is 8 edits from PIERRE_DU_VAL as a whole but 1 from its first word, which is why the
    // parts are measured too.
    std::size_t best = edit_distance(key, name);
    const std::vector<std::size_t> starts = word_starts(name);
    for (const std::size_t start : starts) {
        std::size_t stop = name.find('_', start);
        stop = stop == std::string::npos ? name.size() : stop;
        best =
            std::min(best, edit_distance(key, std::string_view(name).substr(start, stop - start)));
        best = std::min(best, edit_distance(key, std::string_view(name).substr(0, stop)));
    }
    return best;
}

// A line of 0 means no particular line, and then only the file is named.
std::string located(const std::string& file, int line) {
    return line > 0 ? strf("%s:%d:", file.c_str(), line) : file + ":";
}

// "char3.tqf PIERRE_DU_VAL"
std::string who(const roster_entry& entry) {
    return char_file_name(entry.number) + " " + entry.name;
}

// "PIERRE_DU_VAL (char1.tqf)", "A, B and C" of them.
std::string names_words(const std::vector<roster_entry>& roster, const std::vector<int>& numbers,
                        const char* last_join) {
    // With three numbers and " and " the joins are ", " and then " and "; a single number gets no
    // join. Every number must be in the roster, as entry_of requires.
    std::string words;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        const roster_entry& entry = entry_of(roster, numbers[n]);
        words += n == 0 ? "" : n + 1 == numbers.size() ? last_join : ", ";
        words += entry.name + " (" + char_file_name(entry.number) + ")";
    }
    return words;
}

} // namespace

const roster_entry& entry_of(const std::vector<roster_entry>& roster, int number) {
    // The result of the search is dereferenced without a test, so a number the roster lacks is
    // undefined behaviour. The reference points into the roster and lasts only as long as that
    // entry stays in place.
    return *std::find_if(roster.begin(), roster.end(),
                         [number](const roster_entry& e) { return e.number == number; });
}

std::string shown_text(std::string_view text) {
    constexpr std::size_t longest = 60;
    std::string shown;
    for (const char c : text.substr(0, longest)) {
        // Without the cast, a byte of 0x80 or above would be negative where char is signed, and
        // accented letters would turn into '?'.
        const bool control = static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        shown += control ? '?' : c;
    }
    return text.size() > longest ? shown + "..." : shown;
}

std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the table: two back for a swap of neighbours.
    std::vector<std::size_t> before(b.size() + 1);
    std::vector<std::size_t> last(b.size() + 1);
    std::vector<std::size_t> row(b.size() + 1);
    // Row 0: j characters of b are made from nothing by j insertions. If a is empty, this row is
    // already the answer.
    for (std::size_t j = 0; j <= b.size(); ++j) {
        last[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + change});
            // For AB against BA the last cell takes before[0] + 1 = 1, where single changes would
            // cost 2. The test i > 1 also keeps the first pass from using `before`, which holds no
            // row of the table yet.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
        }
        // The two swaps move each row back by one without copying; `row` receives the oldest one,
        // which the next pass overwrites completely. The finished row is therefore in `last` after
        // the loop.
        std::swap(before, last);
        std::swap(last, row);
    }
    return last[b.size()];
}

name_match match_name(std::string_view text, const std::vector<roster_entry>& roster) {
    name_match match;
    match.named = characters_named(text, roster);
    const std::string key = name_key(text);
    // An empty key stops here, so it brings up no suggestions.
    if (!match.named.empty() || key.empty()) {
        return match;
    }
    for (const roster_entry& entry : roster) {
        if (names_by_part(key, ascii_upper(entry.name))) {
            match.by_part.push_back(entry.number);
        }
    }
    // Several parts found are all returned; it is named_character that refuses them as ambiguous.
    if (!match.by_part.empty() || key.size() > longest_compared) {
        return match;
    }
    // One slip in a short name, two in a longer one, three at most.
    const std::size_t allowed = std::clamp<std::size_t>(key.size() / 4, 1, 3);
    // A key of 5 letters allows 1 edit, one of 8 allows 2, and from 12 on it stays at 3.
    std::vector<std::pair<std::size_t, int>> near;
    for (const roster_entry& entry : roster) {
        const std::size_t distance = distance_to(key, ascii_upper(entry.name));
        if (distance <= allowed) {
            near.emplace_back(distance, entry.number);
        }
    }
    // Only the distance is compared and the sort is stable, so names equally near keep the
    // roster's order.
    std::stable_sort(near.begin(), near.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t n = 0; n < near.size() && n < most_suggested; ++n) {
        match.nearest.push_back(near[n].second);
    }
    return match;
}

namespace {

// What the refusal of a name is worded with, and the refusal it goes into.
struct naming {
    // The members are references to the caller's objects, so a const naming still lets the helpers
    // add to the refusal. It is filled by position, which ties its initializer to this order.
    const std::vector<roster_entry>& roster;
    const std::vector<std::string>& unread;
    int characters;
    letter_refusal& refusal;
};

// The name (its line `where`) fits no character of the folder.
void refuse_unknown(const naming& with, const letter_name& name, const std::string& where,
                    const name_match& match) {
    const std::vector<roster_entry>& roster = with.roster;
    const std::string text = shown_text(name.text);
    std::string message =
        strf("ERROR %s \"%s\" names no character of this folder (a character's name, "
             "his file number 1 to %d, or his player's name)",
             where.c_str(), text.c_str(), with.characters);
    std::string player = strf("\"%s\" is no character of this game", text.c_str());
    if (!match.nearest.empty()) {
        message += "; nearest: " + names_words(roster, match.nearest, ", ");
        player += "; did you mean " + names_words(roster, match.nearest, " or ") + "?";
    } else {
        player += strf("; write your character's name as your results sheet gives it, or "
                       "the number of his file (1 to %d)",
                       with.characters);
    }
    // The character meant may be in a file that could not be read, so the game master is told of
    // it, while the player's text leaves it out. Three unread files give the first name "and 2
    // more".
    if (!with.unread.empty()) {
        message += "; not read: " + with.unread.front();
        if (with.unread.size() > 1) {
            message += strf(" and %zu more", with.unread.size() - 1);
        }
    }
    with.refusal.errors.push_back(message);
    with.refusal.for_player.push_back({name.line, player});
}

// The name names several characters outright.
void refuse_several(const naming& with, const letter_name& name, const std::string& where,
                    const std::vector<int>& named) {
    const std::vector<roster_entry>& roster = with.roster;
    const std::string text = shown_text(name.text);
    std::string list;
    for (const int number : named) {
        list += (list.empty() ? "" : ", ") + who(entry_of(roster, number));
    }
    with.refusal.errors.push_back(strf("ERROR %s \"%s\" names %zu characters: %s; name him by "
                                       "his name or his file number",
                                       where.c_str(), text.c_str(), named.size(), list.c_str()));
    with.refusal.for_player.push_back(
        {name.line, strf("\"%s\" fits %zu characters: %s; write your character's name, "
                         "or the number of his file",
                         text.c_str(), named.size(), names_words(roster, named, " and ").c_str())});
}

} // namespace

// Each name line must lead to the same character; repeating him, even in another form, is
// accepted. The first line that fails ends the search with 0, so one call adds at most one error
// and one reply.
int named_character(const order_letter& letter, const std::string& letter_file,
                    const std::vector<roster_entry>& roster, const std::vector<std::string>& unread,
                    int characters, letter_refusal& refusal, std::string& note) {
    const naming with{roster, unread, characters, refusal};
    // File numbers count from 1, which leaves 0 free to mean that no character is chosen yet.
    int chosen = 0;
    int chosen_line = 0;
    for (const letter_name& name : letter.names) {
        const name_match match = match_name(name.text, roster);
        const std::string text = shown_text(name.text);
        std::vector<int> named = match.named;
        const std::string where = located(letter_file, name.line);
        if (named.empty() && match.by_part.size() > 1) {
            refusal.errors.push_back(strf("ERROR %s \"%s\" is a part of the names of %zu "
                                          "characters: %s; name him in full or by his file number",
                                          where.c_str(), text.c_str(), match.by_part.size(),
                                          names_words(roster, match.by_part, ", ").c_str()));
            refusal.for_player.push_back(
                {name.line, strf("\"%s\" fits %zu characters: %s; write your character's whole "
                                 "name, or the number of his file",
                                 text.c_str(), match.by_part.size(),
                                 names_words(roster, match.by_part, " and ").c_str())});
            return 0;
        }
        if (named.empty() && match.by_part.size() == 1) {
            named = match.by_part;
            // The note is replaced, not added to, so of several partial names the last is the one
            // reported. It is set before the comparison with the character already chosen.
            note =
                (strf("NOTE %s \"%s\" is taken as %s, the one character whose name it is a "
                      "part of",
                      where.c_str(), text.c_str(), who(entry_of(roster, named.front())).c_str()));
        }
        if (named.empty()) {
            refuse_unknown(with, name, where, match);
            return 0;
        }
        if (named.size() > 1) {
            refuse_several(with, name, where, named);
            return 0;
        }
        // Numbers are compared, not texts, so a full name on one line and a file number on another
        // agree when they mean the same character.
        if (chosen != 0 && named.front() != chosen) {
            refusal.errors.push_back(strf("ERROR %s \"%s\" names %s, but line %d names %s; a "
                                          "letter is for one character",
                                          where.c_str(), text.c_str(),
                                          who(entry_of(roster, named.front())).c_str(), chosen_line,
                                          who(entry_of(roster, chosen)).c_str()));
            refusal.for_player.push_back(
                {name.line, strf("\"%s\" names %s, but line %d names %s; a letter is for one "
                                 "character, so send one letter for each",
                                 text.c_str(), entry_of(roster, named.front()).name.c_str(),
                                 chosen_line, entry_of(roster, chosen).name.c_str())});
            return 0;
        }
        // The first line is kept as the one to quote when a later line disagrees.
        if (chosen == 0) {
            chosen = named.front();
            chosen_line = name.line;
        }
    }
    return chosen;
}
