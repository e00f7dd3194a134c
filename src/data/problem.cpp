#include "data/problem.hpp"

std::string problem_text(const problem& found) {
    std::string text = found.file;
    if (found.line > 0) {
        // Two appends, not ":" + number: GCC 12 warns falsely (-Wrestrict) on the sum at -O3.
        text += ':';
        text += std::to_string(found.line);
    }
    text += ": ";
    if (found.level == severity::warning) {
        text += "warning: ";
    }
    return text + found.message;
}
