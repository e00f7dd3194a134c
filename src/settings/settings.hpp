// The campaign's settings: campaign.toml in the game folder, which names the campaign and the game
// master once for every program. The file is optional: without it every value is empty and every
// file the programs write is exactly as it is without settings. Every program reads it first and
// refuses to start on a file it cannot trust, so that a typo is never silently ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

extern const char* const file_name; // "campaign.toml"

// The largest character number (a folder holds at most 50 characters).
constexpr int character_limit = 50;

// The longest name, in characters: a letter's heading is centred on a line of 70.
constexpr std::size_t name_limit = 70;
// The address may take a few lines (a postal one), each no longer than a name.
constexpr std::size_t address_line_limit = 70;
constexpr std::size_t address_lines_limit = 6;
// A settings file is a few lines; anything larger is no settings file.
constexpr std::size_t file_size_limit = 64 * 1024;

struct campaign_settings {
    std::string campaign_name;  // [campaign] name; empty: none set
    std::string master_name;    // [game_master] name; empty: none set
    std::string master_address; // [game_master] address, its lines joined by line feeds
    // [orders] standing: the characters (file numbers) who play on standing orders, so that no
    // letter is awaited from them; sorted, each once.
    std::vector<int> standing;
    bool operator==(const campaign_settings&) const = default;
};

// One thing wrong with the file: at a line (1-based), or with the file as a whole (line 0).
struct problem {
    int line = 0;
    std::string what;
    bool operator==(const problem&) const = default;
};

// "campaign.toml:3: what is wrong", or "campaign.toml: ..." for the file as a whole.
std::string problem_text(const problem& p);

// One entry of the [mail] table as the file gives it. turn-mail alone knows its keys and judges
// them; the file is parsed here once for every program, so the mail program gets plain values.
struct mail_entry {
    enum class kind { text, whole_number, boolean, other };
    std::string key; // as written
    kind type = kind::other;
    std::string text;        // of text
    std::int64_t number = 0; // of a whole number
    bool flag = false;       // of true or false
    int line = 0;            // of the value
    bool operator==(const mail_entry&) const = default;
};

// The settings, or what is wrong with them (then the values are the defaults).
struct read_result {
    campaign_settings values;
    bool mail_table = false;       // the file has a [mail] table
    std::vector<mail_entry> mail;  // its entries, by key
    std::vector<problem> problems; // by line
    bool ok() const { return problems.empty(); }
};

// The settings a file's text gives.
read_result parse_settings(std::string_view text);

// The settings of the game folder (the current folder); a missing file gives the defaults.
read_result read_settings();

// For a program's start: reads the settings and, when they are malformed, writes each problem to
// standard error as an ERROR line that says nothing was read or written. True when refused.
bool refuse_malformed();

// A key as a message shows it: a control character is written as its number, so that it cannot
// act on the console.
std::string shown(std::string_view key);

// The characters of UTF-8 text (its code points), as a reader counts them.
std::size_t text_length(std::string_view text);

} // namespace settings
