// The scanner that measures functions for the structure check: each body found where it is and
// as long as it is, whatever braces stand in comments, literals and preprocessor lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "structure/function_spans.hpp"

namespace {

using structure::function_span;

// Puts the whole result into one string, so a single comparison checks names, positions, lengths,
// order and the number of spans together. No spans give an empty string.
std::string spans_text(const std::vector<function_span>& spans) {
    std::string text;
    for (const function_span& s : spans) {
        // The parentheses are needed because + binds tighter than ?:. The separator is chosen
        // before anything is appended, so the first span gets none.
        text += (text.empty() ? "" : ", ") + s.name + " " + std::to_string(s.line) + "+" +
                std::to_string(s.lines);
    }
    return text;
}

// Each case must come back without a fault and with exactly the spans listed, so a missed function
// fails as surely as an extra one.
TEST(FunctionSpans, FindsEachBodyWhateverBracesStandAroundIt) {
    struct scan_case {
        const char* what;
        std::string source;
        std::string spans; // "name first-line+lines", in order
    };
    const scan_case cases[] = {
        {"one function, its head over two lines",
         "#include <x>\n\nint f(int a,\n      int b) {\n    return a + b;\n}\n", "f 3+4"},
        {"braces in text, character and raw literals",
         "void f() {\n    g(\"}\", '}', '{');\n    h(R\"x(}\" { )\")x\");\n}\nvoid g() {\n}\n",
         "f 1+4, g 5+2"},
        {"an escaped quote in a text and a digit separator before a character literal",
         "int f() {\n    s(\"\\\"}\");\n    return 1'000 + '}';\n}\nint g() { return 0; }\n",
         "f 1+4, g 5+1"},
        {"braces in comments and preprocessor lines",
         "// }\n/* { */ int f() {\n#define OPEN {\n    // {\n    return 0; /* } */\n}\n", "f 2+5"},
        {"a template head, a class's members and a namespace",
         "namespace a {\ntemplate <class T>\nT twice(T t) {\n    return t + t;\n}\nstruct s : "
         "base<int> {\n  public:\n    int get() const { return v; }\n    int v{0};\n    "
         "void set(int x) noexcept {\n        v = x;\n    }\n};\n} // namespace a\n",
         "twice 2+4, s::get 8+1, s::set 10+3"},
        {"a qualified name, an operator and a conversion",
         "bool thing::operator==(const thing& o) const {\n    return o.x == x;\n}\nstruct v "
         "{\n    operator bool() const { return true; }\n    int operator()(int k) { return k; "
         "}\n};\n",
         "thing::operator== 1+3, v::operator bool 5+1, v::operator() 6+1"},
        {"a constructor's member initialisers in parentheses and braces",
         "thing::thing(int a) : x(a), y{a, 2}, z{} {\n    go();\n}\n", "thing::thing 1+3"},
        {"a lambda and a local class count with the function they stand in",
         "void f() {\n    auto g = [](int a) {\n        return a;\n    };\n    struct l {\n      "
         "  int m() { return 1; }\n    };\n}\n",
         "f 1+8"},
        {"a lambda at namespace scope and lambdas in a table there",
         "const auto pick = [](int a) -> int {\n    return a;\n};\nconst entry table[] = {\n    "
         "{\"a\", [](int k) {\n         return k;\n     }},\n    {\"b\", [] { return 2; }},\n};\n",
         "pick 1+3, lambda in table 5+3, lambda in table 8+1"},
        {"tables, enums and default arguments are no functions",
         "enum class e { a, b };\nconst int t[] = {1, 2};\nstd::map<int, int> m = {{1, 2}};\nint "
         "f(std::vector<int> v = {1, 2}) {\n    return v[0];\n}\n",
         "f 4+3"},
        {"an inline function, an inline namespace and a C block",
         "inline int f() {\n    return 0;\n}\ninline namespace n {\nextern \"C\" {\nint g() { "
         "return 1; }\n}\n}\n",
         "f 1+3, g 6+1"},
    };
    for (const scan_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh for each case, so a message from one cannot show up in the next.
        std::string fault;
        const auto spans = structure::function_spans(c.source, fault);
        // Checked before the spans, which measure nothing once a fault is set. EXPECT lets the
        // remaining cases run after a failure, and the trace above names the one that failed.
        EXPECT_EQ(fault, "");
        EXPECT_EQ(spans_text(spans), c.spans);
    }
}

TEST(FunctionSpans, BracesThatDoNotMatchAreAFault) {
    struct fault_case {
        const char* what;
        std::string source;
        std::string fault;
    };
    const fault_case cases[] = {
        {"a body never closed", "void f() {\n    if (x) {\n    }\n",
         "the brace on line 1 is never closed"},
        {"a namespace never closed", "namespace a {\nint f() { return 0; }\n",
         "the brace on line 1 is never closed"},
        {"a brace that closes none", "int f() { return 0; }\n}\n",
         "the brace on line 2 closes none"},
        {"a text never closed takes its line, not the rest of the file",
         "int f() {\n    g(\"}\n}\n", ""},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string fault;
        // The spans are dropped, since only the message matters here.
        structure::function_spans(c.source, fault);
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(FunctionSpans, CodeOnlyKeepsTheLinesAndBlanksTheRest) {
    // Holds an escaped quote inside a text and a comment that runs over a line end.
    const std::string source =
        "int a = 1; // {\nconst char* s = \"{\\\"\"; /* }\n*/ char c = '}';\n";
    const std::string code = structure::code_only(source);
    // Blanking replaces characters one for one, so a position in the result is the same position
    // in the source.
    ASSERT_EQ(code.size(), source.size());
    // The quotes stay and only what they enclose is blanked: the brace, the backslash and the
    // escaped quote become three spaces. The line end inside the block comment stays too.
    EXPECT_EQ(code, "int a = 1;     \nconst char* s = \"   \";     \n   char c = ' ';\n");
}

} // namespace
