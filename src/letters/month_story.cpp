/*
 * Plays a kept month through again on paper to tell each character what his actions brought. tell
 * goes week by week and, within a week, by character number, because each turn builds on what
 * earlier turns left in the shared endurance, mistresses, used duels and second fighters' points.
 * For each turn actions_of ties orders to logged duels, fix_readings weighs them against the
 * sheet's money, play_out finds the words and status points, and heal closes the week. The week's
 * lines are written only when all turns of that week are done, and gambles only at the month's
 * end. What the files cannot settle stays unknown and is said to be so.
 */
#include "letters/month_story.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "data/tables.hpp"
#include "letters/action_words.hpp"
#include "letters/sheet_rows.hpp"
#include "letters/week_money.hpp"
#include "week/orders.hpp"

namespace letters {

namespace {

// Good for one telling: tell uses up the duels and moves the story out. It keeps references to the
// month and the log, which must outlive it.
class teller {
  public:
    // The per-character vectors all have the place K-1 for character K, and the duel vectors
    // follow the log's order. A character who was not read keeps his place, with empty lines and
    // unknown endurance, so that no index shifts.
    teller(const kept_month& m, const std::vector<logged_duel>& d) : m_(m), d_(d) {
        const std::size_t n = m.characters.size();
        story_.weeks.resize(n);
        story_.duels.resize(d.size());
        used_.assign(d.size(), false);
        rows_.resize(n);
        endurance_.resize(n);
        mistress_.resize(n);
        b_points_.assign(n, {});
        // Each week starts as fully known; settle clears a week when a win as second fighter
        // cannot be valued.
        b_known_.assign(n, {true, true, true, true});
        games_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            const kept_character& c = m.characters[k];
            if (c.has_sheet) {
                rows_[k] = read_sheet_rows(c.sheet);
            }
            if (c.has_before) {
                endurance_[k] = c.before.endurance;
                mistress_[k] = c.before.mistress;
            }
        }
    }

    month_story tell() {
        for (int w = 1; w <= 4; ++w) {
            std::vector<std::vector<told_action>> weeks(m_.characters.size());
            std::vector<long long> own_sp(m_.characters.size(), 0);
            std::vector<bool> known(m_.characters.size(), true);
            std::vector<std::vector<std::vector<std::string>>> said(m_.characters.size());
            for (std::size_t i = 0; i < m_.characters.size(); ++i) {
                if (!m_.characters[i].has_before) {
                    continue;
                }
                weeks[i] = actions_of(i, w);
                const sheet_row& row = rows_[i].week[static_cast<std::size_t>(w - 1)];
                // Must stand between its neighbours: it needs the number of readings that
                // actions_of gave each action, and play_out words gambles and bawdyhouse nights by
                // `fixed`.
                const bool money = fix_readings(weeks[i], sl(i), rec(i).regt == "NONE",
                                                m_.ladies_before, row.money);
                const bool sp = play_out(i, w, weeks[i], own_sp[i], said[i]);
                known[i] = money && sp;
                // Healing belongs to his own turn, not to the end of the week for all. A man met
                // by a higher-numbered enemy later in the week fights with the endurance he has
                // already regained.
                heal(i);
            }
            // A second pass, because a later turn can still add to an earlier man's week: when
            // character 3 meets character 1 and loses, the points go to character 1, whose turn is
            // over.
            for (std::size_t i = 0; i < m_.characters.size(); ++i) {
                if (m_.characters[i].has_before) {
                    story_.weeks[i][static_cast<std::size_t>(w - 1)] =
                        week_lines(i, w, said[i], own_sp[i], known[i]);
                }
            }
        }
        // The gambling row covers the whole month, so the gambles wait until the four weeks have
        // been collected.
        for (std::size_t i = 0; i < m_.characters.size(); ++i) {
            tell_games(i);
        }
        return std::move(story_);
    }

