// history/page-months.txt: the summaries of the kept months in one file, so that the page after
// a month opens one file for all the months before it and proves a few small blocks side by side
// instead of a summary per month. It holds what the page draws of earlier months (no standings:
// the page shows the last month's alone), a block per month in the order of the record, a row
// whose name and player are those of the same row the month before written without them.
// Like the summaries it can always be made again, and is never synced nor named in the record:
// the file gives its months from the first on only as far as every block is whole and of the
// month and play the record names at its place; the page reads the rest from their summaries
// and the file is written again.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "letters/page_summary.hpp"

namespace letters {

extern const char* const page_months_file; // "history/page-months.txt"

struct page_months {
    std::vector<month_summary> months; // the record's first months, as the file gives them
    std::size_t kept_bytes = 0;        // the length of the text that holds them, 0 for none
};

// What `text` (the file's bytes, empty when there is none) gives of the kept months `ids`, each
// of the play `sources` tells, at most the first `most` of them; their standings' columns
// (`regt`, `rank`, `mistress`) empty.
page_months read_page_months(std::string_view text, const std::vector<month_id>& ids,
                             const std::vector<std::string>& sources, std::size_t most);

// The file's text for `months` (the kept months, of the plays `sources` tells): the first
// `kept_months` of them as `old` holds them in its first `kept_bytes` (what read_page_months
// gave), the others written after them.
std::string page_months_text(std::string_view old, std::size_t kept_months, std::size_t kept_bytes,
                             const std::vector<month_summary>& months,
                             const std::vector<std::string>& sources);

} // namespace letters
