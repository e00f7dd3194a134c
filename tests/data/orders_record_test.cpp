// The record of orders read and written in its one place: each line an entry or a problem with
// its line, every entry written back as read, and the kept lines that count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/orders_record.hpp"

namespace {

// Checks the record of orders as text in both directions: parse_orders_record turns lines into
// entries and problems, and orders_entry_line turns an entry back into its line. On top of that,
// kept_for picks the kept lines in force for one month, kept_clashes reports where a letter went
// against an earlier undo, and month_order ranks months across years. The tests work on strings
// alone, with no folder or shared state to set up.
struct line_case {
    const char* what;
    std::string line;
    std::string problem; // empty: an entry, written back as the same line
};

TEST(OrdersRecord, ReadsEachLineAsAnEntryOrNamesWhatIsWrong) {
    const std::vector<line_case> cases{
        {"a letter applied", "received 1630-APR 3 weeks 1,2,4 at 2026-12-24T16:40:05Z applied", ""},
        {"a letter kept, with its mail's id and sender",
         "received 1630-MAY 12 weeks 2 at 2026-12-24T16:41:00Z kept id <a.b@example.org> from "
         "Jean Martin <jean@example.org>",
         ""},
        {"a sender alone", "received 1630-MAY 1 weeks 3 at 2026-12-24T16:41:00Z applied from x",
         ""},
        {"a kept line from a letter",
         "kept 1630-MAY 3 letter line 5 CAR                     : week#2 actions", ""},
        {"a kept line from turn-undo", "kept 1630-MAY 3 undo line 8 25   purchases", ""},
        {"an unknown word", "got 1630-APR 3",
         "\"got\" begins no entry; an entry begins "
         "\"received\", \"kept\" or \"refused\""},
        {"a letter with its date",
         "received 1630-APR 3 weeks 1 at 2026-12-24T16:40:05Z applied date 1798102800 id <a@b>",
         ""},
        {"a refused letter", "refused 1630-APR 3 at 2026-12-24T16:42:00Z late date 17 id <c@d>",
         ""},
        {"a refused letter that names nobody",
         "refused 1630-APR - at 2026-12-24T16:42:00Z letter id <e@f> from x@example.org", ""},
        {"nobody, received", "received 1630-APR - weeks 1 at 2026-12-24T16:40:05Z applied",
         "no character number 1 to 50 after the month"},
        {"a refusal of no kind", "refused 1630-APR 3 at 2026-12-24T16:42:00Z rude",
         "a refused letter is refused for its \"letter\", as \"late\", \"ahead\" or for a "
         "\"later\" letter"},
        {"a date that is none",
         "received 1630-APR 3 weeks 1 at 2026-12-24T16:40:05Z applied date -5",
         "\"-5\" is no date in seconds"},
        {"a month the other way round",
         "received APR-1630 3 weeks 1 at 2026-12-24T16:40:05Z "
         "applied",
         "\"APR-1630\" is no month such as 1630-APR"},
        {"character 0", "kept 1630-APR 0 letter line 4 DUT",
         "no character number 1 to 50 after the month"},
        {"character 51", "kept 1630-APR 51 letter line 4 DUT",
         "no character number 1 to 50 after the month"},
        {"value line 9", "kept 1630-APR 3 letter line 9 DUT",
         "a kept line names its value line, \"line 3\" to \"line 8\""},
        {"week 5", "received 1630-APR 3 weeks 1,5 at 2026-12-24T16:40:05Z applied",
         "a received line names its weeks, such as \"weeks 1,2,4\""},
        {"weeks out of order", "received 1630-APR 3 weeks 2,1 at 2026-12-24T16:40:05Z applied",
         "a received line names its weeks, such as \"weeks 1,2,4\""},
        {"no time", "received 1630-APR 3 weeks 1 at yesterday applied",
         "a received line gives its time, such as \"at 2026-12-24T16:40:05Z\""},
        {"words after it", "received 1630-APR 3 weeks 1 at 2026-12-24T16:40:05Z applied twice",
         "\"twice\" follows the entry; only \"date ...\", \"id ...\" and \"from ...\" may"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The comment and the blank line give neither entry nor problem but still count as lines,
        // so the tested line is number 3 in both branches below.
        const orders_record record = parse_orders_record("# a comment\n\n" + c.line + "\n");
        if (c.problem.empty()) {
            // The streamed message is evaluated only when the check fails, and then there is a
            // problem for front() to return.
            ASSERT_EQ(record.problems.size(), 0u) << record.problems.front().message;
            ASSERT_EQ(record.entries.size(), 1u);
            EXPECT_EQ(record.entries[0].file_line, 3);
            // Comparing the exact line fixes the order date, id, from, and shows that runs of
            // blanks inside a kept text, as in "25   purchases", survive.
            EXPECT_EQ(orders_entry_line(record.entries[0]), c.line);
        } else {
            // A faulty line yields its problem and no partly filled entry.
            EXPECT_EQ(record.entries.size(), 0u);
            ASSERT_EQ(record.problems.size(), 1u);
            EXPECT_EQ(problem_text(record.problems[0]), "history/orders.txt:3: " + c.problem);
        }
    }
}

TEST(OrdersRecord, AControlCharacterNeverBreaksALine) {
    // Neither the kind of entry nor its outcome is set here; the defaults give the words
    // "received" and "applied" in the expected line.
    orders_entry entry;
    entry.month.mon = "APR";
    entry.month.year = 1630;
    entry.character = 2;
    entry.weeks = {1};
    entry.when = "2026-12-24T16:40:05Z";
    // Each control character becomes one "?", so CR LF in the sender below gives two. Left as it
    // is, a line end would cut the entry in two when the text is read back.
    entry.message_id = "<a b\n@x>";
    entry.sender = "Jean\r\nBcc: all";
    const std::string line = orders_entry_line(entry);
    EXPECT_EQ(line, "received 1630-APR 2 weeks 1 at 2026-12-24T16:40:05Z applied id <a?b?@x> "
                    "from Jean??Bcc: all");
    EXPECT_EQ(parse_orders_record(line + "\n").entries.size(), 1u);
    // A C1 control (U+009B, the one-byte CSI) in a sender, written or edited in by hand, never
    // reaches a console.
    entry.sender = "Jean\xC2\x9B"
                   "2J";
    EXPECT_TRUE(orders_entry_line(entry).ends_with(" from Jean?2J"));
    // The literal is split after \x9B because a hex escape takes in every hex digit that follows,
    // and the 2 would become part of it.
    const orders_record edited = parse_orders_record(
        "received 1630-APR 2 weeks 1 at 2026-12-24T16:40:05Z applied from Jean\xC2\x9B"
        "2J\x1b\n");
    ASSERT_EQ(edited.entries.size(), 1u);
    // The parser replaces control characters too, not just the writer. C2 9B is one character in
    // two bytes and gives one "?"; the escape byte 1B at the end gives the other.
    EXPECT_EQ(edited.entries[0].sender, "Jean?2J?");
}

TEST(OrdersRecord, TheLastKeptLineCountsAndALetterAfterTheUndoContradictingItClashes) {
    const orders_record record = parse_orders_record(
        "kept 1630-MAY 3 letter line 4 CAR\n"  // 1: replaced by 2
        "kept 1630-MAY 3 undo line 4 PRA\n"    // 2
        "kept 1630-MAY 3 undo line 5 BWD\n"    // 3
        "kept 1630-MAY 3 letter line 5 BWD\n"  // 4: the same as the undo's: no clash
        "kept 1630-MAY 3 letter line 6 GAM5\n" // 5
        "kept 1630-JUN 3 letter line 4 DUT\n"  // another month
        "kept 1630-MAY 3 letter line 4 WAR\n"  // 7: after the undo's line 2, another text
    );
    ASSERT_TRUE(record.problems.empty());
    month_key may;
    // from_id fills its second argument and returns whether the id could be read, so may is used
    // only after this check.
    ASSERT_TRUE(month_key::from_id("1630-MAY", may));
    const kept_lines kept = kept_for(record, may);
    // The map is keyed by character, and only character 3 has lines for May; the June line is left
    // out.
    ASSERT_EQ(kept.size(), 1u);
    const auto& mine = kept.at(3);
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine.at(4)->text, "WAR");
    EXPECT_EQ(mine.at(5)->text, "BWD");
    EXPECT_EQ(mine.at(6)->text, "GAM5");
    EXPECT_EQ(
        kept_clashes(record, may),
        std::vector<std::string>{
            "char3.tqf value line 4 for MAY 1630: turn-undo kept \"PRA\" "
            "(history/orders.txt:2) and a letter since gives \"WAR\" (history/orders.txt:7)"});
}

TEST(OrdersRecord, MonthsCompareAcrossTheYearsEnd) {
    month_key dec;
    month_key jan;
    ASSERT_TRUE(month_key::from_id("1630-DEC", dec));
    ASSERT_TRUE(month_key::from_id("1631-JAN", jan));
    // The year has to weigh more than the month: by month alone, January would come before
    // December.
    EXPECT_LT(month_order(dec, jan), 0);
    EXPECT_GT(month_order(jan, dec), 0);
    // next() must carry into the year, so that December 1630 becomes January 1631 and compares as
    // equal.
    EXPECT_EQ(month_order(dec.next(), jan), 0);
}

} // namespace
