/*
 * Holds the run's global records and counters.
 */
#include "data/records.hpp"

std::array<char_rec, max_entries> charlist;
std::array<res_rec, max_entries> char_res;
std::array<lady_rec, max_entries> misses;

int pcnum = 0;
int npcnum = 0;
int ladynum = 0;
std::string game_month;
int game_year = 0;
int totnum = 0;

// Clears whole arrays, whatever the counters say; a global added above must be reset here too.
void reset_state() {
    charlist.fill(char_rec{});
    char_res.fill(res_rec{});
    misses.fill(lady_rec{});
    pcnum = 0;
    npcnum = 0;
    ladynum = 0;
    game_month.clear();
    game_year = 0;
    totnum = 0;
}
