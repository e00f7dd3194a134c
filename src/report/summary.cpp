/*
 * Writes the summary list, a line for each character with rank, name, regiment and SL, after trim
 * has put rank and name into mixed case. A list that cannot be opened or closed properly stops the
 * run with exit_summary.
 */
#include "report/summary.hpp"

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/month_files.hpp"
#include "data/records.hpp"

void trim(std::string& text) {
    // Starts at 1 so that the first letter keeps its case; an empty text is left alone.
    std::size_t i = 1;
    while (i < text.size()) {
        char& c = text[i];
        if (c == '_' || c == ' ') {
            // The letter after a separator starts a word and keeps its case.
            c = ' ';
            // Steps over the letter after the separator: "SIR_JOHN" becomes "Sir John".
            i += 2;
        } else {
            // Letters outside A..Z are left as they are, whatever the locale.
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            ++i;
        }
    }
}

void summary(month_state& state, month_files& folder, const std::string& month_name) {
    const std::string file_name = strf("%s.LIS", month_name.c_str());
    text_writer out;
    if (!out.open(folder, file_name)) {
        complain(strf("ERROR cannot create the summary list %s", file_name.c_str()));
        stop_run(exit_summary);
    }
    for (int k = 0; k < state.totnum; ++k) {
        const char_rec& rec = state.character(k);
        // A copy, because trim edits in place and the record must keep its own spelling.
        std::string rank = rec.rank;
        trim(rank);
        std::string name = rec.name;
        trim(name);
        const std::string who = strf(" %12s %-29s", rank.c_str(), name.c_str());
        out.write(strf("%s%8s   SL=%d\n", who.c_str(), rec.regt.c_str(), rec.sl));
    }
    if (!out.close()) {
        complain(strf("ERROR writing the summary list %s failed", file_name.c_str()));
        stop_run(exit_summary);
    }
}
