#include "letters/page_summary.hpp"

#include <charconv>
#include <string_view>

#include "data/files.hpp"
#include "data/months.hpp"

namespace letters {

namespace {

// Raised whenever the summary's layout changes: a summary of another version is made again.
const std::string version_line = "campaign page summary 1";

const char* cause_word(logged_duel::cause why) {
    switch (why) {
    case logged_duel::cause::enemies:
        return "enemies";
    case logged_duel::cause::doorstep:
        return "doorstep";
    case logged_duel::cause::challenge:
        break;
    }
    return "challenge";
}

bool cause_of(std::string_view word, logged_duel::cause& why) {
    for (const logged_duel::cause c : {logged_duel::cause::challenge, logged_duel::cause::enemies,
                                       logged_duel::cause::doorstep}) {
        if (word == cause_word(c)) {
            why = c;
            return true;
        }
    }
    return false;
}

// A value from the game master's files on one line: its line ends and backslashes written as
// escapes, so that any text reads back as it was.
std::string escaped(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool unescaped(std::string_view text, std::string& value) {
    value.clear();
    value.reserve(text.size());
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] != '\\') {
            value += text[k];
            continue;
        }
        if (++k == text.size()) {
            return false;
        }
        switch (text[k]) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

// The words of a line split at single blanks.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (std::size_t blank = line.find(' '); blank != std::string_view::npos;
         blank = line.find(' ', start)) {
        words.push_back(line.substr(start, blank - start));
        start = blank + 1;
    }
    words.push_back(line.substr(start));
    return words;
}

bool whole_int(std::string_view text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// The summary's lines in order, each taken once.
class line_reader {
  public:
    explicit line_reader(const std::vector<text_line>& lines) : lines_(lines) {}

    bool done() const { return at_ == lines_.size(); }
    std::string_view next() const {
        return done() ? std::string_view() : std::string_view(lines_[at_].text);
    }
    bool starts(std::string_view key) const {
        const std::string_view line = next();
        return line.size() > key.size() && line.substr(0, key.size()) == key &&
               line[key.size()] == ' ';
    }
    void skip() { ++at_; }
    // The next line, "key value", its value read back.
    bool value(std::string_view key, std::string& out) {
        if (!starts(key) || !unescaped(next().substr(key.size() + 1), out)) {
            return false;
        }
        ++at_;
        return true;
    }

  private:
    const std::vector<text_line>& lines_;
    std::size_t at_ = 0;
};

bool read_character(line_reader& in, page_character& c) {
    const std::vector<std::string_view> words = words_of(in.next());
    if (words.size() != 5 || !whole_int(words[1], c.number) || !whole_int(words[2], c.sl) ||
        !whole_int(words[3], c.wealth) || (words[4] != "after" && words[4] != "before")) {
        return false;
    }
    c.after = words[4] == "after";
    in.skip();
    if (!in.value("name", c.name) || !in.value("player", c.player)) {
        return false;
    }
    return !c.after || (in.value("regt", c.regt) && in.value("rank", c.rank) &&
                        in.value("mistress", c.mistress));
}

bool read_duel(line_reader& in, page_duel& d) {
    const std::vector<std::string_view> words = words_of(in.next());
    if (words.size() != 3 || !whole_int(words[1], d.week) || !cause_of(words[2], d.why)) {
        return false;
    }
    in.skip();
    if (d.why == logged_duel::cause::doorstep && !in.value("lady", d.lady)) {
        return false;
    }
    if (!in.value("a", d.a) || !in.value("b", d.b)) {
        return false;
    }
    return !in.starts("winner") || in.value("winner", d.winner);
}

} // namespace

month_summary summarize(const kept_month& month) {
    return summarize(month, read_duels(month.log));
}

month_summary summarize(const kept_month& month, const std::vector<logged_duel>& duels) {
    month_summary summary;
    summary.id = month.id;
    for (const kept_character& c : month.characters) {
        if (!c.has_after && !c.has_before) {
            continue;
        }
        const char_rec& rec = c.has_after ? c.after : c.before;
        page_character drawn{c.number,    rec.name, rec.player, rec.sl, rec.wealth,
                             c.has_after, "",       "",         ""};
        if (c.has_after) {
            drawn.regt = rec.regt;
            drawn.rank = rec.rank;
            drawn.mistress = rec.mistress;
        }
        summary.characters.push_back(std::move(drawn));
    }
    for (const logged_duel& d : duels) {
        summary.duels.push_back({d.week, d.why,
                                 d.why == logged_duel::cause::doorstep ? d.lady : std::string(),
                                 d.a, d.b, d.winner()});
    }
    return summary;
}

std::string summary_path(const month_id& id) {
    return month_folder_name(id) + "/page.txt";
}

std::string summary_text(const month_summary& summary, const std::string& source) {
    std::string text = version_line + "\nmonth " + summary.id.id() + "\nsource " + source + "\n";
    for (const page_character& c : summary.characters) {
        text += "character " + std::to_string(c.number) + " " + std::to_string(c.sl) + " " +
                std::to_string(c.wealth) + (c.after ? " after\n" : " before\n");
        text += "name " + escaped(c.name) + "\nplayer " + escaped(c.player) + "\n";
        if (c.after) {
            text += "regt " + escaped(c.regt) + "\nrank " + escaped(c.rank) + "\nmistress " +
                    escaped(c.mistress) + "\n";
        }
    }
    for (const page_duel& d : summary.duels) {
        text += "duel " + std::to_string(d.week) + " " + cause_word(d.why) + "\n";
        if (d.why == logged_duel::cause::doorstep) {
            text += "lady " + escaped(d.lady) + "\n";
        }
        text += "a " + escaped(d.a) + "\nb " + escaped(d.b) + "\n";
        if (!d.winner.empty()) {
            text += "winner " + escaped(d.winner) + "\n";
        }
    }
    return text + "end " + fingerprint(text) + "\n";
}

bool read_summary(const std::string& text, const month_id& id, const std::string& source,
                  month_summary& summary, std::string& why) {
    summary = month_summary{};
    summary.id = id;
    std::vector<text_line> lines = split_lines(text);
    // Whole: the last line is the end line, ended, with the fingerprint of the lines before it
    // (their text with plain line feeds, whichever line ends the disk gave them).
    if (lines.empty() || !lines.back().has_end || lines.back().text.rfind("end ", 0) != 0) {
        why = "it is cut short";
        return false;
    }
    const std::string print = lines.back().text.substr(4);
    lines.pop_back();
    running_fingerprint before;
    for (const text_line& line : lines) {
        before.add(line.text);
        before.add("\n");
    }
    if (print != before.text()) {
        why = "it is not as it was made";
        return false;
    }
    line_reader in(lines);
    std::string value;
    if (in.next() != version_line) {
        why = "it is of another version";
        return false;
    }
    in.skip();
    if (!in.value("month", value) || value != id.id()) {
        why = "it is of another month";
        return false;
    }
    if (!in.value("source", value) || value != source) {
        why = "it is of another play of the month";
        return false;
    }
    while (in.starts("character")) {
        page_character c;
        if (!read_character(in, c)) {
            why = "it holds a character it cannot tell";
            return false;
        }
        summary.characters.push_back(std::move(c));
    }
    while (in.starts("duel")) {
        page_duel d;
        if (!read_duel(in, d)) {
            why = "it holds a duel it cannot tell";
            return false;
        }
        summary.duels.push_back(std::move(d));
    }
    if (!in.done()) {
        why = "it holds a line it cannot tell";
        return false;
    }
    return true;
}

} // namespace letters
