#include "settings/settings.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "settings/stand_ins.hpp"

// The parser is used header only and without exceptions: a malformed file is an answer, not a
// throw, and no program needs the library's shared object (the Windows build needs no DLL).
#define TOML_HEADER_ONLY 1
// Must be set before the toml++ header is included. With exceptions off, toml::parse returns a
// result that parse_settings tests; with them on it would throw instead.
#define TOML_EXCEPTIONS 0
#define TOML_ENABLE_FORMATTERS 0
#define TOML_ENABLE_WINDOWS_COMPAT 0
#if __has_include(<toml++/toml.hpp>)
#include <toml++/toml.hpp>
#else
#include <toml++/toml.h>
#endif

namespace settings {

const char* const file_name = "campaign.toml";

namespace {

// The parser counts lines in an unsigned type, so a value past INT_MAX is held at INT_MAX rather
// than cast to something negative. A result of 0 means that the parser gave no position.
int line_of(const toml::source_region& where) {
    return where.begin.line > static_cast<toml::source_index>(INT_MAX)
               ? INT_MAX
               : static_cast<int>(where.begin.line);
}

// The words complete a message that ends in "it is ..." or "one item is ...", so each case has to
// read as a noun phrase.
const char* type_words(toml::node_type type) {
    switch (type) {
    case toml::node_type::string:
        return "text";
    case toml::node_type::integer:
        return "a whole number";
    case toml::node_type::floating_point:
        return "a number";
    case toml::node_type::boolean:
        return "true or false";
    case toml::node_type::date:
    case toml::node_type::time:
    case toml::node_type::date_time:
        return "a date or time";
    case toml::node_type::array:
        return "a list";
    case toml::node_type::table:
        return "a table";
    default:
        return "no value";
    }
}

// The first control character of the text (C0, DEL or C1) other than those allowed, as
// "U+0007"; empty when there is none.
std::string control_character(std::string_view text, std::string_view allowed) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // Both callers pass an empty list of allowed characters, so even a tab is refused. The
        // byte is made unsigned first, since a plain char may be negative and would then count as
        // below 0x20.
        if ((byte < 0x20 || byte == 0x7f) && allowed.find(text[i]) == std::string_view::npos) {
            return strf("U+%04X", static_cast<unsigned>(byte));
        }
        // C1 controls are U+0080 to U+009F: 0xC2 followed by 0x80 to 0x9F.
        if (byte == 0xc2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9f) {
                // For these two-byte characters the second byte equals the code point: C2 85 is
                // U+0085.
                return strf("U+%04X", static_cast<unsigned>(next));
            }
        }
    }
    return {};
}

// The parser's sentence, to follow a colon.
std::string lower_first(std::string_view text) {
    std::string lowered(text);
    // Touches ASCII capitals only, so a first byte that belongs to a longer UTF-8 character stays
    // whole.
    if (!lowered.empty() && lowered[0] >= 'A' && lowered[0] <= 'Z') {
        lowered[0] = static_cast<char>(lowered[0] - 'A' + 'a');
    }
    return lowered;
}

// True for empty text as well, which address_value relies on to drop empty lines at either end.
bool blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// One key: where it lives and what it may hold.
struct key_rule {
    // The table and the key together identify a rule, since "name" occurs under both [campaign]
    // and [game_master].
    const char* table;
    const char* key;
    // Quoted in the messages of read_key, so it should be a line that the file would accept.
    const char* example;
    bool lines; // an address: may take several lines
    // The field of campaign_settings that read_key fills for this key.
    std::string campaign_settings::*value;
};

// A further text key in [campaign] or [game_master] needs only a row here: read_table looks it up
// and known_keys names it in messages. A further table must also be let through in parse_settings
// and named in known_tables.
const key_rule rules[] = {
    {"campaign", "name", "name = \"The Siege of the Citadel\"", false,
     &campaign_settings::campaign_name},
    {"game_master", "name", "name = \"Jean Martin\"", false, &campaign_settings::master_name},
    {"game_master", "address", "address = \"jean.martin@example.org\"", true,
     &campaign_settings::master_address},
};

std::string known_keys(const std::string& table) {
    std::vector<std::string> keys;
    for (const key_rule& rule : rules) {
        if (rule.table == table) {
            keys.emplace_back(rule.key);
        }
    }
    std::string text;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        // Joins as in a sentence: one key gives "name", two give "name and address", three would
        // give "a, b and c".
        text += k == 0 ? "" : k + 1 == keys.size() ? " and " : ", ";
        text += keys[k];
    }
    return text;
}

