/*
 * Holds the fixed rules as constant arrays and answers questions about them by scanning from the
 * front and comparing whole, case-sensitive names. The finders hand out pointers into these
 * arrays, so a result stays valid for the whole run and must not be freed. Several tables carry a
 * NONE row, which makes "NONE" a successful lookup with zero values rather than a null pointer.
 * Two functions build on the plain lookups: one goes from a regiment to its enemy by way of two
 * searches, the other turns an action text into a position in the code list.
 */
#include "data/tables.hpp"

// A character without a club is looked up like any other: "NONE" finds the last row, whose zeros
// add nothing to a sum.
const std::array<club_rec, 7> clubs{{
    {"BOTHWELLS", 30, 8, 500},
    {"HUNTERS", 20, 6, 300},
    {"HORSE_GUARDS", 20, 4, 300},
    {"BLUE_GABLES", 15, 4, 200},
    {"FROG_&_PEACH", 10, 3, 150},
    {"RED_PHILLIPS", 5, 2, 150},
    {"NONE", 0, 0, 0},
}};

const std::array<title_rec, 7> titles{{
    {"NONE", 0},
    {"SIR", 0},
    {"BARON", 10},
    {"MARQUIS", 15},
    {"EARL", 25},
    {"VISCOUNT", 100},
    {"COUNT", 100},
}};

// Ten rows, one for each standing, so standing 3 reads row 2: pay 10 and sp 4. The regiments with
// standing 0 have no row here or in the five tables below, so a caller must deal with 0 before
// subtracting 1.
const std::array<rank_pay, 10> private_pay{
    {{12, 6}, {10, 5}, {10, 4}, {8, 3}, {8, 3}, {6, 2}, {4, 1}, {4, 0}, {2, 0}, {2, 0}}};
const std::array<rank_pay, 10> subaltern{
    {{16, 7}, {14, 6}, {14, 5}, {10, 4}, {10, 4}, {8, 3}, {6, 2}, {6, 1}, {4, 0}, {4, 0}}};
const std::array<rank_pay, 10> captain{
    {{18, 8}, {16, 7}, {16, 6}, {14, 5}, {14, 5}, {12, 4}, {10, 3}, {10, 2}, {8, 1}, {8, 0}}};
const std::array<rank_pay, 10> major{
    {{22, 9}, {20, 8}, {20, 7}, {18, 6}, {18, 6}, {16, 5}, {14, 4}, {14, 3}, {12, 2}, {12, 1}}};
const std::array<rank_pay, 10> lt_col{
    {{26, 10}, {24, 9}, {24, 8}, {22, 7}, {22, 7}, {20, 6}, {18, 5}, {18, 4}, {16, 3}, {16, 2}}};
const std::array<rank_pay, 10> colonel{
    {{30, 11}, {28, 10}, {28, 9}, {26, 8}, {26, 8}, {24, 7}, {22, 6}, {22, 5}, {20, 4}, {20, 3}}};
// From this rank upward the pay is a single record, not indexed by regiment standing.
const rank_pay brigadier{30, 8};
const rank_pay lt_gen{35, 9};
const rank_pay general{40, 10};
const rank_pay f_marshal{45, 20};

// The enemy column holds a full name, not an abbreviation, and must match the name column of
// another row letter for letter. Enemies are entered on both sides: KM names CARDINALS GUARD and
// CG names KINGS MUSKETEERS, so a change to one row needs the same change in its partner.
const std::array<rgt_rec, 20> rgt_list{{
    {1, "ROYAL FOOT GUARDS", "NONE", "RFG"},
    {2, "KINGS MUSKETEERS", "CARDINALS GUARD", "KM"},
    {2, "CARDINALS GUARD", "KINGS MUSKETEERS", "CG"},
    {3, "DRAGOON GUARDS", "QUEENS OWN CARBINIERS", "DG"},
    {4, "QUEENS OWN CARBINIERS", "DRAGOON GUARDS", "QOC"},
    {4, "ARCHDUKE LEOPOLD CUIRAS", "GRAND DUKE MAX DRAGOONS", "ALC"},
    {5, "CROWN PRINCE CUIRASSIERS", "53RD FUSILIERS", "CPC"},
    {6, "ROYAL MARINES", "69TH ARQUEBUSIERS", "RM"},
    {6, "GRAND DUKE MAX DRAGOONS", "ARCHDUKE LEOPOLD CUIRAS", "GDMD"},
    {7, "PICARDY MUSKETEERS", "4TH ARQUEBUSIERS", "PM"},
    {8, "13TH FUSILIERS", "27TH MUSKETEERS", "13F"},
    {8, "PRINCESS LOUISA LIGHT DRAGOONS", "GASCON REGIMENT", "PLLD"},
    {9, "53RD FUSILIERS", "CROWN PRINCE CUIRASSIERS", "53F"},
    {9, "27TH MUSKETEERS", "13TH FUSILIERS", "27M"},
    {9, "4TH ARQUEBUSIERS", "PICARDY MUSKETEERS", "4A"},
    {10, "69TH ARQUEBUSIERS", "ROYAL MARINES", "69A"},
    {10, "GASCON REGIMENT", "PRINCESS LOUISA LIGHT DRAGOONS", "GR"},
    {0, "RNHBR", "NONE", "RNHBR"},
    {0, "FRONTIER REGIMENT", "NONE", "FR"},
    {0, "NONE", "NONE", "NONE"},
}};

