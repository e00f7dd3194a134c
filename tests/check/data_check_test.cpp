/*
 * Checks parse_dat, which judges seven fields of each character against lists of legal values and
 * returns the number of errors. The tests fill the shared month from test::the_month(), call
 * parse_dat and compare both the count and the text caught by a state_guard. Values missing from a
 * list are told on standard output, while problems noted when a character file was read are told
 * on standard error; both kinds add to the same count. The last test goes the whole way, from
 * files on disk through chget to parse_dat.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "check/data_check.hpp"
#include "data/charfile.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "support/fixture.hpp"

namespace {

// A character who passes all seven checks: KM, CAPTAIN, NONE for everything else.
char_rec plain_character(const std::string& name) {
    // The seven fields set here are the ones parse_dat compares with its lists. Starting from
    // legal values in all of them means that a case which spoils one field can expect exactly one
    // error.
    char_rec rec = test::sample_character(name);
    rec.regt = "KM";
    rec.rank = "CAPTAIN";
    rec.club = "NONE";
    rec.mistress = "NONE";
    rec.mil_post = "NONE";
    rec.civ_post = "NONE";
    rec.title = "NONE";
    return rec;
}

// Fills one slot more than ladynum counts. A search that ran past the count would accept HIDDEN as
// a mistress, and the case that expects an error for her would fail.
void two_ladies_loaded() {
    test::the_month().ladynum = 2;
    test::the_month().misses[0] = {"MARIE", 8, 0, 0, 0, "NONE"};
    test::the_month().misses[1] = {"ISABELLE", 11, 0, 0, 0, "NONE"};
    test::the_month().misses[2] = {"HIDDEN", 5, 0, 0, 0, "NONE"}; // beyond ladynum: not read
}

// One change to an otherwise legal character. The message serves twice: it is the exact output
// expected, and whether it is empty decides the expected count.
struct field_case {
    std::function<void(char_rec&)> set;
    const char* what;
    const char* message; // "" when the value is legal
};

// Values must match whole and in the same case: KM passes, while km and KINGS MUSKETEERS do not.
// NONE is legal for a regiment but not for a rank, and an empty regiment is an error, not another
// way to write NONE. Each change is made to character 3, hence the number in the messages; the two
// spaces after "club" are part of the expected text.
const field_case field_cases[] = {
    {[](char_rec&) {}, "all legal", ""},
    {[](char_rec& c) { c.regt = "KINGS MUSKETEERS"; }, "full name",
     "ERROR in char# 3's regt. not legal\n"},
    {[](char_rec& c) { c.regt = "km"; }, "lower case", "ERROR in char# 3's regt. not legal\n"},
    {[](char_rec& c) { c.regt = "RNHBR"; }, "RNHBR", ""},
    {[](char_rec& c) { c.regt = "FR"; }, "FR", ""},
    {[](char_rec& c) { c.regt = "NONE"; }, "no regiment", ""},
    {[](char_rec& c) { c.regt = "GR"; }, "last listed", ""},
    {[](char_rec& c) { c.regt = ""; }, "empty", "ERROR in char# 3's regt. not legal\n"},
    {[](char_rec& c) { c.rank = "NONE"; }, "rank NONE", "ERROR in char# 3's rank not legal\n"},
    {[](char_rec& c) { c.rank = "BRIG_GEN"; }, "BRIG_GEN", ""},
    {[](char_rec& c) { c.rank = "BRIG_GENERAL"; }, "BRIG_GENERAL",
     "ERROR in char# 3's rank not legal\n"},
    {[](char_rec& c) { c.rank = "FLD_MARSHAL"; }, "FLD_MARSHAL", ""},
    {[](char_rec& c) { c.rank = "Captain"; }, "case", "ERROR in char# 3's rank not legal\n"},
    {[](char_rec& c) { c.club = "HUNTERS"; }, "HUNTERS", ""},
    {[](char_rec& c) { c.club = "RED_PHILLIPS"; }, "RED_PHILLIPS", ""},
    {[](char_rec& c) { c.club = "Hunters"; }, "club case", "ERROR in char# 3's club  not legal\n"},
    {[](char_rec& c) { c.mistress = "MARIE"; }, "first lady", ""},
    {[](char_rec& c) { c.mistress = "ISABELLE"; }, "last loaded lady", ""},
    {[](char_rec& c) { c.mistress = "HIDDEN"; }, "lady beyond ladynum",
     "ERROR in char# 3's mistress not legal\n"},
    {[](char_rec& c) { c.mistress = "marie"; }, "lady case",
     "ERROR in char# 3's mistress not legal\n"},
    {[](char_rec& c) { c.mil_post = "QM_GENERAL"; }, "QM_GENERAL", ""},
    {[](char_rec& c) { c.mil_post = "ARM_COMMANDER"; }, "post of another rank", ""},
    {[](char_rec& c) { c.mil_post = "COP"; }, "civil post as military",
     "ERROR in char# 3's military post not legal\n"},
    {[](char_rec& c) { c.civ_post = "MOS"; }, "MOS", ""},
    {[](char_rec& c) { c.civ_post = "COP"; }, "COP", ""},
    {[](char_rec& c) { c.civ_post = "BRIGADIER"; }, "military post as civil",
     "ERROR in char# 3's civil post not legal\n"},
    {[](char_rec& c) { c.civ_post = "DUT"; }, "action code as civil post",
     "ERROR in char# 3's civil post not legal\n"},
    {[](char_rec& c) { c.title = "COUNT"; }, "COUNT", ""},
    {[](char_rec& c) { c.title = "SIR"; }, "SIR", ""},
    {[](char_rec& c) { c.title = "DUKE"; }, "DUKE", "ERROR in char# 3's title not legal\n"},
    {[](char_rec& c) { c.title = "count"; }, "title case", "ERROR in char# 3's title not legal\n"},
};

TEST(DataCheck, EachFieldAgainstItsList) {
    for (const field_case& c : field_cases) {
        // The month is shared and set changes it in place, so each case fills it afresh; otherwise
        // one case's bad value would be counted in the next.
        test::state_guard guard;
        two_ladies_loaded();
        test::the_month().totnum = 3;
        for (std::size_t k = 0; k < 3; ++k) {
            test::the_month().charlist[k] = plain_character(test::numbered_name(k + 1));
        }
        // Index 2 is character 3, the last one that totnum counts, so a loop ending one short
        // would miss every faulty case.
        c.set(test::the_month().charlist[2]);
        // An empty message means no error: "SIR" expects 0, "DUKE" expects 1.
        const int expected = *c.message == '\0' ? 0 : 1;
        EXPECT_EQ(parse_dat(test::the_month()), expected) << c.what;
        EXPECT_EQ(guard.out.str(), c.message) << c.what;
        EXPECT_EQ(guard.err.str(), "") << c.what;
    }
}

// Only the first and last of twelve characters are at fault, so stopping at the first error or the
// first bad character would show. Character 1 has two bad fields and character 12 has seven: 2 + 7
// = 9. The number is padded to two places, as "# 1" and "#12" show.
TEST(DataCheck, AllSevenMessagesInOrderAndEveryCharacterReported) {
    test::state_guard guard;
    two_ladies_loaded();
    test::the_month().totnum = 12;
    for (std::size_t k = 0; k < 12; ++k) {
        test::the_month().charlist[k] = plain_character(test::numbered_name(k + 1));
    }
    test::the_month().charlist[0].club = "WHITES";
    test::the_month().charlist[0].title = "DUKE";
    test::the_month().charlist[11] = {};
    test::the_month().charlist[11].regt = "X";
    test::the_month().charlist[11].rank = "X";
    test::the_month().charlist[11].club = "X";
    test::the_month().charlist[11].mistress = "X";
    test::the_month().charlist[11].mil_post = "X";
    test::the_month().charlist[11].civ_post = "X";
    test::the_month().charlist[11].title = "X";

    EXPECT_EQ(parse_dat(test::the_month()), 9);
    EXPECT_EQ(guard.out.str(), "ERROR in char# 1's club  not legal\n"
                               "ERROR in char# 1's title not legal\n"
                               "ERROR in char#12's regt. not legal\n"
                               "ERROR in char#12's rank not legal\n"
                               "ERROR in char#12's club  not legal\n"
                               "ERROR in char#12's mistress not legal\n"
                               "ERROR in char#12's military post not legal\n"
                               "ERROR in char#12's civil post not legal\n"
                               "ERROR in char#12's title not legal\n");
}

TEST(DataCheck, ReaderProblemsEachCountOneError) {
    test::state_guard guard;
    two_ladies_loaded();
    test::the_month().totnum = 4;
    for (std::size_t k = 0; k < 4; ++k) {
        test::the_month().charlist[k] = plain_character(test::numbered_name(k + 1));
    }
    month_state& state = test::the_month();
    // Character 4's problems are added before character 2's, yet char2.tqf is expected first: the
    // report follows the order of characters, and within one character the order in which problems
    // were added. The fields themselves are legal, so the count is 1 + 2 = 3 and standard output
    // stays empty.
    state.inputs.characters[3].problems.push_back(
        {20, "no readable number for the wealth in \"lots\""});
    state.inputs.characters[3].problems.push_back({22, "house level 99 is outside -30..30"});
    state.inputs.characters[1].problems.push_back({7, "something odd"});
    EXPECT_EQ(parse_dat(state), 3);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "ERROR char2.tqf line 7: something odd\n"
                               "ERROR char4.tqf line 20: no readable number for the wealth in "
                               "\"lots\"\n"
                               "ERROR char4.tqf line 22: house level 99 is outside -30..30\n");
}

TEST(DataCheck, ProblemsOfARealFileAreReported) {
    test::state_guard guard;
    test::temp_dir dir;
    // chget is given no folder, so the test enters the temporary one before the files are read.
    test::enter(dir.path());
    two_ladies_loaded();
    test::the_month().totnum = 2;
    test::write_file(dir / "char1.tqf", test::character_file(plain_character("GOOD")));
    // Wealth unreadable on line 20, and the club name is too long for its field.
    char_rec bad = plain_character("BAD");
    bad.club = "A_CLUB_NAME_FAR_TOO_LONG";
    std::string text = test::character_file(bad);
    // Three digits give way to three letters, so nothing after them on the line shifts. The
    // assertion matters because replace throws when its position is npos.
    const std::size_t wealth = text.find("500 ");
    ASSERT_NE(wealth, std::string::npos);
    text.replace(wealth, 3, "abc");
    test::write_file(dir / "char2.tqf", text);

    month_state& state = test::the_month();
    // Reading succeeds even with an unreadable wealth and an overlong club; such problems are kept
    // in the month and become errors only when parse_dat counts them.
    ASSERT_EQ(chget(state), 0);
    // The long club is also no club of the list: three errors in all.
    EXPECT_EQ(parse_dat(state), 3);
    EXPECT_EQ(guard.out.str(), "ERROR in char# 2's club  not legal\n");
    const std::string err = guard.err.str();
    // Only the file and line are matched, which leaves the reader free to word the rest. These two
    // complaints and the club message on standard output make up the three errors.
    EXPECT_NE(err.find("ERROR char2.tqf line 20: "), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR char2.tqf line 29: "), std::string::npos) << err;
    EXPECT_EQ(err.find("char1.tqf"), std::string::npos) << err;
}

} // namespace
