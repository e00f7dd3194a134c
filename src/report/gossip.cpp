/*
 * Puts a week's order into words and writes the gossip sheet. explain_wk picks a phrase by the
 * order's action code and appends it to the caller's string, looking up a second character where
 * the order gives a number. make_gossip goes week by week and, within a week, through the
 * characters by index, one line each with the text from week_seen. A sheet that cannot be opened
 * or closed properly is reported, and control returns to the caller.
 */
#include "report/gossip.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "data/month_files.hpp"
#include "data/records.hpp"
#include "data/tables.hpp"
#include "week/orders.hpp"

namespace {

// The name of the character a number directly after the code stands for; empty when the
// number is missing or names nobody.
std::string named_character(month_state& state, const std::string& action) {
    const std::optional<order_number> n = number_after_code(action);
    // Orders count characters from 1 and the state from 0: with 5 characters, 5 gives index 4,
    // while 0 and 6 give an empty name.
    if (!n || !n->fits || n->value < 1 || n->value > state.character_count()) {
        return {};
    }
    return state.character(n->value - 1).name;
}

} // namespace

void explain_wk(month_state& state, std::string& description, const std::string& action, int i) {
    const char_rec& rec = state.character(i);
    switch (action_code_number(action)) {
    case act_dut:
        description += "Regimental Duties";
        break;
    case act_war:
        description += "at War";
        break;
    case act_car:
        description += "Carousing";
        break;
    case act_cam:
        description += "Carousing with " + rec.mistress;
        break;
    case act_tdy:
        description += "Toadying with " + named_character(state, action);
        break;
    case act_tdm:
        description += "Toadying with " + rec.mistress + " & " + named_character(state, action);
        break;
    case act_dul:
        description += "Duel " + named_character(state, action);
        break;
    case act_cou:
        description += "Courting " + lady_after_code(action);
        break;
    case act_gam: {
        description += "Gamble ";
        const std::optional<order_number> stake = number_after_code(action);
        // A missing or zero stake leaves "Gamble " alone; a stake of 50 gives "Gamble 50Cr".
        if (stake && stake->value != 0) {
            description += strf("%d", stake->value) + "Cr";
        }
        break;
    }
    case act_bwd:
        description += "Visit Bawdyhouse";
        break;
    case act_pra:
        description += "Weapon Practice";
        break;
    default:
        break;
    }
    // Added after the switch, so an unknown code still appends this one blank.
    description += " ";
}

void make_gossip(month_state& state, month_files& folder) {
    const std::string file_name = strf("gossip.%s", state.game_month.c_str());
    text_writer sheet;
    if (!sheet.open(folder, file_name)) {
        say("ERROR unable to open gossip file, ignoring error\n");
        return;
    }
    const int count = state.character_count();
    for (int w = 1; w <= 4; ++w) {
        sheet.write(strf("-------======== WEEK #%d =======-------\n\n", w));
        for (int i = 0; i < count; ++i) {
            const char_rec& rec = state.character(i);
            // Names are padded to 24 characters to line up the second column; a longer name is not
            // cut.
            sheet.write(strf("%-24s  %s\n", rec.name.c_str(), week_seen(rec, w).c_str()));
        }
    }
    if (!sheet.close()) {
        say("ERROR unable to open gossip file, ignoring error\n");
        complain(
            strf("ERROR writing %s failed; the gossip sheet is incomplete", file_name.c_str()));
    }
}