  private:
    const kept_month& m_;
    const std::vector<logged_duel>& d_;
    month_story story_;
    // Set by next_duel, so that a logged duel is handed to one action only.
    std::vector<bool> used_;
    std::vector<sheet_rows> rows_;
    // Running endurance of each character; empty while it cannot be known.
    std::vector<std::optional<int>> endurance_;
    // Running mistress of each character, as the files write her name or NONE. Changed by his own
    // success and by a rival's.
    std::vector<std::string> mistress_;
    std::vector<std::array<long long, 4>> b_points_; // won as the second fighter
    // False where he won as the second fighter but the points could not be worked out; week_lines
    // then admits the gap.
    std::vector<std::array<bool, 4>> b_known_;
    // One gamble held back until tell_games: where it was ordered, its text, and its result where
    // the week's money already settled it.
    struct game {
        int week = 0;
        std::size_t action = 0;
        std::string text;
        std::optional<int> fixed;
        bool money_lost = false; // a later action of the week set its money afresh
    };
    std::vector<std::vector<game>> games_; // each character's gambles, in the month's order
    // Stands in a week's words for gamble n until the month's end tells it.
    static std::string game_mark_of(std::size_t n) {
        // Gamble 0 becomes the byte 2 followed by "0". tell_games compares whole lines, so the
        // mark has to be a sentence of its own; inside a longer one it would stay in the letter.
        std::string mark = "\x02";
        mark += std::to_string(n);
        return mark;
    }

    const char_rec& rec(std::size_t i) const { return m_.characters[i].before; }
    int sl(std::size_t i) const { return rec(i).sl; }

    // Looks only at characters whose record was read, so an index from here can be used with rec.
    // -1 when nobody bears the name.
    int index_named(const std::string& name) const {
        for (std::size_t k = 0; k < m_.characters.size(); ++k) {
            if (m_.characters[k].has_before && rec(k).name == name) {
                return static_cast<int>(k);
            }
        }
        return -1;
    }

    // No mistress, or a lady not in the list, counts as 0 and so adds nothing to a cost.
    int lady_sl(const std::string& name) const {
        const lady_rec* lady = lady_named(m_.ladies_before, name);
        return lady == nullptr ? 0 : lady->lady_sl;
    }

    // The log's next unused duel of week w with `me` first, of the kind, against `other` or
    // at `lady` when given.
    std::optional<std::size_t> next_duel(std::size_t me, int w, logged_duel::cause why,
                                         const std::string& other, const std::string& lady) {
        for (std::size_t k = 0; k < d_.size(); ++k) {
            const logged_duel& d = d_[k];
            // Asks for `me` as the log's first fighter: a duel belongs to the turn of the man
            // whose action brought it about.
            if (used_[k] || d.week != w || d.a != rec(me).name || d.why != why) {
                continue;
            }
            if ((!other.empty() && d.b != other) || (!lady.empty() && d.lady != lady)) {
                continue;
            }
            // Marked at once, so that a second equal action in the same week gets the next duel of
            // the log and not this one again.
            used_[k] = true;
            return k;
        }
        return std::nullopt;
    }

