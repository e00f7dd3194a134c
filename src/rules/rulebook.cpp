/*
 * Builds the rulebook's tables as Markdown text out of shared constants and lookup functions. A
 * function for each block fills rows of cells and hands them to table; rulebook_blocks pairs the
 * results with block names, and rulebook_tables_text puts them between marks. The dice chances are
 * counted over the possible draws by face_counts rather than typed in. Nothing is kept between
 * calls, so the blocks can be built in any order. Much of the wording around the numbers is fixed
 * text, which does not follow when a rule itself changes.
 */
#include "rules/rulebook.hpp"

#include <array>
#include <cstddef>
#include <limits>
#include <string_view>

#include "base/console.hpp"
#include "base/dice.hpp"
#include "data/ranges.hpp"
#include "data/rules.hpp"
#include "data/tables.hpp"

namespace {

using row = std::vector<std::string>;

// Cells go in unescaped, so a cell must not hold "|" or a line end, which would split the row. The
// head {"SL", "SP"} with the row {"1", "5"} gives "| SL | SP |", "|---|---|" and "| 1 | 5 |", each
// on its own line.
std::string table(const row& head, const std::vector<row>& rows) {
    std::string out;
    const auto line = [&out](const row& cells) {
        out += "|";
        for (const std::string& cell : cells) {
            out += " " + cell + " |";
        }
        out += "\n";
    };
    line(head);
    out += "|";
    // The separator row takes its width from the head. The width of the other rows is not compared
    // with it, so each caller keeps the number of cells equal.
    for (std::size_t k = 0; k < head.size(); ++k) {
        out += "---|";
    }
    out += "\n";
    for (const row& cells : rows) {
        line(cells);
    }
    return out;
}

std::string num(long long value) {
    return strf("%lld", value);
}

// Markdown's code span: the rulebook shows what a player types, such as an order or an
// abbreviation, letter for letter. The text must not hold a backquote itself.
std::string code(std::string_view text) {
    std::string quoted = "`";
    quoted += text;
    quoted += '`';
    return quoted;
}

// "pay / SP"
std::string pay_sp(const rank_pay& p) {
    return strf("%d / %d", p.pay, p.sp);
}

// How many of the 32768 draws give each face of die(n).
std::vector<int> face_counts(int n) {
    // Slot 0 counts face 1, so roll_of_draw must give 1 to n for each draw. The counts add up to
    // 32768; for a d6 they cannot all be equal, since 32768 / 6 leaves a remainder of 2.
    std::vector<int> counts(static_cast<std::size_t>(n), 0);
    for (int r = 0; r <= 32767; ++r) {
        ++counts[static_cast<std::size_t>(roll_of_draw(n, r) - 1)];
    }
    return counts;
}

// "3", "7 or 8", "4 to 6"
std::string span(int from, int to) {
    if (from == to) {
        return num(from);
    }
    // Callers pass from at or below to. Neighbouring numbers are joined with "or", wider gaps with
    // "to".
    return num(from) + (to == from + 1 ? " or " : " to ") + num(to);
}

// Takes a share of 1, not of 100: 0.4167 gives "41.7%".
std::string percent(double share) {
    return strf("%.1f%%", 100.0 * share);
}

// The chance that die(courting_die) + bonus reaches needed.
double chance_at_least(int needed, int bonus) {
    const std::vector<int> counts = face_counts(courting_die);
    // Adds up draws, not faces, because the faces need not be equally likely. With needed 5 and
    // bonus 1 the faces from 4 up count; a negative bonus raises the face required. A target out
    // of reach gives 0, and one that face 1 already meets gives 1.
    int hits = 0;
    for (int face = 1; face <= courting_die; ++face) {
        if (face + bonus >= needed) {
            hits += counts[static_cast<std::size_t>(face - 1)];
        }
    }
    return hits / 32768.0;
}

// The minus sign is part of the text, so a cost_per_sl of 2 prints as "-2 x SL".
std::string support_block() {
    return table(
        {"Line 3 (conspicuous consumption)", "Money", "SP"},
        {{"1", strf("-%d x SL", support_conspicuous.cost_per_sl), num(support_conspicuous.sp)},
         {"0 (or anything else)", strf("-%d x SL", support_plain.cost_per_sl),
          num(support_plain.sp)}});
}

std::string rank_pay_block() {
    std::vector<row> rows;
    // The index s is the standing less 1, and it is used for all six pay tables, so the other five
    // need at least as many entries as private_pay.
    for (std::size_t s = 0; s < private_pay.size(); ++s) {
        rows.push_back({num(static_cast<long long>(s) + 1), pay_sp(private_pay[s]),
                        pay_sp(subaltern[s]), pay_sp(captain[s]), pay_sp(major[s]),
                        pay_sp(lt_col[s]), pay_sp(colonel[s]),
                        pay_sp({colonel[s].pay + brigadier.pay, colonel[s].sp + brigadier.sp})});
    }
    return table({"Standing", "PRIVATE", "SUBALTERN", "CAPTAIN", "MAJOR", "LT_COLONEL", "COLONEL",
                  "BRIG_GEN"},
                 rows);
}

// Each rank gets its own entry plus the one of the rank below it, so a change to the entry lt_gen
// moves both LT_GENERAL and GENERAL, and one to general moves GENERAL and FLD_MARSHAL. These ranks
// do not depend on standing, hence a separate table.
std::string general_officers_block() {
    return table(
        {"Rank", "Pay", "SP"},
        {{"LT_GENERAL", num(brigadier.pay + lt_gen.pay), num(brigadier.sp + lt_gen.sp)},
         {"GENERAL", num(lt_gen.pay + general.pay), num(lt_gen.sp + general.sp)},
         {"FLD_MARSHAL", num(general.pay + f_marshal.pay), num(general.sp + f_marshal.sp)}});
}

std::string regiments_block() {
    std::vector<row> rows;
    for (const rgt_rec& r : rgt_list) {
        // The answer "NONE" means no enemy. It is printed as a plain word, not as a code span, so
        // that it does not look like a regiment's abbreviation.
        const std::string_view enemy = enemy_abbrev(r.abbrev);
        rows.push_back({code(r.abbrev), std::string(r.name), num(r.standing),
                        enemy == "NONE" ? "none" : code(enemy)});
    }
    return table({"Line 11", "Regiment", "Standing", "Enemy"}, rows);
}

std::string clubs_block() {
    std::vector<row> rows;
    for (const club_rec& c : clubs) {
        // Dues are stored with the opposite sign to the one shown: dues of 5 print as -5, the
        // change in the member's money. A gam_div of 0 prints as "none".
        rows.push_back(
            {code(c.name), num(-c.dues), num(c.sp), c.gam_div == 0 ? "none" : num(c.gam_div)});
    }
    return table({"Line 29", "Dues", "SP", "Stakes per SP at month's end"}, rows);
}

std::string horses_block() {
    std::vector<row> rows;
    for (const horse_row& h : horse_costs) {
        rows.push_back({code(h.rank), num(h.cost)});
    }
    // This row stands for the ranks without an entry in horse_costs, whose cost is a constant of
    // its own.
    rows.push_back({"any other rank", num(horse_cost_other_ranks)});
    return table({"Rank", "Horses"}, rows);
}

std::string house_block() {
    std::vector<row> rows;
    for (int h = 1; h <= house_top_level; ++h) {
        // Mind the order of the arguments: upkeep takes powa(2, h), while the dice take powa(h,
        // 2).
        rows.push_back({num(h), num(-powa(2, h)),
                        strf("(%d - SL) / 2 + %d", house_sp_per_level * h + house_sp_base, h),
                        num(powa(h, 2))});
    }
    return table({"Level", "Upkeep", "SP", "Dice in a quarter month"}, rows);
}

// Gives the finished values of the formula in the house table, taken from house_sp_of, so any
// rounding is the function's own.
std::string house_sp_block() {
    row head{"Level"};
    // Head and rows both run to this bound, which keeps them at 15 cells: the level and 14 social
    // levels. A change here widens both.
    constexpr int top_sl = 14;
    for (int sl = 1; sl <= top_sl; ++sl) {
        head.push_back("SL " + num(sl));
    }
    std::vector<row> rows;
    for (int h = 1; h <= house_top_level; ++h) {
        row cells{num(h)};
        for (int sl = 1; sl <= top_sl; ++sl) {
            cells.push_back(num(house_sp_of(h, sl)));
        }
        rows.push_back(cells);
    }
    return table(head, rows);
}

std::string quarter_months_block() {
    std::string months;
    for (std::string_view m : quarter_months) {
        // The blank goes in front of each month but the first, so the single cell has none at its
        // ends.
        if (!months.empty()) {
            months += ' ';
        }
        months += code(m);
    }
    return table({"Quarter months"}, {{months}});
}

std::string military_posts_block() {
    std::vector<row> rows;
    for (const mpost_rec& p : mposts) {
        // The entry NONE stands for holding no post and gets no row. The civil posts below have no
        // such filter.
        if (p.post == "NONE") {
            continue;
        }
        rows.push_back({code(p.post), code(p.rank), num(p.pay), num(p.sp)});
    }
    return table({"Line 23", "Meant for", "Pay", "SP"}, rows);
}

std::string civil_posts_block() {
    std::vector<row> rows;
    for (const cpost_rec& p : cposts) {
        rows.push_back({code(p.post), num(p.pay), num(p.sp)});
    }
    return table({"Line 24", "Pay", "SP"}, rows);
}

std::string titles_block() {
    std::vector<row> rows;
    for (const title_rec& t : titles) {
        rows.push_back({code(t.name), num(t.income)});
    }
    return table({"Line 30", "Income"}, rows);
}

// The numbers come from the constants, but the conditions and the formulas in SL are typed text. A
// change in how the month settles a mistress must be carried over here by hand.
std::string mistress_block() {
    return table({"At the month's end", "Money", "SP"},
                 {{"no evening with her (CAM or TDM) this month, or no mistress", "0",
                   num(mistress_missed_sp)},
                  {"...but a week at war or in the bawdyhouse", "0", "0"},
                  {"an evening with her, her SL above yours", "+(her SL - SL)",
                   strf("her SL - SL + %d", mistress_base_sp)},
                  {"an evening with her, her SL at or below yours",
                   strf("-%d x her SL", mistress_upkeep_per_level), num(mistress_base_sp)},
                  {"she costs nothing (her no-upkeep flag is 1)", "0", "as above"},
                  {"she brings more (her extra-SP flag is 1)", "as above",
                   strf("%d more", mistress_extra_sp)}});
}

std::string social_level_block() {
    std::vector<row> rows;
    for (int sl = 0; sl <= 20; ++sl) {
        // The last column is one less than the first limit: a level that rises with 10 SP is kept
        // with up to 9.
        rows.push_back(
            {num(sl), num(sl_rise_at(sl)), num(sl_fall_below(sl)), num(sl_rise_at(sl) - 1)});
    }
    return table({"SL", "Rises with SP of", "Falls with SP below", "Stays with SP up to"}, rows);
}

// Order names are read from legal through the act_ indexes, so a renamed order follows by itself.
// What is appended to some of them, such as "5,12" or "_MARIE+2", is a sample argument showing how
// the order is written. The effects are a mix of constants and typed words.
std::string orders_block() {
    const auto sets = [](const char* what) { return std::string(what); };
    return table(
        {"Order", "Action", "Week's money", "Week's SP", "Dice"},
        {{code(legal[act_dut]), "regimental duties", sets("set to 0"), sets("set to 0"), "none"},
         {code(legal[act_war]), "at war", sets("set to 0"), sets("set to 0"), "none"},
         {code(legal[act_car]), "carousing", "set to -SL", strf("set to %d", carousing_sp), "none"},
         {code(legal[act_cam]), "carousing with one's mistress", "set to -(SL + her SL)",
          strf("set to %d", carousing_sp), "none"},
         {code(std::string(legal[act_tdy]) + "5,12"), "toadying while carousing", "as CAR",
          "as CAR, then toadying", "none"},
         {code(std::string(legal[act_tdm]) + "7"), "toadying while carousing with one's mistress",
          "as CAM", "as CAM, then toadying", "none"},
         {code(std::string(legal[act_dul]) + "12"), "a challenge to a duel", "none",
          "the duel's points", strf("d%d, d%d", duel_hit_die, duel_damage_die)},
         {code(std::string(legal[act_cou]) + "_MARIE+2"), "courting a lady (+ effort)",
          strf("set to -%d x her SL x (effort + 1)", courting_cost_per_level), "none",
          strf("d%d", courting_die)},
         {code(std::string(legal[act_gam]) + "100"), "gambling a stake", "+ or - the stake", "none",
          strf("two d%d", gamble_die)},
         {code(legal[act_bwd]), "the bawdyhouse", strf("-%d x SL", bawdy_cost_per_sl),
          strf("+%d", bawdy_sp), strf("d%d, d100", bawdy_die)},
         {code(legal[act_pra]), "weapon practice", "-SL without a regiment, else 0",
          strf("none; expertise +%.2f", static_cast<double>(practice_gain)), "none"}});
}

std::string die_block() {
    // A d6 serves as the example here; the other tables that show chances count their own die.
    const std::vector<int> counts = face_counts(6);
    row head{"Face of a d6"};
    row cells{"Chance"};
    for (int face = 1; face <= 6; ++face) {
        head.push_back(num(face));
        cells.push_back(percent(counts[static_cast<std::size_t>(face - 1)] / 32768.0));
    }
    return table(head, {cells});
}

std::string gambling_block() {
    const std::vector<int> counts = face_counts(gamble_die);
    // Win and lose are meant from the player's side.
    double win = 0;
    double lose = 0;
    double tie = 0;
    for (std::size_t a = 0; a < counts.size(); ++a) {
        for (std::size_t b = 0; b < counts.size(); ++b) {
            // The two dice are independent, so their shares multiply. Index a is the bank's die
            // and b the player's; both are one below the face, which leaves the comparison
            // unchanged. For an even d6 lose and win would come to 15/36 each and tie to 6/36.
            const double share = (counts[a] / 32768.0) * (counts[b] / 32768.0);
            if (a > b) {
                lose += share;
            } else if (a < b) {
                win += share;
            } else {
                tie += share;
            }
        }
    }
    return table(
        {"The dice", "Chance", "Money", "SP"},
        {{"the bank's die is lower", percent(win), "+ stake", strf("+%d", gamble_sp)},
         {"the bank's die is higher", percent(lose), "- stake", strf("-%d", gamble_sp)},
         {"the dice are equal", percent(tie), "- half the stake", strf("-%d", gamble_sp)}});
}

std::string toadying_block() {
    std::vector<row> rows;
    // Each step stores only its upper end, so the lower end is carried along here. The steps must
    // therefore be in rising order. After a step up to 2, printed "0 to 2", the next one starts at
    // 3.
    int from = 0;
    for (const toady_step& step : toady_steps) {
        const std::string d = step.d_up_to == toady_steps.back().d_up_to ? num(from) + " or more"
                                                                         : span(from, step.d_up_to);
        // Zero is handled apart because %+d would print it as "+0".
        rows.push_back({d, step.sp == 0 ? "0" : strf("%+d", step.sp)});
        // The last step reaches the top of int: no step starts after it.
        if (step.d_up_to < std::numeric_limits<int>::max()) {
            from = step.d_up_to + 1;
        }
    }
    return table({"Your SL above your partner's by", "SP"}, rows);
}

std::string duel_chance_block() {
    std::vector<row> rows;
    for (int d = 0; d <= 15; ++d) {
        // Only the better fighter's chance is looked up; the other's is the rest to 100, so a
        // chance of 60 prints 60% and 40%.
        const long long a = duel_chance(d);
        rows.push_back({num(d), strf("%lld%%", a), strf("%lld%%", 100 - a)});
    }
    return table({"Expertise ahead by", "The better fighter", "The other"}, rows);
}

// A win is worth a base, which depends on whether the regiments are enemies, plus
// duel_points_fresh. The last column leaves that addition out.
std::string duel_points_block() {
    return table(
        {"The duel", "Winner's SP", "Winner's SP if he began above his maximum"},
        {{"between enemy regiments", num(duel_points_enemy + duel_points_fresh),
          num(duel_points_enemy)},
         {"any other", num(duel_points_ordinary + duel_points_fresh), num(duel_points_ordinary)}});
}

std::string duel_facts_block() {
    return table(
        {"Duel", "Value"},
        {{"damage of a wound", strf("d%d x the attacker's strength", duel_damage_die)},
         {"a fighter yields at",
          strf("endurance at or below (strength x constitution) / %d", duel_yield_divisor)},
         {"winner's expertise", strf("+%.2f", static_cast<double>(duel_expertise_gain))}});
}

// Like the toadying table, this relies on steps in rising order, but it is open at both ends. If
// the first step ends at -3 and the second at -1, the rows begin "-3 or less" and "-2 or -1".
std::string courting_block() {
    std::vector<row> rows;
    constexpr int lowest = -6;
    int from = lowest;
    for (const courting_step& step : courting_steps) {
        std::string d;
        if (step.d_up_to == courting_steps.front().d_up_to) {
            d = num(step.d_up_to) + " or less";
        } else if (step.d_up_to == courting_steps.back().d_up_to) {
            d = num(from) + " or more";
        } else {
            d = span(from, step.d_up_to);
        }
        // The four chances belong to the same needed roll and differ in the bonus alone. The
        // doorstep penalty goes in as a negative bonus, so it must be stored as a positive number.
        rows.push_back({d, num(step.needed), percent(chance_at_least(step.needed, 0)),
                        percent(chance_at_least(step.needed, 1)),
                        percent(chance_at_least(step.needed, 2)),
                        percent(chance_at_least(step.needed, -doorstep_penalty))});
        // The last step reaches the top of int: no step starts after it.
        if (step.d_up_to < std::numeric_limits<int>::max()) {
            from = step.d_up_to + 1;
        }
    }
    return table({"Her SL above yours by", "Needed", "Chance", "With +1", "With +2",
                  "After a doorstep duel"},
                 rows);
}

std::string new_character_block() {
    std::vector<row> rows;
    for (const start_range& r : new_character_ranges) {
        // The number shown comes from value_line_number, not from r.line directly, which is an
        // index of the schema.
        rows.push_back({num(value_line_number(r.line)), std::string(r.what), range_text(r)});
    }
    return table({"Line", "Value", "A new character"}, rows);
}

} // namespace

