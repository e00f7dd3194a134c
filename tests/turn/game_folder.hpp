// Tiny game folders for the tests of a whole run: a control file, a ladies file and character
// files, written the way a game master writes them (a comment after every value).
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "base/console.hpp"
#include "support/fixture.hpp"

namespace game {

inline std::string control(int pc, int npc, int ladies, const std::string& month = "MAR",
                           int year = 1632) {
    return strf("%-24d number of player characters\n"
                "%-24d number of non-player characters\n"
                "%-24d number of ladies\n"
                "%-24s month\n"
                "%-24d year\n",
                pc, npc, ladies, month.c_str(), year);
}

inline std::string lady_name(int k) {
    return strf("LADY_%c%c", 'A' + k / 26, 'A' + k % 26);
}

// n ladies without lovers, then END.
inline std::string ladies(int n) {
    std::string text;
    for (int k = 0; k < n; ++k) {
        text += strf("%-25s%5d%5d%5d%5d    %-25s\n", lady_name(k).c_str(), k % 20, 0, k, 0, "NONE");
    }
    return text + "END\n";
}

// A folder of pc + npc sample characters (wealth 100 each) and `ladies` ladies.
inline void write(const std::filesystem::path& dir, int pc, int npc, int ladies_count,
                  const std::string& month = "MAR") {
    test::write_file(dir / "CTRL.TQF", control(pc, npc, ladies_count, month));
    test::write_file(dir / "ladies.tqf", ladies(ladies_count));
    for (int k = 1; k <= pc + npc; ++k) {
        char_rec rec = test::sample_character(strf("CHAR_%d", k));
        rec.wealth = 100;
        test::write_file(dir / strf("char%d.tqf", k), test::character_file(rec));
    }
}

// Every file of a folder with its content, to show that a run changed nothing.
using snapshot = std::map<std::string, std::string>;

inline snapshot take(const std::filesystem::path& dir) {
    snapshot files;
    for (const auto& name : test::list_files(dir)) {
        files[name] = test::read_file(dir / name);
    }
    return files;
}

// The progress lines of a month that runs to its end.
inline const char* const complete_run = "Getting ladies\n"
                                        "Got Ladies, getting characters\n"
                                        "Got characters, parsing data\n"
                                        "parsed weekly actions, parsing ranks etc.\n"
                                        "parsed data, starting initial processing\n"
                                        "done init proc, starting proc week\n"
                                        "Processing week #1\n"
                                        "Processing week #2\n"
                                        "Processing week #3\n"
                                        "Processing week #4\n"
                                        "done proc week, attempting to dump results\n"
                                        "dumped results, attempting\t character updates \n"
                                        "updates completed, attempting to update ladies\n"
                                        "ladies updated, writing character summary list\n"
                                        "all done !!!, Hit any key to exit\n";

} // namespace game
