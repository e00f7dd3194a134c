#include "letters/page_drawing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "base/console.hpp"

namespace letters {

using namespace std::string_view_literals;

namespace {

// Well-separated hues that stay visible on white and apart for most colour-blind readers.
const std::vector<const char*> colours{"#0072B2", "#D55E00", "#009E73", "#CC79A7",
                                       "#56B4E9", "#E69F00", "#000000", "#6A3D9A"};
// One dash pattern and one marker per cycle of the colours.
const std::vector<const char*> dashes{"",     "7 3",         "2 2.5",   "9 3 2 3",
                                      "13 4", "4 2 1 2 1 2", "13 3 3 3"};
// Read with the same index as the dashes, so this list must be at least as long as that one.
const std::vector<marker> markers{marker::circle, marker::square, marker::triangle, marker::diamond,
                                  marker::cross,  marker::plus,   marker::ring};

// The chart's geometry in SVG units. A chart is drawn at most 1.33 times this size on a desktop
// (the style sheet caps it at 40em) and fills the screen's width on a phone: 12 units stay at
// least 9 px high on a 400 px wide screen less the page's margins.
constexpr double chart_width = 480;
// Used both to write the text and to estimate its width. The margins fit only while the two agree.
constexpr double font_size = 12;
constexpr double top = 10;
// The height between the highest and the lowest tick. Widths vary with the labels, but this stays
// fixed.
constexpr double plot_height = 220;
constexpr double y_title_x = 14; // the baseline of the rotated title of the value axis
// Kept free at the left edge for the rotated title; the value labels start after it.
constexpr double y_title_room = 22;
// Stands between the right end of a value label and the axis.
constexpr double tick_gap = 6;

// The parts joined, appended one by one (GCC warns falsely of `"text" + std::string(...)`).
template <class... Parts> std::string cat(const Parts&... parts) {
    // The fold over the comma appends from left to right. A part must convert to std::string_view,
    // so numbers have to be turned into text first.
    std::string joined;
    (joined.append(std::string_view(parts)), ...);
    return joined;
}

std::string coordinate(double value) {
    return std::string(coordinate_text(value).view());
}

// Ticks of 1, 2 or 5 times a power of ten, about five of them, covering lo..hi.
void axis_ticks(long long lo, long long hi, long long& first, long long& last, long long& step) {
    // A flat range, or a chart with no values at all, is widened by one on either side. Otherwise
    // the raw step would be 0 and its logarithm minus infinity.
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
    // Values are whole numbers, so the step is at least 1. A range of 0..1 gives a raw step of
    // 0.2, which rounds to 0 and would keep the tick loops from ever ending.
    step = std::max(1LL, static_cast<long long>(std::llround(chosen)));
    // Plain division rounds towards zero, while this rounds down: -17 by 5 gives -4, not -3.
    // Negating before and after turns it into rounding up, so a highest value of 17 gives a last
    // tick of 20.
    auto floor_div = [](long long a, long long b) { return a / b - ((a % b != 0) && (a < 0)); };
    first = floor_div(lo, step) * step;
    last = -floor_div(-hi, step) * step;
}

// A marker centred on x, y.
void append_marker(std::string& svg, marker mark, std::string_view x, std::string_view y, double cx,
                   double cy, const char* colour) {
    switch (mark) {
    case marker::circle:
        svg.append("<circle cx=\""sv)
            .append(x)
            .append("\" cy=\""sv)
            .append(y)
            .append("\" r=\"2.8\" fill=\""sv);
        break;
    case marker::ring:
        svg.append("<circle cx=\""sv)
            .append(x)
            .append("\" cy=\""sv)
            .append(y)
            .append("\" r=\"2.6\" fill=\"#ffffff\" stroke-width=\"1.5\" stroke=\""sv);
        break;
    case marker::square:
        svg.append("<rect x=\""sv)
            .append(coordinate_text(cx - 2.5))
            .append("\" y=\""sv)
            .append(coordinate_text(cy - 2.5))
            .append("\" width=\"5\" height=\"5\" fill=\""sv);
        break;
    case marker::triangle:
        svg.append("<path d=\"M"sv)
            .append(coordinate_text(cx))
            .append(","sv)
            .append(coordinate_text(cy - 3.4))
            .append("l3,5.2h-6z\" fill=\""sv);
        break;
    case marker::diamond:
        svg.append("<path d=\"M"sv)
            .append(coordinate_text(cx))
            .append(","sv)
            .append(coordinate_text(cy - 3.5))
            .append("l3.5,3.5l-3.5,3.5l-3.5,-3.5z\" fill=\""sv);
        break;
    case marker::cross:
        svg.append("<path d=\"M"sv)
            .append(coordinate_text(cx - 3))
            .append(","sv)
            .append(coordinate_text(cy - 3))
            .append("l6,6m0,-6l-6,6\" fill=\"none\" stroke-width=\"1.6\" stroke=\""sv);
        break;
    case marker::plus:
        svg.append("<path d=\"M"sv)
            .append(coordinate_text(cx - 3.5))
            .append(","sv)
            .append(y)
            .append("h7m-3.5,-3.5v7\" fill=\"none\" stroke-width=\"1.6\" stroke=\""sv);
        break;
    }
    svg.append(colour).append("\"/>\n"sv);
}

// Begins with a space, as callers put it directly after a tag name or an attribute. Without
// fill="none" SVG would fill the area a polyline encloses.
std::string stroke_style(const line_look& look) {
    std::string style = cat(" fill=\"none\" stroke=\"", look.colour,
                            "\" stroke-width=\"2\" stroke-linejoin=\"round\"");
    // An empty dash pattern means a solid line, so the attribute is left out.
    if (*look.dash != '\0') {
        style += cat(" stroke-dasharray=\"", look.dash, "\"");
    }
    return style;
}

// The text is escaped here. The extra attributes go into the tag as they stand, so they must
// already be valid markup and start with a space.
std::string text_at(double x, double y, const char* kind, const char* anchor,
                    const std::string& text, const std::string& extra = {}) {
    return cat("<text class=\"", kind, "\" x=\"", coordinate(x), "\" y=\"", coordinate(y),
               "\" text-anchor=\"", anchor, "\" font-size=\"", coordinate(font_size), "\"", extra,
               ">", html_escape(text), "</text>\n");
}

// The legend below a chart, in HTML so that it wraps to the screen: a sample of each line, its
// dash and its marker, and its label.
std::string legend(const std::string& id, const std::vector<series>& lines) {
    std::string html = cat("<ul class=\"legend\" id=\"", html_escape(id), "-legend\">\n");
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // The position in the list picks the look, just as in svg_chart, so the lines must reach
        // both in the same order.
        const line_look look = look_of(k);
        html += cat("<li><svg class=\"key\" xmlns=\"http://www.w3.org/2000/svg\" width=\"34\" "
                    "height=\"12\" viewBox=\"0 0 34 12\" aria-hidden=\"true\"><line x1=\"1\" "
                    "y1=\"6\" x2=\"33\" y2=\"6\"",
                    stroke_style(look), "/>");
        append_marker(html, look.mark, "17.0", "6.0", 17, 6, look.colour);
        // append_marker ends with a line end, and this takes off exactly that character. If it
        // stopped writing one, the closing bracket would be lost instead.
        html.pop_back(); // the marker's line end
        html += cat("</svg>", html_escape(lines[k].label), "</li>\n");
    }
    html += "</ul>\n";
    return html;
}

} // namespace