// Message text only. The names that are really accepted are compared in parse_settings, so the two
// must be changed together.
const char* const known_tables = "[campaign], [game_master], [orders] and [mail]";

// [orders] standing = [3, 5]: character numbers, each once.
void read_orders_table(const toml::table& table, read_result& result) {
    // An unknown key is reported and skipped, so a good standing beside it is still checked. An
    // empty list passes and leaves nobody on standing orders.
    for (const auto& [key, node] : table) {
        const std::string k = without_stand_ins(key.str());
        if (k != "standing") {
            result.problems.push_back(
                {line_of(key.source()),
                 (node.is_table() ? "unknown table [orders." + shown(k) + "]"
                                  : "unknown key \"" + shown(k) + "\" in [orders]") +
                     "; [orders] takes only standing"});
            continue;
        }
        const int line = line_of(node.source());
        const toml::array* list = node.as_array();
        if (list == nullptr) {
            result.problems.push_back(
                {line, std::string("[orders] standing must be a list of character numbers, such "
                                   "as standing = [3, 5]; it is ") +
                           type_words(node.type())});
            continue;
        }
        std::vector<int> numbers;
        bool fits = true;
        for (const toml::node& item : *list) {
            const toml::value<std::int64_t>* number = item.as_integer();
            // The range is tested on the 64-bit number, before the cast to int below: a huge value
            // is refused here and cannot wrap round into 1 to 50.
            if (number == nullptr || number->get() < 1 || number->get() > character_limit) {
                result.problems.push_back(
                    {line_of(item.source()) > 0 ? line_of(item.source()) : line,
                     strf("[orders] standing lists character numbers 1 to %d (the numbers of "
                          "their files charN.tqf); one item is %s",
                          character_limit,
                          number == nullptr ? type_words(item.type())
                                            : std::to_string(number->get()).c_str())});
                // The first bad item ends the list, so a list gives at most one problem and none
                // of its numbers are stored.
                fits = false;
                break;
            }
            const int n = static_cast<int>(number->get());
            // Searched before the number is added: [3, 5, 3] stops at its third item with
            // "character 3 twice".
            if (std::find(numbers.begin(), numbers.end(), n) != numbers.end()) {
                result.problems.push_back(
                    {line, strf("[orders] standing lists character %d twice", n)});
                fits = false;
                break;
            }
            numbers.push_back(n);
        }
        if (fits) {
            // Sorted because campaign_settings promises the order; [5, 3] is stored as 3, 5.
            std::sort(numbers.begin(), numbers.end());
            result.values.standing = numbers;
        }
    }
}

// An address as its lines, blank lines at either end dropped (a multi-line string often starts
// or ends with one); false with the problem when it is too long or holds a control character.
bool address_value(const std::string& raw, std::string& value, std::string& why) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test is <= so that text ending in a line feed yields a last, empty line: "A\nB\n"
    // becomes "A", "B" and "". Without a further line feed, find gives npos, min turns that into
    // the text's size, and start then passes the end and stops the loop.
    while (start <= raw.size()) {
        const std::size_t end = std::min(raw.find('\n', start), raw.size());
        std::string line = raw.substr(start, end - start);
        // Drops the carriage return of a CRLF line end, which would otherwise be refused below as
        // a control character.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    // If all lines are blank, none remain and the value comes out empty, which read_key then
    // reports.
    while (!lines.empty() && blank(lines.back())) {
        lines.pop_back();
    }
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return !blank(line); });
    lines.erase(lines.begin(), first);
    // Counted after the ends are trimmed, so blank lines there cost nothing, while a blank line in
    // the middle counts.
    if (lines.size() > address_lines_limit) {
        why = strf("takes %zu lines; an address takes at most %zu", lines.size(),
                   address_lines_limit);
        return false;
    }
    // The caller passes the value in already filled with the raw text. When a later check fails it
    // may be left half built, so it is of use only when the result is true.
    value.clear();
    for (const std::string& line : lines) {
        if (const std::string c = control_character(line, ""); !c.empty()) {
            why = "holds the control character " + c + "; only letters, figures, signs, blanks " +
                  "and line ends belong in an address";
            return false;
        }
        if (text_length(line) > address_line_limit) {
            why = strf("has a line of %zu characters; an address line takes at most %zu",
                       text_length(line), address_line_limit);
            return false;
        }
        // The first line kept is not blank, so the value is empty only before that line is added.
        // Blank lines in the middle therefore survive: "A", "" and "B" give "A\n\nB".
        value += (value.empty() ? "" : "\n") + line;
    }
    return true;
}

