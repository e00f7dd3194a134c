// The page's drawing: month labels thinned so that they stay apart, a look of its own for every
// line (colours far apart, a dash and a marker per cycle) drawn alike in the chart and its
// legend, chart text that stays readable on a phone, tables that scroll in boxes of their own, and
// coordinates written as printf writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "letters/page.hpp"
#include "letters/page_drawing.hpp"
#include "support/fixture.hpp"

namespace {

using letters::labelled_months;
using letters::look_of;

// The result starts with `from` itself and stops just before `to`, so callers can go on to read
// attributes of the opening tag. Without `from` it is empty, and without `to` it runs to the end
// of the text.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) {
        return {};
    }
    // The search for the end begins at the match, so an earlier `</svg>` or `</ul>` belonging to
    // another chart or legend cannot close this piece.
    const std::size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Counts matches that do not overlap, since each search resumes after the whole of the last match.
// `what` must not be empty: the search would then find the same place for ever.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++found;
    }
    return found;
}

// The value of attribute `name` in the element that starts at `text`.
std::string attribute(const std::string& text, const std::string& name) {
    // Cut at the first `>`, so that an attribute the element lacks is not read from a later
    // element.
    const std::string element = text.substr(0, text.find('>'));
    // The leading space keeps `x` from matching the end of `cx`, and the `="` keeps `stroke` from
    // matching `stroke-dasharray`.
    const std::size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) {
        return {};
    }
    // The 3 skips the space before the name and the `="` after it: for `x` the value starts 4
    // characters on.
    const std::size_t start = at + name.size() + 3;
    return element.substr(start, element.find('"', start) - start);
}

// Each element `<tag` of `text`, from its start.
std::vector<std::string> elements(const std::string& text, const std::string& tag) {
    // Only opening tags are collected, up to and including their `>`. The space after the tag name
    // means that a tag without attributes is not found.
    std::vector<std::string> found;
    for (std::size_t at = text.find("<" + tag + " "); at != std::string::npos;
         at = text.find("<" + tag + " ", at + 1)) {
        found.push_back(text.substr(at, text.find('>', at) - at + 1));
    }
    return found;
}

// A page of `months` kept months from March 1633, with `men` characters whose values change, and
// a duel of the first two in each month.
std::string page_of(int months, int men) {
    const std::string duel = "--------======== NEW DUEL ========--------\n"
                             "--------======== WEEK #1 ========--------\n\n"
                             "MAN1         has a 50% chance to hit/parry\n"
                             "MAN2         has a 50% chance to hit/parry\n\n\n"
                             "MAN2         has yielded\n";
    std::vector<letters::kept_month> kept;
    month_key at;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns a string.
    EXPECT_TRUE(month_key::from_id("1633-MAR", at));
    for (int m = 0; m < months; ++m) {
        letters::kept_month month;
        month.id = at;
        for (int k = 0; k < men; ++k) {
            letters::kept_character c;
            c.number = k + 1;
            c.after = test::sample_character("MAN" + std::to_string(k + 1));
            // Levels stay between 3 and 22 and wrap round: the second man starts at 3 + 7 = 10,
            // and in the fourteenth month (7 + 13) % 20 = 0 puts him back at 3. The lines
            // therefore cross and jump.
            c.after.sl = 3 + (k * 7 + m) % 20;
            // Wealth falls by 40 a month and goes below zero, for the first man already in the
            // second month, so the wealth chart also has to draw negative values.
            c.after.wealth = 100 * k - 40 * m;
            c.has_after = true;
            month.characters.push_back(c);
        }
        month.log = duel;
        kept.push_back(month);
        at = at.next();
    }
    return letters::make_page(kept);
}

