// The names turn-orders keeps for the game: every file the game reads or writes, in any case,
// and everything under history/ however the path is spelt; and names close to them that are no
// game file.
#include <gtest/gtest.h>

#include "orders/game_names.hpp"

namespace {

struct name_case {
    const char* name;
    bool game;
};

TEST(GameNames, TheGamesFilesAndHistoryAreTheGames) {
    const name_case cases[] = {
        // The record, however the path reaches it.
        {"history", true},
        {"history/", true},
        {"history/reply.txt", true},
        {"history/1633-MAR/letters/char1.txt", true},
        {"./history/reply.txt", true},
        {"././history", true},
        {"replies/../history/reply.txt", true},
        {"a/b/../../history/x", true},
        {"history/../history/x", true},
        {"history\\reply.txt", true},
        {".\\history\\reply.txt", true},
        {"HISTORY/reply.txt", true},
        {"History", true},
        // The game's files, in any case and in any folder.
        {"CTRL.TQF", true},
        {"ctrl.tqf", true},
        {"./CTRL.TQF", true},
        {"replies/CTRL.TQF", true},
        {"ladies.tqf", true},
        {"LADIES.TQF", true},
        {"ladies.MAR", true},
        {"ladies.dec", true},
        {"char1.tqf", true},
        {"char12.tqf", true},
        {"CHAR3.TQF", true},
        {"char1.upd", true},
        {"char2.res", true},
        {"Char2.RES", true},
        {"char1.MAR", true},
        {"char40.jan", true},
        {"gossip.MAR", true},
        {"gossip.sep", true},
        {"MAR.LIS", true},
        {"dec.lis", true},
        {"duels.tqf", true},
        {"DUELS.TQF", true},
        {"notes.tqf", true},
        {"/games/paris/char3.res", true},
        {"..\\paris\\gossip.APR", true},
        // The settings, the roster and the outbox, which the programs read too.
        {"campaign.toml", true},
        {"CAMPAIGN.TOML", true},
        {"replies/campaign.toml", true},
        {"/games/paris/campaign.toml", true},
        {"roster.txt", true},
        {"Roster.Txt", true},
        {"..\\paris\\roster.txt", true},
        {"outbox", true},
        {"outbox/reply-1.eml", true},
        {"./outbox/sent/reply-0.eml", true},
        {"Outbox\\refused\\x.eml", true},
        {"replies/../outbox/x.eml", true},
        // Windows opens a name without its last dots and blanks.
        {"CTRL.TQF.", true},
        {"char1.res. ", true},
        // Names beside them that the game never uses.
        {"reply.txt", false},
        {"replies/jean.txt", false},
        {"history.txt", false},
        {"campaign.txt", false},
        {"campaign.toml.txt", false},
        {"roster.toml", false},
        {"rosters.txt", false},
        {"outbox.txt", false},
        {"replies/outbox", false},
        {"../outbox/x.eml", false},
        {"outbox/../reply.txt", false},
        {"histories/reply.txt", false},
        {"old-history/reply.txt", false},
        {"history/../reply.txt", false},
        {"replies/history", false},
        {"../history/reply.txt", false},
        {"/history/reply.txt", false},
        {"char1.txt", false},
        {"char.res", false},
        {"charA.res", false},
        {"char1.res.txt", false},
        {"char1", false},
        {"ladies.txt", false},
        {"ladies.MARCH", false},
        {"gossip.txt", false},
        {"gossip", false},
        {"MARCH.LIS", false},
        {"MAR.LIST", false},
        {"duels.txt", false},
        {"CTRL.TXT", false},
        {"tqf", false},
        {"", false},
        {".", false},
    };
    for (const name_case& c : cases) {
        EXPECT_EQ(is_game_name(c.name), c.game) << '"' << c.name << '"';
    }
}

} // namespace
