// The file of all kept months' summaries for the page: whatever the months hold, it reads back
// what was written (the standings' columns aside), gives its months only as far as each block
// is whole and of the month and play asked for, and a file made a month at a time is the file
// made at once.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/months.hpp"
#include "letters/page_months.hpp"

namespace {

using letters::month_summary;

// Months from MAR 1633 on, each of a made-up play, their rows often the rows of the month before
// with other numbers (as most months are), sometimes renamed, retired or new.
struct made_months {
    std::vector<month_summary> months;
    std::vector<letters::month_id> ids;
    std::vector<std::string> sources;
};

made_months random_months(unsigned seed, std::size_t count) {
    std::mt19937 draw(seed);
    const auto pick = [&](int n) { return static_cast<int>(draw() % static_cast<unsigned>(n)); };
    const char* const names[] = {"GASTON",           "A\\B", "line\nfeed", "", " lead",
                                 "LOUIS_DE_LA_TOUR", "r\r",  "\\n"};
    const int numbers[] = {0, 1, -1, 17, INT_MAX, INT_MIN, 250000};
    made_months made;
    letters::month_id id;
    month_key::from_id("1633-MAR", id);
    for (std::size_t m = 0; m < count; ++m) {
        month_summary month;
        month.id = id;
        month.players = pick(8) - 1;
        const std::size_t rows = static_cast<std::size_t>(pick(6));
        for (std::size_t r = 0; r < rows; ++r) {
            letters::page_character c;
            if (m > 0 && r < made.months.back().characters.size() && pick(4) != 0) {
                c.name = made.months.back().characters[r].name;
                c.player = made.months.back().characters[r].player;
                if (pick(6) == 0) {
                    c.player = names[pick(8)]; // the same name, another player
                }
            } else {
                c.name = names[pick(8)];
                c.player = names[pick(8)];
            }
            c.number = numbers[pick(7)];
            c.sl = numbers[pick(7)];
            c.wealth = numbers[pick(7)];
            c.after = pick(2) == 0;
            month.characters.push_back(c);
        }
        for (int d = pick(4); d > 0; --d) {
            letters::page_duel duel;
            duel.week = numbers[pick(7)];
            duel.why = static_cast<letters::logged_duel::cause>(pick(3));
            if (duel.why == letters::logged_duel::cause::doorstep) {
                duel.lady = names[pick(8)];
            }
            duel.a = names[pick(8)];
            duel.b = names[pick(8)];
            duel.winner = pick(3) == 0 ? std::string() : names[pick(8)];
            month.duels.push_back(duel);
        }
        made.ids.push_back(id);
        made.sources.push_back(strf("%016x", static_cast<unsigned>(draw())));
        made.months.push_back(month);
        id = id.next();
    }
    return made;
}

std::vector<month_summary> first(const std::vector<month_summary>& months, std::size_t n) {
    return {months.begin(), months.begin() + static_cast<std::ptrdiff_t>(n)};
}

TEST(PageMonths, WhatIsWrittenReadsBackAndAFileMadeMonthByMonthIsTheFileMadeAtOnce) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const made_months made = random_months(seed, seed % 9);
        const std::size_t n = made.months.size();
        const std::string text = letters::page_months_text({}, 0, 0, made.months, made.sources);
        // Read back whole: the months as written, the standings' columns never kept.
        const letters::page_months all = letters::read_page_months(text, made.ids, made.sources, n);
        ASSERT_EQ(all.months, made.months);
        EXPECT_EQ(all.kept_bytes, n == 0 ? 0u : text.size());
        // Made a month at a time from what the file gave of the months before.
        std::string grown = letters::page_months_text({}, 0, 0, {}, {});
        for (std::size_t k = 1; k <= n; ++k) {
            const letters::page_months given =
                letters::read_page_months(grown, made.ids, made.sources, k - 1);
            ASSERT_EQ(given.months, first(made.months, k - 1)) << "month " << k;
            grown = letters::page_months_text(grown, given.months.size(), given.kept_bytes,
                                              first(made.months, k), made.sources);
        }
        EXPECT_EQ(grown, text);
        // Asked for fewer, it gives those only.
        if (n > 1) {
            EXPECT_EQ(letters::read_page_months(text, made.ids, made.sources, n - 1).months,
                      first(made.months, n - 1));
        }
    }
}

TEST(PageMonths, TheStandingsAreNeverKept) {
    made_months made = random_months(7, 3);
    made.months[1].characters.push_back({9, "N", "P", 1, 2, true, "FR", "MAJOR", "FLEUR"});
    const std::string text = letters::page_months_text({}, 0, 0, made.months, made.sources);
    const letters::page_months read = letters::read_page_months(text, made.ids, made.sources, 3);
    ASSERT_EQ(read.months.size(), 3u);
    const letters::page_character& c = read.months[1].characters.back();
    EXPECT_EQ(c.name, "N");
    EXPECT_TRUE(c.after);
    EXPECT_EQ(c.regt + c.rank + c.mistress, "");
}

