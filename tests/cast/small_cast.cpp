/*
 * Builds a game folder for four characters, plays it for one month or three, and turns its files
 * into a map that tests can compare before and after a change of the cast. The functions share
 * nothing but the folder on disk: write_small_cast lays down the inputs, and play_small_cast calls
 * it first, then plays the months by editing CTRL.TQF between runs. cast_run_in_child performs a
 * cast command in a child, and cast_view reads back what is left.
 */
#include "cast/small_cast.hpp"

#include <gtest/gtest.h>

#include "base/console.hpp"
#include "cast/cast_run.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace test {

void write_small_cast(const fs::path& dir) {
    write_file(dir / "CTRL.TQF", "3                        number of player characters\n"
                                 "1                        number of non-player characters\n"
                                 "1                        number of ladies\n"
                                 "MAR                      month\n"
                                 "1632                     year\n");
    write_file(dir / "ladies.tqf",
               strf("%-25s%5d%5d%5d%5d    %-25s\nEND\n", "LOUISE", 4, 0, 0, 0, "BRUNO"));
    const std::vector<std::string> names{"ALAIN", "BRUNO", "CYRIL", "DENIS"};
    for (std::size_t k = 0; k < names.size(); ++k) {
        char_rec rec = sample_character(names[k]);
        if (names[k] == "BRUNO") {
            // Both sides must agree: ladies.tqf already names BRUNO beside LOUISE.
            rec.mistress = "LOUISE";
        }
        write_file(dir / strf("char%zu.tqf", k + 1), character_file(rec));
    }
    // A campaign by mail: ALAIN's line of the older form, BRUNO's and DENIS's naming them,
    // CYRIL without one; the comments stay where they stand.
    const fs::path roster = dir / "roster.txt";
    write_file(roster, "# the small campaign's players\n" + std::string(small_roster_lines));
    fs::permissions(roster, fs::perms::owner_read | fs::perms::owner_write);
}

void play_small_cast(const fs::path& dir, int year) {
    write_small_cast(dir);
    const auto play = [&] {
        const console_run run = play_month(dir);
        ASSERT_EQ(run.status, 0) << run.err;
    };
    play();
    if (year > 1) {
        advance_month(dir);
        play();
        edit_value(dir / "CTRL.TQF", 4, "MAR");
        edit_value(dir / "CTRL.TQF", 5, "1633");
        play();
    }
}

// The header's extern declaration gives this const pointer external linkage; without it the name
// would be local to this source file.
const char* const small_roster_lines =
    "1 $argon2id$v=19$m=65536,t=2,p=1$YWxhaW4$YWxhaW4 alain@example.org\n"
    "2 BRUNO $argon2id$v=19$m=65536,t=2,p=1$YnJ1bm8$YnJ1bm8 bruno@example.org b@example.net\n"
    "\n"
    "# the non-player character's line, for the game master's own letters\n"
    "4 DENIS - denis@example.org\n";

std::string newcomer_file(const fs::path& where, const std::string& name) {
    const fs::path file = where / (name + ".tqf");
    write_file(file, character_file(sample_character(name)));
    return file.string();
}

std::map<std::string, std::string> cast_view(const fs::path& dir) {
    std::map<std::string, std::string> files = folder_contents(dir);
    // Only history/cast.txt and history/cast/ are read of history/: the sweeps look thousands of
    // times.
    for (const char* name : {"cast.txt", "cast.txt.new", "cast"}) {
        const fs::path path = dir / "history" / name;
        // The link test comes first because is_regular_file follows links, so a link to a file
        // would otherwise be recorded as its target's bytes.
        if (fs::is_symlink(path) || fs::is_regular_file(path)) {
            files[std::string("history/") + name] =
                fs::is_symlink(path) ? "link to " + fs::read_symlink(path).string()
                                     : read_file(path);
        } else if (fs::is_directory(path)) {
            for (const auto& [below, bytes] : whole_folder(path)) {
                files[std::string("history/") + name + "/" + below] = bytes;
            }
            // The folder gets an entry of its own, so an empty history/cast/ still differs from a
            // missing one.
            files[std::string("history/") + name + "/"] = "";
        }
    }
    // The roster holds password hashes: its mode is part of what a step leaves, wherever it is.
    std::map<std::string, std::string> modes;
    // Modes are gathered apart so that the loop does not walk over entries it has just added,
    // whose names also contain roster.txt.
    for (const auto& [name, bytes] : files) {
        if (name.find("roster.txt") != std::string::npos && fs::is_regular_file(dir / name)) {
            modes[name + " (mode)"] =
                strf("%03o", static_cast<unsigned>(fs::status(dir / name).permissions()) & 0777U);
        }
    }
    files.merge(modes);
    return files;
}

child_run cast_run_in_child(const fs::path& dir, const std::vector<std::string>& args,
                            long fault_at, bool crash) {
    return run_in_child(
        dir, [&args] { return run_cast(args); }, fault_at, crash);
}

} // namespace test
