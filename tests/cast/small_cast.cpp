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
            rec.mistress = "LOUISE";
        }
        write_file(dir / strf("char%zu.tqf", k + 1), character_file(rec));
    }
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
        if (fs::is_symlink(path) || fs::is_regular_file(path)) {
            files[std::string("history/") + name] =
                fs::is_symlink(path) ? "link to " + fs::read_symlink(path).string()
                                     : read_file(path);
        } else if (fs::is_directory(path)) {
            for (const auto& [below, bytes] : whole_folder(path)) {
                files[std::string("history/") + name + "/" + below] = bytes;
            }
            files[std::string("history/") + name + "/"] = "";
        }
    }
    return files;
}

child_run cast_run_in_child(const fs::path& dir, const std::vector<std::string>& args,
                            long fault_at, bool crash) {
    return run_in_child(
        dir, [&args] { return run_cast(args); }, fault_at, crash);
}

} // namespace test
