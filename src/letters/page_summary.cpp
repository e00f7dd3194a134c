#include "letters/page_summary.hpp"

#include <charconv>
#include <string_view>

#include "data/months.hpp"

namespace letters {

namespace {

// Raised whenever the summary's layout changes: a summary of another version is made again.
const std::string version_line = "campaign page summary 2";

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
    if (text.find('\\') == std::string_view::npos) {
        value.assign(text);
        return true;
    }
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

// The next word of a line, up to a single blank or the line's end.
std::string_view next_word(std::string_view& line) {
    const std::size_t blank = line.find(' ');
    const std::string_view word = line.substr(0, blank);
    line = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    return word;
}

// A whole number at the front of `line` (a minus sign and decimal digits, within int), up to a
// single blank (taken with it) or the line's end. Read by hand: the summaries hold thousands.
bool take_int(std::string_view& line, int& value) {
    std::size_t at = 0;
    const bool negative = !line.empty() && line[0] == '-';
    at += negative ? 1 : 0;
    const std::size_t first_digit = at;
    // The magnitude may reach 2^31 for a negative number alone (int's least value).
    const long long limit = 2147483648LL;
    long long magnitude = 0;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
        magnitude = magnitude * 10 + (line[at] - '0');
        if (magnitude > limit) {
            return false;
        }
        ++at;
    }
    if (at == first_digit || (!negative && magnitude == limit) ||
        (at < line.size() && line[at] != ' ')) {
        return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    line.remove_prefix(at + (at < line.size() ? 1 : 0));
    return true;
}

bool whole_int(std::string_view text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// The summary's lines in order, each taken once; the text is read in place, the lines ended by
// line feeds (a carriage return before one belongs to the line end: the values hold none).
class line_reader {
  public:
    explicit line_reader(std::string_view text)
        : rest_(text), plain_(text.find('\\') == std::string_view::npos) {
        advance();
    }

    bool done() const { return done_; }
    std::string_view next() const { return line_; }
    // The keys are literals, so that their length is known where they are compared.
    template <std::size_t N> bool starts(const char (&key)[N]) const {
        constexpr std::size_t size = N - 1;
        return !done_ && line_.size() > size && line_[size] == ' ' &&
               std::char_traits<char>::compare(line_.data(), key, size) == 0;
    }
    void skip() { advance(); }
    // The next line, "key value", its value read back.
    template <std::size_t N> bool value(const char (&key)[N], std::string& out) {
        if (!starts(key)) {
            return false;
        }
        if (plain_) {
            out.assign(line_.substr(N));
        } else if (!unescaped(line_.substr(N), out)) {
            return false;
        }
        advance();
        return true;
    }
    // The same, the value checked and not kept.
    template <std::size_t N> bool skip_value(const char (&key)[N]) {
        if (!starts(key)) {
            return false;
        }
        const std::string_view text = line_.substr(N);
        if (!plain_ && text.find('\\') != std::string_view::npos) {
            std::string ignored;
            if (!unescaped(text, ignored)) {
                return false;
            }
        }
        advance();
        return true;
    }

  private:
    void advance() {
        if (rest_.empty()) {
            done_ = true;
            line_ = {};
            return;
        }
        const std::size_t end = rest_.find('\n');
        line_ = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
        if (!line_.empty() && line_.back() == '\r') {
            line_.remove_suffix(1);
        }
    }

    std::string_view rest_;
    std::string_view line_;
    bool done_ = false;
    bool plain_; // the text holds no escape at all, so no value needs one undone
};

bool read_character(line_reader& in, page_character& c, bool standings) {
    std::string_view line = in.next();
    line.remove_prefix(std::string_view("character ").size()); // the caller saw the key
    if (!take_int(line, c.number) || !take_int(line, c.sl) || !take_int(line, c.wealth)) {
        return false;
    }
    const std::string_view when = next_word(line);
    if ((when != "after" && when != "before") || !line.empty()) {
        return false;
    }
    c.after = when == "after";
    in.skip();
    if (!in.value("name", c.name) || !in.value("player", c.player)) {
        return false;
    }
    if (!c.after) {
        return true;
    }
    if (!standings) {
        return in.skip_value("regt") && in.skip_value("rank") && in.skip_value("mistress");
    }
    return in.value("regt", c.regt) && in.value("rank", c.rank) && in.value("mistress", c.mistress);
}

bool read_duel(line_reader& in, page_duel& d) {
    std::string_view line = in.next();
    line.remove_prefix(std::string_view("duel ").size()); // the caller saw the key
    if (!take_int(line, d.week) || !cause_of(next_word(line), d.why) || !line.empty()) {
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

// The text's end line, whole, and the lines before it (`body`); false when it has none.
bool end_line_of(std::string_view text, std::string_view& body, std::string_view& print) {
    if (text.empty() || text.back() != '\n') {
        return false;
    }
    const std::size_t start = text.find_last_of('\n', text.size() - 2);
    const std::size_t at = start == std::string_view::npos ? 0 : start + 1;
    std::string_view end_line = text.substr(at, text.size() - 1 - at);
    if (!end_line.empty() && end_line.back() == '\r') {
        end_line.remove_suffix(1);
    }
    if (end_line.substr(0, 4) != "end ") {
        return false;
    }
    body = text.substr(0, at);
    print = end_line.substr(4);
    return true;
}

// The fingerprint of the lines with plain line feeds, whichever line ends the disk gave them.
std::string body_print(std::string_view body) {
    running_fingerprint print;
    for (line_reader in(body); !in.done(); in.skip()) {
        print.add(in.next());
        print.add("\n");
    }
    return print.text();
}

// What read_summary reads once the text is known to be whole.
bool read_whole_summary(std::string_view body, const month_id& id, const std::string& source,
                        month_summary& summary, std::string& why, bool standings = true);

} // namespace

bool read_summary(const std::string& text, const month_id& id, const std::string& source,
                  month_summary& summary, std::string& why) {
    summary = month_summary{};
    summary.id = id;
    std::string_view body;
    std::string_view print;
    if (!end_line_of(text, body, print) ||
        print !=
            (body.find('\r') == std::string_view::npos ? fingerprint(body) : body_print(body))) {
        why = "it is cut short or not as it was made";
        return false;
    }
    return read_whole_summary(body, id, source, summary, why);
}

std::vector<bool> read_summaries(const std::vector<std::string>& texts,
                                 const std::vector<month_id>& ids,
                                 const std::vector<std::string>& sources,
                                 std::vector<month_summary>& summaries,
                                 std::vector<std::string>& whys, std::size_t standings_from) {
    const std::size_t n = texts.size();
    summaries.assign(n, month_summary{});
    whys.assign(n, std::string());
    std::vector<bool> read(n, false);
    std::vector<std::string_view> bodies(n);
    std::vector<std::string_view> prints(n);
    std::vector<bool> ended(n, false);
    // The summaries' fingerprints taken side by side; a body with CR LF line ends on its own.
    std::vector<std::string_view> plain;
    std::vector<std::size_t> plain_of;
    for (std::size_t k = 0; k < n; ++k) {
        summaries[k].id = ids[k];
        ended[k] = end_line_of(texts[k], bodies[k], prints[k]);
        if (ended[k] && bodies[k].find('\r') == std::string_view::npos) {
            plain.push_back(bodies[k]);
            plain_of.push_back(k);
        }
    }
    const std::vector<std::string> plain_prints = fingerprints(plain);
    std::vector<std::string> made(n);
    for (std::size_t j = 0; j < plain_of.size(); ++j) {
        made[plain_of[j]] = plain_prints[j];
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (ended[k] && made[k].empty()) {
            made[k] = body_print(bodies[k]);
        }
        if (!ended[k] || prints[k] != made[k]) {
            whys[k] = "it is cut short or not as it was made";
            continue;
        }
        read[k] = read_whole_summary(bodies[k], ids[k], sources[k], summaries[k], whys[k],
                                     k >= standings_from);
    }
    return read;
}

month_summary summarize(const kept_month& month) {
    return summarize(month, read_duels(month.log));
}

month_summary summarize(const kept_month& month, const std::vector<logged_duel>& duels) {
    month_summary summary;
    summary.id = month.id;
    summary.players = month.players;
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
    std::string text = version_line + "\nmonth " + summary.id.id() + "\nsource " + source +
                       "\nplayers " + std::to_string(summary.players) + "\n";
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

namespace {

bool read_whole_summary(std::string_view body, const month_id& id, const std::string& source,
                        month_summary& summary, std::string& why, bool standings) {
    line_reader in(body);
    std::string value;
    if (in.done() || in.next() != version_line) {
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
    if (!in.value("players", value) || !whole_int(value, summary.players) || summary.players < -1) {
        why = "it tells no count of players";
        return false;
    }
    if (summary.players > 0) {
        summary.characters.reserve(static_cast<std::size_t>(summary.players));
    }
    while (in.starts("character")) {
        page_character& c = summary.characters.emplace_back();
        if (!read_character(in, c, standings)) {
            summary.characters.pop_back();
            why = "it holds a character it cannot tell";
            return false;
        }
    }
    while (in.starts("duel")) {
        if (!read_duel(in, summary.duels.emplace_back())) {
            summary.duels.pop_back();
            why = "it holds a duel it cannot tell";
            return false;
        }
    }
    if (!in.done()) {
        why = "it holds a line it cannot tell";
        return false;
    }
    return true;
}

} // namespace

} // namespace letters
