// The settings file as the six programs meet it: a malformed one stops each before it reads or
// writes anything else, and the names of a good one head the letters and the campaign page.
#include <gtest/gtest.h>

#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// Orders for character 1, given as input to turn-orders in the table below.
const char* const letter = "character: 1\nweek 1: DUT\n";

// The example campaign with its first month played and the next month named in the control file;
// one letter of the month is lost, so that any program that got as far as its recovery would
// make it again.
const fs::path& played_campaign() {
    // Both statics are set up on the first call, so the month is played once however many tests
    // ask for a copy. dir has to come before made, whose initializer fills it.
    static test::temp_dir dir;
    static const bool made = [] {
        test::copy_campaign(dir.path());
        const test::run_result run = test::run_program(dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        test::advance_month(dir.path());
        for (const auto& entry : fs::recursive_directory_iterator(dir / "history")) {
            if (entry.path().filename() == "char1.txt") {
                fs::remove(entry.path());
                // Leaving at once matters: the iterator is not advanced after a file has been
                // removed under it.
                break;
            }
        }
        return true;
    }();
    EXPECT_TRUE(made);
    return dir.path();
}

void copy_played(const fs::path& to) {
    // Tests work on a copy, because the played campaign is shared and a change to it would reach
    // the tests that come later. fs::copy makes the target folder itself, but its parent must
    // exist.
    fs::copy(played_campaign(), to, fs::copy_options::recursive);
}

// One command line to try. run() hands exe, args and input to the child process, while name serves
// the failure messages.
struct program {
    const char* name;
    std::string exe;
    std::vector<std::string> args;
    std::string input;
    int refused; // the exit status of a refusal, as the shell sees it
};

// Arguments and input are chosen so that each program has work to do when the settings are good:
// turn-cast is told to list and turn-orders gets a letter. The refusal status differs between
// programs, so it is kept with each.
const program programs[] = {
    {"turn", TURN_EXE, {}, "", 255},
    {"turn-check", TURN_CHECK_EXE, {}, "", 1},
    {"turn-undo", TURN_UNDO_EXE, {}, "", 1},
    {"turn-orders", TURN_ORDERS_EXE, {}, letter, 2},
    {"turn-report", TURN_REPORT_EXE, {}, "", 1},
    {"turn-cast", TURN_CAST_EXE, {"list"}, "", 1},
    {"turn-month", TURN_MONTH_EXE, {}, "", 1},
};

// A settings file that must be refused, with the start of the message expected for it.
struct malformed {
    const char* what;
    const char* text;
    const char* message;
};

// The first message stops after "not valid TOML: ", since the parser's own words follow there. The
// other two are given to the end of the line.
const malformed files[] = {
    {"a syntax error", "[campaign]\nname = \"The Siege\n",
     "ERROR campaign.toml:2: not valid TOML: "},
    {"a wrong type", "# settings\n[campaign]\nname = 1633\n",
     "ERROR campaign.toml:3: [campaign] name must be text in double quotes, such as name = \"The "
     "Siege of the Citadel\"; it is a whole number; nothing was read or written\n"},
    {"an unknown key", "[game_master]\nname = \"Jean\"\nadress = \"jean@example.org\"\n",
     "ERROR campaign.toml:3: unknown key \"adress\" in [game_master]; [game_master] takes only "
     "name and address; nothing was read or written\n"},
};

test::run_result run(const program& p, const fs::path& dir) {
    return test::run_with_input(dir, p.exe, p.args, p.input);
}

TEST(SettingsFile, EveryProgramRefusesAMalformedOneChangingNothing) {
    for (const program& p : programs) {
        for (const malformed& f : files) {
            const std::string label = std::string(p.name) + " with " + f.what;
            // A new folder for each pairing, so that nothing one program did could hide or cause a
            // difference for the next.
            test::temp_dir dir;
            copy_played(dir / "game");
            test::write_file(dir / "game" / "campaign.toml", f.text);
            // Taken after the malformed file is written, so that the file itself does not count as
            // a change.
            const auto before = test::whole_folder(dir / "game");
            const test::run_result result = run(p, dir / "game");
            EXPECT_EQ(result.status, p.refused) << label << "\n" << result.err;
            EXPECT_EQ(result.out, "") << label;
            // Compared over the length of the expected text only, which lets the syntax error go
            // on in the parser's words.
            EXPECT_EQ(result.err.substr(0, std::string(f.message).size()), f.message) << label;
            EXPECT_NE(result.err.find("; nothing was read or written\n"), std::string::npos)
                << label;
            // The first line feed must also be the last character of the output.
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << label << ": one line";
            // The letter removed from the played campaign makes this strict: a program that went
            // on to its recovery would write it again and show up here.
            EXPECT_EQ(test::differences(before, test::whole_folder(dir / "game")),
                      std::vector<std::string>{})
                << label;
        }
    }
}

// The same programs with a good file say and do what they do without one: each refusal above came
// from the file, and each program there would have printed or changed something.
TEST(SettingsFile, EveryProgramRunsWithAGoodOneAsWithout) {
    for (const program& p : programs) {
        test::temp_dir dir;
        // Two copies of the same campaign, apart from the settings file, so a difference in status
        // or output can come only from that file.
        copy_played(dir / "without");
        copy_played(dir / "with");
        test::write_file(dir / "with" / "campaign.toml",
                         "[campaign]\nname = \"The Siege\"\n[game_master]\nname = \"Jean\"\n");
        // Taken once the settings are written and before the program runs, so the comparison at
        // the end sees only what the program itself changed.
        const auto before = test::whole_folder(dir / "with");
        const test::run_result without = run(p, dir / "without");
        const test::run_result with = run(p, dir / "with");
        EXPECT_EQ(with.status, without.status) << p.name << "\n" << with.err;
        // Equal statuses alone would also hold if both runs were refused.
        EXPECT_NE(with.status, p.refused) << p.name << "\n" << with.err;
        EXPECT_EQ(with.out, without.out) << p.name;
        EXPECT_EQ(with.err, without.err) << p.name;
        EXPECT_TRUE(!with.out.empty() ||
                    !test::differences(before, test::whole_folder(dir / "with")).empty())
            << p.name << ": neither printed nor changed anything";
    }
}

TEST(SettingsFile, TheNamesHeadTheLettersAndThePage) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    // The name holds <, > and & to show both treatments: the letters are plain text and keep them,
    // the page must escape them. The address is a multi-line string, whose first line feed TOML
    // drops.
    test::write_file(dir / "campaign.toml", "# The campaign's settings\n"
                                            "[campaign]\n"
                                            "name = \"The Siege of <La Rochelle> & Co\"\n"
                                            "\n"
                                            "[game_master]\n"
                                            "name = \"Jean Martin\"\n"
                                            "address = \"\"\"\n"
                                            "12 rue des Lombards\n"
                                            "75004 Paris\n"
                                            "\"\"\"\n");
    const test::run_result result = test::run_program(dir.path());
    ASSERT_EQ(result.status, 0) << result.err;

    const std::string letter_text = test::read_file(dir / "history/1632-MAR/letters/char3.txt");
    // The heading is centred on 70 columns. The name has 31 characters, which leaves 39 blanks, 19
    // of them before it; "March 1632" has 10 and gets 30.
    EXPECT_TRUE(letter_text.starts_with("                   The Siege of <La Rochelle> & Co\n"
                                        "                              March 1632\n"
                                        "\n"
                                        "Player:     "))
        << letter_text.substr(0, 200);
    const std::string close = "\n" + std::string(70, '=') +
                              "\nOrders to Jean Martin:\n"
                              "    12 rue des Lombards\n"
                              "    75004 Paris\n";
    // The subtraction below is unsigned and would wrap round for a letter shorter than its
    // closing, so the test has to stop here in that case.
    ASSERT_GE(letter_text.size(), close.size());
    EXPECT_EQ(letter_text.substr(letter_text.size() - close.size()), close);

    const std::string page = test::read_file(dir / "history/index.html");
    EXPECT_NE(page.find("<title>The Siege of &lt;La Rochelle&gt; &amp; Co after March "
                        "1632</title>\n"),
              std::string::npos);
    EXPECT_NE(page.find("<h1>The Siege of &lt;La Rochelle&gt; &amp; Co</h1>\n"), std::string::npos);
    // With a name given, the general wording must be gone from the whole page, not just from its
    // title and heading.
    EXPECT_EQ(page.find("The campaign"), std::string::npos);
    EXPECT_EQ(page.find("<La Rochelle>"), std::string::npos) << "escaped everywhere";
}