    std::vector<told_action> actions_of(std::size_t i, int w) {
        std::vector<told_action> list;
        // Followed through the week in a copy: an action sees the lady he had at that moment, and
        // the result is stored when the list is done.
        std::string mistress = mistress_[i];
        // Without a record of him after the month his mistress is taken as unchanged.
        const std::string& after =
            m_.characters[i].has_after ? m_.characters[i].after.mistress : rec(i).mistress;
        int carousing = 0;
        for (const std::string& text :
             split_actions(rec(i).week_act[static_cast<std::size_t>(w - 1)])) {
            told_action a;
            a.text = text;
            a.code = action_code_number(text);
            a.mistress = mistress;
            carousing += is_carousing(a.code) ? 1 : 0;
            if (a.code == act_dul) {
                const auto n = duel_opponent(text);
                // A duel given by both is logged in the turn of the lower number. Character 2's
                // DUL5 looks for it here; character 5's DUL2 does not, and play_out explains it
                // through challenged_back. The upper bound must hold before rec is used.
                if (n && n->fits && n->value > static_cast<int>(i) + 1 &&
                    static_cast<std::size_t>(n->value) <= m_.characters.size()) {
                    const std::string& other = rec(static_cast<std::size_t>(n->value - 1)).name;
                    if (auto k = next_duel(i, w, logged_duel::cause::challenge, other, {})) {
                        a.duels.push_back(*k);
                    }
                }
            } else if (a.code == act_cou) {
                const std::string lady = court_lady(text);
                // Courting his own mistress is weapon practice and leads to no duel, so none is
                // looked for.
                if (lady == mistress) {
                    a.own_mistress = true;
                } else if (auto k = next_duel(i, w, logged_duel::cause::doorstep, {}, lady)) {
                    a.duels.push_back(*k);
                    a.lost_doorstep = d_[*k].loser == rec(i).name;
                    // Beaten, he spends the week in the bawdyhouse, which has two possible
                    // outcomes as under act_bwd; otherwise the cost of courting is the only
                    // reading.
                    a.readings = a.lost_doorstep ? 2 : 1;
                }
                // Won: his at the month's end, or her lover by then though not before (a rival
                // may have taken him from her later).
                const lady_rec* was = lady_named(m_.ladies_before, lady);
                const lady_rec* is = lady_named(m_.ladies_after, lady);
                a.won_her = !a.own_mistress && !a.lost_doorstep &&
                            (lady == after || (is != nullptr && is->suitor == rec(i).name &&
                                               (was == nullptr || was->suitor != rec(i).name)));
                if (a.won_her && lady == after) {
                    mistress = lady; // won this week: later evenings are hers
                    // A rival beaten on her doorstep loses his own mistress, whoever she is.
                    const int rival = a.duels.empty() ? -1 : index_named(d_[a.duels[0]].b);
                    // Written to the shared state: a rival whose turn is still to come this week
                    // starts it without her, one who has already played feels it from next week
                    // on.
                    if (rival >= 0) {
                        mistress_[static_cast<std::size_t>(rival)] = "NONE";
                    }
                }
            } else if (a.code == act_gam) {
                // A throw may be won, lost or even.
                a.readings = 3;
            } else if (a.code == act_bwd) {
                a.readings = 2;
            }
            list.push_back(std::move(a));
        }
        mistress_[i] = mistress;
        // Every carousing action looks for the same enemies; their meetings stand in the log
        // one action after the other.
        std::vector<std::size_t> met;
        // Takes all his meetings of the week out of the log, in its order, before they are shared
        // out.
        while (auto k = next_duel(i, w, logged_duel::cause::enemies, {}, {})) {
            met.push_back(*k);
        }
        if (carousing > 0 && !met.empty()) {
            // The same enemies turn up at each carousing, so the meetings divide evenly: 4
            // meetings over 2 actions give 2 each. With 5, the share is still 2 and the fifth is
            // left over for the loop below.
            const std::size_t each = met.size() / static_cast<std::size_t>(carousing);
            std::size_t next = 0;
            for (told_action& a : list) {
                if (!is_carousing(a.code)) {
                    continue;
                }
                for (std::size_t k = 0; k < each && next < met.size(); ++k) {
                    a.duels.push_back(met[next++]);
                }
            }
            // Meetings that cannot be placed still wound: they go with the last carousing.
            for (auto it = list.rbegin(); it != list.rend() && next < met.size(); ++it) {
                if (is_carousing(it->code)) {
                    while (next < met.size()) {
                        it->duels.push_back(met[next++]);
                    }
                }
            }
        }
        return list;
    }

    // A week's rest: he regains his constitution, up to strength times constitution. With strength
    // 10 and constitution 12 the limit is 120, so 100 becomes 112 and 113 becomes 120. Unknown
    // endurance stays unknown.
    void heal(std::size_t i) {
        if (!endurance_[i]) {
            return;
        }
        const long long cap = static_cast<long long>(rec(i).strength) * rec(i).constitution;
        const long long e =
            std::min(static_cast<long long>(*endurance_[i]) + rec(i).constitution, cap);
        // The sum and the product are reckoned wide and brought back into the range of an int
        // before they are stored.
        endurance_[i] = static_cast<int>(std::clamp<long long>(e, INT32_MIN, INT32_MAX));
    }

