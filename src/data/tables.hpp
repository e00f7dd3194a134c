// The game's rules, compiled in as read-only tables. Lookups compare names exactly and
// take the first matching row.
#pragma once

#include <array>
#include <string_view>

struct club_rec {
    std::string_view name;
    int dues;
    int sp;
    int gam_div;
};

struct title_rec {
    std::string_view name;
    int income;
};

struct rank_pay {
    int pay;
    int sp;
};

struct rgt_rec {
    int standing;
    std::string_view name;
    std::string_view enemy;
    std::string_view abbrev;
};

struct mpost_rec {
    std::string_view rank;
    std::string_view post;
    int sp;
    int pay;
};

struct cpost_rec {
    std::string_view post;
    int sp;
    int pay;
};

using act_code = std::string_view;

extern const std::array<club_rec, 7> clubs;
extern const std::array<title_rec, 7> titles;

// Rank pay by regiment standing: row s - 1 for standing s (1..10).
extern const std::array<rank_pay, 10> private_pay; // the rank PRIVATE ("private" is a keyword)
extern const std::array<rank_pay, 10> subaltern;
extern const std::array<rank_pay, 10> captain;
extern const std::array<rank_pay, 10> major;
extern const std::array<rank_pay, 10> lt_col;
extern const std::array<rank_pay, 10> colonel;
extern const rank_pay brigadier;
extern const rank_pay lt_gen;
extern const rank_pay general;
extern const rank_pay f_marshal;

extern const std::array<rgt_rec, 20> rgt_list;
extern const std::array<mpost_rec, 25> mposts;
extern const std::array<cpost_rec, 6> cposts;
extern const std::array<act_code, 11> legal;
extern const std::array<std::string_view, 12> month;

// Positions of the action codes in `legal`.
enum action_number : int {
    act_dut = 0,
    act_war = 1,
    act_car = 2,
    act_cam = 3,
    act_tdy = 4,
    act_tdm = 5,
    act_dul = 6,
    act_cou = 7,
    act_gam = 8,
    act_bwd = 9,
    act_pra = 10,
};

// Lookups: the first row whose name equals the text, or nullptr.
const club_rec* find_club(std::string_view name);
const title_rec* find_title(std::string_view name);
const rgt_rec* find_regiment_by_abbrev(std::string_view abbrev);
const rgt_rec* find_regiment_by_name(std::string_view name);
const mpost_rec* find_mpost_by_post(std::string_view post);
bool is_legal_rank(std::string_view rank);
const cpost_rec* find_cpost(std::string_view post);
// The abbreviation of the enemy regiment of the regiment with this abbreviation; "NONE" when it
// has no enemy or is not in the table.
std::string_view enemy_abbrev(std::string_view abbrev);
// The position in `legal` of the code the action text starts with, or -1.
int action_code_number(std::string_view action);
