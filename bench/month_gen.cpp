// turn_bench_month: writes a busy game month for the benchmark and the cross-platform check.
//
//   turn_bench_month DIR [SEED]
//
// DIR receives CTRL.TQF, ladies.tqf and char1.tqf .. char50.tqf: 50 characters and 50 ladies,
// and in every week carousing, toadying, duels, courting and gambling. Every name comes from
// the rules tables and every order passes the order check, so the whole month is played. The
// same seed always gives the same files, on every platform.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables.hpp"

namespace {

constexpr int player_count = 40;
constexpr int npc_count = 10;
constexpr int character_count = player_count + npc_count;
constexpr int lady_count = 50;
constexpr int kept_ladies = 20; // ladies 1..20 are the mistresses of characters 1..20
constexpr std::size_t order_limit = 39;
constexpr const char* game_month = "NOV"; // so that the third month played crosses the year
constexpr int game_year = 1640;

// Raw draws of the standard engine, whose sequence is fixed by the language for every library;
// the distributions are not, so they are not used.
class chooser {
  public:
    explicit chooser(std::uint32_t seed) : engine_(seed) {}
    // 0..n-1
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(below(static_cast<int>(items.size())))];
    }
    template <typename T> void shuffle(std::vector<T>& items) {
        for (std::size_t k = items.size(); k > 1; --k) {
            std::swap(items[k - 1], items[static_cast<std::size_t>(below(static_cast<int>(k)))]);
        }
    }

  private:
    std::mt19937 engine_;
};

struct character {
    std::string player;
    std::string name;
    int consp = 0;
    std::array<std::string, 4> orders;
    int purchase = 0;
    int horses = 0;
    int sl = 0;
    std::string regt;
    std::string rank;
    int strength = 0;
    int constitution = 0;
    int endurance = 0;
    int dexterity = 0;
    int charm = 0;
    std::string expertise;
    int allowance = 0;
    int wealth = 0;
    std::string mistress = "NONE";
    int house = 0;
    std::string mil_post = "NONE";
    std::string civ_post = "NONE";
    std::array<int, 4> mids{};
    std::string club;
    std::string title;
};

struct lady {
    std::string name;
    int sl = 0;
    int no_upkeep = 0;
    int col4 = 0;
    int extra_sp = 0;
    std::string suitor = "NONE";
};

[[noreturn]] void fail(const std::string& what) {
    std::cerr << "ERROR turn_bench_month: " << what << '\n';
    std::exit(1);
}

// Character and lady names: one upper-case word each, no digits (orders and descriptions are
// searched for character numbers as text).
std::vector<std::string> character_names() {
    const std::vector<std::string> given{"ARMAND", "BERTRAND", "CHARLES", "DENIS",   "EMILE",
                                         "FELIX",  "GILLES",   "HUGO",    "JACQUES", "LUCIEN"};
    const std::vector<std::string> family{"DU_VAL", "DE_ROCHE", "LEBRUN", "DE_MORNAY", "FAVRE"};
    std::vector<std::string> names;
    for (const auto& f : family) {
        for (const auto& g : given) {
            names.push_back(g + "_" + f);
        }
    }
    return names;
}

std::vector<std::string> lady_names() {
    const std::vector<std::string> given{"AGNES", "BLANCHE", "CLAIRE", "DIANE", "ELISE",
                                         "FLORE", "HELENE",  "JULIE",  "LEA",   "MARTHE"};
    const std::vector<std::string> house{"DORSAY", "DE_LYS", "VERNON", "DE_GUISE", "MARAIS"};
    std::vector<std::string> names;
    for (const auto& h : house) {
        for (const auto& g : given) {
            names.push_back(g + "_" + h);
        }
    }
    return names;
}

std::string expertise_text(int quarters) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d", quarters / 4, (quarters % 4) * 25);
    return text;
}

