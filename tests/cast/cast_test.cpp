// turn-cast on a small campaign of four players and one non-player character: a retirement and
// a renumbering in mid-campaign, after which the page follows every character by who he is;
// the refusals, which change nothing; taking a change back; adding and renaming.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "cast/small_cast.hpp"
#include "data/cast_record.hpp"
#include "data/char_schema.hpp"
#include "letters/cast_follow.hpp"
#include "letters/kept_month.hpp"
#include "letters/page_summary.hpp"
#include "support/campaign_gen.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

// The place of a name gives the number: names[k] is written as character k + 1, so ALAIN is
// char1.tqf and EMILE char5.tqf. Several tests also use the order itself, as the order in which
// the followed characters first appear, so a name moved here changes the numbers, wealth and
// ladies those tests count on.
const std::vector<std::string> names{"ALAIN", "BRUNO", "CYRIL", "DENIS", "EMILE"};

// Each count is padded to 24 columns and followed by a space, so the comments start in the same
// column as on the fixed lines below. The expected files of the tests are built by this function
// too, so a comparison with it also checks that turn-cast kept the columns and the comments.
std::string control_text(int players, int others) {
    return strf("%-24d number of player characters\n"
                "%-24d number of non-player characters\n"
                "2                        number of ladies\n"
                "MAR                      month\n"
                "1632                     year\n",
                players, others);
}

// March 1632: ALAIN, BRUNO, CYRIL and DENIS are players, EMILE (5) a non-player character;
// BRUNO keeps LOUISE and is the richest, DENIS the highest.
void write_folder(const fs::path& dir, int players = 4) {
    // Whoever is no player is a non-player character, so the two counts add up to the five names;
    // with players = 3, DENIS and EMILE are the non-players.
    test::write_file(dir / "CTRL.TQF",
                     control_text(players, static_cast<int>(names.size()) - players));
    // One line per lady, with the lover's name in the last column and NONE for no lover. BRUNO's
    // name here and LOUISE's in his own file below must agree, as turn-cast compares the two sides
    // before it changes anything.
    test::write_file(dir / "ladies.tqf",
                     strf("%-25s%5d%5d%5d%5d    %-25s\n", "LOUISE", 4, 0, 0, 0, "BRUNO") +
                         strf("%-25s%5d%5d%5d%5d    %-25s\n", "MARIE", 5, 0, 0, 0, "NONE") +
                         "END\n");
    for (std::size_t k = 0; k < names.size(); ++k) {
        char_rec rec = test::sample_character(names[k]);
        // The levels run from 3 for ALAIN to 7 for EMILE; with four players DENIS, at 6, is the
        // highest of the players.
        rec.sl = 3 + static_cast<int>(k);
        // BRUNO's 5000 stands far above the others' 300 to 340, so that a wealth read from the
        // wrong man's file after a renumbering shows at once.
        rec.wealth = names[k] == "BRUNO" ? 5000 : 300 + 10 * static_cast<int>(k);
        if (names[k] == "BRUNO") {
            rec.mistress = "LOUISE";
        }
        test::write_file(dir / strf("char%zu.tqf", k + 1), test::character_file(rec));
    }
}

// Runs turn-cast as a program of its own and hands back its status and output unjudged, since some
// tests want a refusal.
test::run_result cast(const fs::path& dir, const std::vector<std::string>& args) {
    return test::run_program(dir, TURN_CAST_EXE, args);
}

// Plays the month that CTRL.TQF names, without moving the date; a test calls advance_month first
// for the next one. The ASSERT leaves only this function, so a calling test goes on to its next
// line after a failure, while a failure during SetUp keeps the test's body from running.
void play(const fs::path& dir) {
    const test::run_result run = test::run_program(dir);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
}

// An empty file gives an empty string, so the comparison fails with a message instead of reading
// past the end.
std::string first_line(const fs::path& file) {
    const auto lines = test::string_lines(test::read_file(file));
    return lines.empty() ? std::string() : lines[0];
}

// The name line's word of a character file.
std::string name_in(const fs::path& file) {
    // The name is on the second line and ends at the first space, or at the line's end if it has
    // none. A file of fewer than two lines gives an empty string, which equals no character's
    // name.
    const auto lines = test::string_lines(test::read_file(file));
    return lines.size() < 2 ? std::string() : lines[1].substr(0, lines[1].find(' '));
}

