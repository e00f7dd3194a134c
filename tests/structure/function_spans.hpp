// The functions of a source file as a test sees them: where each body is and how many lines it
// takes, found by matching braces in the code with comments, text and character literals and
// preprocessor lines blanked. A lambda or a local class counts with the function it stands in; a
// lambda at namespace scope, or in a table there, is a function of its own.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace structure {

struct function_span {
    std::string name;      // as written, with the classes it is defined in: "month_folder::commit"
    std::size_t line = 0;  // where its declaration starts (a template line too), from 1
    std::size_t lines = 0; // from that line to its closing brace's, both counted
};

// The source with comments, the insides of text and character literals (raw ones too) and
// preprocessor lines blanked to spaces; line ends stay, so positions keep their line numbers.
std::string code_only(const std::string& source);

// Every function body of the source, in order. `fault` says why the braces cannot be matched
// (a brace closed that was never opened, or one left open), and then the spans found are no
// measure of anything.
std::vector<function_span> function_spans(const std::string& source, std::string& fault);

} // namespace structure
