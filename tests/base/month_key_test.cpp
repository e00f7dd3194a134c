// The month's two spellings, made and read in one place: every text read back is the text, and
// nothing else is taken for a month (an id names a folder under history/).
#include <gtest/gtest.h>

#include "base/month_key.hpp"

namespace {

TEST(MonthKey, BothSpellingsReadBackAsWritten) {
    const month_key march{"MAR", 1633};
    EXPECT_EQ(march.id(), "1633-MAR");
    EXPECT_EQ(march.words(), "MAR 1633");
    month_key read;
    ASSERT_TRUE(month_key::from_id("1633-MAR", read));
    EXPECT_EQ(read, march);
    ASSERT_TRUE(month_key::from_words("MAR 1633", read));
    EXPECT_EQ(read, march);
}

TEST(MonthKey, TheMonthAfterCrossesTheYearsEnd) {
    EXPECT_EQ((month_key{"MAR", 1633}.next().id()), "1633-APR");
    EXPECT_EQ((month_key{"NOV", 1633}.next().id()), "1633-DEC");
    EXPECT_EQ((month_key{"DEC", 1633}.next().id()), "1634-JAN");
}

TEST(MonthKey, AnythingElseIsRefusedAndLeavesTheKey) {
    const char* const ids[] = {"1633-Mar", "01633-MAR",  "1633-MARCH", "-MAR",        "1633-",   "",
                               "../1633",  "1633-MAR/x", "1633 MAR",   "1234567-MAR", "+633-MAR"};
    for (const char* text : ids) {
        SCOPED_TRACE(text);
        month_key key{"JAN", 1600};
        EXPECT_FALSE(month_key::from_id(text, key));
        EXPECT_EQ(key, (month_key{"JAN", 1600}));
    }
    const char* const words[] = {"MAR  1633", "mar 1633", "MAR 1633 ", "MAR-1633", "MAR", "1633"};
    for (const char* text : words) {
        SCOPED_TRACE(text);
        month_key key;
        EXPECT_FALSE(month_key::from_words(text, key));
    }
}

} // namespace
