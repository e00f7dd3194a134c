/*
 * Builds the campaign page as one HTML string. The months' summaries first go through follow_cast,
 * whose histories feed the standings, the charts and the hall of fame; the duel tables need the
 * summaries alone. Each section helper appends its finished markup to the same string, so the
 * order of the calls is the order on the page. The months must come oldest first: the last one
 * gives the standings and the end date, and a month's index also finds its values in each history.
 * Names stay raw until they enter the markup and are escaped there.
 */
#include "letters/page.hpp"

#include <algorithm>
#include <map>
#include <string_view>

#include "base/console.hpp"
#include "letters/cast_follow.hpp"
#include "letters/letter.hpp"
#include "letters/page_drawing.hpp"

namespace letters {

using namespace std::string_view_literals;

namespace {

// The short form for the charts' month axis: 1633-MAR gives "MAR 1633". Its width decides how many
// months can be labelled.
std::string short_month(const month_id& id) {
    return id.mon + " " + std::to_string(id.year);
}

// The words come back unescaped, lady's name included; the caller escapes them as it writes the
// cell.
std::string cause_words(const page_duel& d) {
    switch (d.why) {
    case logged_duel::cause::enemies:
        return "enemies met";
    case logged_duel::cause::doorstep:
        return "on " + readable(d.lady) + "'s doorstep";
    case logged_duel::cause::challenge:
        break;
    }
    // Standing after the switch, this also answers for a value that matches no case, so every path
    // returns words.
    return "challenge";
}

// One candidate for a place in the hall of fame. `value` is what the candidates are ranked by, and
// `when` is ready-made text that may stay empty.
struct honour {
    std::string name;
    std::string player;
    long long value = 0;
    std::string when;
};

// Takes the list by value, so sorting and cutting it leaves the caller's untouched. The sort is
// stable: equal values keep the order they came in. Values 7, 9, 9, 4 become places 9, 9, 7 and
// the 4 is dropped. An empty list gives no rows at all, not even the title.
std::string honour_rows(const std::string& title, std::vector<honour> list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const honour& x, const honour& y) { return x.value > y.value; });
    if (list.size() > 3) {
        list.resize(3);
    }
    std::string rows;
    for (std::size_t k = 0; k < list.size(); ++k) {
        rows += "<tr>";
        if (k == 0) {
            // The title cell stands in the first row alone and spans the others, so its rowspan
            // has to be the count after the cut to three.
            rows += strf("<th scope=\"row\" rowspan=\"%zu\">", list.size()) + html_escape(title) +
                    "</th>";
        }
        rows += strf("<td>%zu</td>", k + 1) + "<td>" + html_escape(readable(list[k].name)) +
                "</td><td>" + html_escape(list[k].player) + "</td><td class=\"n\">" +
                std::to_string(list[k].value) + "</td><td>" + html_escape(list[k].when) +
                "</td></tr>\n";
    }
    return rows;
}

// Standings after the last month: by social level, then wealth. A character retired since has
// left them; each row shows his number as orders write it now.
void add_standings(std::string& html, const month_summary& latest, const cast_follower& followed,
                   const std::string& last_when) {
    // Pointers into `latest` and `followed`, so that sorting moves no records; both outlive this
    // list and stay unchanged while it is used.
    struct standing {
        const page_character* c;
        const character_history* h;
    };
    std::vector<standing> order;
    for (std::size_t k = 0; k < latest.characters.size(); ++k) {
        const page_character& c = latest.characters[k];
        // last_rows leads from a character's place in the last month to his entry in `people`.
        // This holds only while `latest` is the last of the months that were followed.
        const character_history& h =
            followed.people[static_cast<std::size_t>(followed.last_rows[k])];
        if (c.after && !h.retired) {
            order.push_back({&c, &h});
        }
    }
    // Wealth decides only between equal social levels: SL 9 with wealth 10 stands above SL 8 with
    // wealth 500. Equal in both, they keep the month's own order.
    std::stable_sort(order.begin(), order.end(), [](const standing& x, const standing& y) {
        if (x.c->sl != y.c->sl) {
            return x.c->sl > y.c->sl;
        }
        return x.c->wealth > y.c->wealth;
    });
    html += "<h2>Standings after " + html_escape(last_when) + "</h2>\n";
    html += "<p>Orders name a character by his number: TDY6 toadies to number 6.</p>\n";
    html += table_box_start;
    html += "<table id=\"standings\">\n<thead><tr><th>Place</th><th>Number</th><th>Character</th>"
            "<th>Player</th><th>Regiment</th><th>Rank</th><th>SL</th><th>Wealth</th>"
            "<th>Mistress</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < order.size(); ++k) {
        const page_character& r = *order[k].c;
        const character_history& h = *order[k].h;
        // The place is the row's position, so equals still get successive places. Number and name
        // come from the history, the other columns from the month's record.
        html += strf("<tr%s><td class=\"n\">%zu</td><td class=\"n\">%d</td>",
                     h.non_player ? " class=\"npc\"" : "", k + 1, h.number) +
                "<td>" + html_escape(readable(h.name)) + "</td><td>" +
                (h.non_player ? std::string("non-player") : html_escape(r.player)) + "</td><td>" +
                html_escape(r.regt) + "</td><td>" + html_escape(readable(r.rank)) +
                "</td><td class=\"n\">" + std::to_string(r.sl) + "</td><td class=\"n\">" +
                std::to_string(r.wealth) + "</td><td>" +
                html_escape(r.mistress == "NONE" ? std::string("none") : readable(r.mistress)) +
                "</td></tr>\n";
    }
    html += "</tbody>\n</table>\n";
    html += table_box_end;
}

