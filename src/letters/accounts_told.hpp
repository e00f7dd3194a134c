// A month's money and status points as a letter tells them: each row of the results sheet that
// moved, with the reason for it.
#pragma once

#include <string>
#include <vector>

#include "letters/kept_month.hpp"

namespace letters {

// One sentence per row of character number `number`'s sheet that brought or cost something (the
// weeks are told apart), then the month's totals.
std::vector<std::string> account_lines(const kept_month& month, int number);

} // namespace letters