// What the file gives when it is not whole or not of the months asked for: the months before
// the first block that is not, and the text that holds them.
TEST(PageMonths, ItGivesItsMonthsOnlyAsFarAsEachBlockIsWholeAndOfItsMonthAndPlay) {
    const made_months made = random_months(11, 5);
    const std::string text = letters::page_months_text({}, 0, 0, made.months, made.sources);
    std::vector<std::size_t> ends; // where each block ends
    for (std::size_t at = text.find("\nend "); at != std::string::npos;
         at = text.find("\nend ", at + 1)) {
        ends.push_back(text.find('\n', at + 1) + 1);
    }
    ASSERT_EQ(ends.size(), 5u);
    const auto edited = [&](std::size_t block, const std::string& from, const std::string& to) {
        std::string t = text;
        const std::size_t at = t.find(from, block == 0 ? 0 : ends[block - 1]);
        EXPECT_LT(at, ends[block]) << from;
        return t.replace(at, from.size(), to);
    };
    std::vector<std::string> other_sources = made.sources;
    other_sources[2] = "0000000000000000";
    std::vector<letters::month_id> other_ids = made.ids;
    other_ids[3] = other_ids[3].next();
    struct damage_case {
        const char* what;
        std::string text;
        std::size_t months; // given
        const std::vector<std::string>* sources = nullptr;
        const std::vector<letters::month_id>* ids = nullptr;
    };
    const damage_case cases[] = {
        {"none", "", 0},
        {"whole", text, 5},
        {"cut in the third block", text.substr(0, ends[1] + 20), 2},
        {"cut before the line end of the last end line", text.substr(0, text.size() - 1), 4},
        {"cut before the line end of the second end line", text.substr(0, ends[1] - 1), 1},
        {"the second block's month line edited", edited(1, "month 1633-APR", "month 1633-APX"), 1},
        {"an end line's fingerprint edited", edited(0, "\nend ", "\nend 0"), 0},
        {"another version", "campaign page months 0" + text.substr(text.find('\n')), 0},
        {"a line after the last block", text + "month 1634-JAN x 1\n", 5},
        {"the third month of another play", text, 2, &other_sources},
        {"the fourth month another month", text, 3, nullptr, &other_ids},
    };
    for (const damage_case& c : cases) {
        SCOPED_TRACE(c.what);
        const letters::page_months read =
            letters::read_page_months(c.text, c.ids != nullptr ? *c.ids : made.ids,
                                      c.sources != nullptr ? *c.sources : made.sources, 5);
        EXPECT_EQ(read.months, first(made.months, c.months));
        EXPECT_EQ(read.kept_bytes, c.months == 0 ? 0u : ends[c.months - 1]);
        // Made again from what it gave, it is the whole file.
        EXPECT_EQ(letters::page_months_text(c.text, read.months.size(), read.kept_bytes,
                                            made.months, made.sources),
                  text);
    }
}

// A block whose end line proves it but whose lines the file never holds: refused, never
// trusted, whatever its counts say.
TEST(PageMonths, AProvenBlockOfLinesItCannotTellGivesNoMonth) {
    const made_months made = random_months(3, 2);
    const std::string first_block =
        letters::page_months_text({}, 0, 0, first(made.months, 1), made.sources)
            .substr(std::string("campaign page months 1\n").size());
    const std::string month_line = "month 1633-APR " + made.sources[1] + " 2 ";
    // One row more than the month before has, each written as one of its rows.
    const std::size_t rows = made.months[0].characters.size() + 1;
    std::string beyond = std::to_string(rows) + " 0\n";
    for (std::size_t k = 0; k < rows; ++k) {
        beyond += "same 1 2 3 after\n";
    }
    const std::string bodies[] = {
        beyond,
        "1 0\ncharacter 1 2 3 after\nname A\n",           // no player
        "1 0\ncharacter 1 2 3 now\nname A\nplayer B\n",   // neither after nor before
        "2 0\ncharacter 1 2 3 after\nname A\nplayer B\n", // fewer rows than it counts
        "2147483647 2147483647\n",                        // counts no block could hold
        "-1 0\n",
        "0 1\nduel 1 brawl\na A\nb B\n",
        "0 1\nduel 1 doorstep\na A\nb B\n", // a doorstep duel without its lady
        "0 0\nname A\n",
        "1 0\ncharacter 1 2 3 before\nname A\\q\nplayer B\n", // an escape that means nothing
        "0 1\nduel 1 challenge\na A\nb B\ncharacter 1 2 3 before\nname A\nplayer B\n",
    };
    for (const std::string& body : bodies) {
        SCOPED_TRACE(body);
        const std::string block = month_line + body;
        const std::string text =
            "campaign page months 1\n" + first_block + block + "end " + fingerprint(block) + "\n";
        letters::page_months read;
        ASSERT_NO_THROW(read = letters::read_page_months(text, made.ids, made.sources, 2));
        EXPECT_EQ(read.months, first(made.months, 1));
    }
    // The same month line with a row the month before has: read.
    ASSERT_FALSE(made.months[0].characters.empty());
    const letters::page_character& row = made.months[0].characters[0];
    const std::string block = month_line + "1 0\nsame 4 5 6 before\n";
    const std::string text =
        "campaign page months 1\n" + first_block + block + "end " + fingerprint(block) + "\n";
    const letters::page_months read = letters::read_page_months(text, made.ids, made.sources, 2);
    ASSERT_EQ(read.months.size(), 2u);
    EXPECT_EQ(read.months[1].characters, (std::vector<letters::page_character>{
                                             {4, row.name, row.player, 5, 6, false, "", "", ""}}));
}

TEST(PageMonths, CarriageReturnsBeforeTheLineFeedsAreLineEnds) {
    const made_months made = random_months(5, 4);
    const std::string text = letters::page_months_text({}, 0, 0, made.months, made.sources);
    std::string crlf;
    for (const char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    EXPECT_EQ(letters::read_page_months(crlf, made.ids, made.sources, 4).months, made.months);
}

} // namespace