// Judges the text without changing it: blanks at either end are kept and count towards the limit.
// A line feed is a control character, so a name of several lines is refused.
bool name_value(const std::string& raw, std::string& why) {
    if (const std::string c = control_character(raw, ""); !c.empty()) {
        why = "holds the control character " + c + "; a name is one line of letters, figures, " +
              "signs and blanks";
        return false;
    }
    if (text_length(raw) > name_limit) {
        why =
            strf("is %zu characters long; a name takes at most %zu", text_length(raw), name_limit);
        return false;
    }
    return true;
}

// Checks type, content and emptiness in that order and stops at the first failure, so a key gives
// at most one problem. The setting is written only after all three have passed.
void read_key(const key_rule& rule, const toml::node& node, read_result& result) {
    const std::string where = strf("[%s] %s", rule.table, rule.key);
    const int line = line_of(node.source());
    const toml::value<std::string>* text = node.as_string();
    if (text == nullptr) {
        result.problems.push_back({line, where + " must be text in double quotes, such as " +
                                             rule.example + "; it is " + type_words(node.type())});
        return;
    }
    const std::string raw = without_stand_ins(text->get());
    // Starts as the raw text because name_value only judges; address_value replaces it with the
    // trimmed lines.
    std::string value = raw;
    std::string why;
    const bool fits = rule.lines ? address_value(raw, value, why) : name_value(raw, why);
    if (!fits) {
        result.problems.push_back({line, where + " " + why});
        return;
    }
    // An empty value is an error although a missing key is not: a key that is written down is
    // taken as meant to say something.
    if (value.empty() || blank(value)) {
        result.problems.push_back({line, where + " is empty; give it, such as " +
                                             std::string(rule.example) + ", or leave the key out"});
        return;
    }
    result.values.*rule.value = value;
}

void read_table(const std::string& name, const toml::table& table, read_result& result) {
    for (const auto& [key, node] : table) {
        const std::string k = without_stand_ins(key.str());
        const auto rule = std::find_if(std::begin(rules), std::end(rules), [&](const key_rule& r) {
            return r.table == name && r.key == k;
        });
        if (rule == std::end(rules)) {
            const std::string what = node.is_table()
                                         ? "unknown table [" + name + "." + shown(k) + "]"
                                         : "unknown key \"" + shown(k) + "\" in [" + name + "]";
            result.problems.push_back(
                {line_of(key.source()), what + "; [" + name + "] takes only " + known_keys(name)});
            continue;
        }
        read_key(*rule, node, result);
    }
}

// [mail]: its entries handed on as they are, for turn-mail to judge.
void read_mail_table(const toml::table& table, read_result& result) {
    // Set even when the table has no entries, so that an empty [mail] can be told from none at
    // all.
    result.mail_table = true;
    for (const auto& [key, node] : table) {
        // A value that is neither text, whole number nor boolean, such as a list or a date, keeps
        // the default kind "other" and is still handed on with its key and line.
        mail_entry entry;
        entry.key = without_stand_ins(key.str());
        entry.line = line_of(node.source());
        if (const toml::value<std::string>* text = node.as_string()) {
            entry.type = mail_entry::kind::text;
            entry.text = without_stand_ins(text->get());
        } else if (const toml::value<std::int64_t>* number = node.as_integer()) {
            entry.type = mail_entry::kind::whole_number;
            entry.number = number->get();
        } else if (const toml::value<bool>* flag = node.as_boolean()) {
            entry.type = mail_entry::kind::boolean;
            entry.flag = flag->get();
        }
        result.mail.push_back(std::move(entry));
    }
}

} // namespace

std::string shown(std::string_view key) {
    std::string text;
    for (char c : key) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte == 0x7f ? strf("\\u%04X", static_cast<unsigned>(byte))
                                            : std::string(1, c);
    }
    return text;
}

std::string problem_text(const problem& p) {
    return p.line > 0 ? strf("%s:%d: %s", file_name, p.line, p.what.c_str())
                      : strf("%s: %s", file_name, p.what.c_str());
}

// Counts the bytes that start a character, so "Zoë", four bytes long, has length 3. This keeps the
// limits on names and address lines the same for accented and plain letters.
std::size_t text_length(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80; // not a continuation byte
    }));
}

