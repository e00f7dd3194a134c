#include "report/update.hpp"

#include <cstdio>
#include <vector>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "data/charfile.hpp"
#include "data/files.hpp"
#include "data/month_files.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"

namespace {

[[noreturn]] void cannot_open(const std::string& file_name) {
    say(strf("Can`t open %s\n", file_name.c_str()));
    stop_run(exit_update_file);
}

} // namespace

void update(month_state& state, month_files& folder) {
    const month_inputs& inputs = state.inputs;
    for (int k = 1; k <= state.totnum; ++k) {
        const char_rec& rec = state.numbered(k);
        const std::string current = char_file_name(k);
        const std::string next = strf("char%d.upd", k);

        // The lines the month read and checked; a file not read this run (a single stage in
        // a test) is read now.
        const character_input& input = inputs.character(k - 1);
        std::vector<text_line> read_now;
        if (!input.read && !read_text_lines(current, read_now)) {
            cannot_open(current);
        }
        const std::vector<text_line>& lines = input.read ? input.lines : read_now;

        // Line n of the file replaced by the text for its value; blank lines hold no value and
        // are copied, so each replacement lands on the line the reader took the value from.
        std::vector<std::string> replaced(lines.size());
        const std::vector<int> positions = value_line_positions(lines);
        // A file saved the Windows way is written back with CR LF on every line, also where
        // a line of it came with LF alone.
        const bool crlf = mostly_crlf(lines);
        const char* const end = crlf ? "\r\n" : "\n";
        for (const value_line_row& row : char_schema) {
            const int at = positions[static_cast<std::size_t>(row.line)];
            if (at >= 0) {
                replaced[static_cast<std::size_t>(at)] = next_month_line(rec, row.line, end);
            }
        }

        text_writer out;
        if (!out.open(folder, next)) {
            cannot_open(next);
        }
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (!replaced[n].empty()) {
                out.write(replaced[n]);
            } else {
                out.write(lines[n].text);
                out.write(crlf && lines[n].has_end ? end : lines[n].end());
            }
        }
        if (!out.close()) {
            // A truncated file must not become next month's input by a later rotation.
            folder.discard(next);
            complain(strf("ERROR writing %s failed; the run stops before any character file "
                          "is renamed",
                          next.c_str()));
            cannot_open(next);
        }
    }
}

void tidy_up(month_state& state, month_files& folder, const std::string& month_name) {
    for (int k = 1; k <= state.totnum; ++k) {
        const std::string from = char_file_name(k);
        const std::string to = strf("char%d.%s", k, month_name.c_str());
        if (!folder.rename_no_replace(from, to)) {
            complain(strf("ERROR cannot rename %s to %s%s", from.c_str(), to.c_str(),
                          folder.exists(to) ? " (it exists already)" : ""));
            say("Error renaming old *.tqf files. All stopped");
            stop_run(exit_stop);
        }
    }
    for (int k = 1; k <= state.totnum; ++k) {
        const std::string from = strf("char%d.upd", k);
        const std::string to = char_file_name(k);
        if (!folder.rename_no_replace(from, to)) {
            complain(strf("ERROR cannot rename %s to %s%s", from.c_str(), to.c_str(),
                          folder.exists(to) ? " (it exists already)" : ""));
            say("Error renaming *.upd files. All stopped");
            stop_run(exit_stop);
        }
    }
}
