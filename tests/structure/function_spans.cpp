#include "structure/function_spans.hpp"

#include <algorithm>
#include <cctype>

namespace structure {

namespace {

constexpr std::size_t none = std::string::npos;

bool word_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The quote at `at` opens a raw literal: R"x(...)x", with an L, u, U or u8 before the R.
bool raw_quote(const std::string& s, std::size_t at) {
    if (at == 0 || s[at - 1] != 'R') {
        return false;
    }
    std::size_t p = at - 1;
    if (p >= 2 && s[p - 2] == 'u' && s[p - 1] == '8') {
        p -= 2;
    } else if (p >= 1 && (s[p - 1] == 'L' || s[p - 1] == 'u' || s[p - 1] == 'U')) {
        p -= 1;
    }
    return p == 0 || !word_char(s[p - 1]);
}

// The apostrophe at `at` separates digits, as in 1'000 (a number starts with a digit), rather
// than opening a character literal (u8'x' starts with a letter).
bool digit_separator(const std::string& s, std::size_t at) {
    std::size_t p = at;
    while (p > 0 && (word_char(s[p - 1]) || s[p - 1] == '\'')) {
        --p;
    }
    return p < at && std::isdigit(static_cast<unsigned char>(s[p])) != 0;
}

// The end of the preprocessor line starting at `at`, its continued lines included.
std::size_t directive_end(const std::string& s, std::size_t at) {
    while (at < s.size() && s[at] != '\n') {
        at += s[at] == '\\' && at + 1 < s.size() && s[at + 1] == '\n' ? 2 : 1;
    }
    return at;
}

// The end of the literal whose quote stands at `at`: just past its closing quote.
std::size_t literal_end(const std::string& s, std::size_t at) {
    const char quote = s[at];
    if (quote == '"' && raw_quote(s, at)) {
        const std::size_t open = s.find('(', at + 1);
        if (open == none) {
            return s.size();
        }
        const std::string close = ")" + s.substr(at + 1, open - at - 1) + "\"";
        const std::size_t end = s.find(close, open + 1);
        return end == none ? s.size() : end + close.size();
    }
    std::size_t end = at + 1;
    while (end < s.size() && s[end] != quote && s[end] != '\n') {
        end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
    }
    return end < s.size() && s[end] == quote ? end + 1 : end;
}

// The position of the bracket that matches the closing one at `at` in code, or none.
std::size_t opening_of(const std::string& code, std::size_t at, std::size_t lowest) {
    const char close = code[at];
    const char open = close == ')' ? '(' : (close == ']' ? '[' : '{');
    int depth = 0;
    for (std::size_t p = at + 1; p-- > lowest;) {
        if (code[p] == close) {
            ++depth;
        } else if (code[p] == open && --depth == 0) {
            return p;
        }
    }
    return none;
}

std::size_t closing_of(const std::string& code, std::size_t at) {
    const char open = code[at];
    const char close = open == '(' ? ')' : (open == '[' ? ']' : '}');
    int depth = 0;
    for (std::size_t p = at; p < code.size(); ++p) {
        if (code[p] == open) {
            ++depth;
        } else if (code[p] == close && --depth == 0) {
            return p;
        }
    }
    return none;
}

// The last non-space position before `at`, not below `lowest`; none when there is none.
std::size_t back_over_space(const std::string& code, std::size_t at, std::size_t lowest) {
    while (at > lowest) {
        --at;
        if (!space(code[at]) && code[at] != '\n') {
            return at;
        }
    }
    return none;
}

// The word that ends at `last`, and where it starts.
std::string word_before(const std::string& code, std::size_t last, std::size_t& start) {
    start = last + 1;
    while (start > 0 && word_char(code[start - 1])) {
        --start;
    }
    return code.substr(start, last + 1 - start);
}

// The brace at `brace` opens a lambda's body: [..] {, [..](..) {, with mutable, constexpr,
// noexcept(..) or -> type before the brace. The bracket must open an expression: after a name,
// a bracket or a parenthesis it is an index or an array's bound.
bool lambda_at(const std::string& code, std::size_t lowest, std::size_t brace) {
    const std::size_t arrow = code.rfind("->", brace);
    if (arrow != none && arrow >= lowest &&
        code.find_first_of("[{};", arrow) == brace) { // a trailing return type
        brace = arrow;
    }
    std::size_t p = back_over_space(code, brace, lowest);
    bool params = false;
    while (p != none) {
        if (word_char(code[p])) {
            std::size_t start = 0;
            const std::string word = word_before(code, p, start);
            if (word != "mutable" && word != "constexpr" && word != "consteval" &&
                word != "noexcept" && word != "static") {
                return false;
            }
            p = back_over_space(code, start, lowest);
        } else if (code[p] == ')' && !params) {
            const std::size_t open = opening_of(code, p, lowest);
            if (open == none) {
                return false;
            }
            std::size_t start = 0;
            const std::size_t before = back_over_space(code, open, lowest);
            if (before != none && word_char(code[before]) &&
                word_before(code, before, start) == "noexcept") {
                p = back_over_space(code, start, lowest);
                continue;
            }
            params = true;
            p = before;
        } else {
            break;
        }
    }
    if (p == none || code[p] != ']') {
        return false;
    }
    const std::size_t open = opening_of(code, p, lowest);
    if (open == none) {
        return false;
    }
    const std::size_t before = back_over_space(code, open, lowest);
    if (before == none) {
        return true;
    }
    std::size_t start = 0;
    if (word_char(code[before])) {
        const std::string word = word_before(code, before, start);
        return word == "return" || word == "co_return" || word == "co_yield" || word == "throw";
    }
    return code[before] != ')' && code[before] != ']';
}

// What a declaration at namespace or class scope that a brace ends is.
struct head_reading {
    enum { function, name_scope, class_scope, other } kind = other;
    std::string name;
    std::size_t start = none;     // its first position
    bool in_member_inits = false; // a constructor's list of member initialisers has begun
};

bool keyword_before_parens(const std::string& word) {
    return word == "decltype" || word == "alignas" || word == "noexcept" || word == "sizeof" ||
           word == "alignof" || word == "__attribute__" || word == "__declspec" ||
           word == "requires" || word == "static_assert";
}

// Reads the head of a declaration, from `p` up to the brace at `to`.
struct head_cursor {
    const std::string& code;
    std::size_t p;
    std::size_t to;

