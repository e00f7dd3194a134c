// Each verdict here is the verdict of the stage `turn` itself runs (the control file, the
// month guard, the ladies reader) or of the problem lists its checks print from (orders, names,
// reader problems), so a folder passes here exactly when `turn` would start its month on it.
// Only the wording is our own: file, line, the offending text and what is wrong.
#include "check/diagnostics.hpp"

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string_view>

#include "check/data_check.hpp"
#include "check/order_check.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "turn/console.hpp"
#include "turn/control.hpp"
#include "turn/run.hpp"
#include "week/orders.hpp"

namespace {

constexpr int first_year = 1600;
constexpr int last_year = 1650;

// Keeps what one of turn's stages says aside: its words are for a run of `turn`, ours follow.
class console_aside {
  public:
    console_aside() : out_(&console_out()), err_(&console_err()) { set_console(&kept_, &kept_); }
    ~console_aside() { set_console(out_, err_); }
    console_aside(const console_aside&) = delete;
    console_aside& operator=(const console_aside&) = delete;
    std::string text() const { return kept_.str(); }

  private:
    std::ostream* out_;
    std::ostream* err_;
    std::ostringstream kept_;
};

// Runs a stage of turn; true when it stopped the run. What it said goes into `said`.
template <typename Stage> bool stops(Stage stage, std::string& said) {
    console_aside aside;
    bool stopped = false;
    try {
        stage();
    } catch (const run_stop&) {
        stopped = true;
    }
    said = aside.text();
    return stopped;
}

// The stage's own words, on one line: used only should our wording find nothing to say.
diagnostic in_its_words(const std::string& file, const std::string& said) {
    std::string text;
    std::istringstream lines(said);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            if (!text.empty()) {
                text += "; ";
            }
            text += line;
        }
    }
    return {file, 0, text.empty() ? std::string("cannot be used") : text};
}

bool is_month(std::string_view name) {
    return std::find(month.begin(), month.end(), name) != month.end();
}

std::string month_list() {
    return join_words(month, " ");
}

bool count_usable(int count) {
    return count >= 0 && count <= max_entries;
}

bool counts_usable() {
    return count_usable(pcnum) && count_usable(npcnum) && count_usable(ladynum) &&
           count_usable(totnum);
}

// What get_control refused, in the words of the lines it read. The globals hold what
// read_control made of the file.
void explain_control(const std::vector<text_line>& lines, std::vector<diagnostic>& problems) {
    const auto word = [&lines](std::size_t n) { return first_word(lines[n].text); };
    const struct {
        const char* what;
        int value;
    } counts[] = {
        {"player characters", pcnum}, {"non-player characters", npcnum}, {"ladies", ladynum}};
    for (std::size_t n = 0; n < 3; ++n) {
        if (!count_usable(counts[n].value)) {
            problems.push_back({"CTRL.TQF", static_cast<int>(n) + 1,
                                strf("number of %s \"%s\" is outside 0..%d", counts[n].what,
                                     word(n).c_str(), max_entries)});
        }
    }
    if (count_usable(pcnum) && count_usable(npcnum) && !count_usable(totnum)) {
        problems.push_back({"CTRL.TQF", 0,
                            strf("%d player and %d non-player characters make %d; there can be "
                                 "at most %d characters",
                                 pcnum, npcnum, totnum, max_entries)});
    }

    if (lines.size() < 4) {
        const std::string has = lines.empty()       ? std::string("is empty")
                                : lines.size() == 1 ? std::string("has 1 line")
                                                    : strf("has %zu lines", lines.size());
        problems.push_back({"CTRL.TQF", 0,
                            strf("the file %s; line 4 must hold the month (%s) and line 5 the "
                                 "year (%d..%d)",
                                 has.c_str(), month_list().c_str(), first_year, last_year)});
        return;
    }
    if (!is_month(game_month)) {
        const std::string text = word(3);
        std::string message =
            text.empty()
                ? strf("line 4 holds no month; it must be one of %s", month_list().c_str())
                : strf("month \"%s\" is not one of %s", text.c_str(), month_list().c_str());
        if (is_month(ascii_upper(game_month))) {
            message += "; it is written " + ascii_upper(game_month);
        }
        problems.push_back({"CTRL.TQF", 4, message});
    }
    if (game_year >= first_year && game_year <= last_year) {
        return;
    }
    if (lines.size() < 5) {
        problems.push_back({"CTRL.TQF", 0,
                            strf("the file has 4 lines; line 5 must hold the year (%d..%d)",
                                 first_year, last_year)});
        return;
    }
    const std::string text = word(4);
    if (text.empty()) {
        problems.push_back(
            {"CTRL.TQF", 5,
             strf("line 5 holds no year; it must lie within %d..%d", first_year, last_year)});
    } else if (!scan_int(lines[4].text).ok) {
        problems.push_back({"CTRL.TQF", 5,
                            strf("year \"%s\" is not a number; it must lie within %d..%d",
                                 text.c_str(), first_year, last_year)});
    } else {
        problems.push_back(
            {"CTRL.TQF", 5,
             strf("year \"%s\" is outside %d..%d", text.c_str(), first_year, last_year)});
    }
}

