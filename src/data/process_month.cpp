// The month of the stages not yet handed a month_state of their own.
#include "data/month_state.hpp"
#include "data/records.hpp"

month_state process_month;
std::array<char_rec, max_entries>& charlist = process_month.charlist;
std::array<res_rec, max_entries>& char_res = process_month.char_res;
std::array<lady_rec, max_entries>& misses = process_month.misses;

int& pcnum = process_month.pcnum;
int& npcnum = process_month.npcnum;
int& ladynum = process_month.ladynum;
std::string& game_month = process_month.game_month;
int& game_year = process_month.game_year;
int& totnum = process_month.totnum;

void reset_state() {
    process_month = month_state{};
}