TEST(MonthLabels, AreThinnedToStayApartAndTheLastMonthIsAlwaysLabelled) {
    struct row {
        std::size_t months;
        double plot;
        double width;
        std::vector<std::size_t> drawn;
    };
    // The labels are counted back from the last month, which is why the first one drawn is often
    // not month 0. With 30 months on 370 the spacing is 370 / 29 = 12.8; four months make 51, too
    // few for the 72 needed, and six make 76.6, giving 29, 23, 17, 11 and 5.
    const std::vector<row> table = {
        {0, 370, 64, {}},
        {1, 370, 64, {0}},
        {3, 370, 64, {0, 1, 2}},
        {12, 370, 64, {2, 5, 8, 11}},                           // every third month
        {13, 370, 64, {0, 3, 6, 9, 12}},                        // two months are 61.7 < 72
        {30, 370, 64, {5, 11, 17, 23, 29}},                     // every six months
        {120, 370, 64, {23, 47, 71, 95, 119}},                  // every two years
        {600, 370, 64, {119, 239, 359, 479, 599}},              // every ten years
        {2, 50, 64, {1}},                                       // no room for two: the last
        {12, 1000, 64, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, // room for all
    };
    for (const row& r : table) {
        EXPECT_EQ(labelled_months(r.months, r.plot, r.width), r.drawn)
            << r.months << " months on " << r.plot;
    }
}

// Checks the rule itself over many lengths, where the table above fixes a few results: even steps
// ending at the last month, wide enough to keep labels apart, and no wider than the next smaller
// step forces them to be.
TEST(MonthLabels, NeverCloserThanTheirWidthAndNeverFewerThanTheRoomAllows) {
    for (const double plot : {120.0, 370.0, 800.0}) {
        for (std::size_t months = 1; months <= 600; ++months) {
            const double width = 64;
            const std::vector<std::size_t> drawn = labelled_months(months, plot, width);
            ASSERT_FALSE(drawn.empty()) << months;
            EXPECT_EQ(drawn.back(), months - 1) << months << " months on " << plot;
            // A lone label has no step to measure. Leaving here also keeps a single month from
            // reaching the division by `months - 1`, which would be zero.
            if (drawn.size() < 2) {
                continue;
            }
            const double spacing = plot / static_cast<double>(months - 1);
            const std::size_t every = drawn[1] - drawn[0];
            for (std::size_t k = 1; k < drawn.size(); ++k) {
                ASSERT_EQ(drawn[k] - drawn[k - 1], every) << months;
            }
            // If the first label stood a full step or more from month 0, one more label would have
            // fitted before it.
            EXPECT_LT(drawn.front(), every) << "as far back as the first month";
            EXPECT_GE(static_cast<double>(every) * spacing, width + letters::label_gap)
                << months << " months on " << plot;
            // The next smaller step would crowd them.
            const std::vector<std::size_t> steps = {1, 2, 3, 4, 6, 12};
            // Finds the step just below the one chosen. Up to a year it comes from the list, so 6
            // gives 4 and 12 gives 6; a step of 1 leaves 0, and there is nothing smaller to test.
            std::size_t smaller = 0;
            for (std::size_t s : steps) {
                smaller = s < every ? s : smaller;
            }
            // Beyond a year the steps go by whole years, so the one below 120 is 108. On 370 with
            // 600 months that is 108 * 0.618 = 66.7, under the 72 needed, while 120 gives 74.1.
            if (every > 12) {
                smaller = every - 12;
            }
            if (smaller != 0) {
                EXPECT_LT(static_cast<double>(smaller) * spacing, width + letters::label_gap)
                    << months << " months on " << plot << ": every " << every;
            }
        }
    }
}

TEST(MonthLabels, OnThePageStandApartByMoreThanTheirWidth) {
    for (const int months : {1, 2, 12, 13, 30, 61, 120}) {
        SCOPED_TRACE(months);
        const std::string page = page_of(months, 3);
        const std::string chart = between(page, "<svg id=\"sl-chart\"", "</svg>");
        std::vector<double> xs;
        std::string last;
        for (const std::string& text : elements(chart, "text")) {
            if (attribute(text, "class") == "month") {
                xs.push_back(std::stod(attribute(text, "x")));
                // The label's words follow its opening tag, so the tag is looked up again in the
                // chart. Labels at different x have different tags, so each finds its own. `last`
                // is overwritten each time and ends as the last label in the page's order.
                const std::size_t start = chart.find(text) + text.size();
                last = chart.substr(start, chart.find('<', start) - start);
            }
        }
        ASSERT_FALSE(xs.empty());
        month_key latest;
        ASSERT_TRUE(month_key::from_id("1633-MAR", latest));
        // Starts at 1 because March 1633 is itself the first month: 12 months end at February
        // 1634.
        for (int m = 1; m < months; ++m) {
            latest = latest.next();
        }
        EXPECT_EQ(last, latest.words()) << "the latest month is labelled";
        const double width = letters::text_width("MAR 1633", 12);
        for (std::size_t k = 1; k < xs.size(); ++k) {
            EXPECT_GE(xs[k] - xs[k - 1], width + letters::label_gap) << k;
        }
        if (months >= 12) {
            EXPECT_GE(xs.size(), 4u) << "a label a quarter at least, or one every two years";
            EXPECT_LE(xs.size(), 6u);
        }
    }
}

// A colour's place in the CIE L*a*b* space, and its luminance.
struct lab {
    // `luminance` is the linear Y from 0 to 1, kept beside the lightness `l` because the contrast
    // with white is worked out from it.
    double l, a, b, luminance;
};

// Takes a colour written `#rrggbb`; the channels are read at 1, 3 and 5, past the `#`. Each is
// turned from sRGB to linear light, then to XYZ, then to L*a*b*. White comes out at about l = 100,
// a = b = 0, with luminance 1.
lab lab_of(const std::string& hex) {
    auto channel = [&](int at) {
        const double c =
            std::stoi(hex.substr(static_cast<std::size_t>(at), 2), nullptr, 16) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double r = channel(1);
    const double g = channel(3);
    const double b = channel(5);
    // The divisors here and for z are the D65 white point, which makes white 1 on each axis; y
    // needs none, as its weights already add up to 1.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z)), y};
}

TEST(LinePalette, ColoursAreFarApartAndVisibleOnWhite) {
    const auto& colours = letters::line_colours();
    ASSERT_GE(colours.size(), 7u);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const lab p = lab_of(colours[i]);
        // The contrast ratio against white, whose luminance is 1: 1.05 is 1 + 0.05. A ratio of 2.2
        // allows a luminance of at most about 0.427.
        EXPECT_GE(1.05 / (p.luminance + 0.05), 2.2) << colours[i] << " is too pale on white";
        for (std::size_t j = i + 1; j < colours.size(); ++j) {
            const lab q = lab_of(colours[j]);
            // The straight-line distance in L*a*b*, where equal distances look roughly equally
            // different, which distances between raw RGB values do not.
            const double distance = std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
            EXPECT_GE(distance, 25.0) << colours[i] << " and " << colours[j] << " look alike";
        }
    }
}

TEST(LinePalette, EveryLineOfAFullGameHasALookOfItsOwn) {
    EXPECT_GE(letters::distinct_looks(), 50u) << "a game has up to 50 characters";
    // The counts sit on both sides of where the 8 colours start again: 8 lines use each colour
    // once, and the ninth has to differ by its dash and marker.
    for (const std::size_t lines : {1u, 8u, 9u, 16u, 30u, 50u}) {
        std::set<std::tuple<std::string, std::string, letters::marker>> seen;
        for (std::size_t i = 0; i < lines; ++i) {
            const letters::line_look a = look_of(i);
            seen.emplace(a.colour, a.dash, a.mark);
            for (std::size_t j = 0; j < i; ++j) {
                const letters::line_look b = look_of(j);
                if (std::string(a.colour) == b.colour) {
                    // Two lines of one colour differ in both their other cues.
                    EXPECT_NE(std::string(a.dash), b.dash) << i << " and " << j;
                    EXPECT_NE(a.mark, b.mark) << i << " and " << j;
                }
            }
        }
        // Equal looks fall together in the set, so a size below `lines` means that two lines share
        // colour, dash and marker.
        EXPECT_EQ(seen.size(), lines);
    }
}

TEST(LinePalette, TheLegendShowsEachLineAsTheChartDrawsIt) {
    // Twenty men make two full cycles of 8 colours and a third of 4, so each of the three marker
    // shapes is in use.
    const std::string page = page_of(4, 20);
    for (const char* id : {"sl-chart", "wealth-chart"}) {
        SCOPED_TRACE(id);
        const std::string chart = between(page, std::string("<svg id=\"") + id, "</svg>");
        const std::string legend =
            between(page, std::string("<ul class=\"legend\" id=\"") + id + "-legend\">", "</ul>");
        const std::vector<std::string> lines = elements(chart, "polyline");
        ASSERT_EQ(lines.size(), 20u);
        std::vector<std::string> samples;
        for (std::size_t at = legend.find("<li>"); at != std::string::npos;
             at = legend.find("<li>", at + 1)) {
            samples.push_back(legend.substr(at, legend.find("</li>", at) - at));
        }
        ASSERT_EQ(samples.size(), 20u);
        // Lines and legend entries are matched by position, so both must be written in the same
        // order, with look k given to the k-th of each.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const letters::line_look look = look_of(k);
            EXPECT_EQ(attribute(lines[k], "stroke"), look.colour) << k;
            EXPECT_EQ(attribute(lines[k], "stroke-dasharray"), look.dash) << k;
            // `at(0)` throws when an entry has no sample line, which fails the test instead of
            // reading past the end.
            const std::string sample = elements(samples[k], "line").at(0);
            EXPECT_EQ(attribute(sample, "stroke"), look.colour) << k;
            EXPECT_EQ(attribute(sample, "stroke-dasharray"), look.dash) << k;
            // The name must close the entry straight after its drawing. Matching the end also
            // tells Man1 from Man11.
            const std::string name = "</svg>Man" + std::to_string(k + 1);
            EXPECT_TRUE(samples[k].ends_with(name)) << samples[k];
        }
        // Each cycle of colours has markers of its own shape, in the chart and in the legend.
        for (const auto& [tag, cycle] : std::vector<std::pair<std::string, std::size_t>>{
                 {"<circle cx=", 0}, {"<rect x=", 1}, {"<path d=", 2}}) {
            // The third cycle has only 20 - 16 = 4 lines, the first two have 8 each.
            const std::size_t of_cycle = std::min<std::size_t>(8, 20 - 8 * cycle);
            EXPECT_GE(count(legend, tag), of_cycle) << tag;
        }
        EXPECT_EQ(count(chart, "<circle "), 8u * 4) << "a marker a month on the first 8 lines";
        EXPECT_EQ(count(chart, "<rect x=") - 1, 8u * 4) << "squares on the next, less the ground";
    }
}

