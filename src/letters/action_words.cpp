/*
 * Builds the phrases the letters use for sums, names and dice results. The two dice functions send
 * their money through crowns, which adds the sign and the plural, so they pass costs as negative
 * amounts. An empty optional means the throw is not known, and the text then says so.
 */
#include "letters/action_words.hpp"

#include "base/console.hpp"
#include "report/summary.hpp"

namespace letters {

std::string crowns(long long amount) {
    return strf("%s%lld crown%s", amount > 0 ? "+" : "", amount,
                amount == 1 || amount == -1 ? "" : "s");
}

std::string points(long long sp) {
    return strf("%s%lld SP", sp > 0 ? "+" : "", sp);
}

std::string plain(const std::string& name) {
    std::string text = name;
    trim(text);
    return text;
}

// The match is exact and the first one counts. The pointer leads into the caller's vector and must
// not outlive it.
const lady_rec* lady_named(const std::vector<lady_rec>& ladies, const std::string& name) {
    for (const auto& lady : ladies) {
        if (lady.lname == name) {
            return &lady;
        }
    }
    return nullptr;
}

// Levels 5 against 9 bring 4. Otherwise the lead decides: 0 to 3 brings 1, 4 to 6 nothing, 7 or 8
// costs 1, 9 or 10 costs 2, more costs 3.
long long toady_points(long long mine, long long theirs) {
    if (mine < theirs) {
        return theirs - mine;
    }
    const long long d = mine - theirs;
    return d <= 3 ? 1 : d <= 6 ? 0 : d <= 8 ? -1 : d <= 10 ? -2 : -3;
}

std::string bawdy_words(const std::optional<int>& fixed, long long s) {
    if (!fixed) {
        return strf("%s, or %s on an unlucky night (the kept files cannot tell which)",
                    crowns(-2 * s).c_str(), crowns(-4 * s).c_str());
    }
    if (*fixed == unlucky) {
        return crowns(-4 * s) + " on an unlucky night, which also cost you part of your endurance";
    }
    return crowns(-2 * s);
}

std::string gamble_words(const std::optional<int>& fixed, long long stake) {
    std::string t = strf("Gambling a stake of %lld crowns: ", stake);
    if (!fixed) {
        t += "the kept files cannot tell whether you won or lost";
    } else if (*fixed == won) {
        t += "you won the throw, " + crowns(stake) + ", and a point for the gambling row";
    } else if (*fixed == even) {
        // Whole-number division: a stake of 5 costs 2 crowns here.
        t += "equal throws, half the stake, " + crowns(-(stake / 2)) +
             ", and a point from the gambling row";
    } else {
        t += "you lost the throw, " + crowns(-stake) + ", and a point from the gambling row";
    }
    return t + ".";
}

} // namespace letters
