// The month's totals applied to the characters, and the results sheets charN.res written from
// them.
#pragma once

#include "data/month_files.hpp"
#include "data/month_state.hpp"

// The one step where the month takes effect on wealth and social level: each character's totals
// kept in his results (tot_cost, tot_sp), his wealth moved by the money and his social level by
// the SP. A month whose totals or new values the files cannot hold is refused whole (status -1)
// before any is applied.
void apply_month_totals(month_state& state);
// Every character's sheet, from the month's values with the totals applied; changes none of them.
// Stops the run (status -10) when a sheet cannot be written.
void dump_results(month_state& state, month_files& folder);
void write_results(month_state& state, int i, text_writer& out);
