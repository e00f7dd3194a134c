// turn-orders refused before it reads the folder: wrong arguments, a letter that cannot be read
// whole (standard input failing, a letter past the limit however it is reached), and a record of
// the run under way that cannot be read. Each changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <istream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "orders/orders_run.hpp"
#include "support/fixture.hpp"
#include "turn/game_folder.hpp"

namespace fs = std::filesystem;

namespace {

const std::string unchanged = "NOTE nothing was changed\n";
const std::string letter = "character: 1\nweek 1: CAR\n";

struct refusal_case {
    const char* what;
    std::vector<std::string> args;
    std::string err;
};

TEST(OrdersArguments, WrongArgumentsAreRefusedBeforeAnything) {
    const std::string one_word = "needs one word of at most 250 characters without control "
                                 "characters\n";
    const std::vector<refusal_case> cases{
        {"two letters",
         {"a.txt", "b.txt"},
         "ERROR turn-orders: one letter at a time (\"a.txt\" and \"b.txt\" given)\n" +
             std::string(orders_usage)},
        {"a message id of two words",
         {"--message-id", "<a b>"},
         "ERROR turn-orders: --message-id " + one_word + orders_usage},
        {"a sender with a line end",
         {"--from", "Jean\nBcc: x"},
         "ERROR turn-orders: --from needs a text of at most 250 characters without control "
         "characters\n" +
             std::string(orders_usage)},
        {"an empty message id",
         {"--message-id", ""},
         "ERROR turn-orders: --message-id " + one_word + orders_usage},
        {"a message id past the record's line",
         {"--message-id", std::string(251, 'x')},
         "ERROR turn-orders: --message-id " + one_word + orders_usage},
        {"a message id without its value",
         {"--message-id"},
         "ERROR turn-orders: --message-id needs a value\n" + std::string(orders_usage)},
    };
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(c.what);
        test::temp_dir dir;
        game::write(dir.path(), 3, 0, 2);
        const game::snapshot before = game::take(dir.path());
        const test::run_result run =
            test::run_with_input(dir.path(), TURN_ORDERS_EXE, c.args, letter);
        EXPECT_EQ(run.status, orders_refused);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(game::take(dir.path()), before);
        EXPECT_FALSE(fs::exists(dir / "history"));
    }
}

// Standard input that fails part way: the letter is never taken for what was read of it.
class failing_input : public std::streambuf {
  protected:
    int_type underflow() override {
        if (served_) {
            throw std::runtime_error("the terminal went away");
        }
        served_ = true;
        setg(text_.data(), text_.data(), text_.data() + text_.size());
        return traits_type::to_int_type(text_[0]);
    }

  private:
    std::string text_ = letter;
    bool served_ = false;
};

TEST(OrdersArguments, StandardInputThatFailsIsRefused) {
    test::temp_dir dir;
    game::write(dir.path(), 3, 0, 2);
    const game::snapshot before = game::take(dir.path());
    test::state_guard guard;
    test::enter(dir.path());
    failing_input input;
    std::istream in(&input);
    EXPECT_EQ(run_orders({}, in), orders_refused);
    EXPECT_EQ(guard.out.str(), "");
    EXPECT_EQ(guard.err.str(), "ERROR cannot read the letter from standard input\n" + unchanged);
    EXPECT_EQ(game::take(dir.path()), before);
}

// A letter past the limit reached through a link: its size is known only once it is read.
TEST(OrdersArguments, ALetterPastTheLimitThroughALinkIsRefused) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    fs::create_directory(dir);
    game::write(dir, 3, 0, 2);
    std::string big = letter;
    big.resize(1048577, '\n');
    test::write_file(root / "big.txt", big);
    fs::create_symlink(root / "big.txt", root / "link.txt");
    const game::snapshot before = game::take(dir);
    const test::run_result run =
        test::run_with_input(dir, TURN_ORDERS_EXE, {(root / "link.txt").string()}, "");
    EXPECT_EQ(run.status, orders_refused);
    EXPECT_EQ(run.err, "ERROR the letter " + (root / "link.txt").string() +
                           " is larger than 1048576 bytes (1 MiB); a letter of orders is a few "
                           "lines, so this is not one\n" +
                           unchanged);
    EXPECT_EQ(game::take(dir), before);
}

// A letter that is no file of text is refused for what it is.
TEST(OrdersArguments, ALetterThatIsNoFileIsRefusedForWhatItIs) {
    test::temp_dir root;
    const fs::path dir = root / "paris";
    fs::create_directory(dir);
    game::write(dir, 3, 0, 2);
    // Beside the folder: the snapshot of the folder reads every file, and a FIFO would wait.
    fs::create_directory(root / "letters");
    ASSERT_EQ(::mkfifo((root / "letter.fifo").c_str(), 0600), 0);
    const game::snapshot before = game::take(dir);
    const struct {
        std::string letter;
        std::string err;
    } cases[] = {
        {"../letter.fifo", "ERROR cannot read the letter ../letter.fifo: it is a FIFO, not a "
                           "regular file\n"},
        {"../letters", "ERROR the letter ../letters is a folder, not a file of text\n"},
        {"../nowhere.txt", "ERROR the letter ../nowhere.txt is not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        const test::run_result run = test::run_with_input(dir, TURN_ORDERS_EXE, {c.letter}, "");
        EXPECT_EQ(run.status, orders_refused);
        EXPECT_EQ(run.err, c.err + unchanged);
        EXPECT_EQ(game::take(dir), before);
    }
}

// Another character's file missing is the check's to name (turn refuses the month for it): the
// letter is written, and the game master told.
TEST(OrdersArguments, AnotherCharactersFileMissingIsNamedAndTheLetterWritten) {
    test::temp_dir dir;
    game::write(dir.path(), 3, 0, 2);
    fs::remove(dir / "char3.tqf");
    const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
    EXPECT_EQ(run.status, orders_written) << run.err;
    EXPECT_NE(test::read_file(dir / "char1.tqf").find("CAR                     : week#1 actions"),
              std::string::npos);
    EXPECT_NE(run.err.find("NOTE the check finds 1 problem in other files of the folder; run "
                           "turn-check"),
              std::string::npos)
        << run.err;
}

// A record of the run under way that cannot be read is no month cut short that turn puts back.
TEST(OrdersArguments, AnUnreadableRecordOfTheRunUnderWayIsNamed) {
    test::temp_dir dir;
    game::write(dir.path(), 3, 0, 2);
    fs::create_directory(dir / "history");
    test::write_file(dir / "history" / "month.txt", "state committ");
    const game::snapshot before = game::take(dir.path());
    const test::run_result run = test::run_with_input(dir.path(), TURN_ORDERS_EXE, {}, letter);
    EXPECT_EQ(run.status, orders_refused);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ERROR history/month.txt, the record of the run under way, cannot be read "
                       "or is not whole (unreadable record); run turn-check, which says more, "
                       "then apply the letter\n" +
                           unchanged);
    EXPECT_EQ(game::take(dir.path()), before);
}

} // namespace
