// The order of the months: the month CTRL.TQF names against the last one played, and CTRL.TQF
// moved on to the next month with its comments, line ends and mark kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/calendar.hpp"

namespace {

// Builds a record of played months from ids such as "1631-MAY", oldest first, with the rest of
// each entry left empty.
std::vector<month_entry> played(const std::vector<std::string>& ids) {
    std::vector<month_entry> months;
    for (const std::string& id : ids) {
        months.push_back({id, {}});
    }
    return months;
}

month_key key(const std::string& mon, int year) {
    return {mon, year};
}

// One month named by CTRL.TQF against a list of months played. The line is the one the message
// points to: 4 holds the month, 5 the year.
struct calendar_case {
    const char* what;
    std::vector<std::string> played;
    month_key named;
    int line;     // 0: nothing to say
    bool refused; // turn refuses it
    std::string message;
};

TEST(Calendar, TheMonthOfCtrlAgainstTheLastOnePlayed) {
    const std::string after_may = "the month after MAY 1631, the last one played "
                                  "(history/months.txt), is JUN 1631";
    const std::string after_dec = "the month after DEC 1630, the last one played "
                                  "(history/months.txt), is JAN 1631";
    const std::string advice = "; run turn-month to set CTRL.TQF to it";
    const std::vector<calendar_case> cases = {
        {"no month played yet", {}, key("JUL", 1631), 0, false, ""},
        {"the month after the last", {"1631-APR", "1631-MAY"}, key("JUN", 1631), 0, false, ""},
        {"New Year moved on", {"1630-DEC"}, key("JAN", 1631), 0, false, ""},
        {"a month skipped",
         {"1631-MAY"},
         key("JUL", 1631),
         4,
         false,
         "JUL 1631 skips 1 month: " + after_may + advice},
        {"three months skipped",
         {"1631-MAY"},
         key("SEP", 1631),
         4,
         false,
         "SEP 1631 skips 3 months: " + after_may + advice},
        {"the year forgotten at New Year",
         {"1630-NOV", "1630-DEC"},
         key("JAN", 1630),
         5,
         true,
         "JAN 1630 is earlier than DEC 1630, which was played already; " + after_dec +
             ": run turn-month to set CTRL.TQF to it, or turn-undo to take the months after it "
             "back"},
        {"the year moved on twice",
         {"1630-DEC"},
         key("JAN", 1632),
         5,
         false,
         "year 1632: " + after_dec + ", so the year is moved on too far" + advice},
        {"a month moved back this year",
         {"1631-APR", "1631-MAY"},
         key("APR", 1631),
         4,
         true,
         "APR 1631 is earlier than MAY 1631, which was played already; " + after_may +
             ": run turn-month to set CTRL.TQF to it, or turn-undo to take the months after it "
             "back"},
        {"the last month again",
         {"1631-MAY"},
         key("MAY", 1631),
         4,
         false,
         "MAY 1631 goes back before the month after the last one played: " + after_may + advice},
        {"a month of last year",
         {"1631-MAY"},
         key("NOV", 1630),
         4,
         false,
         "NOV 1630 goes back before the month after the last one played: " + after_may +
             " (line 5, the year, may need it too)" + advice},
        {"the month moved on, the year too",
         {"1631-MAY"},
         key("JUL", 1632),
         4,
         false,
         "JUL 1632 skips 13 months: " + after_may + " (line 5, the year, may need it too)" +
             advice},
    };
    for (const calendar_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<problem> found = calendar_problems(c.named, played(c.played));
        if (c.line == 0) {
            // The streamed part is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(found.empty()) << found.front().message;
            continue;
        }
        // An ASSERT, because the lines below index the first problem and must not run without one.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].file, "CTRL.TQF");
        EXPECT_EQ(found[0].line, c.line);
        EXPECT_EQ(found[0].level, c.refused ? severity::error : severity::warning);
        EXPECT_EQ(found[0].message, c.message);
    }
}

TEST(Calendar, TheLastMonthPlayedIsTheRecordsLast) {
    EXPECT_FALSE(last_played({}).has_value());
    const auto last = last_played(played({"1630-DEC", "1631-JAN"}));
    // Stops the test before an empty optional is dereferenced.
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, key("JAN", 1631));
    // Looks within the named year alone: DEC 1630 is later than JAN 1630, but it says nothing
    // against JAN 1631 below.
    EXPECT_EQ(later_played_this_year(key("JAN", 1630), played({"1630-NOV", "1630-DEC"})),
              key("DEC", 1630));
    EXPECT_FALSE(later_played_this_year(key("JAN", 1631), played({"1630-DEC"})).has_value());
}

// The bytes of CTRL.TQF before and after it is set to a month.
struct set_case {
    const char* what;
    std::string before;
    month_key to;
    std::string after; // empty: refused
};

TEST(Calendar, CtrlIsMovedOnKeepingEverythingElse) {
    const std::string counts = "7      players\n3      others\n8      ladies\n";
    // Only the word of the month and the number of the year are replaced; blanks before them and
    // everything after them stay. DECEMBER becomes JAN, so its comment moves left by five columns,
    // and +1631 loses its sign with the old number. A last line without a line end does not gain
    // one. The final three cases lack a year line, a month or a year number, and are refused.
    const std::vector<set_case> cases = {
        {"comments after the values",
         counts + "MAY                      month being played\n"
                  "1631                     year\n",
         key("JUN", 1631),
         counts + "JUN                      month being played\n1631                     year\n"},
        {"New Year", counts + "DEC  the month\n1630 the year\n", key("JAN", 1631),
         counts + "JAN  the month\n1631 the year\n"},
        {"CR LF kept on every line",
         "7\r\n3\r\n8\r\nMAY   month\r\n1631  year\r\n# notes below\r\n", key("JUN", 1631),
         "7\r\n3\r\n8\r\nJUN   month\r\n1631  year\r\n# notes below\r\n"},
        {"mixed line ends each kept", "7\n3\r\n8\nMAY\r\n1631", key("JUN", 1631),
         "7\n3\r\n8\nJUN\r\n1631"},
        {"a byte-order mark kept", "\xEF\xBB\xBF" + counts + "MAY\n1631\n", key("JUN", 1631),
         "\xEF\xBB\xBF" + counts + "JUN\n1631\n"},
        {"the month written out", counts + "  DECEMBER of the campaign\n  1630\n", key("JAN", 1631),
         counts + "  JAN of the campaign\n  1631\n"},
        {"a tab before the comment", counts + "MAY\tmonth\n+1631\tyear\n", key("JUN", 1631),
         counts + "JUN\tmonth\n1631\tyear\n"},
        {"four lines", counts + "MAY\n", key("JUN", 1631), ""},
        {"a blank month line", counts + "   \n1631\n", key("JUN", 1631), ""},
        {"no year number", counts + "MAY\nyear\n", key("JUN", 1631), ""},
    };
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, since set_control_month edits the bytes in place.
        std::string bytes = c.before;
        std::string why;
        const bool set = set_control_month(bytes, c.to, why);
        if (c.after.empty()) {
            EXPECT_FALSE(set);
            // A refusal must leave no half-made change: with "MAY" followed by "year", the month
            // may not be replaced before the year is known to be usable.
            EXPECT_EQ(bytes, c.before);
            // The reason has to name the file; its exact wording is left open.
            EXPECT_NE(why.find("CTRL.TQF"), std::string::npos) << why;
        } else {
            EXPECT_TRUE(set) << why;
            EXPECT_EQ(bytes, c.after);
        }
    }
}

} // namespace
