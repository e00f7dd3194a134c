// Each character followed across the kept months by who he is, not by his file number: a
// character is his name, a rename recorded by turn-cast keeps him the same man, a retirement
// ends him (a later character of that name is another man), and a renumbering changes nothing.
#pragma once

#include <string>
#include <vector>

#include "data/cast_record.hpp"
#include "letters/page_summary.hpp"

namespace letters {

// One character across the kept months.
struct character_history {
    std::string name;   // his latest name
    std::string player; // his latest player
    int number = 0;     // his number as orders write it now (after the cast's latest changes)
    bool non_player = false;
    bool retired = false;      // he left the game (no longer in the standings)
    std::vector<bool> present; // per kept month
    std::vector<long long> sl;
    std::vector<long long> wealth;
};

struct cast_follower {
    std::vector<character_history> people; // in the order they first appear
    // Per kept month: who each of its characters is (an index into people, by his row in the
    // month's summary), and those rows in the order of their names (the first of a name first).
    std::vector<std::vector<std::size_t>> who;
    std::vector<std::vector<std::size_t>> by_name;
    // The character a standings row of the last month is, per entry of its characters (-1: none).
    std::vector<long long> last_rows;
};

// Who the character of month `m` named `name` is (the first of that name in the month), an index
// into `f.people`; -1 when the month has none of that name.
long long who_named(const cast_follower& f, const std::vector<month_summary>& months, std::size_t m,
                    const std::string& name);

// The kept months, oldest first, with the steps of history/cast.txt (those after a month that is
// not kept are of another play and are left out).
cast_follower follow_cast(const std::vector<month_summary>& months,
                          const std::vector<cast_step>& steps);

} // namespace letters