// This table is also the list of ranks that is_legal_rank accepts, so each rank needs at least one
// row. FLD_MARSHAL has no post of its own and stands here with the post NONE, which also gives a
// search for the post "NONE" a row of zeros.
const std::array<mpost_rec, 25> mposts{{
    {"PRIVATE", "TROOPER_KINGS_ESCORT", 3, 0},
    {"PRIVATE", "TROOPER_CARDINALS_GUARD", 2, 0},
    {"SUBALTERN", "ENSIGN_KINGS_ESCORT", 5, 0},
    {"SUBALTERN", "ENSIGN_CARDINALS_GUARD", 4, 0},
    {"SUBALTERN", "AIDE_TO_BRIGADIER", 3, 0},
    {"CAPTAIN", "REGIMENTAL_ADJ", 3, 0},
    {"CAPTAIN", "AIDE_TO_LT_GENERAL", 4, 0},
    {"CAPTAIN", "CAPTAIN_KINGS_ESCORT", 9, 0},
    {"CAPTAIN", "CAPTAIN_CARDINALS_ESCORT", 5, 0},
    {"CAPTAIN", "AIDE_TO_CROWN_PRINCE", 9, 0},
    {"MAJOR", "BRIGADE_MAJOR", 4, 0},
    {"MAJOR", "AIDE_TO_GENERAL", 6, 0},
    {"LT_COLONEL", "DIVISION_ADJUTANT", 6, 0},
    {"LT_COLONEL", "AIDE_TO_FIELD_MARSHAL", 10, 0},
    {"COLONEL", "ARM_ADJUTANT", 8, 0},
    {"BRIG_GEN", "BRIGADIER", 6, 0},
    {"BRIG_GEN", "QM_GENERAL", 8, 5},
    {"LT_GENERAL", "PROVINCE_MIL._GOV.", 6, 10},
    {"LT_GENERAL", "DIVISION_COMMANDER", 10, 0},
    {"LT_GENERAL", "CITY_MIL._GOV.", 14, 10},
    {"LT_GENERAL", "INSPECTOR_GEN._CAV.", 18, 25},
    {"LT_GENERAL", "INSPECTOR_GEN._INF.", 16, 25},
    {"LT_GENERAL", "ADJUTANT_GENERAL", 14, 25},
    {"GENERAL", "ARM_COMMANDER", 14, 50},
    {"FLD_MARSHAL", "NONE", 0, 0},
}};

const std::array<cpost_rec, 6> cposts{{
    {"COP", 6, 50},
    {"COE", 14, 50},
    {"MWOP", 16, 50},
    {"MOJ", 12, 50},
    {"MOW", 18, 100},
    {"MOS", 20, 150},
}};

// The order is fixed by the action_number enum in the header: DUL must stay at position 6 because
// act_dul is 6. A new code needs its enum value at the same position.
const std::array<act_code, 11> legal{"DUT", "WAR", "CAR", "CAM", "TDY", "TDM",
                                     "DUL", "COU", "GAM", "BWD", "PRA"};

// In calendar order, so position 0 is JAN and position 11 is DEC.
const std::array<std::string_view, 12> month{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

const club_rec* find_club(std::string_view name) {
    for (const auto& row : clubs) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

const title_rec* find_title(std::string_view name) {
    for (const auto& row : titles) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

const rgt_rec* find_regiment_by_abbrev(std::string_view abbrev) {
    for (const auto& row : rgt_list) {
        if (row.abbrev == abbrev) {
            return &row;
        }
    }
    return nullptr;
}

// Takes the full name as the enemy column spells it; an abbreviation such as "KM" is not found
// here.
const rgt_rec* find_regiment_by_name(std::string_view name) {
    for (const auto& row : rgt_list) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

const mpost_rec* find_mpost_by_post(std::string_view post) {
    for (const auto& row : mposts) {
        if (row.post == post) {
            return &row;
        }
    }
    return nullptr;
}

// A rank is legal when some post row carries it; the post itself plays no part.
bool is_legal_rank(std::string_view rank) {
    for (const auto& row : mposts) {
        if (row.rank == rank) {
            return true;
        }
    }
    return false;
}

const cpost_rec* find_cpost(std::string_view post) {
    for (const auto& row : cposts) {
        if (row.post == post) {
            return &row;
        }
    }
    return nullptr;
}

// Two searches are needed because the row stores the enemy's name: "KM" leads to "CARDINALS GUARD"
// and that to "CG". For a regiment without an enemy the second search finds the NONE row, whose
// abbreviation is "NONE" as well. The view returned points at constant text and does not depend on
// the argument.
std::string_view enemy_abbrev(std::string_view abbrev) {
    const rgt_rec* own = find_regiment_by_abbrev(abbrev);
    if (own == nullptr) {
        return "NONE";
    }
    const rgt_rec* enemy = find_regiment_by_name(own->enemy);
    if (enemy == nullptr) {
        return "NONE";
    }
    return enemy->abbrev;
}

// Just the first three characters count, in capitals: "DUL" followed by anything gives 6, while
// "dul" gives -1. What follows the code is left to the caller to check.
int action_code_number(std::string_view action) {
    if (action.size() < 3) {
        return -1;
    }
    const std::string_view code = action.substr(0, 3);
    for (std::size_t k = 0; k < legal.size(); ++k) {
        if (legal[k] == code) {
            return static_cast<int>(k);
        }
    }
    return -1;
}