coordinate_text::coordinate_text(double value) {
    // Ten times the value, rounded to a whole number, is the digits. Rounding the product agrees
    // with rounding the exact value unless the product lies within a hair of a half, where the
    // product's own rounding error could decide; there, and for huge or odd values, the
    // standard library's exact conversion writes it.
    const double magnitude = std::fabs(value);
    if (magnitude < 1e8) {
        const double tenfold = magnitude * 10;
        // Its floor, as it is not negative; below 1e9, so it fits.
        auto tenths = static_cast<std::uint32_t>(static_cast<std::int64_t>(tenfold));
        const double fraction = tenfold - static_cast<double>(tenths);
        if (std::fabs(fraction - 0.5) > 1e-6) {
            tenths += fraction > 0.5 ? 1 : 0;
            char* out = digits_;
            if (std::signbit(value)) {
                *out++ = '-';
            }
            out = std::to_chars(out, digits_ + sizeof digits_, tenths / 10).ptr;
            *out++ = '.';
            *out++ = static_cast<char>('0' + tenths % 10);
            length_ = static_cast<std::size_t>(out - digits_);
            return;
        }
    }
    const auto written =
        std::to_chars(digits_, digits_ + sizeof digits_, value, std::chars_format::fixed, 1);
    if (written.ec == std::errc()) {
        length_ = static_cast<std::size_t>(written.ptr - digits_);
        return;
    }
    const int printed = std::snprintf(digits_, sizeof digits_, "%.1f", value);
    length_ = printed < 0 ? 0 : std::min(sizeof digits_ - 1, static_cast<std::size_t>(printed));
}