TEST(ChartText, IsAtLeastNinePixelsHighOnAPhone) {
    // A 400 px screen less the page's narrow margins and a scroll bar's width.
    const double shown_width = 400 - 16 - 16;
    for (const int months : {1, 30}) {
        const std::string page = page_of(months, 50);
        for (const char* id : {"sl-chart", "wealth-chart"}) {
            const std::string chart = between(page, std::string("<svg id=\"") + id, "</svg>");
            const std::string box = attribute(chart, "viewBox");
            std::istringstream numbers(box);
            double x = 0;
            double y = 0;
            double width = 0;
            // A viewBox reads x, y, width, height; only the width is needed, as the chart is
            // scaled to the width of the screen.
            ASSERT_TRUE(numbers >> x >> y >> width) << box;
            const std::vector<std::string> texts = elements(chart, "text");
            ASSERT_GE(texts.size(), 5u);
            for (const std::string& text : texts) {
                const double size = std::stod(attribute(text, "font-size"));
                // Font sizes are in viewBox units and shrink with the chart. A size of 12 in a box
                // 440 wide would show at 12 * 368 / 440, about 10 pixels.
                EXPECT_GE(size * shown_width / width, 9.0) << text;
            }
        }
    }
}

TEST(PageLayout, HasAViewportScrollBoxesAndAPrintStyleAndNoScript) {
    const std::string page = page_of(3, 4);
    EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, "
                        "initial-scale=1\">"),
              std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    const std::size_t tables = count(page, "<table");
    EXPECT_EQ(tables, 5u) << "standings, hall of fame, three months of duels";
    // The count of boxes opened directly before a table must equal the count of tables, so one
    // table outside a box is enough to fail.
    EXPECT_EQ(count(page, "<div class=\"scroll\">\n<table"), tables) << "every table in a box";
    EXPECT_EQ(count(page, "</table>\n</div>\n"), tables);
    const std::string style = between(page, "<style>", "</style>");
    EXPECT_NE(style.find(".scroll { overflow-x: auto;"), std::string::npos);
    // Cut at the first line break, so the whole print style has to stand on one line for the two
    // checks below to find its rules.
    const std::string print = between(style, "@media print", "\n");
    EXPECT_NE(print.find(".scroll { overflow: visible;"), std::string::npos) << print;
    EXPECT_NE(print.find("color: #000000; background: #ffffff;"), std::string::npos) << print;
}

