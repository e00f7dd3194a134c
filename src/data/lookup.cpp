/*
 * Clamps the two global counts to the size of the tables and searches the entries in use from the
 * front, so a repeated name gives its lowest index; character() expects an index inside charlist.
 */
#include "data/lookup.hpp"

#include <algorithm>
#include <cstddef>

int character_count() {
    return std::clamp(totnum, 0, max_entries);
}

int lady_count() {
    return std::clamp(ladynum, 0, max_entries);
}

char_rec& character(int i) {
    return charlist[static_cast<std::size_t>(i)];
}

int find_lady(const std::string& name) {
    for (int k = 0; k < lady_count(); ++k) {
        if (misses[static_cast<std::size_t>(k)].lname == name) {
            return k;
        }
    }
    return -1;
}

int find_character_named(const std::string& name) {
    for (int k = 0; k < character_count(); ++k) {
        if (charlist[static_cast<std::size_t>(k)].name == name) {
            return k;
        }
    }
    return -1;
}
