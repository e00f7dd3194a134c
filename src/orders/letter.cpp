// The letter is read line by line. A line of orders is "KEY: VALUE", where KEY is "character"
// (or "char") or a week ("week 1", "week1", "wk 1", "week #1", "week one", or the bare "1").
// The lines of orders form one block, from the first such line to the last; a greeting before
// it and a signature after it are passed over, but a line inside it that is no line of orders is
// refused: a mistyped key there would otherwise leave a week's old order in place unnoticed.
#include "orders/letter.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/scan.hpp"
#include "orders/letter_values.hpp"
#include "orders/quoted.hpp"

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

std::vector<text_line> lines_of(std::string_view text) {
    if (text.substr(0, byte_order_mark.size()) == byte_order_mark) {
        text.remove_prefix(byte_order_mark.size());
    }
    return split_lines(text);
}

// The line without the "> " marks a mail program puts before a quoted line.
std::string_view unquoted(std::string_view line) {
    while (!line.empty() && (is_space(line.front()) || line.front() == '>')) {
        line.remove_prefix(1);
    }
    return trimmed(line);
}

std::string lower_compact(std::string_view text) {
    std::string compact;
    for (const char c : text) {
        if (!is_space(c)) {
            compact += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }
    }
    return compact;
}

enum class key_kind { none, who, week, value, month };

struct order_key {
    key_kind kind = key_kind::none;
    int week = 0; // 1..4; 0: a week key whose number is no week
    value_key value_of = value_key::none;
    std::string week_text;  // the key as written, for the message about a week that is none
    std::string_view value; // what follows the first ':'
};

// The week a key names after "week" or "wk": digits or a number in words; 0 for a number that
// is no week, -1 for no number at all.
int week_number(std::string_view rest) {
    static constexpr std::string_view words[] = {"one", "two", "three", "four"};
    for (std::size_t n = 0; n < 4; ++n) {
        if (rest == words[n]) {
            return static_cast<int>(n) + 1;
        }
    }
    // Digits alone: "week 2 CAM:XYZ" (the reply's own table, quoted back) is no key.
    if (rest.empty() ||
        std::any_of(rest.begin(), rest.end(), [](char c) { return !is_digit(c); })) {
        return -1;
    }
    if (rest.size() > 3) {
        return 0;
    }
    int number = 0;
    for (const char c : rest) {
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 4 ? number : 0;
}

order_key key_of(std::string_view line) {
    order_key key;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return key;
    }
    std::string compact = lower_compact(line.substr(0, colon));
    key.value = trimmed(line.substr(colon + 1));
    if (compact == "character" || compact == "char") {
        key.kind = key_kind::who;
        return key;
    }
    key.value_of = value_key_of(compact);
    if (key.value_of != value_key::none) {
        key.kind = key_kind::value;
        return key;
    }
    if (compact == "month") {
        key.kind = key_kind::month;
        return key;
    }
    bool worded = false;
    for (const std::string_view head : {std::string_view("week"), std::string_view("wk")}) {
        if (compact.compare(0, head.size(), head) == 0) {
            compact.erase(0, head.size());
            worded = true;
            break;
        }
    }
    if (!compact.empty() && compact.front() == '#') {
        compact.erase(0, 1);
    }
    const int number = week_number(compact);
    // "week 7:" is meant as a week and refused; a bare "10:" (a time of day) is no key at all.
    if (number > 0 || (worded && number == 0)) {
        key.kind = key_kind::week;
        key.week = number;
        key.week_text = std::string(trimmed(line.substr(0, colon)));
    }
    return key;
}

// What is wrong with an order as the character file would hold it; empty when nothing.
std::string order_fault(int w, std::string_view order) {
    if (order.empty()) {
        return strf("week %d gives no order", w);
    }
    for (const char c : order) {
        if (is_space(c)) {
            return strf("week %d order \"%.*s\" has a blank in it; an order is one word, its "
                        "actions joined by ':' (such as CAR:GAM50)",
                        w, static_cast<int>(order.size()), order.data());
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return strf("week %d order holds a control character (byte %d)", w,
                        static_cast<unsigned char>(c));
        }
    }
    if (order.size() > order_length_limit) {
        return strf("week %d order \"%.*s\" is %zu characters long, but an order line holds "
                    "%zu; give the week fewer actions",
                    w, static_cast<int>(order.size()), order.data(), order.size(),
                    order_length_limit);
    }
    return {};
}

std::string yes_no(int consp) {
    return consp == 1 ? "yes" : "no";
}

std::string spend_words(const letter_spend& spend) {
    return std::to_string(spend.amount) + (spend.words.empty() ? "" : " " + spend.words);
}