void add_charts(std::string& html, const std::vector<month_summary>& months,
                const std::vector<character_history>& people) {
    // One label per month, in the order of `months`, because the charts match label and value by
    // index.
    std::vector<std::string> x_labels;
    for (const month_summary& m : months) {
        x_labels.push_back(short_month(m.id));
    }
    std::vector<series> sl_lines;
    std::vector<series> wealth_lines;
    for (const character_history& h : people) {
        // The series point at the histories' own vectors, so `people` must live until both charts
        // are drawn. Both lists are filled in the same order, which gives a man the same colour,
        // dash and marker in either chart.
        sl_lines.push_back({readable(h.name), &h.present, &h.sl});
        wealth_lines.push_back({readable(h.name), &h.present, &h.wealth});
    }
    html += "<h2>Social level month by month</h2>\n";
    html += svg_chart("sl-chart", "Social level of every character", "Social level (SL)", x_labels,
                      sl_lines);
    html += "<h2>Wealth month by month</h2>\n";
    html +=
        svg_chart("wealth-chart", "Wealth of every character", "Wealth", x_labels, wealth_lines);
}

// Each man's highest social level and greatest wealth, and the first month he had them.
void add_peaks(const std::vector<month_summary>& months,
               const std::vector<character_history>& people, std::vector<honour>& highest,
               std::vector<honour>& richest) {
    for (const character_history& h : people) {
        const std::string player = h.non_player ? "non-player" : h.player;
        honour best_sl{h.name, player, 0, ""};
        honour best_wealth{h.name, player, 0, ""};
        bool seen = false;
        std::size_t sl_at = 0;
        std::size_t wealth_at = 0;
        for (std::size_t m = 0; m < months.size(); ++m) {
            if (!h.present[m]) {
                continue;
            }
            // The first month he is present counts whatever its value, so a wealth of -5 is not
            // beaten by the starting 0. After that only a greater value replaces it: SL 4, 6, 6
            // keeps the second month.
            if (!seen || h.sl[m] > best_sl.value) {
                best_sl.value = h.sl[m];
                sl_at = m;
            }
            if (!seen || h.wealth[m] > best_wealth.value) {
                best_wealth.value = h.wealth[m];
                wealth_at = m;
            }
            seen = true;
        }
        // The month's words are made here, once the peaks are settled, and not at each new best on
        // the way.
        if (seen) {
            best_sl.when = month_words(months[sl_at].id);
            best_wealth.when = month_words(months[wealth_at].id);
        }
        highest.push_back(best_sl);
        richest.push_back(best_wealth);
    }
}

// Duels won, by the man who won them whatever his name then (or by the name alone, for a winner
// the month does not hold), in the order of their first wins.
std::vector<honour> duels_won(const std::vector<month_summary>& months,
                              const cast_follower& followed) {
    std::vector<honour> most_wins;
    // Both maps give an index into `most_wins`. They are kept apart so that a winner known only by
    // name is never merged with a man found in the histories.
    std::map<long long, std::size_t> wins_of_man;
    std::map<std::string, std::size_t> wins_of_name;
    for (std::size_t m = 0; m < months.size(); ++m) {
        std::string last_in; // made once a month
        for (const page_duel& d : months[m].duels) {
            if (d.winner.empty()) {
                continue;
            }
            const long long known = who_named(followed, months, m, d.winner);
            const character_history* h =
                known < 0 ? nullptr : &followed.people[static_cast<std::size_t>(known)];
            // The slot a new winner would take. try_emplace keeps the index already stored for an
            // earlier winner, and otherwise stores this one, which the push_back below must then
            // fill before it is used.
            std::size_t index = most_wins.size();
            bool fresh = false;
            if (h == nullptr) {
                const auto placed = wins_of_name.try_emplace(d.winner, index);
                index = placed.first->second;
                fresh = placed.second;
            } else {
                const auto placed = wins_of_man.try_emplace(known, index);
                index = placed.first->second;
                fresh = placed.second;
            }
            if (fresh) {
                most_wins.push_back(honour{h == nullptr ? d.winner : h->name,
                                           h == nullptr    ? ""
                                           : h->non_player ? "non-player"
                                                           : h->player,
                                           0, ""});
            }
            if (last_in.empty()) {
                last_in = "last in " + month_words(months[m].id);
            }
            // Taken only after the push_back, which may move the list's elements and leave an
            // earlier reference dangling.
            honour& won = most_wins[index];
            ++won.value;
            // Overwritten at each win; as the months run from oldest to latest, the latest month
            // stays.
            won.when = last_in;
        }
    }
    return most_wins;
}