// The archives whose existence makes check_not_processed stop, as it lists them.
void explain_processed(std::vector<diagnostic>& problems) {
    std::vector<std::string> existing;
    const std::string ladies_archive = strf("ladies.%s", game_month.c_str());
    if (file_exists(ladies_archive)) {
        existing.push_back(ladies_archive);
    }
    for (int k = 1; k <= totnum; ++k) {
        const std::string archive = strf("char%d.%s", k, game_month.c_str());
        if (file_exists(archive)) {
            existing.push_back(archive);
        }
    }
    if (existing.empty()) {
        return;
    }
    std::string message = strf("month %s has already been processed in this folder: %s",
                               game_month.c_str(), existing.front().c_str());
    if (existing.size() == 1) {
        message += " exists";
    } else {
        message += strf(" and %zu more of its archives exist", existing.size() - 1);
    }
    message += " (for a new month, change this line)";
    problems.push_back({"CTRL.TQF", 4, message});
}

// A word of the ladies file and the line it stands on.
struct placed_word {
    std::string text;
    int line;
};

std::vector<placed_word> placed_words(const std::vector<text_line>& lines) {
    std::vector<placed_word> words;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& text = lines[n].text;
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && is_space(text[at])) {
                ++at;
            }
            std::size_t end = at;
            while (end < text.size() && !is_space(text[end])) {
                ++end;
            }
            if (end > at) {
                words.push_back({text.substr(at, end - at), static_cast<int>(n) + 1});
            }
            at = end;
        }
    }
    return words;
}

// Where read_ladies stopped and why: it walks the records as read_ladies does and names the
// first value that the reader refused. Nothing when it finds no fault.
std::vector<diagnostic> explain_ladies(const std::vector<text_line>& lines) {
    const std::vector<placed_word> words = placed_words(lines);
    const int last_line = static_cast<int>(lines.size());
    const auto at_line = [](int line, std::string message) {
        return std::vector<diagnostic>{{"ladies.tqf", line, std::move(message)}};
    };
    const char* const value_names[4] = {"social level", "no-upkeep flag", "fourth value",
                                        "extra-SP flag"};
    std::size_t at = 0;
    int count = 0;
    while (count < ladynum) {
        if (at >= words.size() || words[at].text == "END") {
            break;
        }
        const placed_word& name = words[at++];
        if (name.text.size() > lady_name_limit) {
            return at_line(name.line, strf("lady's name \"%s\" is longer than %zu characters",
                                           name.text.c_str(), lady_name_limit));
        }
        for (const char* value_name : value_names) {
            if (at >= words.size()) {
                return at_line(last_line, strf("the file ends inside the record of %s: her %s "
                                               "and the values after it are missing",
                                               name.text.c_str(), value_name));
            }
            const placed_word& word = words[at++];
            const scanned_int number = scan_int(word.text);
            if (!number.ok || number.end != word.text.size() || !number.in_range) {
                return at_line(word.line, strf("%s's %s \"%s\" is not a whole number",
                                               name.text.c_str(), value_name, word.text.c_str()));
            }
            if (number.value < lady_value_low || number.value > lady_value_high) {
                return at_line(word.line,
                               strf("%s's %s %s is outside %d..%d", name.text.c_str(), value_name,
                                    word.text.c_str(), lady_value_low, lady_value_high));
            }
        }
        if (at >= words.size()) {
            return at_line(last_line, strf("the file ends before the lover of %s (NONE or a "
                                           "character's name)",
                                           name.text.c_str()));
        }
        const placed_word& suitor = words[at++];
        if (suitor.text.size() > suitor_limit) {
            return at_line(suitor.line, strf("%s's lover \"%s\" is longer than %zu characters",
                                             name.text.c_str(), suitor.text.c_str(), suitor_limit));
        }
        ++count;
    }
    if (count == ladynum) {
        return {};
    }
    const std::string named = strf("line 3 of CTRL.TQF names %d", ladynum);
    if (at < words.size()) {
        return at_line(words[at].line, strf("END after %d %s, but %s", count,
                                            count == 1 ? "lady" : "ladies", named.c_str()));
    }
    return at_line(last_line, strf("the file ends after %d %s, but %s", count,
                                   count == 1 ? "lady" : "ladies", named.c_str()));
}

