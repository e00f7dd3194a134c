// One month as the run plays it: the records and counts of the month, what the readers found
// besides them (month_inputs) and, once the month is staged, the folder the stages write into.
// Each run makes its own and hands it by reference to every stage and reader, so two months can
// be played side by side in one process.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "data/month_inputs.hpp"
#include "data/records.hpp"

class month_files;

struct month_state {
    std::array<char_rec, max_entries> charlist;
    std::array<res_rec, max_entries> char_res;
    std::array<lady_rec, max_entries> misses;

    int pcnum = 0;
    int npcnum = 0;
    int ladynum = 0;
    std::string game_month;
    int game_year = 0;
    int totnum = 0;

    month_inputs inputs;
    // The staged month the stages write into while the run has one (not owned; null before the
    // month is staged and after the run).
    month_files* staged = nullptr;

    // totnum and ladynum, kept within 0..max_entries so that no loop can leave the tables.
    int character_count() const { return std::clamp(totnum, 0, max_entries); }
    int lady_count() const { return std::clamp(ladynum, 0, max_entries); }

    // Character index i (0-based) and character number k (1-based); the result sheet's values
    // of index i; lady index k (0-based). An index outside the tables is a fault of the caller.
    char_rec& character(int i) { return charlist[slot(i)]; }
    const char_rec& character(int i) const { return charlist[slot(i)]; }
    char_rec& numbered(int k) { return charlist[slot(k - 1)]; }
    const char_rec& numbered(int k) const { return charlist[slot(k - 1)]; }
    res_rec& result(int i) { return char_res[slot(i)]; }
    const res_rec& result(int i) const { return char_res[slot(i)]; }
    lady_rec& lady(int k) { return misses[slot(k)]; }
    const lady_rec& lady(int k) const { return misses[slot(k)]; }

    // The index of the first lady or character of the name among those in use, or -1.
    int find_lady(const std::string& name) const {
        for (int k = 0; k < lady_count(); ++k) {
            if (misses[static_cast<std::size_t>(k)].lname == name) {
                return k;
            }
        }
        return -1;
    }
    int find_character_named(const std::string& name) const {
        for (int k = 0; k < character_count(); ++k) {
            if (charlist[static_cast<std::size_t>(k)].name == name) {
                return k;
            }
        }
        return -1;
    }

  private:
    static std::size_t slot(int i) {
        if (i < 0 || i >= max_entries) {
            throw std::out_of_range("record index " + std::to_string(i) + " outside the tables");
        }
        return static_cast<std::size_t>(i);
    }
};