// The name of a block ends up in both of its marks, so renaming one here changes the marks in the
// printed text as well. A new table needs its function and an entry here, placed where the book
// wants it.
std::vector<rulebook_block> rulebook_blocks() {
    return {
        {"orders", orders_block()},
        {"support", support_block()},
        {"rank-pay", rank_pay_block()},
        {"general-officers", general_officers_block()},
        {"regiments", regiments_block()},
        {"clubs", clubs_block()},
        {"horses", horses_block()},
        {"house", house_block()},
        {"house-sp", house_sp_block()},
        {"quarter-months", quarter_months_block()},
        {"military-posts", military_posts_block()},
        {"civil-posts", civil_posts_block()},
        {"titles", titles_block()},
        {"mistress", mistress_block()},
        {"social-level", social_level_block()},
        {"die", die_block()},
        {"gambling", gambling_block()},
        {"toadying", toadying_block()},
        {"duel-chance", duel_chance_block()},
        {"duel-points", duel_points_block()},
        {"duel-facts", duel_facts_block()},
        {"courting", courting_block()},
        {"new-character", new_character_block()},
    };
}

// An HTML comment, which Markdown leaves out of the rendered page while it stays findable in the
// source. The name goes in as it is.
std::string block_begin_mark(const std::string& name) {
    return "<!-- tables:begin " + name + " -->";
}

std::string block_end_mark(const std::string& name) {
    return "<!-- tables:end " + name + " -->";
}

std::string rulebook_tables_text() {
    std::string out;
    for (const rulebook_block& block : rulebook_blocks()) {
        // Block text already ends with a line end, so the end mark starts a line of its own
        // without another one.
        out +=
            block_begin_mark(block.name) + "\n" + block.text + block_end_mark(block.name) + "\n\n";
    }
    return out;
}
