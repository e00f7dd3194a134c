#include "letters/page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string_view>

#include "base/console.hpp"
#include "letters/cast_follow.hpp"
#include "letters/letter.hpp"

namespace letters {

using namespace std::string_view_literals;

namespace {

// Colours and dashes that tell up to 48 lines apart, also in print.
const std::vector<const char*> colours{"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                       "#9467bd", "#8c564b", "#e377c2", "#555555",
                                       "#a6a600", "#17becf", "#000000", "#aa5500"};
const std::vector<const char*> dashes{"", "6 3", "2 3", "9 3 2 3"};

struct series {
    std::string label;
    const std::vector<bool>* present;
    const std::vector<long long>* values;
};

std::string short_month(const month_id& id) {
    return id.mon + " " + std::to_string(id.year);
}

// A coordinate with one decimal, as printf's "%.1f" writes it.
std::string coordinate(double value) {
    char digits[64];
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    return written.ec == std::errc() ? std::string(digits, written.ptr) : strf("%.1f", value);
}

// Ticks of 1, 2 or 5 times a power of ten, about five of them, covering lo..hi.
void axis_ticks(long long lo, long long hi, long long& first, long long& last, long long& step) {
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    const double raw = static_cast<double>(hi - lo) / 5.0;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double chosen = magnitude;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        chosen = factor * magnitude;
        if (chosen >= raw) {
            break;
        }
    }
    step = std::max(1LL, static_cast<long long>(std::llround(chosen)));
    auto floor_div = [](long long a, long long b) { return a / b - ((a % b != 0) && (a < 0)); };
    first = floor_div(lo, step) * step;
    last = -floor_div(-hi, step) * step;
}

std::string svg_chart(const std::string& id, const std::string& title, const std::string& y_label,
                      const std::vector<std::string>& x_labels, const std::vector<series>& lines) {
    const double width = 800;
    const double left = 80;
    const double right = 24;
    const double top = 36;
    const double plot_height = 260;
    const double plot_width = width - left - right;
    const std::size_t columns = 4;
    const std::size_t rows = (lines.size() + columns - 1) / columns;
    const double legend_top = top + plot_height + 70;
    const double height = legend_top + static_cast<double>(rows) * 18 + 10;

    long long lo = 0;
    long long hi = 0;
    bool any = false;
    for (const series& s : lines) {
        for (std::size_t m = 0; m < s.values->size(); ++m) {
            if ((*s.present)[m]) {
                const long long v = (*s.values)[m];
                lo = any ? std::min(lo, v) : v;
                hi = any ? std::max(hi, v) : v;
                any = true;
            }
        }
    }
    long long first = 0;
    long long last = 0;
    long long step = 1;
    axis_ticks(lo, hi, first, last, step);
    const std::size_t n = x_labels.size();
    auto x_at = [&](std::size_t m) {
        return n <= 1 ? left + plot_width / 2
                      : left + plot_width * static_cast<double>(m) / static_cast<double>(n - 1);
    };
    auto y_at = [&](long long v) {
        return top + plot_height -
               plot_height * static_cast<double>(v - first) / static_cast<double>(last - first);
    };

    std::string svg = strf("<svg id=\"%s\" class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" "
                           "width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" "
                           "aria-label=\"",
                           id.c_str(), width, height, width, height);
    svg += html_escape(title) + "\">\n<title>" + html_escape(title) + "</title>\n";
    svg += strf("<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n", width,
                height);
    // Grid and the value axis.
    for (long long v = first; v <= last; v += step) {
        const std::string y = coordinate(y_at(v));
        svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + y + "\" x2=\"" +
               coordinate(left + plot_width) + "\" y2=\"" + y +
               "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
        svg += "<text x=\"" + coordinate(left - 8) + "\" y=\"" + coordinate(y_at(v) + 4) +
               "\" text-anchor=\"end\" font-size=\"12\">" + std::to_string(v) + "</text>\n";
    }
    svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top) + "\" x2=\"" +
           coordinate(left) + "\" y2=\"" + coordinate(top + plot_height) +
           "\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    svg += "<line x1=\"" + coordinate(left) + "\" y1=\"" + coordinate(top + plot_height) +
           "\" x2=\"" + coordinate(left + plot_width) + "\" y2=\"" + coordinate(top + plot_height) +
           "\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
    // Month labels, thinned out so that they never overlap.
    const std::size_t every = std::max<std::size_t>(1, (n + 11) / 12);
    for (std::size_t m = 0; m < n; ++m) {
        const std::string x = coordinate(x_at(m));
        svg += "<line x1=\"" + x + "\" y1=\"" + coordinate(top + plot_height) + "\" x2=\"" + x +
               "\" y2=\"" + coordinate(top + plot_height + 5) +
               "\" stroke=\"#000000\" stroke-width=\"1\"/>\n";
        if (m % every == 0 || m + 1 == n) {
            svg += "<text x=\"" + x + "\" y=\"" + coordinate(top + plot_height + 20) +
                   "\" text-anchor=\"middle\" font-size=\"11\">" + html_escape(x_labels[m]) +
                   "</text>\n";
        }
    }
    svg += "<text x=\"" + coordinate(left + plot_width / 2) + "\" y=\"" +
           coordinate(top + plot_height + 44) +
           "\" text-anchor=\"middle\" font-size=\"13\">Month (after its turn)</text>\n";
    svg += "<text x=\"18\" y=\"" + coordinate(top + plot_height / 2) +
           "\" text-anchor=\"middle\" font-size=\"13\" transform=\"rotate(-90 18 " +
           coordinate(top + plot_height / 2) + ")\">" + html_escape(y_label) + "</text>\n";
    svg += "<text x=\"" + coordinate(left) + "\" y=\"20\" font-size=\"15\">" + html_escape(title) +
           "</text>\n";
    // One line per character; a month he was not in breaks his line. The points are many: each
    // month's x is written once, and each text is appended piece by piece.
    std::vector<std::string> xs(n);
    for (std::size_t m = 0; m < n; ++m) {
        xs[m] = coordinate(x_at(m));
    }
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const series& s = lines[k];
        const char* colour = colours[k % colours.size()];
        const char* dash = dashes[(k / colours.size()) % dashes.size()];
        const std::string style =
            std::string(" fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2\"" +
            (*dash != '\0' ? std::string(" stroke-dasharray=\"") + dash + "\"" : std::string());
        std::string points;
        auto flush = [&]() {
            if (!points.empty()) {
                svg.append("<polyline")
                    .append(style)
                    .append(" points=\"")
                    .append(points)
                    .append("\"/>\n");
                points.clear();
            }
        };
        for (std::size_t m = 0; m < n && m < s.values->size(); ++m) {
            if (!(*s.present)[m]) {
                flush();
                continue;
            }
            const std::string& x = xs[m];
            const std::string y = coordinate(y_at((*s.values)[m]));
            if (!points.empty()) {
                points += ' ';
            }
            points.append(x).append(","sv).append(y);
            svg.append("<circle cx=\""sv)
                .append(x)
                .append("\" cy=\""sv)
                .append(y)
                .append("\" r=\"2.5\" fill=\""sv)
                .append(colour)
                .append("\"/>\n"sv);
        }
        flush();
        // Its legend entry.
        const double lx = left + static_cast<double>(k % columns) * (plot_width / columns);
        const double ly = legend_top + static_cast<double>(k / columns) * 18;
        svg += "<line x1=\"" + coordinate(lx) + "\" y1=\"" + coordinate(ly - 4) + "\" x2=\"" +
               coordinate(lx + 24) + "\" y2=\"" + coordinate(ly - 4) + "\"" + style + "/>\n";
        svg += "<text x=\"" + coordinate(lx + 30) + "\" y=\"" + coordinate(ly) +
               "\" font-size=\"12\">" + html_escape(s.label) + "</text>\n";
    }
    svg += "</svg>\n";
    return svg;
}