// A chart's coordinate is written exactly as printf's "%.1f" writes it: halves that a double
// holds exactly round to even, values a hair off a half round by their exact value.
TEST(ChartCoordinate, IsWrittenAsPrintfWritesOneDecimal) {
    const auto printed = [](double v) {
        char text[64];
        // At most 63 characters are kept. 1e300 has 301 digits before the point, so for it the
        // expected text is its first 63 characters, and `coordinate_text` has to give the same.
        std::snprintf(text, sizeof text, "%.1f", v);
        return std::string(text);
    };
    // 0.25 is held exactly and gives 0.2, and 0.75 gives 0.8, both to the even digit. 0.35 is held
    // slightly low and gives 0.3, 0.45 slightly high and gives 0.5. 9.96 carries into 10.0, and
    // -0.04 keeps its sign as -0.0.
    const double cases[] = {0.0,
                            -0.0,
                            0.04,
                            -0.04,
                            0.05,
                            0.25,
                            0.35,
                            0.45,
                            0.75,
                            1.25,
                            2.5,
                            -2.25,
                            9.95,
                            9.96,
                            99.95,
                            123.45,
                            230.0,
                            -7.75,
                            1e7,
                            1e8,
                            99999999.95,
                            123456789.25,
                            1e15,
                            1e300,
                            0.1 + 0.2,
                            0.15000000000000002,
                            0.14999999999999999,
                            5e-324};
    for (const double v : cases) {
        EXPECT_EQ(std::string(letters::coordinate_text(v).view()), printed(v)) << v;
    }
    for (const double v :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
          std::numeric_limits<double>::quiet_NaN()}) {
        // The texts are compared and not the numbers, so this works for NaN too, which is not
        // equal to itself.
        EXPECT_EQ(std::string(letters::coordinate_text(v).view()), printed(v)) << v;
    }
    // Values as the charts make them (a plot position and a value's share of its axis), and the
    // tenths and twentieths around every whole number of a chart's range.
    std::mt19937_64 draw(7);
    std::uniform_real_distribution<double> any(-1000, 1000);
    for (int k = 0; k < 200000; ++k) {
        // Even k draws at random; odd k runs from 230 down to 10 in steps of 220 / 996, as a
        // value's share of an axis does.
        const double v = k % 2 == 0 ? any(draw) : 230 - 220.0 * (k % 997) / 996.0;
        // ASSERT stops at the first mismatch, where EXPECT could report up to 200000 of them.
        ASSERT_EQ(std::string(letters::coordinate_text(v).view()), printed(v)) << v;
    }
    for (int k = -20000; k <= 20000; ++k) {
        const double v = k / 20.0;
        ASSERT_EQ(std::string(letters::coordinate_text(v).view()), printed(v)) << v;
        // Adding 0.05 often lands on a different double than dividing by 20. For k = 1 the sum is
        // 0.15000000000000002 and prints 0.2, while 3 / 20.0 above is just under 0.15 and prints
        // 0.1.
        const double w = k / 10.0 + 0.05;
        ASSERT_EQ(std::string(letters::coordinate_text(w).view()), printed(w)) << w;
    }
}

} // namespace