// Each closing as the keys given make it, and the letter without any name as it always was.
TEST(SettingsFile, TheLettersCloseWithWhatIsGiven) {
    test::temp_dir plain;
    test::copy_campaign(plain.path());
    ASSERT_EQ(test::run_program(plain.path()).status, 0);
    // The letter of a campaign without settings, against which each case below is compared in
    // full.
    const std::string plain_letter = test::read_file(plain / "history/1632-MAR/letters/char1.txt");

    // A name alone closes in one sentence with a full stop. Once there is an address the line ends
    // in a colon and the address follows, indented by four blanks.
    const struct {
        const char* settings;
        std::string close;
    } cases[] = {
        {"[game_master]\nname = \"Jean Martin\"\n", "Orders to Jean Martin.\n"},
        {"[game_master]\naddress = \"jean@example.org\"\n", "Orders to:\n    jean@example.org\n"},
        {"[game_master]\nname = \"Jean\"\naddress = \"jean@example.org\"\n",
         "Orders to Jean:\n    jean@example.org\n"},
    };
    for (const auto& c : cases) {
        test::temp_dir dir;
        test::copy_campaign(dir.path());
        test::write_file(dir / "campaign.toml", c.settings);
        ASSERT_EQ(test::run_program(dir.path()).status, 0) << c.settings;
        const std::string text = test::read_file(dir / "history/1632-MAR/letters/char1.txt");
        // The whole letter is compared: the closing is added after the old text, and nothing
        // before it may change. None of the cases names the campaign, so the heading stays as it
        // was.
        EXPECT_EQ(text, plain_letter + "\n" + std::string(70, '=') + "\n" + c.close) << c.settings;
    }
}

