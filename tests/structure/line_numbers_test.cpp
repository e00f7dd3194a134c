// The character file's layout lives in one table (src/data/char_schema.*). This test reads the
// sources and fails when a bare character-file line number is used anywhere else.
//
// Which files: every file of src/ that includes data/charfile.hpp or data/char_schema.hpp (the
// files that handle character lines), the schema itself left out. Comments and the insides of
// text literals are blanked before the search. What counts as a bare line number:
//   - a numbered case label, `case 14:`, unless its switch is over something that is no value
//     line (listed below: turn-undo's phases);
//   - a container of lines or line positions indexed by a literal: `positions[3 + k]`,
//     `lines[4]`, `at[2]`, `line[static_cast<std::size_t>(9)]`;
//   - a correction by a number of a named value line: `line_sl + 1`, `value_line - 1`;
//   - a loop between two literal bounds that starts past the first two lines: `v = 2; v <= 7`.
// Beside the numbers, the texts: no comment that next month's file writes on a value line
// (":Current SL", ": week#1 actions", ...) and no fixed text of the duel log is spelt out as a
// literal outside the table that holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "data/char_schema.hpp"
#include "data/duel_log_lines.hpp"

namespace fs = std::filesystem;

namespace {

// The source with comments blanked and the insides of text and character literals blanked;
// line ends stay, so positions keep their line numbers.
std::string code_only(const std::string& source) {
    std::string out = source;
    enum { code, line_comment, block_comment, text, character } state = code;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const char c = source[k];
        const char next = k + 1 < source.size() ? source[k + 1] : '\0';
        switch (state) {
        case code:
            if (c == '/' && next == '/') {
                state = line_comment;
                out[k] = ' ';
            } else if (c == '/' && next == '*') {
                state = block_comment;
                out[k] = ' ';
            } else if (c == '"') {
                state = text;
            } else if (c == '\'' &&
                       !(k > 0 && std::isalnum(static_cast<unsigned char>(source[k - 1])))) {
                state = character; // not a digit separator as in 1'000
            }
            break;
        case line_comment:
            if (c == '\n') {
                state = code;
            } else {
                out[k] = ' ';
            }
            break;
        case block_comment:
            if (c == '*' && next == '/') {
                out[k] = out[k + 1] = ' ';
                ++k;
                state = code;
            } else if (c != '\n') {
                out[k] = ' ';
            }
            break;
        case text:
        case character:
            if (c == '\\') {
                out[k] = ' ';
                if (k + 1 < out.size() && next != '\n') {
                    out[++k] = ' ';
                }
            } else if ((state == text && c == '"') || (state == character && c == '\'')) {
                state = code;
            } else if (c != '\n') {
                out[k] = ' ';
            }
            break;
        }
    }
    return out;
}

// Switches whose numbered cases are no value lines.
const std::vector<std::string> other_switches = {
    "phase", // turn-undo's phases 1..4
};

// "line N: the code" for every bare character-file line number in the source.
std::vector<std::string> bare_line_numbers(const std::string& source) {
    const std::string code = code_only(source);
    static const std::regex case_label(R"(\bcase\s+\d+\s*:)");
    static const std::regex indexed(
        R"(\b(positions|at|lines|line|places|typed|replaced|fields)\s*\[\s*(static_cast\s*<[^>]*>\s*\(\s*)?\d)");
    static const std::regex corrected(
        R"(\b(line_[a-z0-9_]+|value_line)\s*[-+]\s*\d|\d\s*[-+]\s*(line_[a-z0-9_]+|value_line)\b)");
    static const std::regex literal_loop(
        R"(\bfor\s*\([^;]*=\s*([2-9]|[1-9]\d+)\s*;[^;]*<=?\s*\d+\s*[;&)])");
    static const std::regex switch_on(R"(\bswitch\s*\(([^)]*)\))");
    std::vector<std::string> found;
    std::istringstream lines(code);
    std::istringstream original(source);
    std::string line;
    std::string shown;
    std::string subject; // of the last switch seen
    for (int number = 1; std::getline(lines, line); ++number) {
        std::getline(original, shown);
        std::smatch m;
        if (std::regex_search(line, m, switch_on)) {
            subject = m[1];
        }
        const bool other_switch = std::find(other_switches.begin(), other_switches.end(),
                                            subject) != other_switches.end();
        if ((std::regex_search(line, case_label) && !other_switch) ||
            std::regex_search(line, indexed) || std::regex_search(line, corrected) ||
            std::regex_search(line, literal_loop)) {
            found.push_back("line " + std::to_string(number) + ": " + shown);
        }
    }
    return found;
}