// The part of text from the first `from`, which is included, up to the next `to`, which is not.
// Without `from` the result is empty, so a check that something is absent from it would pass;
// without `to` it runs to the end of the text.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    if (start == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find(to, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Counts the places where `what` starts, overlapping ones too, since the search goes on one
// character after each find.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The characters followed across the kept months of dir, as the page follows them.
letters::cast_follower followed(const fs::path& dir) {
    // The readers below take no folder and look in the current one, which belongs to the whole
    // process; it is put back before the return. The checks in between are EXPECTs, which let the
    // function run on to that line, and an ASSERT would not compile in a function that returns a
    // value.
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    std::vector<letters::month_id> ids;
    std::string why;
    EXPECT_TRUE(letters::kept_months(ids, why)) << why;
    std::vector<letters::month_summary> summaries;
    // One summary per kept month, in the order of ids; the place of a month here is its place in
    // each character's present and wealth.
    for (const letters::month_id& id : ids) {
        letters::kept_month month;
        EXPECT_TRUE(letters::read_kept_month(id, letters::detail::page, month, why)) << why;
        summaries.push_back(letters::summarize(month));
    }
    // The recorded steps are what joins a man's numbers before and after a change; the summaries
    // alone hold only who had which number in each month.
    std::vector<cast_step> steps;
    EXPECT_TRUE(read_cast(steps, why)) << why;
    fs::current_path(previous);
    return letters::follow_cast(summaries, steps);
}

// Each test gets a fixture object, and so a folder, of its own, in which March 1632 has been
// played once. That month gives the tests their .res files, their .MAR archives and the kept month
// 1632-MAR, while CTRL.TQF still reads March.
class Cast : public ::testing::Test {
  protected:
    void SetUp() override {
        write_folder(dir_.path());
        play(dir_.path());
    }
    const fs::path& dir() const { return dir_.path(); }

  private:
    test::temp_dir dir_;
};