// Copies runs of ordinary text in one go and puts an entity between them. For a<b it appends "a"
// and "&lt;" at the second character, and "b" after the loop. Bytes outside the five cases, those
// of UTF-8 letters among them, pass through unchanged. Text that is already escaped would be
// escaped again.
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
    // The rest after the last entity, or the whole text when nothing needed escaping. When the
    // text ends in an entity, plain equals its size, which substr allows and answers with an empty
    // view.
    out.append(text.substr(plain));
}

std::string html_escape(const std::string& text) {
    std::string out;
    // Enough for text without entities; otherwise the string grows as needed.
    out.reserve(text.size());
    append_escaped(out, text);
    return out;
}

const std::vector<const char*>& line_colours() {
    return colours;
}

std::size_t distinct_looks() {
    return colours.size() * dashes.size();
}

line_look look_of(std::size_t index) {
    // The colour changes with each line, dash and marker only after a full round of colours. Index
    // 10 is in cycle 1 and takes the third colour, the "7 3" dash and the square.
    const std::size_t cycle = (index / colours.size()) % dashes.size();
    return {colours[index % colours.size()], dashes[cycle], markers[cycle]};
}

// An estimate from rough widths per character, since no font can be measured here. "-250" at size
// 12 counts 0.45 + 3 * 0.65 = 2.4 ems, or 28.8 units. It goes byte by byte, so a letter of two
// bytes in UTF-8 counts as two wide characters.
double text_width(std::string_view text, double size) {
    double ems = 0;
    for (const char c : text) {
        if (c >= 'a' && c <= 'z') {
            ems += 0.62;
        } else if (c >= '0' && c <= '9') {
            ems += 0.65;
        } else if (c == ' ') {
            ems += 0.35;
        } else if (c == '-' || c == '.' || c == ',' || c == '(' || c == ')') {
            ems += 0.45;
        } else {
            ems += 0.8; // capitals and anything else: three capitals of a month's name at most
        }
    }
    return ems * size;
}

// Returns the months to label in rising order, counted back from the last so that the newest is
// named. With 24 months on 400 units the spacing is about 17.4. If a label and its gap need 60,
// every fourth month is the first step that fits, and months 3, 7, 11, 15, 19 and 23 are drawn.
std::vector<std::size_t> labelled_months(std::size_t months, double plot_width,
                                         double label_width) {
    if (months == 0) {
        return {};
    }
    // A single month has no spacing, and the division below would be by zero.
    if (months == 1) {
        return {0};
    }
    // The room from one month to the next, and the steps that room allows.
    const double spacing = plot_width / static_cast<double>(months - 1);
    const double needed = label_width + label_gap;
    std::size_t every = months; // only the last month when no step fits
    // These steps divide 12, so in an unbroken run of months the same month names come back each
    // year. The loop further down goes on with whole years for the same effect.
    for (std::size_t k : {1, 2, 3, 4, 6}) {
        if (static_cast<double>(k) * spacing >= needed) {
            every = k;
            break;
        }
    }
    if (every == months) {
        for (std::size_t k = 12; k < months; k += 12) {
            if (static_cast<double>(k) * spacing >= needed) {
                every = k;
                break;
            }
        }
    }
    std::vector<std::size_t> drawn;
    // The index is unsigned, so the loop has to leave before a subtraction that would go below
    // zero. When no step fitted, every equals months and only the last month is taken.
    for (std::size_t m = months - 1;; m -= every) {
        drawn.push_back(m);
        if (m < every) {
            break;
        }
    }
    std::reverse(drawn.begin(), drawn.end());
    return drawn;
}

