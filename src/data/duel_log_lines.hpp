// The fixed texts of the duel log duels.tqf: the duels write their lines from these, and the
// letters read the log back by the same texts, so the two cannot drift apart.
#pragma once

#include <string>
#include <string_view>

namespace duel_log_text {

// The rule of stars that opens the heading of an enemy meeting or a doorstep duel.
constexpr std::string_view heading_rule = "--------========= ** =======--------";
// "Enemies meet and duel in week#2"
constexpr std::string_view enemies_head = "Enemies meet and duel in week#";
// "Duel on ANNE's doorstep in week#3"
constexpr std::string_view doorstep_head = "Duel on ";
constexpr std::string_view doorstep_tail = "'s doorstep in week#";
// The first line of every duel.
constexpr std::string_view new_duel = "--------======== NEW DUEL ========--------";
// "--------======== WEEK #1 ========--------"
constexpr std::string_view week_head = "--------======== WEEK #";
constexpr std::string_view week_tail = " ========--------";
// "NAME         has a 55% chance to hit/parry"
constexpr std::string_view chance_tail = " chance to hit/parry";
// "Starting round   1"
constexpr std::string_view round_head = "Starting round ";
// "At end of round 1  , NAME         end= 30  : OTHER        end= 24"
constexpr std::string_view round_end_head = "At end of round ";
constexpr std::string_view endurance_mark = "end= ";
// "NAME         has hit doing 6 pts of damage on OTHER       's chest"
constexpr std::string_view hit_mark = " has hit ";
constexpr std::string_view damage_head = "doing ";
constexpr std::string_view damage_mark = " pts of damage on ";
constexpr std::string_view owner_mark = "'s";
// "NAME         has yielded"
constexpr std::string_view yielded_tail = " has yielded";

// The occasion line of a heading and the blank line after it.
inline std::string enemies_occasion(int week) {
    return std::string(enemies_head) + std::to_string(week) + "\n\n";
}
inline std::string doorstep_occasion(const std::string& lady, int week) {
    return std::string(doorstep_head) + lady + std::string(doorstep_tail) + std::to_string(week) +
           "\n\n";
}
// The week line of a duel and the blank line after it.
inline std::string week_line(int week) {
    return std::string(week_head) + std::to_string(week) + std::string(week_tail) + "\n\n";
}

} // namespace duel_log_text