// A file that sets nothing, or no file: every file of the month, history/ included, is the same.
TEST(SettingsFile, AFileThatSetsNothingChangesNoFile) {
    test::temp_dir plain;
    test::temp_dir commented;
    test::copy_campaign(plain.path());
    test::copy_campaign(commented.path());
    test::write_file(commented / "campaign.toml",
                     "# The campaign's settings: nothing set yet.\n[campaign]\n\n[game_master]\n");
    // The second month starts from what the first one left, so a difference hidden in the saved
    // state would come out there.
    for (int month = 0; month < 2; ++month) {
        const test::run_result a = test::run_program(plain.path());
        const test::run_result b = test::run_program(commented.path());
        ASSERT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.out, b.out);
        EXPECT_EQ(a.err, b.err);
        // The last argument exempts campaign.toml, which only one of the two folders has.
        EXPECT_EQ(test::differences(test::whole_folder(plain.path()),
                                    test::whole_folder(commented.path()), "campaign.toml"),
                  std::vector<std::string>{});
        // Both folders move on to the next month after they have been compared, and by the same
        // step, so they stay alike for the second round.
        test::advance_month(plain.path());
        test::advance_month(commented.path());
    }
}

// Named later: turn-report makes the kept months' letters and the page again with the names.
TEST(SettingsFile, TurnReportTakesTheNamesOfNow) {
    test::temp_dir dir;
    // The month in this copy was played without a settings file, so its letters cannot hold the
    // new name until turn-report writes it there.
    copy_played(dir.path() / "game");
    const fs::path game = dir / "game";
    test::write_file(game / "campaign.toml", "[campaign]\nname = \"Named Later\"\n");
    const test::run_result result = test::run_program(game, TURN_REPORT_EXE, {"1632-MAR"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Two letters of the month asked for, and the page, which lies outside that month's folder and
    // must be made again as well.
    for (const char* file : {"history/1632-MAR/letters/char1.txt",
                             "history/1632-MAR/letters/char2.txt", "history/index.html"}) {
        EXPECT_NE(test::read_file(game / file).find("Named Later"), std::string::npos) << file;
    }
}

} // namespace