// The view points at a string literal and stays valid for the whole run. The class names must
// match those written into the page, such as n, chart, legend and key. In .scroll the two white
// covers lie above the two shadows and move with the table, while the shadows stay at the edges of
// the box: scrolled to an end, a cover hides the shadow there.
std::string_view page_style() {
    return "body { font-family: Georgia, \"Times New Roman\", serif; color: #111111; "
           "background: #ffffff; max-width: 62em; margin: 1em auto; padding: 0 1em; }\n"
           "h1 { font-size: 1.8em; margin-bottom: 0.2em; }\n"
           "h2 { margin-top: 1.6em; border-bottom: 1px solid #999999; }\n"
           // A shadow at an edge where more of the table lies beyond it.
           ".scroll { overflow-x: auto; max-width: 100%; "
           "background: linear-gradient(to right, #ffffff 30%, rgba(255, 255, 255, 0)), "
           "linear-gradient(to left, #ffffff 30%, rgba(255, 255, 255, 0)) 100% 0, "
           "radial-gradient(farthest-side at 0 50%, rgba(0, 0, 0, 0.25), rgba(0, 0, 0, 0)), "
           "radial-gradient(farthest-side at 100% 50%, rgba(0, 0, 0, 0.25), rgba(0, 0, 0, 0)) "
           "100% 0; background-repeat: no-repeat; "
           "background-size: 2.5em 100%, 2.5em 100%, 0.9em 100%, 0.9em 100%; "
           "background-attachment: local, local, scroll, scroll; }\n"
           "table { border-collapse: collapse; margin: 0.5em 0; }\n"
           "th, td { border: 1px solid #bbbbbb; padding: 0.15em 0.5em; text-align: left; }\n"
           "th { background: #eeeeee; }\n"
           "td.n { text-align: right; }\n"
           "svg.chart { display: block; width: 100%; max-width: 40em; height: auto; }\n"
           "ul.legend { list-style: none; margin: 0.4em 0 1em; padding: 0; display: flex; "
           "flex-wrap: wrap; gap: 0.2em 1.2em; max-width: 44em; font-size: 0.9em; }\n"
           "ul.legend li { white-space: nowrap; }\n"
           "svg.key { vertical-align: middle; margin-right: 0.35em; }\n"
           "@media (max-width: 40em) { body { margin: 0.5em auto; padding: 0 0.5em; } "
           "h1 { font-size: 1.5em; } table { font-size: 0.9em; } "
           "th, td { padding: 0.1em 0.3em; white-space: nowrap; } }\n"
           "@media print { body { color: #000000; background: #ffffff; max-width: none; "
           "margin: 0; padding: 0; font-size: 10pt; } "
           ".scroll { overflow: visible; background: none; } "
           "th { background: none; } th, td { border-color: #000000; } "
           "h2, h3 { page-break-after: avoid; } "
           "tr, svg.chart, ul.legend { page-break-inside: avoid; } }\n"sv;
}

namespace {

// Where a chart's parts stand: the value axis from `first` to `last` by `step`, the plot's box,
// and the place of each month and value in it.
struct chart_frame {
    long long first = 0;
    long long last = 0;
    long long step = 1;
    double month_width = 0; // of the widest month label
    double left = 0;
    double plot_width = 0;
    double bottom = top + plot_height;
    double height = top + plot_height + 50;
    std::size_t n = 0; // months