std::string cause_words(const page_duel& d) {
    switch (d.why) {
    case logged_duel::cause::enemies:
        return "enemies met";
    case logged_duel::cause::doorstep:
        return "on " + readable(d.lady) + "'s doorstep";
    case logged_duel::cause::challenge:
        break;
    }
    return "challenge";
}

struct honour {
    std::string name;
    std::string player;
    long long value = 0;
    std::string when;
};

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

} // namespace

void append_escaped(std::string& out, std::string_view text) {
    std::size_t plain = 0; // the start of the text not yet appended
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char* entity = nullptr;
        switch (text[k]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '"':
            entity = "&quot;";
            break;
        case '\'':
            entity = "&#39;";
            break;
        default:
            continue;
        }
        out.append(text.substr(plain, k - plain)).append(entity);
        plain = k + 1;
    }
    out.append(text.substr(plain));
}

std::string html_escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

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
    const std::vector<character_history>& people = followed.people;
    const std::string last_when = n == 0 ? std::string() : month_words(months.back().id);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    const std::string name = campaign_name.empty() ? "The campaign" : campaign_name;
    html += "<title>" + html_escape(n == 0 ? name : name + " after " + last_when) + "</title>\n";
    html += "<style>\n"
            "body { font-family: Georgia, \"Times New Roman\", serif; color: #111111; "
            "background: #ffffff; max-width: 62em; margin: 1em auto; padding: 0 1em; }\n"
            "h1 { font-size: 1.8em; margin-bottom: 0.2em; }\n"
            "h2 { margin-top: 1.6em; border-bottom: 1px solid #999999; }\n"
            "table { border-collapse: collapse; margin: 0.5em 0; }\n"
            "th, td { border: 1px solid #bbbbbb; padding: 0.15em 0.5em; text-align: left; }\n"
            "th { background: #eeeeee; }\n"
            "td.n { text-align: right; }\n"
            "svg.chart { max-width: 100%; height: auto; display: block; }\n"
            "@media print { body { max-width: none; margin: 0; } "
            "h2, h3 { page-break-after: avoid; } "
            "table, svg.chart { page-break-inside: avoid; } }\n"
            "</style>\n</head>\n<body>\n";
    html += "<h1>" + html_escape(name) + "</h1>\n";
    if (n == 0) {
        html += "<p>No month has been completed yet.</p>\n</body>\n</html>\n";
        return html;
    }
    html += "<p>" +
            html_escape(strf("%zu month%s kept, from %s to %s.", n, n == 1 ? "" : "s",
                             month_words(months.front().id).c_str(), last_when.c_str())) +
            "</p>\n";

    // Standings after the last month: by social level, then wealth. A character retired since
    // has left them; each row shows his number as orders write it now.
    const month_summary& latest = months.back();
    struct standing {
        const page_character* c;
        const character_history* h;
    };
    std::vector<standing> order;
    for (std::size_t k = 0; k < latest.characters.size(); ++k) {
        const page_character& c = latest.characters[k];
        const character_history& h = people[static_cast<std::size_t>(followed.last_rows[k])];
        if (c.after && !h.retired) {
            order.push_back({&c, &h});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const standing& x, const standing& y) {
        if (x.c->sl != y.c->sl) {
            return x.c->sl > y.c->sl;
        }
        return x.c->wealth > y.c->wealth;
    });
    html += "<h2>Standings after " + html_escape(last_when) + "</h2>\n";
    html += "<p>Orders name a character by his number: TDY6 toadies to number 6.</p>\n";
    html += "<table id=\"standings\">\n<thead><tr><th>Place</th><th>Number</th><th>Character</th>"
            "<th>Player</th><th>Regiment</th><th>Rank</th><th>SL</th><th>Wealth</th>"
            "<th>Mistress</th></tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < order.size(); ++k) {
        const page_character& r = *order[k].c;
        const character_history& h = *order[k].h;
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

    // The charts.
    std::vector<std::string> x_labels;
    for (const month_summary& m : months) {
        x_labels.push_back(short_month(m.id));
    }
    std::vector<series> sl_lines;
    std::vector<series> wealth_lines;
    for (const character_history& h : people) {
        sl_lines.push_back({readable(h.name), &h.present, &h.sl});
        wealth_lines.push_back({readable(h.name), &h.present, &h.wealth});
    }
    html += "<h2>Social level month by month</h2>\n";
    html += svg_chart("sl-chart", "Social level of every character", "Social level (SL)", x_labels,
                      sl_lines);
    html += "<h2>Wealth month by month</h2>\n";
    html +=
        svg_chart("wealth-chart", "Wealth of every character", "Wealth", x_labels, wealth_lines);

    // Hall of fame.
    std::vector<honour> highest;
    std::vector<honour> richest;
    for (const character_history& h : people) {
        const std::string player = h.non_player ? "non-player" : h.player;
        honour best_sl{h.name, player, 0, ""};
        honour best_wealth{h.name, player, 0, ""};
        bool seen = false;
        std::size_t sl_at = 0;
        std::size_t wealth_at = 0;
        for (std::size_t m = 0; m < n; ++m) {
            if (!h.present[m]) {
                continue;
            }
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
        if (seen) {
            best_sl.when = month_words(months[sl_at].id);
            best_wealth.when = month_words(months[wealth_at].id);
        }
        highest.push_back(best_sl);
        richest.push_back(best_wealth);
    }
    // Duels won, by the man who won them whatever his name then.
    std::map<std::string, honour> wins;
    std::vector<std::string> winners_in_order;
    for (std::size_t m = 0; m < n; ++m) {
        for (const page_duel& d : months[m].duels) {
            if (d.winner.empty()) {
                continue;
            }
            const auto known = followed.who[m].find(d.winner);
            const character_history* h =
                known == followed.who[m].end() ? nullptr : &people[known->second];
            const std::string key =
                h == nullptr ? "name " + d.winner : "man " + std::to_string(known->second);
            auto [at, fresh] = wins.try_emplace(key, honour{h == nullptr ? d.winner : h->name,
                                                            h == nullptr    ? ""
                                                            : h->non_player ? "non-player"
                                                                            : h->player,
                                                            0, ""});
            if (fresh) {
                winners_in_order.push_back(key);
            }
            ++at->second.value;
            at->second.when = "last in " + month_words(months[m].id);
        }
    }
    std::vector<honour> most_wins;
    for (const std::string& w : winners_in_order) {
        most_wins.push_back(wins[w]);
    }
    html += "<h2>Hall of fame</h2>\n<table id=\"hall-of-fame\">\n<thead><tr><th>Honour</th>"
            "<th>Place</th><th>Character</th><th>Player</th><th>Record</th><th>When</th></tr>"
            "</thead>\n<tbody>\n";
    html += honour_rows("Highest social level reached", highest);
    html += most_wins.empty() ? std::string("<tr><th scope=\"row\">Most duels won</th>"
                                            "<td colspan=\"5\">no duel fought yet</td></tr>\n")
                              : honour_rows("Most duels won", most_wins);
    html += honour_rows("Richest", richest);
    html += "</tbody>\n</table>\n";

    // The duels, the latest month first.
    html += "<h2>Duels month by month</h2>\n";
    for (std::size_t m = n; m-- > 0;) {
        const std::string when = month_words(months[m].id);
        html += "<h3>" + html_escape(when) + "</h3>\n";
        if (months[m].duels.empty()) {
            html += "<p>No duels.</p>\n";
            continue;
        }
        html += "<table class=\"duels\">\n<thead><tr><th>Week</th><th>Fighters</th><th>Why</th>"
                "<th>Winner</th></tr></thead>\n<tbody>\n";
        for (const page_duel& d : months[m].duels) {
            const std::string& w = d.winner;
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
    }
    html += "</body>\n</html>\n";
    return html;
}

} // namespace letters