    // Fights duel k again from the log alone: both endurances after it and the winner's points.
    // The points go to the first fighter's return, or to the second's week.
    std::optional<long long> settle(std::size_t k, int w, bool& first_won) {
        const logged_duel& d = d_[k];
        const int a = index_named(d.a);
        const int b = index_named(d.b);
        duel_outcome& out = story_.duels[k];
        // Both fighters must be known from the month's records; otherwise the outcome stays empty.
        if (a < 0 || b < 0) {
            return std::nullopt;
        }
        const std::size_t ia = static_cast<std::size_t>(a);
        const std::size_t ib = static_cast<std::size_t>(b);
        long long taken_a = 0;
        long long taken_b = 0;
        // A wound whose defender is not the first fighter is counted as the second's.
        for (const wound& x : d.wounds) {
            (x.defender == d.a ? taken_a : taken_b) += x.damage;
        }
        std::optional<long long> start_a;
        std::optional<long long> start_b;
        // The log's closing endurance outweighs the running one. The start is found backwards: 40
        // left after wounds of 15 and 5 means he began with 60. This also makes endurance known
        // again that an earlier night had made uncertain.
        if (d.rounds > 0 && d.have_end) {
            start_a = d.end_a + taken_a;
            start_b = d.end_b + taken_b;
            endurance_[ia] = d.end_a;
            endurance_[ib] = d.end_b;
        } else {
            if (endurance_[ia]) {
                start_a = *endurance_[ia];
            }
            if (endurance_[ib]) {
                start_b = *endurance_[ib];
            }
        }
        out.end_a = endurance_[ia];
        out.end_b = endurance_[ib];
        // The endurance has been handed out above and holds even when no winner is named; only the
        // points depend on one.
        if (d.loser.empty()) {
            return std::nullopt;
        }
        first_won = d.loser != d.a;
        const std::size_t winner = first_won ? ia : ib;
        const std::optional<long long>& start = first_won ? start_a : start_b;
        // The bonus below depends on the winner's endurance at the start, so without it the points
        // cannot be told. A first fighter's gap is noted by duels_at, the second's here.
        if (!start) {
            if (!first_won) {
                b_known_[ib][static_cast<std::size_t>(w - 1)] = false;
            }
            return std::nullopt;
        }
        const long long cap =
            static_cast<long long>(rec(winner).strength) * rec(winner).constitution;
        const std::string_view enemy = enemy_abbrev(rec(ia).regt);
        const bool enemies = enemy != "NONE" && rec(ib).regt == enemy;
        // Five points against an enemy regiment, two otherwise, and one more when the winner began
        // at or below his strength times constitution. An enemy beaten from 90 with a limit of 90
        // gives 6.
        const long long won_points = (enemies ? 5 : 2) + (*start <= cap ? 1 : 0);
        out.points = static_cast<int>(won_points);
        // The second fighter's win is stored apart because it comes in another man's turn. The
        // value is returned in both cases, so a caller must look at first_won before adding it.
        if (!first_won) {
            b_points_[ib][static_cast<std::size_t>(w - 1)] += won_points;
        }
        return won_points;
    }

    // Toadying with partner number n: what it brought, as the partner's words of the week stood
    // when this character's turn came (his order if his turn was still to come).
    std::optional<long long> toadied(std::size_t i, int w, int n, bool& answered) {
        answered = false;
        // A number outside the cast brings nothing, and that is known for certain: 0, not an empty
        // result.
        if (n < 1 || static_cast<std::size_t>(n) > m_.characters.size()) {
            return 0;
        }
        const std::size_t k = static_cast<std::size_t>(n - 1);
        std::string his;
        // Turns go by number. Character 4 toadying to 6 finds 6's order still as written; toadying
        // to 2 he finds what 2's turn left, which the results sheet shows.
        if (k >= i) {
            his = rec(k).week_act[static_cast<std::size_t>(w - 1)];
        } else {
            const sheet_row& row = rows_[k].week[static_cast<std::size_t>(w - 1)];
            // Without that row the answer is unknown, which must not be mistaken for 0: the caller
            // then marks the whole week as not fully told.
            if (!row.present) {
                return std::nullopt;
            }
            his = row.value;
        }
        if ((his.find("TDY") == std::string::npos && his.find("TDM") == std::string::npos) ||
            his.find(std::to_string(i + 1)) == std::string::npos) {
            return 0;
        }
        answered = true;
        return toady_points(sl(i), sl(k));
    }