    void skip_space() {
        while (p < to && (space(code[p]) || code[p] == '\n')) {
            ++p;
        }
    }
    std::string next_word() const {
        std::size_t end = p;
        while (end < to && word_char(code[end])) {
            ++end;
        }
        return code.substr(p, end - p);
    }
    // Past the bracket that matches the one at p, or to the end of the head.
    void skip_brackets() {
        const std::size_t end = closing_of(code, p);
        p = end == none || end >= to ? to : end + 1;
    }
    std::size_t skip_prefix();
    std::string class_name();
    std::string operator_name(bool& found);
    bool member_inits_after(std::size_t params_end) const;
    void read_function(head_reading& h);
};

// Access labels, template heads and attributes come before what the declaration is; where the
// declaration starts (its template head or attribute, not its label).
std::size_t head_cursor::skip_prefix() {
    std::size_t start = none;
    for (;;) {
        skip_space();
        const std::string word = next_word();
        std::size_t after = p + word.size();
        while (after < to && space(code[after])) {
            ++after;
        }
        if ((word == "public" || word == "private" || word == "protected") && after < to &&
            code[after] == ':') {
            p = after + 1;
        } else if (word == "template") {
            start = start == none ? p : start;
            p = after;
            for (int depth = 0; p < to; ++p) {
                depth += code[p] == '<' ? 1 : (code[p] == '>' ? -1 : 0);
                if (code[p] == '>' && depth == 0) {
                    ++p;
                    break;
                }
            }
        } else if (code.compare(p, 2, "[[") == 0) {
            start = start == none ? p : start;
            skip_brackets();
        } else {
            return start == none && p < to ? p : start;
        }
    }
}

// The name after class, struct or union (p at that word), past alignas(..) and final.
std::string head_cursor::class_name() {
    p += next_word().size();
    for (;;) {
        skip_space();
        const std::string word = next_word();
        if (word.empty() || (word != "alignas" && word != "final")) {
            return word;
        }
        p += word.size();
        skip_space();
        if (p < to && code[p] == '(') {
            skip_brackets();
        }
    }
}

// After the word operator: its symbol (or type), which runs to the parameters' parenthesis, and
// p there; `found` false when no parameters follow.
std::string head_cursor::operator_name(bool& found) {
    std::size_t open = code.find('(', p);
    if (open != none && open < to && code.find_first_not_of(" \t", p) == open && open + 1 < to &&
        code[open + 1] == ')') {
        open = code.find('(', open + 2);
    }
    found = open != none && open < to;
    if (!found) {
        return {};
    }
    std::string symbol = code.substr(p, open - p);
    symbol.erase(
        std::remove_if(symbol.begin(), symbol.end(), [](char s) { return space(s) || s == '\n'; }),
        symbol.end());
    p = open;
    return "operator" + std::string(symbol.empty() || word_char(symbol.front()) ? " " : "") +
           symbol;
}

// A constructor's list of member initialisers begins after its parameters: a single colon.
bool head_cursor::member_inits_after(std::size_t params_end) const {
    for (std::size_t q = params_end + 1; q < to; ++q) {
        if (code[q] == ':' && (q + 1 >= to || code[q + 1] != ':') && code[q - 1] != ':') {
            return true;
        }
        if (code[q] == '(' || code[q] == '[') {
            const std::size_t skip = closing_of(code, q);
            q = skip == none ? to : skip;
        }
    }
    return false;
}

// A function: a name, then its parameters, at the top of the head; an initialiser ('=') before
// them makes it a variable.
void head_cursor::read_function(head_reading& h) {
    int angles = 0;
    std::string name;
    bool last_was_name = false;
    while (p < to) {
        const char c = code[p];
        if (space(c) || c == '\n') {
            ++p;
            continue;
        }
        if (word_char(c) || c == '~') {
            const std::size_t start = p;
            while (p < to && (word_char(code[p]) || code[p] == '~')) {
                ++p;
            }
            const std::string word = code.substr(start, p - start);
            const bool joined =
                last_was_name && name.size() >= 2 && name.compare(name.size() - 2, 2, "::") == 0;
            bool found = true;
            const std::string part = word == "operator" ? operator_name(found) : word;
            if (!found) {
                return;
            }
            name = (joined ? name : std::string()) + part;
            last_was_name = word == "operator" || !keyword_before_parens(word);
            continue;
        }
        if (c == ':' && p + 1 < to && code[p + 1] == ':') {
            name += "::";
            p += 2;
            continue;
        }
        if (c == '<' && last_was_name) {
            ++angles;
        } else if (c == '>' && angles > 0 && code[p - 1] != '-') {
            --angles;
        } else if (c == '=' && angles == 0) {
            return;
        } else if ((c == '(' || c == '[') && angles == 0) {
            const std::size_t end = closing_of(code, p);
            if (end == none || end >= to) {
                return;
            }
            if (c == '(' && last_was_name) {
                h.kind = head_reading::function;
                h.name = name;
                h.in_member_inits = member_inits_after(end);
                return;
            }
            p = end;
        }
        last_was_name = false;
        ++p;
    }
}

// The head of a declaration, from `from` up to the brace at `to`.
head_reading read_head(const std::string& code, std::size_t from, std::size_t to) {
    head_reading h;
    head_cursor at{code, from, to};
    h.start = at.skip_prefix();
    std::string first = at.next_word();
    if (first == "inline") { // inline namespace, or an inline function
        const std::size_t inline_at = at.p;
        at.p += first.size();
        at.skip_space();
        first = at.next_word();
        at.p = first == "namespace" ? at.p : inline_at;
    }
    const std::size_t after_first = code.find_first_not_of(" \t\n", at.p + first.size());
    if (first == "namespace" || (first == "extern" && after_first != none && after_first < to &&
                                 code[after_first] == '"')) {
        h.kind = head_reading::name_scope;
    } else if (first == "class" || first == "struct" || first == "union") {
        h.kind = head_reading::class_scope;
        h.name = at.class_name();
    } else if (first != "enum" && first != "typedef" && first != "using") {
        at.read_function(h);
    }
    return h;
}

// The name a variable's declaration gives: the last word before its '=', '[' or end.
std::string declared_name(const std::string& code, std::size_t from, std::size_t to) {
    const std::size_t end = code.find_first_of("=[", from);
    std::size_t last = back_over_space(code, end == none || end > to ? to : end, from);
    while (last != none && last >= from && !word_char(code[last])) {
        last = last > from ? last - 1 : none;
    }
    if (last == none) {
        return {};
    }
    std::size_t start = 0;
    return word_before(code, last, start);
}

enum class block { scope, other, transparent };

struct frame {
    block kind = block::scope;
    std::size_t open = none; // its brace
    std::size_t head = 0;    // where the declaration or element now being read begins
    int brackets = 0;        // parentheses and square brackets open within it
    std::string name;        // a class's name, or the variable a table initialises
};

// Matches the braces of a source's code: the blocks open at each point, and the functions found.
struct brace_scanner {
    const std::string& code;
    std::vector<std::size_t> line_of; // of each position, from 1
    std::vector<frame> stack{frame{}};
    std::vector<function_span> found;
    std::string fault;