std::vector<character> make_characters(chooser& dice) {
    std::vector<std::string> regiments;
    for (const auto& row : rgt_list) {
        regiments.emplace_back(row.abbrev);
    }
    std::vector<std::string> clubs_in_use;
    for (const auto& row : clubs) {
        if (row.gam_div > 0) { // members of a club, so the month's gambling share is defined
            clubs_in_use.emplace_back(row.name);
        }
    }
    std::vector<std::string> title_names;
    for (const auto& row : titles) {
        title_names.emplace_back(row.name);
    }
    std::vector<std::string> civil;
    for (const auto& row : cposts) {
        civil.emplace_back(row.post);
    }

    const std::vector<std::string> names = character_names();
    std::vector<character> people(character_count);
    for (int k = 0; k < character_count; ++k) {
        character& c = people[static_cast<std::size_t>(k)];
        c.player = "PLAYER_" + std::string(1, static_cast<char>('A' + k % 26)) +
                   std::string(1, static_cast<char>('A' + k / 26));
        c.name = names[static_cast<std::size_t>(k)];
        c.consp = dice.below(2);
        c.purchase = dice.chance(30) ? dice.between(1, 300) : 0;
        c.horses = dice.between(0, 4);
        c.sl = dice.between(3, 20);
        // Most serve in a regiment with an enemy, so carousing meets enemies.
        c.regt = dice.chance(85) ? regiments[static_cast<std::size_t>(dice.between(1, 16))]
                                 : dice.pick(regiments);
        const mpost_rec& post = mposts[static_cast<std::size_t>(dice.below(24))];
        c.rank = std::string(post.rank);
        c.mil_post = dice.chance(40) ? std::string(post.post) : "NONE";
        c.civ_post = dice.chance(20) ? dice.pick(civil) : "NONE";
        c.strength = dice.between(8, 18);
        c.constitution = dice.between(8, 18);
        c.endurance = dice.between(c.strength * c.constitution / 2, c.strength * c.constitution);
        c.dexterity = dice.between(1, 9);
        c.charm = dice.between(1, 9);
        c.expertise = expertise_text(dice.between(4, 60));
        c.allowance = dice.between(0, 20) * 10;
        c.wealth = dice.between(50, 20000);
        c.house = dice.between(0, 5);
        for (int& m : c.mids) {
            m = dice.chance(25) ? dice.between(1, 3) : 0;
        }
        c.club = dice.pick(clubs_in_use);
        c.title = dice.chance(50) ? "NONE" : dice.pick(title_names);
    }
    return people;
}

std::vector<lady> make_ladies(chooser& dice, std::vector<character>& people) {
    const std::vector<std::string> names = lady_names();
    std::vector<lady> ladies(lady_count);
    for (int k = 0; k < lady_count; ++k) {
        lady& l = ladies[static_cast<std::size_t>(k)];
        l.name = names[static_cast<std::size_t>(k)];
        l.sl = dice.between(1, 20);
        l.no_upkeep = dice.chance(20) ? 1 : 0;
        l.col4 = dice.between(0, 3);
        l.extra_sp = dice.chance(30) ? 1 : 0;
        if (k < kept_ladies) {
            // Kept ladies are recorded on both sides, as the game keeps them.
            character& lover = people[static_cast<std::size_t>(k)];
            l.suitor = lover.name;
            lover.mistress = l.name;
        }
    }
    return ladies;
}

// Joins the pieces left to right. Each piece that rolls is evaluated in a statement of its own
// (the operands of + are unsequenced), so the files do not depend on the compiler.
template <typename... Pieces> std::string cat(const Pieces&... pieces) {
    std::string text;
    (text.append(pieces), ...);
    return text;
}

std::string number(int index) {
    return std::to_string(index + 1);
}

// A gambling action: mostly stakes won or lost, now and then a negative one.
std::string gam(chooser& dice) {
    const int stake = dice.chance(15) ? -dice.between(1, 50) * 10 : dice.between(0, 100) * 10;
    return cat("GAM", std::to_string(stake));
}

// A gambling or solitary tail for a week's order.
std::string tail(chooser& dice) {
    switch (dice.below(6)) {
    case 0:
        return cat(":", gam(dice));
    case 1:
        return cat(":", gam(dice), ":PRA");
    case 2:
        return ":BWD";
    case 3:
        return cat(":PRA:", gam(dice));
    case 4: {
        const std::string first = gam(dice);
        return cat(":", first, ":", gam(dice));
    }
    default:
        return "";
    }
}

// The orders of one week: the characters are dealt into duelling pairs, toadying groups,
// suitors, carousers and gamblers, so that every kind of action happens every week.
void make_week(chooser& dice, std::vector<character>& people, const std::vector<lady>& ladies,
               int week) {
    std::vector<int> order(character_count);
    for (int k = 0; k < character_count; ++k) {
        order[static_cast<std::size_t>(k)] = k;
    }
    dice.shuffle(order);
    auto has_mistress = [&people](int index) {
        return people[static_cast<std::size_t>(index)].mistress != "NONE";
    };
    std::size_t at = 0;
    auto next = [&order, &at]() { return order[at++]; };
    auto set = [&people, week](int index, const std::string& text) {
        if (text.size() > order_limit) {
            fail("order \"" + text + "\" is longer than 39 characters");
        }
        people[static_cast<std::size_t>(index)].orders[static_cast<std::size_t>(week)] = text;
    };

    // Six challenged duels: both sides name each other.
    for (int pair = 0; pair < 6; ++pair) {
        const int a = next();
        const int b = next();
        set(a, cat("DUL", number(b), tail(dice)));
        set(b, cat("DUL", number(a), tail(dice)));
    }
    // Four toadying threes: each names the other two, so appointments are kept.
    for (int group = 0; group < 4; ++group) {
        const std::array<int, 3> g{next(), next(), next()};
        for (int m = 0; m < 3; ++m) {
            const int self = g[static_cast<std::size_t>(m)];
            const int first = g[static_cast<std::size_t>((m + 1) % 3)];
            const int second = g[static_cast<std::size_t>((m + 2) % 3)];
            const std::string code = has_mistress(self) && dice.chance(50) ? "TDM" : "TDY";
            set(self, cat(code, number(first), ",", number(second), tail(dice)));
        }
    }
    // Ten suitors: any lady, kept or free, his own mistress now and then.
    for (int s = 0; s < 10; ++s) {
        const int self = next();
        const lady& target = dice.chance(15) && has_mistress(self)
                                 ? ladies[static_cast<std::size_t>(self)]
                                 : dice.pick(ladies);
        std::string text = cat("COU_", target.name);
        if (dice.chance(60)) {
            text += cat("+", std::to_string(dice.between(0, 9)));
        }
        set(self, cat(text, tail(dice)));
    }
    // Eight carousers, with their mistress when they keep one.
    for (int c = 0; c < 8; ++c) {
        const int self = next();
        const char* code = has_mistress(self) && dice.chance(50) ? "CAM" : "CAR";
        set(self, cat(code, tail(dice)));
    }
    // The rest gamble first, go to war, or do their duty and then gamble.
    while (at < order.size()) {
        const int self = next();
        switch (dice.below(3)) {
        case 0:
            set(self, cat(gam(dice), ":CAR"));
            break;
        case 1:
            set(self, cat("WAR:", gam(dice)));
            break;
        default:
            set(self, cat("DUT:", gam(dice), ":PRA"));
            break;
        }
    }
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    out.close();
    if (!out) {
        fail("cannot write " + path.string());
    }
}