// Show off or spend, given once (or alike twice).
void take_value(const order_key& key, int line, order_letter& letter) {
    std::string fault;
    if (key.value_of == value_key::show_off) {
        letter_show_off given{0, line};
        fault = read_show_off(key.value, given.consp);
        if (fault.empty() && letter.show_off && letter.show_off->consp != given.consp) {
            fault = strf("show off is given twice: \"%s\" here and \"%s\" on line %d; keep one "
                         "of them",
                         yes_no(given.consp).c_str(), yes_no(letter.show_off->consp).c_str(),
                         letter.show_off->line);
        } else if (fault.empty() && !letter.show_off) {
            letter.show_off = given;
        }
    } else {
        letter_spend given{0, {}, line};
        fault = read_spend(key.value, given.amount, given.words);
        if (fault.empty() && letter.spend && spend_words(*letter.spend) != spend_words(given)) {
            fault = strf("spend is given twice: \"%s\" here and \"%s\" on line %d; keep one of "
                         "them",
                         spend_words(given).c_str(), spend_words(*letter.spend).c_str(),
                         letter.spend->line);
        } else if (fault.empty() && !letter.spend) {
            letter.spend = given;
        }
    }
    if (!fault.empty()) {
        letter.problems.push_back({line, fault});
    }
}

