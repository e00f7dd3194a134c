/*
 * Fills the global counts, month and year from the control file, checks them, and derives the dice
 * seed. get_control lets read_control set the globals first and judges them afterwards, so a
 * refused value is already in place when the run stops. month_seed needs totnum and the wealth in
 * charlist, so both must be set before it is called.
 */
#include "turn/control.hpp"

#include <cstdint>

#include "data/records.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"
#include "turn/console.hpp"

void read_control(const std::vector<text_line>& lines) {
    pcnum = 0;
    npcnum = 0;
    ladynum = 0;
    game_month.clear();
    game_year = 0;
    // Entry n takes line n + 1. The null entry is the month's line, which the branch for n == 3
    // handles before the pointer could be used.
    int* numbers[5] = {&pcnum, &npcnum, &ladynum, nullptr, &game_year};
    for (std::size_t n = 0; n < 5 && n < lines.size(); ++n) {
        const std::string& text = lines[n].text;
        if (n == 3) {
            // Takes at most three characters after any leading space: "  MARCH" gives "MAR", and a
            // blank line gives an empty month.
            std::size_t pos = 0;
            while (pos < text.size() && is_space(text[pos])) {
                ++pos;
            }
            std::size_t end = pos;
            while (end < text.size() && end - pos < 3 && !is_space(text[end])) {
                ++end;
            }
            game_month = text.substr(pos, end - pos);
            continue;
        }
        // An out-of-range number saturates, so the count checks refuse it.
        const scanned_int number = scan_int(text);
        if (number.ok) {
            *numbers[n] = number.value;
        }
    }
    // Added in 64 bits, since two counts near the limit of int would overflow it; the clamp then
    // makes the sum fit totnum.
    const std::int64_t sum = std::int64_t{pcnum} + npcnum;
    totnum = sum > 1000000 ? 1000000 : (sum < -1000000 ? -1000000 : static_cast<int>(sum));
}

void get_control() {
    std::vector<text_line> lines;
    const read_outcome read = read_text_lines("CTRL.TQF", lines);
    if (read.what == read_outcome::missing) {
        say("ERROR CTRL.TQF not found, program stopped\n");
        stop_run(-2);
    }
    if (!read) {
        complain(strf("ERROR cannot read CTRL.TQF: %s; nothing was written", read.reason.c_str()));
        stop_run(-2);
    }
    read_control(lines);
    bool month_found = false;
    for (const auto& name : month) {
        if (name == game_month) {
            month_found = true;
            break;
        }
    }
    if (!month_found) {
        say("ERROR invalid month, program stopped\n");
        stop_run(-2);
    }
    if (game_year < 1600 || game_year > 1650) {
        say("ERROR invalid year, program stopped\n");
        stop_run(-2);
    }
    const struct {
        const char* what;
        int value;
    } counts[] = {{"player characters", pcnum},
                  {"non-player characters", npcnum},
                  {"ladies", ladynum},
                  {"characters in all", totnum}};
    // The parts are checked as well as the sum: -5 and 10 would make an acceptable looking total
    // of 5.
    for (const auto& count : counts) {
        if (count.value < 0 || count.value > max_entries) {
            complain(strf("ERROR CTRL.TQF names %d %s; each count must lie in 0..%d, and "
                          "there can be at most %d characters",
                          count.value, count.what, max_entries, max_entries));
            stop_run(-2);
        }
    }
}

unsigned int month_seed() {
    std::uint32_t sum = 0;
    for (int k = 0; k < totnum; ++k) {
        // Unsigned addition wraps by definition, where a signed overflow would be undefined.
        sum += static_cast<std::uint32_t>(charlist[static_cast<std::size_t>(k)].wealth);
    }
    const auto total = static_cast<std::int32_t>(sum);
    // The remainder is taken of the signed value and keeps its sign: 40000 gives 7233, but a sum
    // of -1 gives 4294967295.
    return static_cast<std::uint32_t>(total % 32767);
}