read_result parse_settings(std::string_view text) {
    read_result result;
    // The mark holds no line feed, so removing it leaves the line numbers in messages right.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3); // a Windows editor's byte-order mark
    }
    // Has to come before with_stand_ins: afterwards a character of the file's own could not be
    // told from a replacement and would be turned into another one.
    if (const int line = line_of_stand_in(text)) {
        result.problems.push_back(
            {line, "holds a character of a private-use plane that this file does not take"});
        return result;
    }
    const std::string safe = with_stand_ins(text);
    toml::parse_result parsed = toml::parse(safe, std::string_view(file_name));
    if (!parsed) {
        const toml::parse_error& error = parsed.error();
        result.problems.push_back(
            {std::max(line_of(error.source()), 1),
             "not valid TOML: " + shown(lower_first(without_stand_ins(error.description())))});
        return result;
    }
    // The parser's table is ordered by key, not by place in the file, which is why the problems
    // are sorted by line further down.
    for (const auto& [key, node] : parsed.table()) {
        const std::string name = without_stand_ins(key.str());
        // [mail] belongs to turn-mail, which judges its entries itself; the others pass it by.
        if (const toml::table* table = node.as_table(); table != nullptr && name == "mail") {
            read_mail_table(*table, result);
            continue;
        }
        const bool known = name == "campaign" || name == "game_master" || name == "orders";
        if (!known) {
            result.problems.push_back(
                {line_of(key.source()),
                 std::string(node.is_table() ? "unknown table [" + shown(name) + "]"
                                             : "unknown key \"" + shown(name) + "\"") +
                     "; the file takes the tables " + known_tables});
            continue;
        }
        if (const toml::table* table = node.as_table(); table != nullptr && name == "orders") {
            read_orders_table(*table, result);
        } else if (table != nullptr) {
            read_table(name, *table, result);
        } else {
            // Reached when a known name is not a table, as with campaign = "x" at the top level.
            result.problems.push_back(
                {line_of(node.source()), name + " must be a table, a line [" + name +
                                             "] with its keys below it; it is " +
                                             type_words(node.type())});
        }
    }
    // Stable, so that problems on the same line stay in the order in which they were found.
    std::stable_sort(result.problems.begin(), result.problems.end(),
                     [](const problem& a, const problem& b) { return a.line < b.line; });
    // All or nothing: one problem anywhere resets the settings and the mail entries, so a caller
    // never gets half a file.
    if (!result.ok()) {
        result.values = {};
        result.mail_table = false;
        result.mail.clear();
    }
    return result;
}

read_result read_settings() {
    read_result result;
    const disk::kind k = disk::kind_behind(file_name);
    // A missing file is no problem: the result is ok() and holds the defaults.
    if (k == disk::kind::none) {
        return result;
    }
    if (k == disk::kind::unknown) {
        result.problems.push_back({0, "cannot be looked at: " + disk::last_error()});
        return result;
    }
    if (k != disk::kind::regular) {
        result.problems.push_back(
            {0, std::string("is ") + disk::kind_words(k) + ", not a regular file"});
        return result;
    }
    std::uint64_t size = 0;
    if (!disk::size_of(file_name, size)) {
        result.problems.push_back({0, "cannot be looked at: " + disk::last_error()});
        return result;
    }
    // Looked at before reading, so that an oversized file is not loaded. A file of exactly 65536
    // bytes is still accepted.
    if (size > file_size_limit) {
        result.problems.push_back(
            {0, strf("is %llu bytes long; a settings file is a few lines, at most %zu bytes",
                     static_cast<unsigned long long>(size), file_size_limit)});
        return result;
    }
    std::string text;
    if (!disk::read_bytes(file_name, text)) {
        result.problems.push_back({0, "cannot be read: " + disk::last_error()});
        return result;
    }
    // The file may have grown between the size check and the read, so the limit is applied again
    // to the bytes really read.
    if (text.size() > file_size_limit) {
        result.problems.push_back(
            {0, strf("grew past %zu bytes while it was read", file_size_limit)});
        return result;
    }
    return parse_settings(text);
}

// Prints every problem, not just the first. The values are dropped here, so a program that needs
// them calls read_settings again.
bool refuse_malformed() {
    const read_result result = read_settings();
    for (const problem& p : result.problems) {
        complain("ERROR " + problem_text(p) + "; nothing was read or written");
    }
    return !result.ok();
}

} // namespace settings