// The words of a text: runs of letters and digits.
std::vector<std::string> words_of(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : text) {
        if (is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            word += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

// "APR", "APRIL", "SEPT": a month's name or its first three letters and more of it.
bool month_word(const std::string& word, std::string& mon) {
    static constexpr std::string_view names[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                                 "MAY",       "JUNE",     "JULY",     "AUGUST",
                                                 "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
    for (std::size_t m = 0; m < 12; ++m) {
        if (word.size() >= 3 && std::string_view(names[m]).starts_with(word)) {
            mon = std::string(month_abbreviations[m]);
            return true;
        }
    }
    return false;
}

bool year_word(const std::string& word, int& year) {
    if (word.size() != 4 ||
        std::any_of(word.begin(), word.end(), [](char c) { return !is_digit(c); })) {
        return false;
    }
    year = std::stoi(word);
    return true;
}

// A subject header line before the orders: "Subject: ..." (any case).
bool subject_line(std::string_view body, std::string_view& value) {
    const std::size_t colon = body.find(':');
    if (colon == std::string_view::npos || lower_compact(body.substr(0, colon)) != "subject") {
        return false;
    }
    value = body.substr(colon + 1);
    return true;
}

} // namespace

bool month_in_words(std::string_view text, month_key& month) {
    const std::vector<std::string> words = words_of(text);
    for (std::size_t k = 0; k + 1 < words.size(); ++k) {
        std::string mon;
        int year = 0;
        // "APR 1630" or "1630-APR"
        if ((month_word(words[k], mon) && year_word(words[k + 1], year)) ||
            (year_word(words[k], year) && month_word(words[k + 1], mon))) {
            month.mon = mon;
            month.year = year;
            return true;
        }
    }
    return false;
}

namespace {

// The letter's lines, each with its key: what the reading of the orders goes through.
struct letter_scan {
    std::vector<text_line> lines;
    std::size_t end = 0; // the writer's own text ends there
    std::vector<order_key> keys;
    std::vector<std::string_view> bodies; // views into `lines`
    std::size_t first = 0;                // the first line of orders; `end` for none
    std::size_t last = 0;
    int quoted_key_line = 0; // the first quoted line that would be a line of orders
};

// Finds the key of each of the writer's own lines, and takes his password and request lines.
void scan_lines(letter_scan& scan, order_letter& letter) {
    const std::vector<text_line>& lines = scan.lines;
    // Quoted text is no orders, and the letter ends where a quoted letter or its signature
    // begins.
    const own_lines own = letter_own_lines(lines);
    const std::size_t end = own.end;
    scan.end = end;
    scan.keys.resize(end);
    scan.bodies.resize(end);
    scan.first = end;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n >= end || !own.own[n]) {
            // Past a signature mark the lines are his signature, not a quote.
            const bool quoted = n < end || own.quote_begins > 0;
            if (quoted && scan.quoted_key_line == 0 &&
                key_of(unquoted(lines[n].text)).kind != key_kind::none) {
                scan.quoted_key_line = static_cast<int>(n) + 1;
            }
            continue;
        }
        std::string_view& body = scan.bodies[n];
        body = trimmed(lines[n].text);
        if (const std::string lowered = ascii_lower(body); lowered.starts_with("password:")) {
            if (!letter.password) {
                letter.password = std::string(trimmed(body.substr(9)));
            }
            body = {};
        } else if (lowered == "resend" || lowered == "status") {
            letter.request = letter.request.empty() ? lowered : letter.request;
            body = {};
        }
        scan.keys[n] = key_of(body);
        if (scan.keys[n].kind != key_kind::none) {
            scan.first = scan.first == end ? n : scan.first;
            scan.last = n;
        }
    }
}

// A subject line above the orders may name the month; a month line among them names it rather.
void subject_month(const letter_scan& scan, std::string_view subject, order_letter& letter) {
    for (std::size_t n = 0; n < scan.first && n < scan.end; ++n) {
        std::string_view said;
        month_key named;
        if (subject_line(scan.bodies[n], said) && month_in_words(said, named)) {
            letter.month = letter_month{named, static_cast<int>(n) + 1};
            break;
        }
    }
    if (month_key named; !letter.month && month_in_words(subject, named)) {
        letter.month = letter_month{named, 0};
    }
}

void take_month(const order_key& key, int line, int first_line, order_letter& letter) {
    month_key named;
    if (!month_in_words(key.value, named)) {
        letter.problems.push_back(
            {line, strf("\"%.*s\" names no month; write it as \"month: APR 1630\"",
                        static_cast<int>(key.value.size()), key.value.data())});
    } else if (letter.month && !(letter.month->month == named) && letter.month->line > 0 &&
               letter.month->line >= first_line) {
        letter.problems.push_back(
            {line,
             strf("the letter names two months: %s here and %s on line %d; keep "
                  "one of them",
                  named.words().c_str(), letter.month->month.words().c_str(), letter.month->line)});
    } else {
        letter.month = letter_month{named, line};
    }
}

void take_week(const order_key& key, int line, order_letter& letter) {
    if (key.week == 0) {
        letter.problems.push_back(
            {line, strf("\"%s\" is no week of the month; the weeks are week 1 to week 4",
                        key.week_text.c_str())});
        return;
    }
    const std::string fault = order_fault(key.week, key.value);
    if (!fault.empty()) {
        letter.problems.push_back({line, fault});
        return;
    }
    std::optional<letter_order>& slot = letter.week[static_cast<std::size_t>(key.week - 1)];
    if (slot && slot->order != key.value) {
        letter.problems.push_back(
            {line, strf("week %d is given twice: \"%.*s\" here and \"%s\" on line %d; keep "
                        "one of them",
                        key.week, static_cast<int>(key.value.size()), key.value.data(),
                        slot->order.c_str(), slot->line)});
        return;
    }
    if (!slot) {
        slot = letter_order{std::string(key.value), line};
    }
}

// Each line of the block of orders, from the first to the last.
void take_orders(const letter_scan& scan, order_letter& letter) {
    const int first_line = static_cast<int>(scan.first) + 1;
    for (std::size_t n = scan.first; n < scan.end && n <= scan.last; ++n) {
        const int line = static_cast<int>(n) + 1;
        const order_key& key = scan.keys[n];
        const std::string_view body = scan.bodies[n];
        if (key.kind == key_kind::none) {
            if (!body.empty()) {
                letter.problems.push_back(
                    {line, strf("\"%.*s\" is no line of orders; they read \"character: NAME\" "
                                "and \"week 1: ORDER\" to \"week 4: ORDER\"",
                                static_cast<int>(body.size()), body.data())});
            }
        } else if (key.kind == key_kind::month) {
            take_month(key, line, first_line, letter);
        } else if (key.kind == key_kind::who) {
            if (key.value.empty()) {
                letter.problems.push_back({line, "\"character:\" names nobody"});
            } else {
                letter.names.push_back({std::string(key.value), line});
            }
        } else if (key.kind == key_kind::value) {
            take_value(key, line, letter);
        } else {
            take_week(key, line, letter);
        }
    }
}

// What the letter as a whole lacks.
void judge_whole(const letter_scan& scan, order_letter& letter) {
    if (scan.first == scan.end) {
        std::string message =
            "the letter holds no lines of orders; they read \"character: PIERRE_DU_VAL\" (his "
            "name, his file number or his player's name) and \"week 1: DUT\" to \"week 4: DUT\"";
        if (scan.quoted_key_line > 0) {
            message += strf("; those on line %d and below are quoted from an earlier letter, and "
                            "quoted text is never read as orders",
                            scan.quoted_key_line);
        }
        letter.problems.push_back({0, message});
        return;
    }
    if (letter.names.empty()) {
        letter.problems.push_back(
            {0, "the letter names no character; it needs a line such as "
                "\"character: PIERRE_DU_VAL\" (his name, his file number or his player's name)"});
    }
    bool any_week = letter.show_off.has_value() || letter.spend.has_value();
    for (const auto& week : letter.week) {
        any_week = any_week || week.has_value();
    }
    if (!any_week && letter.problems.empty() && letter.request.empty()) {
        letter.problems.push_back(
            {0, "the letter gives no week's orders; they read \"week 1: DUT\" and so on"});
    }
}

} // namespace

order_letter read_letter(std::string_view text, std::string_view subject) {
    order_letter letter;
    if (const std::string asked = ascii_lower(trimmed(subject));
        asked == "resend" || asked == "status") {
        letter.request = asked;
    }
    letter_scan scan;
    // The views of the scan look into these lines.
    scan.lines = lines_of(text);
    scan_lines(scan, letter);
    subject_month(scan, subject, letter);
    take_orders(scan, letter);
    judge_whole(scan, letter);
    return letter;
}
