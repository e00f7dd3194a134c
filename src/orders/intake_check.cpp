#include "orders/intake_check.hpp"

#include <algorithm>

#include "check/diagnostics.hpp"
#include "data/charfile.hpp"
#include "data/months.hpp"

character_verdict check_character(month_state& state, int number) {
    character_verdict verdict;
    // The whole folder as turn-check reads it: his orders name the others, and the forecast
    // words them with the others' names and his mistress. The character files are those read
    // already, his own as now written.
    const folder_check result = check_folder(state, {number});
    const std::string file = char_file_name(number);
    verdict.checked =
        std::find(result.checked.begin(), result.checked.end(), number) != result.checked.end();
    verdict.cut_short = result.cut_short;
    for (const diagnostic& found : result.problems) {
        if (found.file == months_file) {
            verdict.record_unread = true;
        } else {
            verdict.elsewhere += found.file != file ? 1 : 0;
        }
    }
    if (verdict.checked) {
        for (const problem& found : character_problems(state, number)) {
            verdict.problems.push_back({diagnostic_text(found), found.line, !is_error(found)});
        }
    }
    return verdict;
}