// Retires player 2 of four with one non-player behind them, so that both kinds of move happen in
// one step: DENIS goes from 4 to 2, and EMILE from 5 to 4. Sheet, result and archive must move
// together, or a number would join one man's sheet to another's past.
TEST_F(Cast, RetiringAPlayerRenumbersTheLastPlayerAndTheLastNonPlayer) {
    const test::run_result run = cast(dir(), {"retire", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("retired 2 BRUNO (player)"), std::string::npos) << run.out;
    // The last player takes the gap, the non-player character the players' end: the players
    // stay 1..3 and EMILE, the only non-player character, is 4.
    EXPECT_EQ(name_in(dir() / "char2.tqf"), "DENIS");
    EXPECT_EQ(name_in(dir() / "char4.tqf"), "EMILE");
    EXPECT_EQ(name_in(dir() / "char2.MAR"), "DENIS") << "his archive went with him";
    EXPECT_EQ(name_in(dir() / "char4.MAR"), "EMILE");
    EXPECT_NE(test::read_file(dir() / "char2.res").find("DENIS"), std::string::npos);
    // Five characters became four, so nothing numbered 5 may stay behind.
    for (const char* stale : {"char5.tqf", "char5.res", "char5.MAR"}) {
        EXPECT_FALSE(fs::exists(dir() / stale)) << stale;
    }
    // The retired man's files are not deleted but moved to the folder of the step, the first one
    // here, under the names they had.
    EXPECT_EQ(name_in(dir() / "history/cast/1/char2.tqf"), "BRUNO");
    EXPECT_TRUE(fs::exists(dir() / "history/cast/1/char2.MAR"));
    EXPECT_TRUE(fs::exists(dir() / "history/cast/1/char2.res"));
    // The counts are lowered and the comments kept; his mistress is free.
    const auto control = test::string_lines(test::read_file(dir() / "CTRL.TQF"));
    EXPECT_EQ(control.at(0), "3                        number of player characters");
    EXPECT_EQ(control.at(1), "1                        number of non-player characters");
    EXPECT_EQ(first_line(dir() / "ladies.tqf"),
              strf("%-25s%5d%5d%5d%5d    %-25s", "LOUISE", 4, 0, 0, 0, "NONE"));
    // The renumbered folder must also pass turn-check as the start of the next month, not only
    // look right file by file.
    test::advance_month(dir());
    const test::run_result check = test::run_program(dir(), TURN_CHECK_EXE);
    EXPECT_EQ(check.status, 0) << check.out << check.err;
}

// Whoever leaves, the numbers run from 1 without a gap and the players stay first: the last of
// his kind takes his number, and a player's end is filled by the last non-player character.
TEST(CastNumbers, EachRetirementRenumbersAsFewAsItCan) {
    // `after` lists the names by their new numbers, from 1 on; `players` and `players_after` are
    // the counts of players before and after.
    struct retirement {
        int players;
        int number;
        std::vector<std::string> after;
        int players_after;
    };
    // With three players, retiring 1 makes two moves: CYRIL, the last player, takes 1, and EMILE,
    // the last non-player, takes the 3 he left, while DENIS keeps 4. Retiring a non-player, as in
    // {3, 4}, makes one move and leaves the players alone. The cases with 5 and 0 players cover a
    // folder with one kind only, where no second move is needed.
    const std::vector<retirement> cases{
        {4, 2, {"ALAIN", "DENIS", "CYRIL", "EMILE"}, 3},
        {4, 4, {"ALAIN", "BRUNO", "CYRIL", "EMILE"}, 3},
        {4, 5, {"ALAIN", "BRUNO", "CYRIL", "DENIS"}, 4},
        {3, 4, {"ALAIN", "BRUNO", "CYRIL", "EMILE"}, 3},
        {3, 1, {"CYRIL", "BRUNO", "EMILE", "DENIS"}, 2},
        {5, 1, {"EMILE", "BRUNO", "CYRIL", "DENIS"}, 4},
        {0, 3, {"ALAIN", "BRUNO", "EMILE", "DENIS"}, 0},
    };
    for (const retirement& c : cases) {
        const std::string label = strf("%d players, %d retired", c.players, c.number);
        test::temp_dir dir;
        write_folder(dir.path(), c.players);
        const test::run_result run = cast(dir.path(), {"retire", std::to_string(c.number)});
        ASSERT_EQ(run.status, 0) << label << ": " << run.err;
        std::vector<std::string> now;
        // The walk stops at the first number without a file, so a gap makes the list too short and
        // a file left at 5 makes it too long; either fails the comparison.
        for (std::size_t k = 1; fs::exists(dir / strf("char%zu.tqf", k)); ++k) {
            now.push_back(name_in(dir / strf("char%zu.tqf", k)));
        }
        EXPECT_EQ(now, c.after) << label;
        // Four characters remain in each case, so the non-players are 4 less the players.
        EXPECT_EQ(test::read_file(dir / "CTRL.TQF"),
                  control_text(c.players_after, 4 - c.players_after))
            << label;
    }
}

// A count written with its sign is read as the number; the new count takes its place and the
// comment keeps its column.
TEST(CastNumbers, ASignedCountIsRewrittenInItsPlace) {
    // The written counts must be two characters long, as they replace a digit and the space after
    // it.
    struct signed_counts {
        int players;
        const char* written_players;
        const char* written_others;
        int number;
    };
    // The second case has five players and "-0" others, which must be read as none; retiring
    // EMILE, number 5, then leaves four players and 0.
    const signed_counts cases[] = {{4, "+4", "+1", 2}, {5, "+5", "-0", 5}};
    for (const signed_counts& c : cases) {
        SCOPED_TRACE(std::string(c.written_players) + " " + c.written_others);
        test::temp_dir dir;
        write_folder(dir.path(), c.players);
        // The one-digit counts of the first two lines, each with its sign in the same columns.
        std::string control = control_text(c.players, 5 - c.players);
        // Two characters replace two, so the comment stays in its column; the second line starts
        // right after the first line break.
        control.replace(0, 2, c.written_players);
        control.replace(control.find('\n') + 1, 2, c.written_others);
        test::write_file(dir / "CTRL.TQF", control);
        const test::run_result run = cast(dir.path(), {"retire", std::to_string(c.number)});
        ASSERT_EQ(run.status, 0) << run.err;
        // The man retired is a player in both cases, so the other count keeps its value, yet its
        // sign goes as well: "+1" must come back as "1" and a space.
        EXPECT_EQ(test::read_file(dir / "CTRL.TQF"), control_text(c.players - 1, 5 - c.players));
    }
}

// Two months are played with a retirement between them, so that DENIS is number 4 in March and 2
// in April. Following by number would join BRUNO's March to DENIS's April; the test looks for that
// first in the followed characters, then in the page itself.
TEST_F(Cast, ThePageFollowsEachCharacterByNameAcrossTheRenumbering) {
    ASSERT_EQ(cast(dir(), {"retire", "2"}).status, 0);
    test::advance_month(dir());
    play(dir());

    const letters::cast_follower f = followed(dir());
    std::vector<std::string> seen;
    for (const letters::character_history& h : f.people) {
        seen.push_back(h.name);
    }
    EXPECT_EQ(seen, names) << "each man once, in the order they first appear";
    // The people stand in the same order as names, as just checked, so at(1) is BRUNO, at(3) DENIS
    // and at(4) EMILE, whatever their numbers are now.
    const auto& bruno = f.people.at(1);
    // One entry per kept month: March, then April.
    EXPECT_EQ(bruno.present, (std::vector<bool>{true, false})) << "his lines end in March";
    EXPECT_GT(bruno.wealth.at(0), 4000) << "March's wealth is his, not DENIS's";
    const auto& denis = f.people.at(3);
    EXPECT_EQ(denis.present, (std::vector<bool>{true, true}));
    // The number is the one he holds now; in March he was 4.
    EXPECT_EQ(denis.number, 2);
    EXPECT_FALSE(denis.non_player);
    const auto& emile = f.people.at(4);
    EXPECT_EQ(emile.present, (std::vector<bool>{true, true}));
    EXPECT_EQ(emile.number, 4);
    EXPECT_TRUE(emile.non_player);

    const std::string page = test::read_file(dir() / "history/index.html");
    // The standings show the cast as it is now, so BRUNO must be missing here although the charts
    // and the hall of fame below still have him.
    const std::string standings = between(page, "<table id=\"standings\">", "</table>");
    EXPECT_EQ(standings.find("Bruno"), std::string::npos) << standings;
    EXPECT_NE(standings.find("<td class=\"n\">2</td><td>Denis</td><td>PLAYER_DENIS</td>"),
              std::string::npos)
        << standings;
    EXPECT_NE(standings.find("<td class=\"n\">4</td><td>Emile</td><td>non-player</td>"),
              std::string::npos)
        << standings;
    // One legend entry per man in each chart, the retired one's too.
    for (const char* chart : {"<ul class=\"legend\" id=\"sl-chart-legend\">",
                              "<ul class=\"legend\" id=\"wealth-chart-legend\">"}) {
        const std::string legend = between(page, chart, "</ul>");
        for (const std::string name : {"Alain", "Bruno", "Cyril", "Denis", "Emile"}) {
            // The closing tag is part of the search, so that only a whole legend entry counts.
            EXPECT_EQ(count(legend, ">" + name + "</li>"), 1u) << chart << " " << name;
        }
    }
    const std::string fame = between(page, "<table id=\"hall-of-fame\">", "</table>");
    const std::string richest = fame.substr(fame.find("Richest"));
    EXPECT_EQ(count(richest, "<td>Bruno</td>"), 1u) << "the retired man keeps his record";
    // BRUNO takes one place and the four others two between them: three places in all, none of
    // them lost or doubled by the renumbering.
    EXPECT_EQ(count(richest, "<td>Denis</td>") + count(richest, "<td>Emile</td>") +
                  count(richest, "<td>Cyril</td>") + count(richest, "<td>Alain</td>"),
              2u)
        << richest;
    for (const std::string name : {"Alain", "Bruno", "Cyril", "Denis", "Emile"}) {
        // At most once, not exactly once, since a man need not be among the highest at all.
        EXPECT_LE(count(fame.substr(0, fame.find("Most duels")), "<td>" + name + "</td>"), 1u)
            << name << " twice among the highest";
    }
}

// The renumbered archives of March are last year's to the next March: it plays, and takes them
// out of the way as it does its own; turn-undo takes that March back.
TEST_F(Cast, TheSameMonthOfTheNextYearPlaysAfterARenumbering) {
    // The renumbering comes before the twelve months, so the archive read next is DENIS's March
    // under his new number, not the file BRUNO left.
    ASSERT_EQ(cast(dir(), {"retire", "2"}).status, 0);
    const std::string denis_march = test::read_file(dir() / "char2.MAR");
    // The date moves before each play: the first round plays April 1632 and the twelfth March
    // 1633, the first month to meet archives with the same ending.
    for (int month = 0; month < 12; ++month) {
        test::advance_month(dir());
        SCOPED_TRACE(test::read_file(dir() / "CTRL.TQF"));
        play(dir());
    }
    EXPECT_EQ(name_in(dir() / "char2.MAR"), "DENIS");
    // The new March writes its own char2.MAR, and the one it displaced must be kept byte for byte
    // with the month that displaced it, where turn-undo finds it again.
    EXPECT_EQ(test::read_file(dir() / "history/1633-MAR/replaced/char2.MAR"), denis_march);
    const auto before_undo = test::folder_contents(dir());
    const test::run_result undone = test::run_program(dir(), TURN_UNDO_EXE);
    ASSERT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(test::read_file(dir() / "char2.MAR"), denis_march);
    EXPECT_NE(test::folder_contents(dir()), before_undo);
}

// A rename moves no number but changes the name in his sheet and in the lover's column of
// ladies.tqf. On the page it must not split him in two.
TEST_F(Cast, ARenameKeepsTheSameManOnThePage) {
    const test::run_result run = cast(dir(), {"rename", "2", "BRUNO_LE_GRAND"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(name_in(dir() / "char2.tqf"), "BRUNO_LE_GRAND");
    EXPECT_EQ(first_line(dir() / "ladies.tqf"),
              strf("%-25s%5d%5d%5d%5d    %-25s", "LOUISE", 4, 0, 0, 0, "BRUNO_LE_GRAND"));
    test::advance_month(dir());
    play(dir());
    const letters::cast_follower f = followed(dir());
    // Still five people: a sixth would be the new name taken for a newcomer. The one entry bears
    // the new name and is present in both months.
    ASSERT_EQ(f.people.size(), names.size());
    EXPECT_EQ(f.people.at(1).name, "BRUNO_LE_GRAND");
    EXPECT_EQ(f.people.at(1).present, (std::vector<bool>{true, true}));
}

// turn-report --welcome N after a change of the cast: the welcome letter of the man who holds
// number N now, or a refusal that names who held it in the kept month and who holds it now;
// never another man's letter.
TEST_F(Cast, AWelcomeLetterIsMadeOnlyForTheManWhoHoldsTheNumberNow) {
    // In a case that is refused, `says` is a part of the message and `welcomes` is null; in one
    // that is made it is the other way round.
    struct welcome_case {
        const char* what;
        std::vector<std::string> step; // turn-cast's arguments; the file FELIX for "add"
        const char* number;
        const char* says; // on standard error; nullptr: made
        const char* welcomes;
    };
    // Adding FELIX gives him number 5, after the four players, and moves EMILE from 5 to 6. So 5
    // has changed hands, 6 was held by no one in March, and 1 is ALAIN's as before. The rename
    // changes a name but not the man, so his letter is made, and it greets him by the name he had
    // in March.
    const welcome_case cases[] = {
        {"a retirement moved DENIS into BRUNO's number",
         {"retire", "2"},
         "2",
         "ERROR turn-report: number 2 was BRUNO's in 1632-MAR and is DENIS's now (turn-cast "
         "changed the cast after 1632-MAR): that month's welcome letter would tell another man's "
         "character; nothing was written\n",
         nullptr},
        {"a newcomer added after the month",
         {"add"},
         "5",
         "ERROR turn-report: number 5 was EMILE's in 1632-MAR and is FELIX's now (turn-cast "
         "changed the cast after 1632-MAR): that month's welcome letter would tell another man's "
         "character; nothing was written. FELIX came after 1632-MAR, so no kept month holds him: "
         "his welcome letter is made at the end of April 1632, the first month he plays, and "
         "turn-mail sends it then\n",
         nullptr},
        {"a number no one held in the month", {"add"}, "6", "is EMILE's now", nullptr},
        {"a player the change left where he was", {"add"}, "1", nullptr, "Welcome, Alain\n"},
        {"a rename", {"rename", "3", "CYRIL_LE_SAGE"}, "3", nullptr, "Welcome, Cyril\n"},
    };
    for (const welcome_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes the cast, so each starts from its own copy of the played folder.
        test::temp_dir copy;
        test::temp_dir outside;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        std::vector<std::string> step = c.step;
        if (step.front() == "add") {
            // The path is known only now, so the table holds "add" alone. The newcomer's file lies
            // in a second folder, so that it is no stray file in the game's own.
            step.push_back(test::newcomer_file(outside.path(), "FELIX"));
        }
        const test::run_result changed = cast(copy.path(), step);
        ASSERT_EQ(changed.status, 0) << changed.err;
        const fs::path letter =
            copy.path() / "history/1632-MAR/letters" / (std::string("welcome") + c.number + ".txt");
        // A letter that does not exist counts as empty, so one comparison after a refusal covers
        // both a letter that was there and one that was not.
        const std::string before = fs::exists(letter) ? test::read_file(letter) : "";
        const test::run_result run =
            test::run_program(copy.path(), TURN_REPORT_EXE, {"--welcome", c.number});
        if (c.says != nullptr) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(fs::exists(letter) ? test::read_file(letter) : "", before);
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(test::read_file(letter).find(c.welcomes), std::string::npos);
    }
}

// When the last month's letters cannot be made again after a change (a kept file of the month
// changed since, so its fingerprint in history/months.txt no longer matches), the change and its
// undo still stand and turn-cast says what it did not make again; the letters stay as they were.
TEST_F(Cast, AChangeStandsWhenTheLastMonthsLettersCannotBeMadeAgain) {
    // One line added is enough: the kept file no longer matches its recorded fingerprint, though
    // the live files of the folder, which the change itself works on, are untouched.
    const fs::path kept = dir() / "history" / "1632-MAR" / "char1.res";
    ASSERT_TRUE(fs::exists(kept));
    test::write_file(kept, test::read_file(kept) + "a line added after the month was kept\n");
    const fs::path letter = dir() / "history" / "1632-MAR" / "letters" / "char2.txt";
    const std::string letter_before = test::read_file(letter);
    const std::string page_before = test::read_file(dir() / "history" / "index.html");
    const std::string note = "NOTE the last month's letters and the campaign page are not made "
                             "again: ";
    // The order matters: the undo takes back the rename made in the round before it. Both must end
    // with status 0 and only a note, as the change itself succeeded.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"rename", "2", "BRUNO_LE_GRAND"},
          std::vector<std::string>{"undo"}}) {
        SCOPED_TRACE(args.front());
        const test::run_result run = cast(dir(), args);
        EXPECT_EQ(run.status, 0) << run.err;
        // A result of 0 means that the note is at the very start of standard error, with no other
        // message before it.
        EXPECT_EQ(run.err.rfind(note, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("history/1632-MAR/char1.res"), std::string::npos) << run.err;
        EXPECT_EQ(name_in(dir() / "char2.tqf"),
                  args.front() == "undo" ? "BRUNO" : "BRUNO_LE_GRAND");
        EXPECT_EQ(test::read_file(letter), letter_before);
        EXPECT_EQ(test::read_file(dir() / "history" / "index.html"), page_before);
    }
}

TEST_F(Cast, AnAddedPlayerComesBeforeTheNonPlayerCharacters) {
    char_rec rec = test::sample_character("FELIX");
    // The sheet lies beside the game folder, not in it, and its name is built from the folder's so
    // that tests running at the same time do not share one.
    const fs::path file = dir().parent_path() / (dir().filename().string() + "-felix.tqf");
    test::write_file(file, test::character_file(rec));
    const test::run_result run = cast(dir(), {"add", file.string()});
    // Removed before the first ASSERT, which would leave the test and the file behind.
    fs::remove(file);
    ASSERT_EQ(run.status, 0) << run.err;
    // FELIX takes 5, the first number after the four players, and EMILE makes room by moving to 6
    // with his archive, which keeps the players first and the numbers without a gap.
    EXPECT_EQ(name_in(dir() / "char5.tqf"), "FELIX");
    EXPECT_EQ(name_in(dir() / "char6.tqf"), "EMILE");
    EXPECT_EQ(name_in(dir() / "char6.MAR"), "EMILE");
    const auto control = test::string_lines(test::read_file(dir() / "CTRL.TQF"));
    EXPECT_EQ(control.at(0), "5                        number of player characters");
    EXPECT_EQ(control.at(1), "1                        number of non-player characters");
    const test::run_result listed = cast(dir(), {"list"});
    EXPECT_NE(listed.out.find(strf(" 5  %-29s %-29s player\n", "FELIX", "PLAYER_FELIX")),
              std::string::npos)
        << listed.out;
    EXPECT_NE(
        listed.out.find(strf(" 6  %-29s %-29s non-player character\n", "EMILE", "PLAYER_EMILE")),
        std::string::npos)
        << listed.out;
}

// Each refusal leaves every file of the folder, history/ included, as it was.
TEST_F(Cast, RefusalsChangeNothing) {
    // `plant` spoils a copy of the folder before the run. It is a plain function pointer, so the
    // lambdas in the table can capture nothing and get the folder as their argument.
    struct refusal {
        const char* what;
        void (*plant)(const fs::path&);
        std::vector<std::string> args;
        const char* says;
    };
    // The first four cases spoil the folder and then ask for a retirement that would otherwise
    // succeed; the last three leave the folder as it is and ask for something impossible. Where a
    // file is at fault, the message must name it, with the line or the week where there is one.
    const std::vector<refusal> cases{
        {"orders typed",
         [](const fs::path& d) { test::set_value_line(d / "char3.tqf", 4, "CAR"); },
         {"retire", "2"},
         "char3.tqf: week 1 reads CAR"},
        {"a lady's lover who is no character",
         [](const fs::path& d) {
             // Only MARIE's lover changes, from NONE to NOBODY. She is not the retiring man's
             // lady, so this shows that the whole file is checked, not just the lines the step
             // would rewrite.
             test::write_file(
                 d / "ladies.tqf",
                 strf("%-25s%5d%5d%5d%5d    %-25s\n", "LOUISE", 4, 0, 0, 0, "BRUNO") +
                     strf("%-25s%5d%5d%5d%5d    %-25s\n", "MARIE", 5, 0, 0, 0, "NOBODY") + "END\n");
         },
         {"retire", "2"},
         "ladies.tqf:2: MARIE's lover \"NOBODY\" is no character's name"},
        {"his lady the mistress of another",
         [](const fs::path& d) {
             // ALAIN now claims LOUISE while ladies.tqf still gives her to BRUNO; freeing her when
             // BRUNO retires would leave ALAIN's sheet naming a lady who is not his.
             test::set_value_line(d / "char1.tqf", value_line_number(line_mistress), "LOUISE");
         },
         {"retire", "2"},
         "she is the mistress of ALAIN"},
        {"a missing file",
         [](const fs::path& d) { fs::remove(d / "char4.tqf"); },
         {"retire", "2"},
         "char4.tqf is missing, but CTRL.TQF counts 5 characters"},
        {"no such character", [](const fs::path&) {}, {"retire", "6"}, "there is no character 6"},
        {"nothing to take back", [](const fs::path&) {}, {"undo"}, "lists no change"},
        {"a name taken", [](const fs::path&) {}, {"rename", "1", "CYRIL"}, "CYRIL is the name"},
    };
    for (const refusal& c : cases) {
        test::temp_dir copy;
        fs::copy(dir(), copy.path(), fs::copy_options::recursive);
        c.plant(copy.path());
        // Taken after the planting, so that only what turn-cast does can show as a difference.
        const auto before = test::whole_folder(copy.path());
        const test::run_result run = cast(copy.path(), c.args);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << c.what;
        EXPECT_EQ(test::differences(before, test::whole_folder(copy.path())),
                  std::vector<std::string>{})
            << c.what;
    }
}

// Changes are taken back in the reverse of their order: the step was made after the month, so
// turn-undo must refuse until turn-cast undo has run. Retiring ALAIN, number 1, moves DENIS from 4
// to 1 and EMILE from 5 to 4.
TEST_F(Cast, UndoTakesTheChangeBackAndTurnUndoWaitsForIt) {
    const auto before = test::whole_folder(dir());
    ASSERT_EQ(cast(dir(), {"retire", "1"}).status, 0);
    const auto changed = test::whole_folder(dir());

    const test::run_result refused = test::run_program(dir(), TURN_UNDO_EXE);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("take that back first with turn-cast undo"), std::string::npos)
        << refused.err;
    EXPECT_EQ(test::differences(changed, test::whole_folder(dir())), std::vector<std::string>{});

    // A file changed since the step stands in its way.
    const std::string kept = test::read_file(dir() / "char1.tqf");
    // The edit is made to the sheet DENIS brought to number 1. Moving it back would carry the edit
    // into char4.tqf, so the undo stops and names both files.
    test::set_value_line(dir() / "char1.tqf", 4, "CAR");
    const test::run_result blocked = cast(dir(), {"undo"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_NE(blocked.err.find("char1.tqf has changed since turn-cast moved it there from "
                               "char4.tqf"),
              std::string::npos)
        << blocked.err;
    // Writing the same bytes again is enough for the undo to go through, so the file is judged by
    // its contents and not by when it was written.
    test::write_file(dir() / "char1.tqf", kept);

    const test::run_result undone = cast(dir(), {"undo"});
    ASSERT_EQ(undone.status, 0) << undone.err;
    // The comparison takes in history/ too: the record and the folder of the step must be gone,
    // not just the game files back in place.
    EXPECT_EQ(test::differences(before, test::whole_folder(dir())), std::vector<std::string>{});
    // With the step out of the way, the same command that was refused above takes March back.
    const test::run_result month_undone = test::run_program(dir(), TURN_UNDO_EXE);
    EXPECT_EQ(month_undone.status, 0) << month_undone.err;
}

TEST(CastRecord, ReadsBackWhatItWritesAndRefusesADamagedFile) {
    test::temp_dir dir;
    fs::create_directories(dir.path() / "history");
    const fs::path previous = fs::current_path();
    // cast_file is a path relative to the game folder, and read_cast takes no folder, so the test
    // must stand in it; the old folder is put back at the end for the tests that follow in this
    // process.
    fs::current_path(dir.path());
    cast_step step;
    step.id = 1;
    step.what = "retire";
    step.after = "1632-MAR";
    step.players = 3;
    // The step need not describe a real game: three players stand beside two listed names here,
    // and the reader accepts that. What counts is that each kind of line is written at least once.
    step.cast = {{1, "ALAIN"}, {2, "DENIS"}};
    step.retired = {"BRUNO"};
    step.renamed = {{"OLD", "NEW"}};
    step.moves = {{"char2.tqf", "history/cast/1/char2.tqf", "0123456789abcdef"}};
    step.rewrites = {{"CTRL.TQF", "history/cast/1/CTRL.TQF", "fedcba9876543210"}};
    // Two steps that differ only in id and kind, so that the reader must part them and keep their
    // order.
    cast_step second = step;
    second.id = 2;
    second.what = "add";
    const std::string text = cast_text({step, second});
    test::write_file(cast_file, text);
    std::vector<cast_step> steps;
    std::string why;
    EXPECT_TRUE(read_cast(steps, why)) << why;
    EXPECT_EQ(steps, (std::vector<cast_step>{step, second}));

    struct damage {
        std::string from;
        std::string to;
        const char* says;
    };
    // Each case changes one piece of a good file and expects a message of its own. "players 4" is
    // a well-formed line, so only the check of the record against its lines can catch it. The path
    // cases show that staying below the folder is not enough: history/lock is refused as well,
    // since a step keeps its files in a numbered folder of history/cast.
    for (const damage& d : std::vector<damage>{
             {"players 3\n", "players 4\n", "does not match its lines"},
             {"step 2 add", "step 3 add", "where step 2 belongs"},
             {"number 2 DENIS\n", "number 2 DENIS X\n", "a line turn-cast does not write"},
             {"retired BRUNO", "retired ../x", "no single word"},
             {"moved char2.tqf", "moved /etc/passwd", "no single word"},
             {"moved char2.tqf", "moved C:char2.tqf", "outside the game folder"},
             {"history/cast/1/CTRL.TQF", "history/cast/x/CTRL.TQF", "outside the game folder"},
             {"history/cast/1/CTRL.TQF", "history/lock", "outside the game folder"},
         }) {
        std::string broken = text;
        // Only the first place is changed, in step 1 unless the text occurs in step 2 alone. The
        // text to replace must occur in the record, or replace would throw.
        broken.replace(broken.find(d.from), d.from.size(), d.to);
        test::write_file(cast_file, broken);
        EXPECT_FALSE(read_cast(steps, why)) << d.says;
        EXPECT_NE(why.find(d.says), std::string::npos) << why;
        EXPECT_TRUE(steps.empty() || !why.empty());
    }
    // A file cut off near its end, as by a write that did not finish, must be refused as a whole
    // and not read as far as it goes.
    test::write_file(cast_file, text.substr(0, text.size() - 3));
    EXPECT_FALSE(read_cast(steps, why));
    fs::current_path(previous);
}

} // namespace
