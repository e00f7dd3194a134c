#include "data/ladies.hpp"

#include <cstdio>
#include <vector>

#include "data/files.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "turn/console.hpp"

namespace {

std::vector<std::string> words_of(const std::string& content) {
    std::vector<std::string> words;
    std::string word;
    for (char c : content) {
        if (is_space(c)) {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

bool holds_nul(const std::string& word) {
    return word.find('\0') != std::string::npos;
}

bool whole_number(const std::string& word, int& value) {
    const scanned_int number = scan_int(word);
    if (!number.ok || number.end != word.size() || !number.in_range) {
        return false;
    }
    value = number.value;
    return true;
}

} // namespace

int read_ladies(const std::string& content) {
    const std::vector<std::string> words = words_of(content);
    std::size_t at = 0;
    int count = 0;
    while (count < ladynum) {
        if (at >= words.size() || words[at] == "END") {
            break;
        }
        const int record = count + 1;
        lady_rec lady;
        lady.lname = words[at++];
        if (lady.lname.size() > lady_name_limit) {
            complain(strf("ERROR ladies.tqf record %d: name \"%s\" is longer than %zu characters",
                          record, lady.lname.c_str(), lady_name_limit));
            return -1;
        }
        // The rewritten file would end the name at the NUL, so it would not read back.
        if (holds_nul(lady.lname)) {
            complain(strf("ERROR ladies.tqf record %d: name \"%s...\" holds a NUL byte", record,
                          lady.lname.c_str()));
            return -1;
        }
        int* values[4] = {&lady.lady_sl, &lady.no_upkeep, &lady.col4, &lady.extra_sp};
        for (int v = 0; v < 4; ++v) {
            if (at >= words.size()) {
                complain(strf("ERROR ladies.tqf record %d (%s): the file ends inside the record",
                              record, lady.lname.c_str()));
                return -1;
            }
            const std::string& word = words[at++];
            if (!whole_number(word, *values[v])) {
                complain(strf("ERROR ladies.tqf record %d (%s): value %d \"%s\" is not a number",
                              record, lady.lname.c_str(), v + 2, word.c_str()));
                return -1;
            }
            if (*values[v] < lady_value_low || *values[v] > lady_value_high) {
                complain(strf("ERROR ladies.tqf record %d (%s): value %d (%d) is outside %d..%d",
                              record, lady.lname.c_str(), v + 2, *values[v], lady_value_low,
                              lady_value_high));
                return -1;
            }
        }
        if (at >= words.size()) {
            complain(strf("ERROR ladies.tqf record %d (%s): the file ends before the suitor",
                          record, lady.lname.c_str()));
            return -1;
        }
        lady.suitor = words[at++];
        if (lady.suitor.size() > suitor_limit) {
            complain(strf("ERROR ladies.tqf record %d (%s): suitor \"%s\" is longer than %zu "
                          "characters",
                          record, lady.lname.c_str(), lady.suitor.c_str(), suitor_limit));
            return -1;
        }
        if (holds_nul(lady.suitor)) {
            complain(strf("ERROR ladies.tqf record %d (%s): suitor \"%s...\" holds a NUL byte",
                          record, lady.lname.c_str(), lady.suitor.c_str()));
            return -1;
        }
        misses[static_cast<std::size_t>(count)] = std::move(lady);
        ++count;
    }
    if (count != ladynum) {
        complain(strf("ERROR ladies.tqf holds %d ladies before its end, the control file names %d",
                      count, ladynum));
        return -1;
    }
    return 0;
}

int getladies() {
    std::string content;
    const read_outcome read = read_text_file("ladies.tqf", content);
    if (read.what == read_outcome::missing) {
        say("ERROR ladies.tqf not found\n");
        stop_run(-10);
    }
    if (!read) {
        complain(
            strf("ERROR cannot read ladies.tqf: %s; nothing was written", read.reason.c_str()));
        stop_run(-10);
    }
    return read_ladies(content);
}

std::string lady_line(int index) {
    const lady_rec& lady = misses[static_cast<std::size_t>(index)];
    return strf("%-25s%5d%5d%5d%5d    %-25s\n", lady.lname.c_str(), lady.lady_sl, lady.no_upkeep,
                lady.col4, lady.extra_sp, lady.suitor.c_str());
}

void up_ladies() {
    const std::string backup = strf("ladies.%s", game_month.c_str());
    if (!rename_no_replace("ladies.tqf", backup)) {
        say("ERROR in moving 'ladies.tqf' to 'ladies.old'\n");
        stop_run(-1);
    }
    text_writer out;
    if (!out.open("ladies.tqf")) {
        say("ERROR writing updated ladies.tqf\n");
        stop_run(-1);
    }
    for (int k = 0; k < ladynum; ++k) {
        out.write(lady_line(k));
    }
    out.write("END\n");
    if (!out.close()) {
        // A truncated file must not stand in for the ladies: the backup is the good copy.
        discard_output("ladies.tqf");
        say("ERROR writing updated ladies.tqf\n");
        complain(strf("ERROR writing ladies.tqf failed; last month's ladies are kept in %s",
                      backup.c_str()));
        stop_run(-1);
    }
}
