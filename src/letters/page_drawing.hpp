// How the campaign page looks: its style sheet (narrow screens and print included), the boxes its
// tables scroll in, and the SVG charts with their legends. Drawn for a phone as well as a
// desktop: one chart geometry whose text stays readable when it is scaled down to a 400 px wide
// screen, month labels thinned out so that they never overlap, and a look per line (colour,
// dash, marker) that tells up to 56 lines apart (a game has 50 characters at most), in colour and
// in black and white.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace letters {

// One line of a chart: its legend text and its value in each month it is present.
struct series {
    std::string label;
    const std::vector<bool>* present;
    const std::vector<long long>* values;
};

enum class marker { circle, square, triangle, diamond, cross, plus, ring };

// The look of a chart's line. `dash` is an SVG stroke-dasharray, empty for a solid line.
struct line_look {
    const char* colour;
    const char* dash;
    marker mark;
};

// The colours that lines cycle through; each cycle of them has a dash pattern and a marker of
// its own.
const std::vector<const char*>& line_colours();
// How many lines have looks of their own; later lines repeat the first looks.
std::size_t distinct_looks();
// The look of the line at `index` (0 first).
line_look look_of(std::size_t index);

// The width of `text` in a chart at `font_size`: for the months and numbers of the axes, as the
// common serif fonts draw them or wider.
double text_width(std::string_view text, double font_size);
// The months of `months`, oldest first, that get a label on an axis `plot_width` long whose
// labels are at most `label_width` wide: every k-th month counted back from the last, k the
// smallest of 1, 2, 3, 4, 6, 12 or a multiple of 12 that keeps the labels apart.
std::vector<std::size_t> labelled_months(std::size_t months, double plot_width, double label_width);
// The least room between two labels' texts.
inline constexpr double label_gap = 8;

// A chart coordinate with one decimal, exactly as printf's "%.1f" writes it, held without a
// heap allocation: the charts write thousands of them.
class coordinate_text {
  public:
    explicit coordinate_text(double value);
    std::string_view view() const { return {digits_, length_}; }
    operator std::string_view() const { return view(); }

  private:
    char digits_[64];
    std::size_t length_ = 0;
};

// Text from the game master's files made safe inside HTML.
std::string html_escape(const std::string& text);
// The same, appended to `out`.
void append_escaped(std::string& out, std::string_view text);

// The page's style sheet, between <style> and </style>.
std::string_view page_style();
// What a table is put between so that it scrolls inside its own box on a narrow screen.
inline constexpr std::string_view table_box_start = "<div class=\"scroll\">\n";
inline constexpr std::string_view table_box_end = "</div>\n";

// An SVG chart of `lines` over the months `x_labels`, followed by its legend.
std::string svg_chart(const std::string& id, const std::string& title, const std::string& y_label,
                      const std::vector<std::string>& x_labels, const std::vector<series>& lines);

} // namespace letters