std::string line(const std::string& value, const char* comment) {
    // The value in a column of 24, and at least one blank before the comment: a comment that
    // touched a long order would become part of it.
    std::string text = value;
    text.append(text.size() < 24 ? 24 - text.size() : 1, ' ');
    return text + comment + "\n";
}

std::string line(int value, const char* comment) {
    return line(std::to_string(value), comment);
}

std::string character_file(const character& c) {
    std::string text;
    text += line(c.player, ":Player");
    text += line(c.name, ":Character");
    text += line(c.consp, ":Conspicious consumption [1/0]");
    text += line(c.orders[0], ": week#1 actions");
    text += line(c.orders[1], ": week#2 actions");
    text += line(c.orders[2], ": week#3 actions");
    text += line(c.orders[3], ": week#4 actions");
    text += line(c.purchase, ":Purchase .. out of pocket etc");
    text += line(c.horses, ":Horses kept");
    text += line(c.sl, ":Current SL");
    text += line(c.regt, ":Regiment");
    text += line(c.rank, ":Rank");
    text += line(c.strength, ":Strength");
    text += line(c.constitution, ":Constitution");
    text += line(c.endurance, ":Current endurance <= strength x constitution");
    text += line(c.dexterity, ":Dexterity");
    text += line(c.charm, ":Charm");
    text += line(c.expertise, ":Current expertise");
    text += line(c.allowance, ":Allowance");
    text += line(c.wealth, ":Current wealth");
    text += line(c.mistress, ":Mistress");
    text += line(c.house, ":House level (0 = lodgings)");
    text += line(c.mil_post, ":Military post");
    text += line(c.civ_post, ":Civil post");
    text += line(c.mids[0], ":Mention in despatches");
    text += line(c.mids[1], ":MiD's last month");
    text += line(c.mids[2], ":MiD's 2 months ago ");
    text += line(c.mids[3], ":MiD's 3 months ago");
    text += line(c.club, ":Club");
    text += line(c.title, ":Title");
    return text;
}

std::string ladies_file(const std::vector<lady>& ladies) {
    std::string text;
    char row[128];
    for (const lady& l : ladies) {
        std::snprintf(row, sizeof row, "%-25s%5d%5d%5d%5d    %-25s\n", l.name.c_str(), l.sl,
                      l.no_upkeep, l.col4, l.extra_sp, l.suitor.c_str());
        text += row;
    }
    return text + "END\n";
}

std::string control_file() {
    return line(player_count, "number of player characters") +
           line(npc_count, "number of non-player characters") +
           line(lady_count, "number of ladies in ladies.tqf") +
           line(game_month, "month being played") + line(game_year, "year");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: turn_bench_month DIR [SEED]\n";
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::uint32_t seed = 1640;
    if (argc == 3) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || value > 0xFFFFFFFFul) {
            fail(std::string("seed \"") + argv[2] + "\" is not a number 0..4294967295");
        }
        seed = static_cast<std::uint32_t>(value);
    }
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made) {
        fail("cannot create " + dir.string() + ": " + made.message());
    }

    chooser dice(seed);
    std::vector<character> people = make_characters(dice);
    const std::vector<lady> ladies = make_ladies(dice, people);
    for (int week = 0; week < 4; ++week) {
        make_week(dice, people, ladies, week);
    }

    write_file(dir / "CTRL.TQF", control_file());
    write_file(dir / "ladies.tqf", ladies_file(ladies));
    for (int k = 0; k < character_count; ++k) {
        write_file(dir / ("char" + std::to_string(k + 1) + ".tqf"),
                   character_file(people[static_cast<std::size_t>(k)]));
    }
    return 0;
}