    // Carries out the week once more on paper in its order: the duels' endurance and points,
    // the week's SP and the words of each action. False when the SP cannot all be told.
    bool play_out(std::size_t i, int w, std::vector<told_action>& list, long long& sp,
                  std::vector<std::vector<std::string>>& words) {
        // One list of sentences for each action, in the order of the actions; an action may add
        // several.
        words.assign(list.size(), {});
        const long long s = sl(i);
        const bool no_regiment = rec(i).regt == "NONE";
        bool known = true;
        sp = 0;
        // Settles an action's duels and gives only what he won as first fighter. It must run once
        // for each duel, since settle changes the endurance and adds to the second fighter's
        // points.
        auto duels_at = [&](const told_action& a, std::vector<std::string>& said) {
            long long got = 0;
            for (std::size_t k : a.duels) {
                bool first_won = false;
                const auto won_points = settle(k, w, first_won);
                if (!won_points) {
                    // When the log names him as the loser, the missing points are the other man's
                    // and his own SP can still be told in full.
                    known = known && !first_won && !d_[k].loser.empty();
                    said.push_back("the duel's points cannot be told from the log");
                    continue;
                }
                if (first_won) {
                    got += *won_points;
                }
            }
            return got;
        };
        for (std::size_t k = 0; k < list.size(); ++k) {
            told_action& a = list[k];
            std::vector<std::string>& said = words[k];
            const bool later = k > 0;
            // Only said when something came before it in the week; as the first action there is
            // nothing to lose.
            const std::string afresh =
                later ? "; it sets the week's money and SP afresh, so what the actions before "
                        "it brought no longer counts"
                      : "";
            switch (a.code) {
            case act_dut:
                // Assigned, not added: points from the actions before are gone, as the sentence
                // says.
                sp = 0;
                said.push_back("Regimental duties: no money and no SP" + afresh + ".");
                break;
            case act_war:
                sp = 0;
                said.push_back("At war: no money and no SP; it excuses you from your mistress "
                               "this month" +
                               afresh + ".");
                break;
            case act_car:
            case act_cam:
            case act_tdy:
            case act_tdm: {
                // Settled first but added last: the SP is set to 1 below, and the winnings must
                // come after that to count.
                const long long met = duels_at(a, said);
                const bool with_her = a.code == act_cam || a.code == act_tdm;
                // Her social level is added to his in the cost: 5 and 7 make 12 crowns. It is the
                // lady he had at this action, not the one he began the month with.
                const int her = with_her ? lady_sl(a.mistress) : 0;
                std::string t = with_her && a.mistress != "NONE"
                                    ? "Carousing with " + plain(a.mistress) + ": "
                                : with_her && rec(i).mistress != "NONE"
                                    ? "Carousing, " + plain(rec(i).mistress) + " no longer yours: "
                                    : std::string("Carousing: ");
                t += crowns(-s - her) + " and +1 SP" + afresh;
                if (a.code == act_cam && a.mistress != "NONE") {
                    t += "; the evening earns her month-end upkeep and SP";
                }
                said.push_back(t + ".");
                // Starts the week's SP anew with the point for carousing; toadying and won duels
                // are then added. With 2 points for toadying and 6 for a duel the week stands at
                // 9.
                sp = 1;
                if (a.code == act_tdy || a.code == act_tdm) {
                    sp += toady_words(i, w, a, said, known);
                }
                if (!a.duels.empty()) {
                    said.push_back(
                        strf("You met %s there (see the duel%s below)%s.",
                             a.duels.size() == 1 ? "an enemy" : "enemies",
                             a.duels.size() == 1 ? "" : "s",
                             met > 0 ? (": " + points(met) + " for winning").c_str() : ""));
                }
                sp += met;
                break;
            }
            case act_dul: {
                const auto n = duel_opponent(a.text);
                // Out of range or unreadable numbers are shown as they stand in the order, since
                // there is no record to name.
                const std::string other =
                    n && n->fits && n->value >= 1 &&
                            static_cast<std::size_t>(n->value) <= m_.characters.size()
                        ? plain(rec(static_cast<std::size_t>(n->value - 1)).name)
                        : strf("number %s", a.text.substr(3).c_str());
                const long long got = duels_at(a, said);
                // No duel here means either that it was fought in a lower-numbered man's turn,
                // where it is already told, or that he never answered.
                if (a.duels.empty()) {
                    said.push_back("A challenge to " + other +
                                   (challenged_back(i, w, n ? n->value : 0)
                                        ? ", who had challenged you: the duel was fought in his "
                                          "turn (below)."
                                        : ", who did not answer: no duel was fought."));
                } else {
                    said.push_back("A challenge to " + other + ", who answered it: " +
                                   (got > 0 ? points(got) + " for winning the duel."
                                            : std::string("no points.")));
                }
                // A challenge adds its points and leaves the SP of earlier actions alone.
                sp += got;
                break;
            }
            case act_cou: {
                const std::string lady = court_lady(a.text);
                const int effort = court_effort(a.text).value;
                if (a.own_mistress) {
                    said.push_back("Courting " + plain(lady) +
                                   ", who is your mistress already: a week of weapon practice "
                                   "instead, expertise +0.25" +
                                   (no_regiment ? ", " + crowns(-s) : std::string(", free")) + ".");
                    break;
                }
                const long long got = duels_at(a, said);
                // The result of the duel decides what the week was: beaten, he pays for the
                // bawdyhouse instead of the courting, and the lady is not spoken of further.
                if (a.lost_doorstep) {
                    sp += 1;
                    said.push_back("Courting " + plain(lady) +
                                   ": beaten on her doorstep, you went to the bawdyhouse "
                                   "instead: " +
                                   bawdy_words(a.fixed, s) + ", +1 SP.");
                    break;
                }
                sp += got;
                // Courting sets only the money afresh; the SP earned before it stays, which is why
                // `sp` is added to and not assigned.
                const long long cost = courting_cost(lady_sl(lady), effort);
                std::string t = "Courting " + plain(lady) +
                                (effort != 0 ? strf(" with an effort of %d", effort) : "") + ": " +
                                crowns(cost) + afresh_money(later);
                t += a.won_her ? "; she took you as her lover"
                               : "; she did not take you as her lover";
                if (got > 0) {
                    t += "; " + points(got) + " for the duel on her doorstep";
                }
                said.push_back(t + ".");
                break;
            }
            case act_gam:
                // Told at the month's end, when the gambling row has had its say.
                games_[i].push_back({w, k, a.text, a.fixed, sets_afresh_after(list, k)});
                said.push_back(game_mark_of(games_[i].size() - 1));
                break;
            case act_bwd:
                sp += 1;
                said.push_back("The bawdyhouse: " + bawdy_words(a.fixed, s) +
                               ", +1 SP; it excuses you from your mistress this month.");
                break;
            case act_pra:
                said.push_back(std::string("Weapon practice: expertise +0.25, ") +
                               (no_regiment ? crowns(-s) + " for the lessons"
                                            : std::string("free with your regiment's master")) +
                               ".");
                break;
            default:
                said.push_back("\"" + a.text + "\" is no order: it did nothing.");
                break;
            }
            if (a.code == act_bwd || (a.code == act_cou && a.lost_doorstep)) {
                // An unlucky night leaves him a share of his endurance that no file keeps.
                if (!a.fixed || *a.fixed == unlucky) {
                    endurance_[i].reset();
                }
            }
        }
        return known;
    }