    explicit brace_scanner(const std::string& c) : code(c), line_of(c.size() + 1, 1) {
        for (std::size_t k = 0; k < code.size(); ++k) {
            line_of[k + 1] = line_of[k] + (code[k] == '\n' ? 1 : 0);
        }
    }
    std::string class_prefix() const {
        std::string prefix;
        for (const frame& f : stack) {
            if (f.kind == block::scope && !f.name.empty()) {
                prefix += f.name + "::";
            }
        }
        return prefix;
    }
    // A body measured from its head's first position to its closing brace: none when the brace
    // is never closed.
    std::size_t measure(const std::string& name, std::size_t start, std::size_t brace) {
        const std::size_t end = closing_of(code, brace);
        if (end == none) {
            fault = "the brace on line " + std::to_string(line_of[brace]) + " is never closed";
            return none;
        }
        found.push_back({name, line_of[start], line_of[end] - line_of[start] + 1});
        return end;
    }
    std::string lambda_name(std::size_t brace) const;
    bool close(std::size_t k);
    std::size_t open(std::size_t k);
    void scan();
};

// A lambda at namespace or class scope is named by its variable; one in a table, by the table.
std::string brace_scanner::lambda_name(std::size_t brace) const {
    const frame& top = stack.back();
    if (top.kind == block::scope) {
        return class_prefix() + declared_name(code, top.head, brace);
    }
    for (const frame& f : stack) {
        if (f.kind == block::other && !f.name.empty()) {
            return "lambda in " + f.name;
        }
    }
    return "lambda";
}

// The brace at k closes the innermost block; false when none is open.
bool brace_scanner::close(std::size_t k) {
    if (stack.size() == 1) {
        fault = "the brace on line " + std::to_string(line_of[k]) + " closes none";
        return false;
    }
    const block closed = stack.back().kind;
    stack.pop_back();
    if (closed != block::transparent) {
        stack.back().head = k + 1;
    }
    return true;
}

// The brace at k opens a function's body (measured and passed over: the position of its closing
// brace), or a block (k itself); none when a body is never closed.
std::size_t brace_scanner::open(std::size_t k) {
    const frame top = stack.back();
    if (lambda_at(code, top.head, k)) {
        const std::size_t first = code.find_first_not_of(" \t\r\n\f\v", top.head);
        return measure(lambda_name(k), std::min(first, k), k);
    }
    if (top.kind != block::scope || top.brackets > 0) {
        stack.push_back(
            {top.brackets > 0 ? block::transparent : block::other, k, k + 1, 0, std::string()});
        return k;
    }
    const head_reading h = read_head(code, top.head, k);
    const std::size_t before = back_over_space(code, k, top.head);
    if (h.kind == head_reading::function && h.in_member_inits && before != none &&
        (word_char(code[before]) || code[before] == '>')) {
        stack.push_back({block::transparent, k, k + 1, 0, std::string()});
    } else if (h.kind == head_reading::function) {
        const std::size_t end = measure(class_prefix() + h.name, h.start, k);
        if (end != none) {
            stack.back().head = end + 1;
        }
        return end;
    } else if (h.kind == head_reading::other) {
        stack.push_back({block::other, k, k + 1, 0, declared_name(code, top.head, k)});
    } else {
        stack.push_back({block::scope, k, k + 1, 0,
                         h.kind == head_reading::class_scope ? h.name : std::string()});
    }
    return k;
}

void brace_scanner::scan() {
    for (std::size_t k = 0; k < code.size() && fault.empty(); ++k) {
        frame& top = stack.back();
        const char c = code[k];
        if (c == '(' || c == '[') {
            ++top.brackets;
        } else if (c == ')' || c == ']') {
            top.brackets = std::max(0, top.brackets - 1);
        } else if ((c == ';' || (c == ',' && top.kind != block::scope)) && top.brackets == 0) {
            top.head = k + 1;
        } else if (c == '}' && !close(k)) {
            return;
        } else if (c == '{') {
            k = open(k);
            if (k == none) {
                return;
            }
        }
    }
    if (fault.empty() && stack.size() > 1) {
        fault =
            "the brace on line " + std::to_string(line_of[stack.back().open]) + " is never closed";
    }
}

} // namespace

std::string code_only(const std::string& source) {
    std::string out = source;
    auto blank = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to && k < out.size(); ++k) {
            if (out[k] != '\n') {
                out[k] = ' ';
            }
        }
    };
    bool line_start = true; // nothing but white space since the last line end
    std::size_t k = 0;
    while (k < source.size()) {
        const char c = source[k];
        const char next = k + 1 < source.size() ? source[k + 1] : '\0';
        std::size_t end = none;
        if (c == '\n') {
            line_start = true;
        } else if (space(c)) {
        } else if (line_start && c == '#') {
            end = directive_end(source, k);
            blank(k, end);
        } else if (c == '/' && next == '/') {
            end = std::min(source.find('\n', k), source.size());
            blank(k, end);
        } else if (c == '/' && next == '*') {
            end = source.find("*/", k + 2);
            end = end == none ? source.size() : end + 2;
            blank(k, end);
        } else if (c == '"' || (c == '\'' && !digit_separator(source, k))) {
            end = literal_end(source, k);
            const bool closed = end > k + 1 && source[end - 1] == c;
            blank(k + 1, closed ? end - 1 : end);
        }
        if (c != '\n' && !space(c)) {
            line_start = false;
        }
        k = end == none ? k + 1 : end;
    }
    return out;
}

std::vector<function_span> function_spans(const std::string& source, std::string& fault) {
    const std::string code = code_only(source);
    brace_scanner scanner(code);
    scanner.scan();
    fault = scanner.fault;
    return std::move(scanner.found);
}

} // namespace structure
