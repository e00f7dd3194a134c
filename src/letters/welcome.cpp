/*
 * Builds the text of a welcome letter in memory and picks the characters who are due one.
 * make_welcome() takes one character's record and joins a heading to four sections: his values,
 * the cast, how to write orders, and where to send them. The helpers return finished text, and
 * nothing here touches the disk. The caller finds the numbers with newcomers(), or checks a single
 * number itself, before asking for the letter.
 */
#include "letters/welcome.hpp"

#include <algorithm>
#include <sstream>

#include "base/console.hpp"
#include "data/tables.hpp"
#include "letters/action_words.hpp"
#include "letters/letter.hpp"

namespace letters {

namespace {

// Its length is also the width in which centred() places a line.
const std::string rule(70, '=');

std::string section(const std::string& title, const std::string& content) {
    return "\n" + rule + "\n" + title + "\n" + rule + "\n\n" + content;
}

std::string centred(const std::string& line) {
    const std::size_t length = settings::text_length(line);
    // A line as wide as the rule or wider gets no padding; without the test the unsigned
    // subtraction would wrap round to a huge count. A length of 21 gives (70 - 21) / 2 = 24
    // blanks.
    const std::size_t pad = length < rule.size() ? (rule.size() - length) / 2 : 0;
    return std::string(pad, ' ') + line + "\n";
}

std::string or_none(const std::string& value, const std::string& none) {
    // The records may say "NONE" or leave the field empty; both give the caller's word.
    return value == "NONE" || value.empty() ? none : plain(value);
}

std::string values(const char_rec& c) {
    std::string text;
    auto line = [&](const std::string& s) { text += wrap(s, "", "        "); };
    // Null for an abbreviation the table does not hold; the letter then shows the abbreviation as
    // it stands.
    const rgt_rec* regiment = find_regiment_by_abbrev(c.regt);
    if (c.regt == "NONE") {
        line("Regiment: none; you practise at your own cost.");
    } else if (regiment != nullptr) {
        const std::string_view enemy = enemy_abbrev(c.regt);
        // The c_str() pointers belong to temporary strings that live until this whole statement
        // ends. Kept in variables beforehand, they would dangle.
        line(strf("Regiment: %s (%s), of standing %d%s.",
                  plain(std::string(regiment->name)).c_str(), c.regt.c_str(), regiment->standing,
                  enemy == "NONE" ? ", with no sworn enemy"
                                  : (", sworn enemy of the " + std::string(enemy)).c_str()));
    } else {
        line("Regiment: " + c.regt + ".");
    }
    line("Rank: " + plain(c.rank) + ".");
    // The 3LL makes the sum a long long, as %lld needs, and keeps a large level from overflowing.
    // At level 5 the letter names 18 points or more for a rise and fewer than 5 for a fall, so 5
    // to 17 change nothing.
    line(strf("Social level: %d; your status points of a month raise it by one at %lld or more, "
              "and lower it when they are fewer than %d.",
              c.sl, 3LL * c.sl + 3, c.sl));
    line(strf("Wealth: %d crowns; allowance %d a month.", c.wealth, c.allowance));
    // The product is taken in long long for the same reason. Strength 12 and constitution 10 read
    // as a rise of 10 a week up to 120.
    line(strf("Strength %d and constitution %d: your endurance, now %d, rises by %d a week up to "
              "%lld.",
              c.strength, c.constitution, c.endurance, c.constitution,
              static_cast<long long>(c.strength) * c.constitution));
    line(strf("Expertise with the sword: %.2f.", static_cast<double>(c.expertise)));
    line("Club: " + or_none(c.club, "none") + ".");
    line(c.house == 0 ? std::string("Lodgings (no house).") : strf("House of level %d.", c.house));
    line("Mistress: " + or_none(c.mistress, "none") + ".");
    line("Military post: " + or_none(c.mil_post, "none") + "; civil post: " +
         or_none(c.civ_post, "none") + "; title: " + or_none(c.title, "none") + ".");
    // The first term is widened so that the whole sum is made in long long. A sum of 0 leaves the
    // line out.
    const long long mids = static_cast<long long>(c.mid) + c.mid1 + c.mid2 + c.mid3;
    if (mids != 0) {
        line(strf("Mentions in despatches: %lld SP a month for now.", mids));
    }
    // Only the value 1 counts as living in show; every other value reads as quiet.
    line(c.consp == 1 ? std::string("You live in some show: support costs 3 x your SL and "
                                    "brings 1 SP.")
                      : std::string("You live quietly: support costs 2 x your SL."));
    return text;
}

// The number of another player's character for the examples, or his own.
int someone_else(const kept_month& month, int number) {
    // Takes the first character in the month's order with a different number. If he is alone his
    // own number comes back, so the sample orders still hold a number that exists.
    for (const kept_character& c : month.characters) {
        if (c.number != number) {
            return c.number;
        }
    }
    return number;
}

std::string orders(const kept_month& month, const char_rec& c, int number) {
    const int other = someone_else(month, number);
    std::string text = wrap(
        "Each month you send four orders, one for each week. An order is one word: one action, "
        "or several joined by \":\", such as CAR:TDY5,12:GAM50. An action is its three-letter "
        "code in capitals followed at once by what it needs: a character's number from the cast "
        "above, a lady's name after \"_\", or a stake.",
        "", "");
    text += "\n";
    // Each row holds the code, what it does and a sample. The samples' numbers are fixed text and
    // need not belong to anyone in the cast; the sample weeks further down use a number from the
    // month.
    const char* const table[][3] = {
        {"DUT", "regimental duties: a quiet week", "DUT"},
        {"WAR", "a week at war", "WAR"},
        {"CAR", "carousing", "CAR"},
        {"CAM", "carousing with your mistress", "CAM"},
        {"TDY", "toadying while carousing, to the numbers named", "TDY5 or TDY5,12"},
        {"TDM", "toadying while carousing with your mistress", "TDM7"},
        {"DUL", "a challenge to a duel with the number named", "DUL12"},
        {"COU", "courting a lady, with an effort after +", "COU_MARIE or COU_MARIE+2"},
        {"GAM", "gambling a stake", "GAM100"},
        {"BWD", "a night at the bawdyhouse", "BWD"},
        {"PRA", "weapon practice", "PRA"},
    };
    for (const auto& row : table) {
        // The middle column is padded to 50 characters but not cut, so a longer description would
        // push its sample out of line.
        text += strf("    %-5s%-50s%s\n", row[0], row[1], row[2]);
    }
    text += "\n";
    text += wrap("Others see only the start of your order: put carousing, toadying and courting "
                 "first when they should be noticed. Toadying and duels need the other man's "
                 "number: toadying pays only when he toadies to you the same week, and a duel is "
                 "fought only when he challenges you the same week.",
                 "", "");
    text += "\nWrite your orders in a letter of lines like these:\n\n";
    // The name goes in as the record has it, not through plain(), because the text below tells the
    // player to write it as the files do.
    text += "    character: " + c.name + "\n";
    text += strf("    week 1: CAR:TDY%d\n", other);
    text += strf("    week 2: DUL%d\n", other);
    text += "    week 3: PRA\n";
    text += "    week 4: GAM50\n\n";
    text += wrap(strf("The character line names your character by his name as the files write it "
                      "(%s), by his number (%d) or by your own name as the game master knows it. "
                      "A week you leave out keeps the order it has; a greeting before the lines "
                      "and a signature after them are passed over. The rulebook tells every "
                      "action, cost and table in full.",
                      c.name.c_str(), number),
                 "", "");
    return text;
}

std::string where_orders_go(const settings::campaign_settings& names) {
    std::string text = names.master_name.empty()
                           ? std::string("Send your orders to the game master")
                           : "Send your orders to " + names.master_name;
    // Without an address the sentence is closed and the player is told to ask, so the section
    // never ends in a colon with nothing after it.
    if (names.master_address.empty()) {
        return wrap(text + ". He has not given an address here: ask him where orders go.", "", "");
    }
    text += ":\n";
    // The address keeps its own line breaks, each line indented and none wrapped. A line break at
    // its very end adds no empty line.
    std::istringstream lines(names.master_address);
    for (std::string line; std::getline(lines, line);) {
        text += "    " + line + "\n";
    }
    return text;
}

} // namespace

std::string welcome_path(const month_id& id, int number) {
    // The file shares its folder with the month's letters, but its name does not begin with
    // "char", so make_month_letters() leaves it out of its count.
    return month_folder_name(id) + strf("/letters/welcome%d.txt", number);
}

std::string make_welcome(const kept_month& month, int number,
                         const settings::campaign_settings& names) {
    // Numbers start at 1, and character K must stand at place K - 1 in the list. at() throws for a
    // number outside it: 0 becomes a huge index and does not read before the start.
    const kept_character& me = month.characters.at(static_cast<std::size_t>(number - 1));
    // His record after the month is preferred, since the letter speaks of the month to come. The
    // one from before serves when there is no later one.
    const char_rec& c = me.has_after ? me.after : me.before;
    const std::string next = month_words(month.id.next());
    std::string text;
    if (!names.campaign_name.empty()) {
        text += centred(names.campaign_name);
    }
    text += centred("Welcome, " + plain(c.name)) + "\n";
    text += "Player:     " + c.player + "\n";
    text += "Character:  " + plain(c.name) + " (" + c.name + ")\n";
    text += strf("Number:     %d (orders name you so: TDY%d, DUL%d)\n", number, number, number);
    text += "First orders for " + next + "\n";
    text += section("YOUR CHARACTER, as he stands for " + next, values(c));
    text += section("THE CAST, as it stands for " + next, month_cast(month));
    text += section("YOUR ORDERS", orders(month, c, number));
    text += section("WHERE YOUR ORDERS GO", where_orders_go(names));
    return text;
}

std::vector<int> newcomers(const kept_month& month, const std::vector<std::string>* known) {
    std::vector<int> numbers;
    for (const kept_character& c : month.characters) {
        if (!is_player(month, c.number)) {
            continue;
        }
        // The name he had when the month began is the one compared, so a name changed during the
        // month does not make a known character new. One with no record from before goes by his
        // later name.
        const std::string& name = c.has_before ? c.before.name : c.after.name;
        // A null list means that there is no earlier month to compare with, and every player's
        // character is then new. The numbers come out in the month's order.
        if (known == nullptr || std::find(known->begin(), known->end(), name) == known->end()) {
            numbers.push_back(c.number);
        }
    }
    return numbers;
}

} // namespace letters
