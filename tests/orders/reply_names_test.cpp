// turn-orders --reply never writes over a file any program reads: the settings, the roster, the
// outbox and the game's files, however the path reaches them, nor over the letter it reads, by
// whatever name (another spelling, a second name, the name behind a link to it).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

// Runs the turn-orders program in a temporary game folder with a --reply path it has to refuse,
// and checks exit status 2, an empty standard output, the exact message and a tree of files that
// did not change. The first test aims the reply at the campaign's own files with the letter on
// standard input; the second aims it at the letter, which lies in a folder beside the game's. Both
// build their folders anew for each row and list the files after that and before the run, so the
// comparison shows the program's doing alone.
const std::string unchanged = "NOTE nothing was changed\n";
// Without a fault of its own, so a refusal can only be about the reply's name.
const std::string letter = "character: 1\nweek 1: CAR\n";

// A game folder of three characters with the files of a campaign played by mail: its settings,
// its roster and its outbox.
void write_folder(const fs::path& dir) {
    game::write(dir, 3, 0, 2);
    test::write_file(dir / "campaign.toml", "[campaign]\nname = \"Paris\"\n");
    test::write_file(dir / "roster.txt", "# the roster\n");
    fs::create_directories(dir / "outbox" / "sent");
    test::write_file(dir / "outbox" / "reply-1.eml", "a message\n");
    test::write_file(dir / "outbox" / "sent" / "reply-0.eml", "a message sent\n");
    fs::create_directories(dir / "history");
    // Has to exist for names such as "replies/../roster.txt", which a file system resolves only
    // through a real folder.
    fs::create_directory(dir / "replies");
}

TEST(ReplyNames, NeverWritesTheReplyOverAFileTheProgramsRead) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    // Relative names start at the game folder, where the program is run. A name is refused for
    // what it is and not for what stands there: there is no outbox/reply-2.eml and no
    // replies/campaign.toml, and a change of case does not help.
    const std::vector<std::string> names = {
        "campaign.toml",
        "./campaign.toml",
        "CAMPAIGN.TOML",
        "replies/campaign.toml",
        (dir / "campaign.toml").string(),
        "../paris/campaign.toml",
        "roster.txt",
        "Roster.TXT",
        "replies/../roster.txt",
        "outbox",
        "outbox/reply-1.eml",
        "outbox/reply-2.eml",
        "outbox/sent/reply-0.eml",
        "./outbox/sent",
        "OUTBOX/reply-1.eml",
        (dir / "outbox" / "reply-1.eml").string(),
        "../paris/outbox/reply-2.eml",
        "replies/../../paris/outbox/sent/x.eml",
    };
    for (const std::string& reply : names) {
        SCOPED_TRACE(reply);
        fs::remove_all(dir);
        fs::create_directory(dir);
        write_folder(dir);
        // Listed from root and not from dir, so that a file written beside the game folder shows
        // as well.
        const auto before = test::names_below(root.path());
        const test::run_result run =
            test::run_with_input(dir, TURN_ORDERS_EXE, {"--reply", reply}, letter);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ERROR the reply file " + reply +
                               " is a name the game keeps for its own files (its game files, "
                               "settings, roster, sheets and lists, outbox/ or history/); choose "
                               "another name\n" +
                               unchanged);
        EXPECT_EQ(test::differences(test::names_below(root.path()), before),
                  std::vector<std::string>{});
    }
}

TEST(ReplyNames, NeverWritesTheReplyOverTheLetter) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    const fs::path mail = root / "mail";
    const struct {
        const char* what;
        std::string letter;
        std::string reply;
        // Called once both folders and the letter are written, since the rows rename the letter or
        // link to it.
        std::function<void()> plant; // beside mail/letter.txt
    } cases[] = {
        {"the same name", "../mail/letter.txt", "../mail/letter.txt", [] {}},
        {"another spelling", "../mail/letter.txt", "../mail/./letter.txt", [] {}},
        {"by its full name", "../mail/letter.txt", (mail / "letter.txt").string(), [] {}},
        {"the letter in the game folder", "letter.txt", "./letter.txt",
         [&] { fs::rename(mail / "letter.txt", dir / "letter.txt"); }},
        {"a second name of it", "../mail/letter.txt", "../mail/copy.txt",
         [&] { fs::create_hard_link(mail / "letter.txt", mail / "copy.txt"); }},
        {"the letter read through a link, the reply the file behind it", "../mail/link.txt",
         "../mail/letter.txt", [&] { fs::create_symlink("letter.txt", mail / "link.txt"); }},
        {"the letter read through a linked folder", "../inbox/letter.txt", "../mail/letter.txt",
         [&] { fs::create_directory_symlink(mail, root / "inbox"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::remove_all(mail);
        // Removes the link and not the folder it points to. A row after the one that plants it
        // could not make its own link while the old one stood.
        fs::remove_all(root / "inbox");
        fs::create_directory(dir);
        fs::create_directory(mail);
        write_folder(dir);
        test::write_file(mail / "letter.txt", letter);
        c.plant();
        // Taken after plant(), so that the links and the moved letter count as the state to be
        // kept.
        const auto before = test::names_below(root.path());
        // Standard input is empty here, because the letter is named by the last argument.
        const test::run_result run =
            test::run_with_input(dir, TURN_ORDERS_EXE, {"--reply", c.reply, c.letter}, "");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "ERROR the reply file " + c.reply +
                               " is the letter itself; choose another name\n" + unchanged);
        EXPECT_EQ(test::differences(test::names_below(root.path()), before),
                  std::vector<std::string>{});
    }
    // A reply beside the letter is written, also beside a link whose name begins the reply's.
    fs::create_directory_symlink(mail, dir / "out");
    fs::remove_all(dir);
    fs::remove_all(mail);
    fs::create_directory(dir);
    fs::create_directory(mail);
    write_folder(dir);
    test::write_file(mail / "letter.txt", letter);
    // "outbox.txt" only begins like the outbox folder and is an ordinary name, so the refusal must
    // compare whole parts of a path.
    for (const std::string reply : {"../mail/reply.txt", "out.txt", "outbox.txt"}) {
        SCOPED_TRACE(reply);
        const test::run_result run = test::run_with_input(
            dir, TURN_ORDERS_EXE, {"--reply", reply, "../mail/letter.txt"}, "");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(test::read_file(mail / "letter.txt"), letter);
        // The reply's name is relative to the game folder, so joining it to dir finds the file in
        // mail/ as well.
        EXPECT_NE(test::read_file(dir / reply).find("week 1  CAR"), std::string::npos);
    }
}

} // namespace