    // A gamble whose money the week lost (a later action set it afresh) is still told by the
    // gambling row: one point up for each game won, one down for each lost or even, and the
    // club's share of the month's stakes.
    void tell_games(std::size_t i) {
        const std::vector<game>& games = games_[i];
        if (games.empty()) {
            return;
        }
        // A stake that cannot be read counts as 0 but keeps its place, so that the gambles stay in
        // step.
        std::vector<std::pair<long long, std::optional<int>>> told;
        for (const game& g : games) {
            const auto stake = gamble_stake(g.text);
            told.push_back({stake ? stake->value : 0, g.fixed});
        }
        const club_rec* club = find_club(rec(i).club);
        // Gives one answer for the gambles the weeks left open, or none. Without a known club its
        // share is reckoned as 0.
        const std::optional<bool> all_open_won =
            open_games_won(told, club != nullptr ? club->gam_div : 0, rows_[i].gambling.sp);
        for (std::size_t n = 0; n < games.size(); ++n) {
            const game& g = games[n];
            const auto stake = gamble_stake(g.text);
            std::string words = gamble_words(g.fixed, stake ? stake->value : 0);
            // A gamble settled by its week's money keeps its own words; only an open one is retold
            // from the gambling row.
            if (!g.fixed && all_open_won) {
                words = strf("Gambling a stake of %d crowns: %s; %s.", stake ? stake->value : 0,
                             *all_open_won ? "you won the throw and a point for the gambling row"
                                           : "you lost the throw (or threw even) and a point "
                                             "from the gambling row",
                             g.money_lost                 ? "the week's money does not keep it"
                             : stake && stake->value == 0 ? "with nothing staked, no money moved"
                                                          : "the week's sum tells the games "
                                                            "together");
            }
            const std::string mark = game_mark_of(n);
            // Only the lines of the gamble's own week are searched, and the mark is replaced
            // whole, so no trace of it reaches the letter.
            for (std::string& line : story_.weeks[i][static_cast<std::size_t>(g.week - 1)]) {
                if (line == mark) {
                    line = words;
                }
            }
        }
    }

