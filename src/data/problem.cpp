#include "data/problem.hpp"

std::string problem_text(const problem& found) {
    std::string text = found.file;
    if (found.line > 0) {
        text += ":" + std::to_string(found.line);
    }
    text += ": ";
    if (found.level == severity::warning) {
        text += "warning: ";
    }
    return text + found.message;
}