void add_hall_of_fame(std::string& html, const std::vector<month_summary>& months,
                      const cast_follower& followed) {
    std::vector<honour> highest;
    std::vector<honour> richest;
    add_peaks(months, followed.people, highest, richest);
    const std::vector<honour> most_wins = duels_won(months, followed);
    html += "<h2>Hall of fame</h2>\n";
    html += table_box_start;
    html += "<table id=\"hall-of-fame\">\n<thead><tr><th>Honour</th>"
            "<th>Place</th><th>Character</th><th>Player</th><th>Record</th><th>When</th></tr>"
            "</thead>\n<tbody>\n";
    html += honour_rows("Highest social level reached", highest);
    // honour_rows would write nothing for an empty list, so the row is written here, its one cell
    // spanning the five columns beside the title.
    html += most_wins.empty() ? std::string("<tr><th scope=\"row\">Most duels won</th>"
                                            "<td colspan=\"5\">no duel fought yet</td></tr>\n")
                              : honour_rows("Most duels won", most_wins);
    html += honour_rows("Richest", richest);
    html += "</tbody>\n</table>\n";
    html += table_box_end;
}

// The duels, the latest month first.
void add_duels(std::string& html, const std::vector<month_summary>& months) {
    html += "<h2>Duels month by month</h2>\n";
    // The test comes before the decrement: three months give 2, 1, 0, and none gives no pass,
    // without the unsigned index wrapping inside the loop.
    for (std::size_t m = months.size(); m-- > 0;) {
        const std::string when = month_words(months[m].id);
        html += "<h3>" + html_escape(when) + "</h3>\n";
        if (months[m].duels.empty()) {
            html += "<p>No duels.</p>\n";
            continue;
        }
        html += table_box_start;
        html += "<table class=\"duels\">\n<thead><tr><th>Week</th><th>Fighters</th><th>Why</th>"
                "<th>Winner</th></tr></thead>\n<tbody>\n";
        for (const page_duel& d : months[m].duels) {
            const std::string& w = d.winner;
            // Appended piece by piece into the page, which spares the joined temporary strings for
            // what may be the longest tables.
            html.append("<tr><td class=\"n\">"sv)
                .append(std::to_string(d.week))
                .append("</td><td>"sv);
            append_escaped(html, readable(d.a));
            html.append(" against "sv);
            append_escaped(html, readable(d.b));
            html.append("</td><td>"sv);
            append_escaped(html, cause_words(d));
            html.append("</td><td>"sv);
            append_escaped(html, w.empty() ? std::string("not told") : readable(w));
            html.append("</td></tr>\n"sv);
        }
        html += "</tbody>\n</table>\n";
        html += table_box_end;
    }
}

} // namespace

// Gives no cast steps, so the characters are followed from the summaries alone.
std::string make_page(const std::vector<kept_month>& months, const std::string& campaign_name) {
    std::vector<month_summary> summaries;
    summaries.reserve(months.size());
    for (const kept_month& month : months) {
        summaries.push_back(summarize(month));
    }
    return make_page_from_summaries(summaries, campaign_name);
}

std::string make_page_from_summaries(const std::vector<month_summary>& months,
                                     const std::string& campaign_name,
                                     const std::vector<cast_step>& steps) {
    const std::size_t n = months.size();
    const cast_follower followed = follow_cast(months, steps);
    // Refers into `followed`, which must therefore stay alive to the end of the function.
    const std::vector<character_history>& people = followed.people;
    const std::string last_when = n == 0 ? std::string() : month_words(months.back().id);
    // Room for the whole page at once, about what two charts and the duels take: the page grows
    // with the campaign, and a long one would otherwise be copied as it grows.
    std::size_t duels = 0;
    for (const month_summary& m : months) {
        duels += m.duels.size();
    }
    std::string html;
    // An estimate, not a limit: 12 months, 20 people and 50 duels reserve 16384 + 11520 + 9600 =
    // 37504 bytes, and the string still grows if that is too little.
    html.reserve(16384 + 48 * n * people.size() + 192 * duels);
    html += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    const std::string name = campaign_name.empty() ? "The campaign" : campaign_name;
    html += "<title>" + html_escape(n == 0 ? name : name + " after " + last_when) + "</title>\n";
    html += "<style>\n";
    html += page_style();
    html += "</style>\n</head>\n<body>\n";
    html += "<h1>" + html_escape(name) + "</h1>\n";
    // Without a month the page is closed and returned here, since front() and back() below need at
    // least one.
    if (n == 0) {
        html += "<p>No month has been completed yet.</p>\n</body>\n</html>\n";
        return html;
    }
    html += "<p>" +
            html_escape(strf("%zu month%s kept, from %s to %s.", n, n == 1 ? "" : "s",
                             month_words(months.front().id).c_str(), last_when.c_str())) +
            "</p>\n";
    add_standings(html, months.back(), followed, last_when);
    add_charts(html, months, people);
    add_hall_of_fame(html, months, followed);
    add_duels(html, months);
    html += "</body>\n</html>\n";
    return html;
}

} // namespace letters
