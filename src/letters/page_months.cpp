#include "letters/page_months.hpp"

#include <algorithm>

#include "data/months.hpp"
#include "letters/summary_lines.hpp"

namespace letters {

const char* const page_months_file = "history/page-months.txt";

namespace {

using namespace lines;

// Raised whenever the layout changes: a file of another version gives no month.
const std::string version_line = "campaign page months 1";

// One block's lines, up to its end line (`body`), and the fingerprint that line tells.
struct block {
    std::string_view body;
    std::string_view print;
    std::size_t end = 0; // where the block's end line ends in the text
};

// The blocks from the text's start on, at most `most`, as far as each ends in an end line of
// its own with its line feed. An end line is found without reading the lines before it: no value
// holds a line feed, so "\nend " begins one.
std::vector<block> blocks_of(std::string_view text, std::size_t most) {
    std::vector<block> found;
    std::size_t at = text.find('\n');
    std::string_view first = text.substr(0, at);
    if (!first.empty() && first.back() == '\r') {
        first.remove_suffix(1);
    }
    if (at == std::string_view::npos || first != version_line) {
        return found;
    }
    ++at;
    while (found.size() < most && text.substr(at).starts_with("month ")) {
        const std::size_t end_line = text.find("\nend ", at);
        const std::size_t line_end =
            end_line == std::string_view::npos ? end_line : text.find('\n', end_line + 1);
        if (line_end == std::string_view::npos) {
            break; // cut short, perhaps in its end line's line end: a block after it would join it
        }
        block b;
        b.body = text.substr(at, end_line + 1 - at);
        b.print = text.substr(end_line + 5, line_end - end_line - 5);
        if (!b.print.empty() && b.print.back() == '\r') {
            b.print.remove_suffix(1);
        }
        b.end = line_end + 1;
        found.push_back(b);
        at = b.end;
    }
    return found;
}

// Whether every block is as its end line tells, from the first on: the count of those that are.
std::size_t proven(const std::vector<block>& blocks) {
    std::vector<std::string_view> plain;
    for (const block& b : blocks) {
        if (b.body.find('\r') != std::string_view::npos) {
            break; // proven alone, below
        }
        plain.push_back(b.body);
    }
    const std::vector<std::string> prints = fingerprints(plain);
    std::size_t k = 0;
    while (k < blocks.size() &&
           blocks[k].print == (k < prints.size() ? prints[k] : body_print(blocks[k].body))) {
        ++k;
    }
    return k;
}

// A block read as month `id` of play `source`; `before`, the month before it (null for the
// first), gives the rows written without their names.
bool read_block(std::string_view body, const month_id& id, const std::string& source,
                const month_summary* before, month_summary& month) {
    line_reader in(body);
    std::string_view line = in.next();
    line.remove_prefix(std::string_view("month ").size()); // blocks_of saw the key
    int rows = 0;
    int duels = 0;
    if (next_word(line) != id.id() || next_word(line) != source || !take_int(line, month.players) ||
        month.players < -1 || !take_int(line, rows) || !take_int(line, duels) || rows < 0 ||
        duels < 0 || !line.empty()) {
        return false;
    }
    // The counts are those of the lines that follow, proven with them; a block the size of the
    // text holds no more.
    if (static_cast<std::size_t>(rows) + static_cast<std::size_t>(duels) > body.size()) {
        return false;
    }
    month.characters.reserve(static_cast<std::size_t>(rows));
    month.duels.reserve(static_cast<std::size_t>(duels));
    in.skip();
    month.id = id;
    while (in.starts("character") || in.starts("same")) {
        const bool same = in.starts("same");
        const std::size_t row = month.characters.size();
        page_character& c = month.characters.emplace_back();
        line = in.next();
        line.remove_prefix(same ? std::string_view("same ").size()
                                : std::string_view("character ").size());
        if (!row_numbers(line, c)) {
            return false;
        }
        in.skip();
        if (!same) {
            if (!in.value("name", c.name) || !in.value("player", c.player)) {
                return false;
            }
        } else if (before != nullptr && row < before->characters.size()) {
            c.name = before->characters[row].name;
            c.player = before->characters[row].player;
        } else {
            return false;
        }
    }
    while (in.starts("duel")) {
        if (!read_duel(in, month.duels.emplace_back())) {
            return false;
        }
    }
    return in.done() && month.characters.size() == static_cast<std::size_t>(rows) &&
           month.duels.size() == static_cast<std::size_t>(duels);
}

// A month's block, without its end line.
std::string block_body(const month_summary& month, const std::string& source,
                       const month_summary* before) {
    std::string text =
        "month " + month.id.id() + " " + source + " " + std::to_string(month.players) + " " +
        std::to_string(month.characters.size()) + " " + std::to_string(month.duels.size()) + "\n";
    text.reserve(text.size() + 24 * month.characters.size() + 96 * month.duels.size());
    for (std::size_t row = 0; row < month.characters.size(); ++row) {
        const page_character& c = month.characters[row];
        const bool same = before != nullptr && row < before->characters.size() &&
                          before->characters[row].name == c.name &&
                          before->characters[row].player == c.player;
        append_row(text, same ? "same " : "character ", c);
        if (!same) {
            text += "name " + escaped(c.name) + "\nplayer " + escaped(c.player) + "\n";
        }
    }
    for (const page_duel& d : month.duels) {
        append_duel(text, d);
    }
    return text;
}

} // namespace

page_months read_page_months(std::string_view text, const std::vector<month_id>& ids,
                             const std::vector<std::string>& sources, std::size_t most) {
    page_months got;
    most = std::min({most, ids.size(), sources.size()});
    const std::vector<block> blocks = blocks_of(text, most);
    const std::size_t whole = proven(blocks);
    got.months.reserve(whole);
    for (std::size_t k = 0; k < whole; ++k) {
        month_summary month;
        if (!read_block(blocks[k].body, ids[k], sources[k], k == 0 ? nullptr : &got.months.back(),
                        month)) {
            break;
        }
        got.months.push_back(std::move(month));
        got.kept_bytes = blocks[k].end;
    }
    return got;
}

std::string page_months_text(std::string_view old, std::size_t kept_months, std::size_t kept_bytes,
                             const std::vector<month_summary>& months,
                             const std::vector<std::string>& sources) {
    const std::size_t from = kept_bytes == 0 ? 0 : std::min(kept_months, months.size());
    std::vector<std::string> bodies;
    for (std::size_t k = from; k < months.size() && k < sources.size(); ++k) {
        bodies.push_back(block_body(months[k], sources[k], k == 0 ? nullptr : &months[k - 1]));
    }
    const std::vector<std::string> prints =
        fingerprints(std::vector<std::string_view>(bodies.begin(), bodies.end()));
    std::string text = from == 0 ? version_line + "\n"
                                 : std::string(old.substr(0, std::min(kept_bytes, old.size())));
    std::size_t size = text.size();
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        size += bodies[k].size() + std::string_view("end \n").size() + prints[k].size();
    }
    text.reserve(size);
    for (std::size_t k = 0; k < bodies.size(); ++k) {
        text += bodies[k];
        text += "end ";
        text += prints[k];
        text += '\n';
    }
    return text;
}

} // namespace letters
