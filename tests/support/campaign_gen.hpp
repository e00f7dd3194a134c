// Random but valid game folders for long campaign tests: a seed gives the same folder and the
// same orders on every platform and standard library.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace test {

// Draws from std::mt19937, whose sequence the language fixes; ranges are formed by plain
// arithmetic (the standard distributions give different numbers on different libraries).
class campaign_rng {
  public:
    explicit campaign_rng(unsigned seed) : gen_(seed) {}
    // lo..hi, both included.
    int between(int lo, int hi);
    // True with a chance of percent in a hundred.
    bool percent(int chance) { return between(1, 100) <= chance; }
    template <class T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
    }
    template <class T> void shuffle(std::vector<T>& items) {
        for (std::size_t k = items.size(); k > 1; --k) {
            const auto other = static_cast<std::size_t>(between(0, static_cast<int>(k) - 1));
            std::swap(items[k - 1], items[other]);
        }
    }

  private:
    std::mt19937 gen_;
};

struct campaign_options {
    unsigned seed = 1;
    int characters = 10; // 1..50
    int ladies = 8;      // 0..50
    std::string month = "MAR";
    int year = 1632;
    // Values anywhere within what the checks accept (the full widths of the file's numbers,
    // house levels up to 30, stakes of a million, efforts of 9999), not only plausible ones.
    bool extreme = false;
};

// Writes CTRL.TQF, ladies.tqf and char1.tqf .. charN.tqf of a valid first month into dir: every
// rank, post, regiment, club and title once the folder is large enough, enemies who share a club,
// mistresses and their ladies, blank lines and notes in the files, and the first month's orders.
void generate_campaign(const std::filesystem::path& dir, const campaign_options& options);

// Replaces the four order lines of every character file in dir with new random orders that pass
// the order check: several actions a week, mutual challenges, toadying pairs, enemies carousing
// in their club, rivals at a lady's door and two suitors of one free lady.
void enter_random_orders(const std::filesystem::path& dir, unsigned seed, bool extreme = false);

// The next month in CTRL.TQF (and the next year after DEC).
void advance_month(const std::filesystem::path& dir);

// One fault that the order check or the data check must refuse, planted into a valid folder.
struct planted_fault {
    std::string what;    // what was planted, for the test's failure message
    std::string console; // a text the run must print (standard output or standard error)
};
planted_fault plant_fault(const std::filesystem::path& dir, unsigned seed);

// Replaces value line `line` (1..30; blank lines hold no value) of a character file by the value
// with the line's usual comment.
void set_value_line(const std::filesystem::path& file, int line, const std::string& value);

// A character file line for an order of week w (1..4), with its comment.
std::string order_line(const std::string& order, int w);

} // namespace test