    // Whether the lower-numbered character n challenged him too, so that the duel was his.
    bool challenged_back(std::size_t i, int w, int n) const {
        // `i` counts from 0, so the numbers 1 to i are exactly those below his own: character 5
        // accepts 1 to 4.
        if (n < 1 || static_cast<std::size_t>(n) > i) {
            return false;
        }
        const std::string& other = rec(static_cast<std::size_t>(n - 1)).name;
        // Looks through the log without regard to used_, since the duel was already taken in the
        // other man's turn.
        for (const logged_duel& d : d_) {
            if (d.week == w && d.why == logged_duel::cause::challenge && d.a == other &&
                d.b == rec(i).name) {
                return true;
            }
        }
        return false;
    }

    static std::string afresh_money(bool later) {
        return later ? " (it sets the week's money afresh)" : "";
    }

    // Adds one sentence for each partner after the one about carousing, and gives the sum of what
    // they brought. A partner who cannot be judged clears `known` and is left out of the sum,
    // while the others still count.
    long long toady_words(std::size_t i, int w, const told_action& a,
                          std::vector<std::string>& said, bool& known) {
        long long total = 0;
        for (const order_number& n : toady_partners(a.text)) {
            if (!n.fits) {
                continue;
            }
            const std::string who =
                n.value >= 1 && static_cast<std::size_t>(n.value) <= m_.characters.size()
                    ? plain(rec(static_cast<std::size_t>(n.value - 1)).name)
                    : strf("number %d", n.value);
            bool answered = false;
            const auto got = toadied(i, w, n.value, answered);
            if (!got) {
                known = false;
                said.push_back(strf("Toadying to %s (number %d): the kept files cannot tell "
                                    "what it brought.",
                                    who.c_str(), n.value));
                continue;
            }
            total += *got;
            said.push_back(answered ? strf("Toadying to %s (number %d), who toadied to you: %s.",
                                           who.c_str(), n.value, points(*got).c_str())
                                    : strf("Toadying to %s (number %d), who did not toady to "
                                           "you that week: nothing.",
                                           who.c_str(), n.value));
        }
        return total;
    }

    std::vector<std::string> week_lines(std::size_t i, int w,
                                        const std::vector<std::vector<std::string>>& said,
                                        long long own_sp, bool sp_known) {
        // The first line must be the week's heading, since the letter sets it at the margin and
        // indents the rest.
        std::vector<std::string> lines;
        const std::string& order = rec(i).week_act[static_cast<std::size_t>(w - 1)];
        lines.push_back(order.empty() ? strf("Week %d, no order:", w)
                                      : strf("Week %d, %s:", w, order.c_str()));
        for (const auto& words : said) {
            for (const std::string& s : words) {
                lines.push_back(s);
            }
        }
        const sheet_row& row = rows_[i].week[static_cast<std::size_t>(w - 1)];
        const std::size_t wk = static_cast<std::size_t>(w - 1);
        // Points that came to him in another man's turn have no action of his own to stand under,
        // so they get their own line.
        if (b_points_[i][wk] > 0) {
            lines.push_back(points(b_points_[i][wk]) + " for winning the duel below.");
        }
        // A sum is given only when the sheet shows both the money and the SP of the week; the told
        // actions stay in any case.
        if (!row.present || !row.money || !row.sp) {
            lines.push_back("Your results sheet does not show the week's sum.");
            return lines;
        }
        // A check on the telling: 1 for carousing and 6 as second fighter must meet a 7 on the
        // sheet. If not, or if a part is unknown, the sheet's figures still stand and only the
        // remark is added.
        const bool adds_up = sp_known && b_known_[i][wk] && own_sp + b_points_[i][wk] == *row.sp;
        lines.push_back(strf("The week in all, as your results sheet shows: %s and %s%s.",
                             crowns(*row.money).c_str(), points(*row.sp).c_str(),
                             adds_up ? "" : " (the kept files do not tell every part of it)"));
        return lines;
    }
};

} // namespace

month_story tell_month(const kept_month& month, const std::vector<logged_duel>& duels) {
    // The teller lives only for this call, so its references to the month and the duels never
    // outlast the arguments.
    return teller(month, duels).tell();
}

} // namespace letters
