/*
 * Explains to one character, line by line, how the month changed his crowns and SP. The amounts
 * come from the rows of his kept sheet, the names and levels from his record as it was before the
 * month, and the reasons from the orders in that record. Most rows share one pattern and are
 * dropped when nothing moved; the house, the mistress and gambling get wording of their own,
 * because their sums need explaining.
 */
#include "letters/accounts_told.hpp"

#include "base/console.hpp"
#include "data/tables.hpp"
#include "letters/action_words.hpp"
#include "letters/sheet_rows.hpp"
#include "week/orders.hpp"

namespace letters {

namespace {

// A missing amount counts the same as nought here, so a row that is present but has neither part
// has not moved.
bool moved(const sheet_row& row) {
    return row.present && ((row.money && *row.money != 0) || (row.sp && *row.sp != 0));
}

// "-16 crowns and +7 SP", or one of them alone when the row has only one.
std::string amounts(const sheet_row& row) {
    // A part that is nought is left out, unless both are.
    const bool money = row.money && (*row.money != 0 || !row.sp || *row.sp == 0);
    // SP of nought is written only when the money is not. So -16 crowns with 0 SP gives the crowns
    // alone, 0 crowns with 7 SP gives the SP alone, and two noughts give just the crowns.
    const bool sp = row.sp && (*row.sp != 0 || !money);
    std::string text = money ? crowns(*row.money) : std::string();
    if (sp) {
        text += (text.empty() ? "" : " and ") + points(*row.sp);
    }
    return text;
}

struct month_orders {
    bool caroused_with_her = false; // a CAM with a mistress
    bool excused = false;           // the bawdyhouse or a week at war
    long long stakes = 0;
    int games = 0;
};

// One week's order can hold several actions, so each is split off and judged by its code; codes
// not listed change nothing.
month_orders read_orders(const char_rec& rec) {
    month_orders o;
    for (const std::string& order : rec.week_act) {
        for (const std::string& action : split_actions(order)) {
            switch (action_code_number(action)) {
            case act_cam:
                o.caroused_with_her = true;
                break;
            case act_bwd:
            case act_war:
                o.excused = true;
                break;
            case act_gam: {
                const auto stake = gamble_stake(action);
                // A game whose stake cannot be read adds nought to the stakes but still counts as
                // a game.
                o.stakes += stake ? stake->value : 0;
                ++o.games;
                break;
            }
            default:
                break;
            }
        }
    }
    return o;
}

// Picks the first case that fits: the -2 SP penalty, then a row that did not move, then a real
// gain or cost. The row's value is the lady at the month's end, while me.before has the one at its
// start. Empty means there is nothing to tell, and the caller then adds no line.
std::string mistress_line(const kept_month& month, const kept_character& me, const sheet_row& row,
                          const month_orders& o) {
    const std::string& name = row.value;
    const int sp = row.sp ? *row.sp : 0;
    const bool new_one = name != "NONE" && name != me.before.mistress;
    // Exactly -2 is read as the penalty for a missing evening, so this must come before the
    // general case, which would say that he caroused with her.
    if (sp == -2) {
        if (name == "NONE") {
            return "No mistress: -2 SP, for a gentleman without a lady who neither visited the "
                   "bawdyhouse nor went to war.";
        }
        return "Your mistress " + plain(name) + ": -2 SP, because you did not carouse with her " +
               "(CAM) this month" +
               (new_one ? "; you won her only this month, and a lady counts for you from an "
                          "evening of carousing with her"
                        : "") +
               ".";
    }
    if (!moved(row)) {
        // Covers a lady lost during the month: the row already says NONE, so her name has to come
        // from the record before it.
        if (name == "NONE" && me.before.mistress != "NONE" && o.caroused_with_her) {
            return "Mistress: nothing; you caroused with " + plain(me.before.mistress) +
                   ", but she was no longer yours at the month's end.";
        }
        if (o.excused && !o.caroused_with_her) {
            return "Mistress: nothing, the bawdyhouse or a week at war excused the missing "
                   "evening with a lady.";
        }
        return name != "NONE" ? "Your mistress " + plain(name) + ": nothing this month." : "";
    }
    // The lady may not be found in the list from before the month; the reason then stays at the
    // carousing alone.
    const lady_rec* lady = lady_named(month.ladies_before, name);
    std::string why = "you caroused with her";
    if (lady != nullptr && row.money) {
        if (*row.money > 0) {
            why += strf("; she outranks you (SL %d), so she keeps you", lady->lady_sl);
        } else if (*row.money < 0) {
            why += strf("; her upkeep is three times her SL of %d", lady->lady_sl);
        } else {
            why += "; she asks no upkeep";
        }
    }
    return "Your mistress " + plain(name) + ": " + amounts(row) + " (" + why + ").";
}

} // namespace

std::vector<std::string> account_lines(const kept_month& month, int number) {
    std::vector<std::string> lines;
    // Characters are numbered from 1. A number of 0 or one past the end makes at() throw instead
    // of reading a wrong entry.
    const kept_character& me = month.characters.at(static_cast<std::size_t>(number - 1));
    if (!me.has_sheet || !me.has_before) {
        return lines;
    }
    const sheet_rows rows = read_sheet_rows(me.sheet);
    // Rank, club, posts and title below are those held before the month, so a change made during
    // it does not show in these lines.
    const char_rec& r = me.before;
    const month_orders o = read_orders(r);
    // The order of the calls to add is the order of the lines in the letter.
    auto add = [&](const sheet_row& row, const std::string& text) {
        if (moved(row)) {
            lines.push_back(text + ": " + amounts(row) + ".");
        }
    };
    add(rows.support, r.consp == 1 ? strf("Support at social level %d, showing it off", r.sl)
                                   : strf("Support at social level %d", r.sl));
    add(rows.allowances, "Your allowance");
    add(rows.rank, "Rank pay as " + plain(r.rank) + " of your regiment " + r.regt);
    add(rows.club, "Your club " + plain(r.club) + ", dues and standing");
    add(rows.horses, "Horses for a " + plain(r.rank));
    add(rows.buy, "Your purchases");
    if (moved(rows.house)) {
        const long long level = r.house;
        std::string text = strf("Your house of level %lld", level);
        // The row holds one sum for the house, so the return is found by taking the upkeep, 2 to
        // the power of the level, out of it. At level 5 the upkeep is -32; a row of -20 then means
        // a return of 12. The bounds keep the shift defined, and a level outside them, or a row
        // without money, gets the plain line.
        if (level >= 1 && level <= 30 && rows.house.money) {
            const long long upkeep = -(1LL << level);
            const long long ret = *rows.house.money - upkeep;
            text += ": upkeep " + crowns(upkeep);
            if (ret != 0) {
                text += ", the quarter's return " + crowns(ret);
            }
            if (rows.house.sp) {
                text += ", " + points(*rows.house.sp) + " (fewer as your social level grows)";
            }
            lines.push_back(text + ".");
        } else {
            add(rows.house, text);
        }
    }
    add(rows.mil_post, "Your military post " + plain(r.mil_post));
    add(rows.civil_post, "Your civil post " + plain(r.civ_post));
    add(rows.title, "Your title " + plain(r.title));
    add(rows.mids, "Mentions in despatches");
    // Asked even when the row did not move, because a month without gain or cost may still need
    // its reason told.
    if (rows.mistress.present) {
        const std::string line = mistress_line(month, me, rows.mistress, o);
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    // Games that came out even are told too, so a player who ordered them sees that they were
    // counted.
    if (rows.gambling.present && (o.games > 0 || moved(rows.gambling))) {
        const club_rec* club = find_club(r.club);
        std::string text =
            "Gambling: " + points(rows.gambling.sp ? *rows.gambling.sp : 0) +
            (o.games == 1 ? std::string(" (one point won or lost at your game")
                          : strf(" (one point won or lost at each of your %d games", o.games));
        // The divisor is quoted only for a club that was found and has one above nought. The
        // bracket opened in the text before stays open until the last piece is added.
        if (club != nullptr && club->gam_div > 0) {
            text += strf(", and one for every %d crowns of the %lld you staked at your club",
                         club->gam_div, o.stakes);
        }
        lines.push_back(text + "; the money won and lost is in the weeks).");
    }
    // The total is told even when both sums are nought, but only if the sheet has both.
    if (rows.total_money && rows.total_sp) {
        lines.push_back("The month in all: " + crowns(*rows.total_money) + " and " +
                        points(*rows.total_sp) + ".");
    }
    return lines;
}

} // namespace letters