// The problems of one character's file that was read, in the order of its lines.
void judge_character(int number, const std::vector<text_line>& lines,
                     std::vector<diagnostic>& problems) {
    const int i = number - 1;
    const std::string file = char_file_name(number);
    const std::vector<int> positions = value_line_positions(lines);
    const auto line_of = [&positions](int value) {
        const int at = positions[static_cast<std::size_t>(value)];
        return at < 0 ? 0 : at + 1;
    };
    std::vector<diagnostic> found;
    for (const read_problem& problem : char_problems[static_cast<std::size_t>(i)]) {
        found.push_back({file, problem.line, problem.what});
    }
    const char_rec& rec = charlist[static_cast<std::size_t>(i)];
    for (int w = 1; w <= 4; ++w) {
        const std::string& order = rec.week_act[static_cast<std::size_t>(w - 1)];
        const std::size_t actions = split_actions(order).size();
        for (const order_problem& problem : order_problems(order)) {
            std::string message = strf("week %d order \"%s\"", w, order.c_str());
            if (actions > 1 && !problem.quotes_argument) {
                message += strf(": action \"%s\"", problem.action.c_str());
            }
            found.push_back({file, line_of(2 + w), message + " " + problem.reason});
        }
    }
    for (const name_problem& problem : name_problems(i)) {
        // A value the file does not have is reported once, by the reader.
        if (positions[static_cast<std::size_t>(problem.value)] >= 0) {
            found.push_back({file, line_of(problem.value), problem.what});
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const diagnostic& a, const diagnostic& b) { return a.line < b.line; });
    problems.insert(problems.end(), found.begin(), found.end());
}

} // namespace

std::string diagnostic_text(const diagnostic& problem) {
    if (problem.line > 0) {
        return strf("%s:%d: %s", problem.file.c_str(), problem.line, problem.message.c_str());
    }
    return strf("%s: %s", problem.file.c_str(), problem.message.c_str());
}

folder_check check_folder(const std::vector<int>& only) {
    folder_check result;
    std::vector<diagnostic>& problems = result.problems;
    std::string said;

    if (stops(get_control, said)) {
        std::vector<text_line> lines;
        if (!read_text_lines("CTRL.TQF", lines)) {
            problems.push_back({"CTRL.TQF", 0, "not found; run turn-check in the game's folder"});
            result.cut_short = "nothing else can be checked without CTRL.TQF";
            return result;
        }
        const std::size_t before = problems.size();
        explain_control(lines, problems);
        if (problems.size() == before) {
            problems.push_back(in_its_words("CTRL.TQF", said));
        }
        if (!counts_usable()) {
            result.cut_short = "the other files can be checked once the counts of CTRL.TQF are "
                               "mended";
            return result;
        }
    }

    // The guard needs a month to name the archives by.
    if (is_month(game_month) && stops(check_not_processed, said)) {
        const std::size_t before = problems.size();
        explain_processed(problems);
        if (problems.size() == before) {
            problems.push_back(in_its_words("CTRL.TQF", said));
        }
    }

    int ladies_read = 0;
    if (stops([&ladies_read] { ladies_read = getladies(); }, said)) {
        problems.push_back({"ladies.tqf", 0, "not found"});
        result.cut_short = "the character files can be checked once ladies.tqf is mended";
        return result;
    }
    if (ladies_read != 0) {
        std::vector<text_line> lines;
        read_text_lines("ladies.tqf", lines);
        std::vector<diagnostic> located = explain_ladies(lines);
        if (located.empty()) {
            located.push_back(in_its_words("ladies.tqf", said));
        }
        problems.insert(problems.end(), located.begin(), located.end());
        result.cut_short = "the character files can be checked once ladies.tqf is mended";
        return result;
    }

    std::vector<bool> judged(static_cast<std::size_t>(totnum), only.empty());
    std::vector<int> named = only;
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    std::vector<int> strangers;
    for (int number : named) {
        if (number < 1 || number > totnum) {
            strangers.push_back(number);
        } else {
            judged[static_cast<std::size_t>(number - 1)] = true;
        }
    }

    // Every file is read, as chget reads them, before any is judged: orders name the others.
    std::vector<std::vector<text_line>> files(static_cast<std::size_t>(totnum));
    std::vector<bool> found(static_cast<std::size_t>(totnum), false);
    for (int k = 1; k <= totnum; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        charlist[index] = char_rec{};
        char_problems[index].clear();
        found[index] = static_cast<bool>(read_text_lines(char_file_name(k), files[index]));
        if (found[index]) {
            read_character(files[index], charlist[index], char_problems[index]);
        }
    }
    for (int k = 1; k <= totnum; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        if (!found[index]) {
            // turn stops on any missing file, so it is named whichever files were asked for.
            const std::string files_named = totnum == 1
                                                ? std::string("1 character, char1.tqf")
                                                : strf("%d characters, char1.tqf to %s", totnum,
                                                       char_file_name(totnum).c_str());
            problems.push_back({char_file_name(k), 0, "not found; CTRL.TQF names " + files_named});
        } else if (judged[index]) {
            judge_character(k, files[index], problems);
            result.checked.push_back(k);
        }
    }
    for (int number : strangers) {
        problems.push_back({char_file_name(number), 0,
                            strf("is no character of this game: CTRL.TQF names %d character%s",
                                 totnum, totnum == 1 ? "" : "s")});
    }
    return result;
}
