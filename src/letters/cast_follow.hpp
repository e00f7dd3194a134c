// Each character followed across the kept months by who he is, not by his file number: a
// character is his name, a rename recorded by turn-cast keeps him the same man, a retirement
// ends him (a later character of that name is another man), and a renumbering changes nothing.
#pragma once

#include <map>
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
    // Per kept month: who each name of that month is (an index into people).
    std::vector<std::map<std::string, std::size_t>> who;
    // The character a standings row of the last month is, per entry of its characters (-1: none).
    std::vector<long long> last_rows;
};

// The kept months, oldest first, with the steps of history/cast.txt (those after a month that is
// not kept are of another play and are left out).
cast_follower follow_cast(const std::vector<month_summary>& months,
                          const std::vector<cast_step>& steps);

} // namespace letters