    double x_at(std::size_t m) const {
        return n <= 1 ? left + plot_width / 2
                      : left + plot_width * static_cast<double>(m) / static_cast<double>(n - 1);
    }
    double y_at(long long v) const {
        return bottom -
               plot_height * static_cast<double>(v - first) / static_cast<double>(last - first);
    }
};

chart_frame frame_of(const std::vector<std::string>& x_labels, const std::vector<series>& lines) {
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
    chart_frame f;
    axis_ticks(lo, hi, f.first, f.last, f.step);
    // The margins follow the widest value label and half the widest month label, which is
    // centred on its month and may stand at either end of the axis.
    double value_width = 0;
    for (long long v = f.first; v <= f.last; v += f.step) {
        value_width = std::max(value_width, text_width(std::to_string(v), font_size));
    }
    for (const std::string& label : x_labels) {
        f.month_width = std::max(f.month_width, text_width(label, font_size));
    }
    f.left = std::max(y_title_room + value_width + tick_gap, f.month_width / 2 + 2);
    const double right = f.month_width / 2 + 4;
    f.plot_width = chart_width - f.left - right;
    f.n = x_labels.size();
    return f;
}

// The grid, the value axis, a tick for every month and a label for a few of them, and the axes'
// titles.
void draw_axes(std::string& svg, const chart_frame& f, const std::vector<std::string>& x_labels,
               const std::string& y_label) {
    for (long long v = f.first; v <= f.last; v += f.step) {
        const std::string y = coordinate(f.y_at(v));
        svg += cat("<line x1=\"", coordinate(f.left), "\" y1=\"", y, "\" x2=\"",
                   coordinate(f.left + f.plot_width), "\" y2=\"", y,
                   "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n");
        svg += text_at(f.left - tick_gap, f.y_at(v) + 4, "tick", "end", std::to_string(v));
    }
    svg += cat("<path d=\"M", coordinate(f.left), ",", coordinate(top), "V", coordinate(f.bottom),
               "H", coordinate(f.left + f.plot_width),
               "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n");
    std::string month_ticks;
    const coordinate_text axis_y(f.bottom);
    for (std::size_t m = 0; m < f.n; ++m) {
        month_ticks += cat("M", coordinate_text(f.x_at(m)), ",", axis_y, "v4");
    }
    if (!month_ticks.empty()) {
        svg += cat("<path d=\"", month_ticks,
                   "\" fill=\"none\" stroke=\"#000000\" stroke-width=\"1\"/>\n");
    }
    for (const std::size_t m : labelled_months(f.n, f.plot_width, f.month_width)) {
        svg += text_at(f.x_at(m), f.bottom + 22, "month", "middle", x_labels[m]);
    }
    svg += text_at(f.left + f.plot_width / 2, f.bottom + 42, "axis", "middle",
                   "Month (after its turn)");
    const std::string middle = coordinate(top + plot_height / 2);
    svg += text_at(y_title_x, top + plot_height / 2, "axis", "middle", y_label,
                   cat(" transform=\"rotate(-90 ", coordinate(y_title_x), " ", middle, ")\""));
}

// One line per character; a month he was not in breaks his line. Markers stand on the line every
// few months, so that they stay apart, and on a month that stands alone.
void draw_lines(std::string& svg, const chart_frame& f, const std::vector<series>& lines) {
    const std::size_t n = f.n;
    std::vector<coordinate_text> xs;
    xs.reserve(n);
    for (std::size_t m = 0; m < n; ++m) {
        xs.emplace_back(f.x_at(m));
    }
    const double spacing = n <= 1 ? f.plot_width : f.plot_width / static_cast<double>(n - 1);
    const std::size_t mark_every =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(12.0 / spacing)));
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const series& s = lines[k];
        const line_look look = look_of(k);
        const std::string style = stroke_style(look);
        const std::size_t months = std::min(n, s.values->size());
        auto here = [&](std::size_t m) { return m < months && (*s.present)[m]; };
        std::string points;
        std::string marks;
        auto flush = [&]() {
            if (!points.empty()) {
                svg.append("<polyline")
                    .append(style)
                    .append(" points=\"")
                    .append(points)
                    .append("\"/>\n");
                points.clear();
            }
            svg += marks;
            marks.clear();
        };
        for (std::size_t m = 0; m < months; ++m) {
            if (!here(m)) {
                flush();
                continue;
            }
            const std::string_view x = xs[m];
            const double y_value = f.y_at((*s.values)[m]);
            const coordinate_text y(y_value);
            if (!points.empty()) {
                points += ' ';
            }
            points.append(x).append(","sv).append(y.view());
            const bool alone = !(m > 0 && here(m - 1)) && !here(m + 1);
            if (alone || (n - 1 - m) % mark_every == 0) {
                append_marker(marks, look.mark, x, y.view(), f.x_at(m), y_value, look.colour);
            }
        }
        flush();
    }
}

} // namespace

std::string svg_chart(const std::string& id, const std::string& title, const std::string& y_label,
                      const std::vector<std::string>& x_labels, const std::vector<series>& lines) {
    const chart_frame f = frame_of(x_labels, lines);
    std::string svg = strf("<svg id=\"%s\" class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" "
                           "width=\"%.0f\" height=\"%.0f\" viewBox=\"0 0 %.0f %.0f\" role=\"img\" "
                           "aria-label=\"",
                           id.c_str(), chart_width, f.height, chart_width, f.height);
    svg += cat(html_escape(title), "\">\n<title>", html_escape(title), "</title>\n");
    svg += strf("<rect x=\"0\" y=\"0\" width=\"%.0f\" height=\"%.0f\" fill=\"#ffffff\"/>\n",
                chart_width, f.height);
    draw_axes(svg, f, x_labels, y_label);
    draw_lines(svg, f, lines);
    svg += "</svg>\n";
    svg += legend(id, lines);
    return svg;
}

} // namespace letters
