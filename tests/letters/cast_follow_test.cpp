// Each character followed across the months by who he is: the same names month after month are
// the same men, but a step of turn-cast between two months, a name held twice in a month or a
// month without him can make a name another man's.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "letters/cast_follow.hpp"

namespace {

// Builds one month as the follower reads it, numbering the characters from 1 in list order. The
// figures grow with that number, so two characters who share a name in one month still differ in
// them.
letters::month_summary month_of(const std::string& id, const std::vector<std::string>& names) {
    letters::month_summary m;
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_TRUE(month_key::from_id(id, m.id));
    m.players = static_cast<int>(names.size());
    int number = 0;
    for (const std::string& name : names) {
        ++number;
        m.characters.push_back({number, name, "P" + std::to_string(number), number, 100 * number,
                                true, "R", "RANK", "NONE"});
    }
    return m;
}

// The step falls between the named month and the next: one after 1633-MAR first shows in the April
// row.
cast_step step_after(const std::string& after, std::vector<cast_rename> renamed,
                     std::vector<std::string> retired) {
    cast_step step;
    step.after = after;
    step.renamed = std::move(renamed);
    step.retired = std::move(retired);
    return step;
}

// People are numbered from 0 in order of first appearance, so a new man takes the next free
// number: when A retires after April, the A of May is 2, because 0 and 1 are taken.
struct follow_case {
    const char* what;
    std::vector<std::vector<std::string>> months; // the names of each month, from 1633-MAR on
    std::vector<cast_step> steps;
    std::vector<std::vector<std::size_t>> who; // each month's characters, as people
};

// Matched by index to the months of a case, so a case can have at most four.
const char* const ids[] = {"1633-MAR", "1633-APR", "1633-MAY", "1633-JUN"};

TEST(FollowCast, TheSameNamesAreTheSameMenUnlessAStepOrATwiceHeldNameSaysOtherwise) {
    // In the twice-held case a name passes on one man only, the last to hold it: April's first A
    // is March's second (1), and April's second A is new (2).
    const follow_case cases[] = {
        {"the same names month after month",
         {{"A", "B"}, {"A", "B"}, {"A", "B"}},
         {},
         {{0, 1}, {0, 1}, {0, 1}}},
        {"the same names in another order",
         {{"A", "B"}, {"B", "A"}, {"B", "A"}},
         {},
         {{0, 1}, {1, 0}, {1, 0}}},
        {"a rename between two months that still show the old name",
         {{"A", "B"}, {"A", "B"}, {"A", "B"}},
         {step_after("1633-MAR", {{"A", "C"}}, {})},
         {{0, 1}, {2, 1}, {2, 1}}},
        {"a rename followed by the new name",
         {{"A", "B"}, {"C", "B"}, {"C", "B"}},
         {step_after("1633-MAR", {{"A", "C"}}, {})},
         {{0, 1}, {0, 1}, {0, 1}}},
        {"a retirement, then a new man of the name",
         {{"A", "B"}, {"A", "B"}, {"A", "B"}},
         {step_after("1633-APR", {}, {"A"})},
         {{0, 1}, {0, 1}, {2, 1}}},
        {"a name held twice in the month before",
         {{"A", "A"}, {"A", "A"}, {"A", "A"}},
         {},
         {{0, 1}, {1, 2}, {2, 3}}},
        {"a man missing for a month is another man after it",
         {{"A", "B"}, {"B"}, {"A", "B"}},
         {},
         {{0, 1}, {1}, {2, 1}}},
    };
    for (const follow_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<letters::month_summary> months;
        for (std::size_t m = 0; m < c.months.size(); ++m) {
            months.push_back(month_of(ids[m], c.months[m]));
        }
        const letters::cast_follower f = letters::follow_cast(months, c.steps);
        // Fatal, because the loop below indexes f.who by month.
        ASSERT_EQ(f.who.size(), months.size());
        std::size_t people = 0;
        for (std::size_t m = 0; m < months.size(); ++m) {
            EXPECT_EQ(f.who[m], c.who[m]) << "month " << m + 1;
            for (std::size_t k = 0; k < months[m].characters.size(); ++k) {
                // Highest number expected plus one: the twice-held case ends at 3, so four people.
                people = std::max(people, c.who[m][k] + 1);
                const letters::character_history& h = f.people.at(f.who[m][k]);
                EXPECT_TRUE(h.present.at(m));
                EXPECT_EQ(h.wealth.at(m), months[m].characters[k].wealth);
            }
            // A name of the month is its first character of that name.
            for (std::size_t k = 0; k < months[m].characters.size(); ++k) {
                const std::string& name = months[m].characters[k].name;
                std::size_t first = 0;
                // Ends at k at the latest, since that character has the name.
                while (months[m].characters[first].name != name) {
                    ++first;
                }
                EXPECT_EQ(letters::who_named(f, months, m, name),
                          static_cast<long long>(f.who[m][first]));
            }
            EXPECT_EQ(letters::who_named(f, months, m, "NOBODY"), -1);
        }
        // Catches a person created without appearing in any month's row.
        EXPECT_EQ(f.people.size(), people);
        ASSERT_EQ(f.last_rows.size(), months.back().characters.size());
        // The last month's characters, in their order, each give their person's number.
        for (std::size_t k = 0; k < f.last_rows.size(); ++k) {
            EXPECT_EQ(f.last_rows[k], static_cast<long long>(c.who.back()[k]));
        }
    }
}

} // namespace