// The text literals of the source, as written (escapes left as they are).
std::vector<std::string> literals(const std::string& source) {
    const std::string code = code_only(source);
    std::vector<std::string> found;
    for (std::size_t k = 0; k < code.size(); ++k) {
        if (code[k] != '"') {
            continue;
        }
        const std::size_t end = code.find('"', k + 1);
        if (end == std::string::npos) {
            break;
        }
        found.push_back(source.substr(k + 1, end - k - 1));
        k = end;
    }
    return found;
}

std::string read_source(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct source_file {
    std::string name; // below src/
    std::string text;
};

std::vector<source_file> sources() {
    std::vector<source_file> files;
    const fs::path src = fs::path(TURN_SOURCE_DIR) / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const fs::path& p = entry.path();
        if (entry.is_regular_file() && (p.extension() == ".cpp" || p.extension() == ".hpp")) {
            files.push_back({fs::relative(p, src).generic_string(), read_source(p)});
        }
    }
    return files;
}

bool in_schema(const source_file& file) {
    return file.name.starts_with("data/char_schema.");
}

bool handles_character_lines(const source_file& file) {
    return file.text.find("#include \"data/charfile.hpp\"") != std::string::npos ||
           file.text.find("#include \"data/char_schema.hpp\"") != std::string::npos;
}

TEST(LineNumbers, TheSearchFindsEachKindOfBareLineNumber) {
    const struct {
        const char* code;
        bool bare;
    } cases[] = {
        {"    case 14:\n        return &rec.endurance;\n", true},
        {"    switch (k) {\n    case 9:\n", true},
        {"    const int at = positions[3 + k];\n", true},
        {"    const int at = positions[static_cast<std::size_t>(2 + w)];\n", true},
        {"    std::string_view t = lines[4].text;\n", true},
        {"    if (p.value_line == line_endurance + 1) {\n", true},
        {"    warning_at(i, value_line - 1, message);\n", true},
        {"    for (std::size_t v = 2; v <= 7 && v < at.size(); ++v) {\n", true},
        {"    case act_tdy:\n", false},
        {"    switch (phase) {\n    case 1: // the sheets\n", false},
        {"    const int at = positions[static_cast<std::size_t>(order_line(w))];\n", false},
        {"    for (int w = 1; w <= 4; ++w) {\n", false},
        {"    for (int k = 1; k <= totnum; ++k) {\n", false},
        {"    // case 14: in a comment is no code\n", false},
        {"    say(\"positions[3] in a text\");\n", false},
        {"    const int big = 1'000'000; case_count[k] = 0;\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!bare_line_numbers(c.code).empty(), c.bare) << c.code;
    }
}

TEST(LineNumbers, NoBareCharacterFileLineNumberOutsideTheSchema) {
    int scanned = 0;
    for (const source_file& file : sources()) {
        if (in_schema(file) || !handles_character_lines(file)) {
            continue;
        }
        ++scanned;
        for (const std::string& place : bare_line_numbers(file.text)) {
            ADD_FAILURE() << "src/" << file.name << " " << place
                          << "\n  (take the value line from src/data/char_schema.hpp)";
        }
    }
    // The reader, the update, turn-orders, turn-undo and the checker at least.
    EXPECT_GE(scanned, 5);
}

TEST(LineNumbers, TheSchemasTextsAreWrittenOnlyByTheSchema) {
    std::vector<std::string> texts;
    for (const value_line_row& row : char_schema) {
        if (*row.comment != '\0') {
            texts.emplace_back(row.comment);
        }
    }
    ASSERT_FALSE(texts.empty());
    for (const source_file& file : sources()) {
        if (in_schema(file)) {
            continue;
        }
        for (const std::string& literal : literals(file.text)) {
            for (const std::string& comment : texts) {
                EXPECT_EQ(literal.find(comment), std::string::npos)
                    << "src/" << file.name << " spells out \"" << comment
                    << "\"; next month's lines come from char_schema";
            }
        }
    }
}

TEST(LineNumbers, TheDuelLogsFixedTextsAreWrittenOnlyByTheirHeader) {
    using namespace duel_log_text;
    const std::string_view texts[] = {heading_rule, enemies_head, doorstep_tail, new_duel,
                                      week_head,    chance_tail,  round_head,    round_end_head,
                                      damage_mark,  yielded_tail};
    for (const source_file& file : sources()) {
        if (file.name == "data/duel_log_lines.hpp") {
            continue;
        }
        for (const std::string& literal : literals(file.text)) {
            for (std::string_view text : texts) {
                EXPECT_EQ(literal.find(text), std::string::npos)
                    << "src/" << file.name << " spells out \"" << text
                    << "\"; the duels and the letters take it from data/duel_log_lines.hpp";
            }
        }
    }
}

} // namespace
