// The one intake of letters called as turn-mail calls it: its gate asked once the character is
// named and before anything is written, a letter by mail recorded once however often it is
// taken, and the weeks a letter written later gave left as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/ladies.hpp"
#include "data/month_state.hpp"
#include "data/orders_record.hpp"
#include "history/lock.hpp"
#include "orders/intake.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

intake_request by_mail(const std::string& text, const std::string& id, std::int64_t date = 0) {
    intake_request request;
    request.text = text;
    request.letter_name = id;
    request.message_id = id;
    request.sender = "p@example.org";
    request.date = date;
    request.requests = true;
    return request;
}

// The letter taken, and the lock released as the callers do.
intake_outcome take(const intake_request& request) {
    intake_outcome outcome = take_letter(request);
    release_folder_lock();
    return outcome;
}

std::vector<orders_entry> record_entries() {
    return read_orders_record().entries;
}

TEST(Intake, TheGateIsAskedOnceTheCharacterIsNamedAndBeforeAnythingIsWritten) {
    test::temp_dir dir;
    test::state_guard guard;
    game::write(dir.path(), 3, 0, 2);
    test::enter(dir.path());
    const game::snapshot before = game::take(dir.path());
    std::vector<int> asked;
    intake_request request = by_mail("character: CHAR_2\npassword: x\nweek 1: DUT\n", "<a@x>");
    request.gate = [&](int number, const order_letter& letter) {
        asked.push_back(number);
        EXPECT_EQ(letter.password, std::optional<std::string>("x"));
        // Nothing is written yet.
        EXPECT_EQ(game::take(dir.path()), before);
        return intake_gate{false, "not you\n"};
    };
    const intake_outcome refused = take(request);
    EXPECT_EQ(asked, std::vector<int>{2});
    EXPECT_EQ(refused.kind, intake_kind::refused);
    EXPECT_TRUE(refused.by_gate);
    EXPECT_EQ(refused.character, 2);
    EXPECT_EQ(refused.reply, "not you\n");
    EXPECT_EQ(game::take(dir.path()), before);
    EXPECT_TRUE(record_entries().empty()) << "a letter the gate refuses is not the intake's";

    // A letter that names nobody never reaches the gate; one with faults reaches it first.
    asked.clear();
    request.text = "character: NOBODY\nweek 1: DUT\n";
    EXPECT_EQ(take(request).kind, intake_kind::refused);
    request.text = "character: 3\npassword: x\nweek 7: DUT\n";
    EXPECT_TRUE(take(request).by_gate);
    EXPECT_EQ(asked, std::vector<int>{3});
}

TEST(Intake, ALetterTakenAgainIsAppliedAgainAndRecordedOnce) {
    test::temp_dir dir;
    test::state_guard guard;
    game::write(dir.path(), 2, 0, 2);
    test::enter(dir.path());
    const intake_request request = by_mail("character: 1\nweek 2: CAR\n", "<once@x>", 2000000000);
    const intake_outcome first = take(request);
    const std::string file = test::read_file(dir / "char1.tqf");
    const intake_outcome again = take(request);
    EXPECT_EQ(first.kind, intake_kind::applied);
    EXPECT_EQ(again.kind, intake_kind::applied);
    EXPECT_EQ(again.reply, first.reply);
    EXPECT_EQ(test::read_file(dir / "char1.tqf"), file);
    const std::vector<orders_entry> entries = record_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(orders_entry_line(entries[0]).substr(0, 27), "received 1632-MAR 1 weeks 2");
    EXPECT_EQ(entries[0].date, 2000000000);
    EXPECT_EQ(entries[0].message_id, "<once@x>");

    // A refusal by mail is recorded once too, with its reason.
    const intake_request late = by_mail("character: 1\nmonth: FEB 1632\nweek 1: DUT\n", "<late@x>");
    EXPECT_EQ(take(late).refusal, "late");
    EXPECT_EQ(take(late).kind, intake_kind::refused);
    const std::vector<orders_entry> now = record_entries();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[1].what, orders_entry::kind::refused);
    EXPECT_EQ(now[1].refusal, "late");
}

TEST(Intake, TheWeeksALetterWrittenLaterGaveStayAsItGaveThem) {
    test::temp_dir dir;
    test::state_guard guard;
    game::write(dir.path(), 1, 0, 2);
    test::enter(dir.path());
    ASSERT_EQ(take(by_mail("character: 1\nweek 1: DUT\n", "<later@x>", 2000)).kind,
              intake_kind::applied);
    // Written before it, taken after it: week 1 stays, week 2 is written.
    const intake_outcome earlier =
        take(by_mail("character: 1\nweek 1: CAR\nweek 2: PRA\n", "<earlier@x>", 1000));
    EXPECT_EQ(earlier.kind, intake_kind::applied);
    EXPECT_EQ(earlier.later_weeks, std::vector<int>{1});
    EXPECT_EQ(earlier.weeks, std::vector<int>{2});
    EXPECT_TRUE(earlier.reply.starts_with(
        "Your week 1 was given by a letter you wrote after this one, which counts.\n"))
        << earlier.reply;
    // One that gives only such weeks is refused, and says why.
    const intake_outcome oldest = take(by_mail("character: 1\nweek 1: BWD\n", "<o@x>", 10));
    EXPECT_EQ(oldest.kind, intake_kind::refused);
    EXPECT_EQ(oldest.refusal, "later");
    const std::string file = test::read_file(dir / "char1.tqf");
    EXPECT_NE(file.find("DUT"), std::string::npos);
    EXPECT_EQ(file.find("BWD"), std::string::npos);
    // turn-orders gives no date: its letter counts as it comes.
    intake_request by_hand;
    by_hand.text = "character: 1\nweek 1: BWD\n";
    EXPECT_TRUE(take(by_hand).later_weeks.empty());
}

// Taking a letter reads the folder into a month of its own: a month read before, and still in
// play, keeps the records it read, though the letter rewrote a file it came from.
TEST(Intake, TakingALetterLeavesTheMonthInPlayAsItWasRead) {
    test::temp_dir dir;
    test::state_guard guard;
    game::write(dir.path(), 3, 0, 2);
    test::enter(dir.path());
    month_state& in_play = guard.month;
    get_control(in_play);
    ASSERT_EQ(getladies(in_play), 0);
    ASSERT_EQ(chget(in_play), 0);
    const std::array<std::string, 4> orders = in_play.numbered(2).week_act;
    ASSERT_NE(orders[0], "CAM");

    intake_request by_hand;
    by_hand.text = "character: CHAR_2\nweek 1: CAM\n";
    const intake_outcome applied = take(by_hand);
    ASSERT_EQ(applied.kind, intake_kind::applied) << applied.reply;

    month_state now; // the folder as it stands after the letter
    get_control(now);
    ASSERT_EQ(chget(now), 0);
    EXPECT_EQ(now.numbered(2).week_act[0], "CAM");
    EXPECT_EQ(in_play.numbered(2).week_act, orders);
    EXPECT_EQ(in_play.totnum, 3);
}

} // namespace
