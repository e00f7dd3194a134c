// history/<id>/month.json: the example campaign's month as data, equal to the values of its files,
// checked against docs/month.schema.json, the same bytes for the same play, odd bytes in names
// escaped, named in the record, made again, taken back by turn-undo and printed by turn-report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "report/json_reader.hpp"
#include "report/schema_check.hpp"
#include "support/fixture.hpp"

namespace fs = std::filesystem;

namespace {

const char* const kept_json = "history/1632-MAR/month.json";

// Runs the program on the folder, turning its files into next month's. A failed ASSERT leaves only
// this function, not the test that called it, so the test goes on and its own checks fail too.
void play(const fs::path& dir) {
    const test::run_result run = test::run_program(dir);
    ASSERT_EQ(run.status, 0) << run.err;
}

// EXPECT and not ASSERT, since an ASSERT cannot stand in a function that returns a value. After a
// failed parse the test gets whatever `doc` holds, often a plain null node, on which at() with a
// key throws.
test::json_node parsed(const std::string& text) {
    test::json_node doc;
    std::string why;
    EXPECT_TRUE(test::parse_json(text, doc, why)) << why;
    return doc;
}

test::json_node schema() {
    return parsed(test::read_file(fs::path(TURN_SOURCE_DIR) / "docs" / "month.schema.json"));
}

// The value lines of a character file as a reader of the format sees them: the first word of
// every line that is not blank.
std::vector<std::string> value_words(const fs::path& file) {
    std::vector<std::string> words;
    for (const std::string& line : test::string_lines(test::read_file(file))) {
        std::istringstream in(line);
        std::string word;
        if (in >> word) {
            words.push_back(word);
        }
    }
    return words;
}

// Each key of a character in the document and the value line (0-based) it comes from.
enum class as { word, number, hundredths };
struct field {
    const char* key;
    int line;
    as kind;
};
const field fields[] = {
    {"player", 0, as::word},
    {"name", 1, as::word},
    {"conspicuous_consumption", 2, as::number},
    {"purchase", 7, as::number},
    {"unused_line_9", 8, as::number},
    {"social_level", 9, as::number},
    {"regiment", 10, as::word},
    {"rank", 11, as::word},
    {"strength", 12, as::number},
    {"constitution", 13, as::number},
    {"endurance", 14, as::number},
    {"unused_line_16", 15, as::number},
    {"unused_line_17", 16, as::number},
    {"expertise_hundredths", 17, as::hundredths},
    {"allowance", 18, as::number},
    {"wealth", 19, as::number},
    {"mistress", 20, as::word},
    {"house", 21, as::number},
    {"military_post", 22, as::word},
    {"civil_post", 23, as::word},
    {"mentions", 24, as::number},
    {"mentions_1_month_ago", 25, as::number},
    {"mentions_2_months_ago", 26, as::number},
    {"mentions_3_months_ago", 27, as::number},
    {"club", 28, as::word},
    {"title", 29, as::word},
};

// Compares one "before" or "after" object with the file it should mirror. The 26 rows of the table
// and the four orders make up the 30 value lines asked for first, so the indexing below stays in
// range.
void expect_character(const test::json_node& c, const fs::path& file) {
    const std::vector<std::string> words = value_words(file);
    ASSERT_GE(words.size(), 30u) << file;
    // Every key but the orders is in the table: nothing goes unchecked.
    EXPECT_EQ(c.members.size(), std::size(fields) + 1) << file;
    for (const field& f : fields) {
        const test::json_node& v = c.at(f.key);
        const std::string& word = words[static_cast<std::size_t>(f.line)];
        if (f.kind == as::word) {
            EXPECT_EQ(v.text, word) << file << " " << f.key;
        } else if (f.kind == as::number) {
            EXPECT_EQ(v.integer, std::stoll(word)) << file << " " << f.key;
        } else {
            // The document keeps this value as a whole number of hundredths: 6.75 in the file is
            // 675 here. Rounding is needed because the product may fall just short in binary: 0.29
            // * 100 comes out a little under 29, and a cast would give 28.
            EXPECT_EQ(v.integer, std::llround(std::stod(word) * 100)) << file << " " << f.key;
        }
    }
    const test::json_node& orders = c.at("orders");
    ASSERT_EQ(orders.items.size(), 4u);
    for (std::size_t w = 0; w < 4; ++w) {
        EXPECT_EQ(orders.at(w).text, words[3 + w]) << file << " week " << w + 1;
    }
}

// The ladies of a ladies file, each record's six words, up to END.
std::vector<std::vector<std::string>> lady_words(const fs::path& file) {
    std::vector<std::vector<std::string>> ladies;
    for (const std::string& line : test::string_lines(test::read_file(file))) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        if (words.empty()) {
            continue;
        }
        // Whatever follows END is no lady and must not be counted.
        if (words[0] == "END") {
            break;
        }
        ladies.push_back(words);
    }
    return ladies;
}

// The records and the list are matched by position, so the document has to keep the file's order.
// Each record needs its six words, as they are indexed without a check of their number.
void expect_ladies(const test::json_node& list, const fs::path& file) {
    const auto ladies = lady_words(file);
    ASSERT_EQ(list.items.size(), ladies.size()) << file;
    for (std::size_t k = 0; k < ladies.size(); ++k) {
        const test::json_node& l = list.at(k);
        EXPECT_EQ(l.at("name").text, ladies[k][0]);
        EXPECT_EQ(l.at("social_level").integer, std::stoll(ladies[k][1]));
        EXPECT_EQ(l.at("no_upkeep").integer, std::stoll(ladies[k][2]));
        EXPECT_EQ(l.at("fourth_value").integer, std::stoll(ladies[k][3]));
        EXPECT_EQ(l.at("extra_sp").integer, std::stoll(ladies[k][4]));
        EXPECT_EQ(l.at("lover").text, ladies[k][5]);
    }
}

// Plays a copy of the example campaign once and holds the document against three sources: fixed
// values known for this month, the character and ladies files before and after, and the duel log.
// The schema has the last word, since the comparisons above it read `text` or `integer` mostly
// without asking for the kind.
TEST(MonthJson, TheExampleMonthHoldsTheValuesOfItsFiles) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    play(dir.path());
    const test::json_node doc = parsed(test::read_file(dir / kept_json));
    EXPECT_EQ(doc.at("version").integer, 1);
    EXPECT_EQ(doc.at("month").text, "MAR");
    EXPECT_EQ(doc.at("year").integer, 1632);
    EXPECT_EQ(doc.at("campaign").what, test::json_node::kind::null);
    EXPECT_EQ(doc.at("counts").at("player_characters").integer, 7);
    EXPECT_EQ(doc.at("counts").at("non_player_characters").integer, 3);
    EXPECT_EQ(doc.at("counts").at("ladies").integer, 8);

    const test::json_node& characters = doc.at("characters");
    ASSERT_EQ(characters.items.size(), 10u);
    for (std::size_t k = 0; k < 10; ++k) {
        const test::json_node& c = characters.at(k);
        const std::string name = "char" + std::to_string(k + 1) + ".tqf";
        EXPECT_EQ(c.at("number").integer, static_cast<long long>(k + 1));
        // The player characters come first, so the first seven of the ten are marked, in step with
        // the count of 7 above.
        EXPECT_EQ(c.at("player_character").boolean, k < 7) << name;
        // The play has overwritten the files in `dir`, so "before" is compared with the campaign
        // folder the copy was made from.
        expect_character(c.at("before"), test::campaign_dir() / name);
        expect_character(c.at("after"), dir / name); // next month's file, in the folder
    }
    // A character as his sheet tells the month: 480 crowns and SL 7 before, 609 and 8 after.
    const test::json_node& pierre = characters.at(0);
    EXPECT_EQ(pierre.at("before").at("wealth").integer, 480);
    EXPECT_EQ(pierre.at("after").at("wealth").integer, 609);
    EXPECT_EQ(pierre.at("before").at("social_level").integer, 7);
    EXPECT_EQ(pierre.at("after").at("social_level").integer, 8);
    EXPECT_EQ(pierre.at("after").at("expertise_hundredths").integer, 675);

    expect_ladies(doc.at("ladies").at("before"), test::campaign_dir() / "ladies.tqf");
    expect_ladies(doc.at("ladies").at("after"), dir / "ladies.tqf");

    // The duels as the log's lines tell them: the two names of each, and who yielded.
    std::vector<std::vector<std::string>> fought;
    std::vector<std::string> yielded;
    for (const std::string& line : test::string_lines(test::read_file(dir / "duels.tqf"))) {
        // A heading opens a new duel, and each chance line after it adds a fighter: "A
        // has a 107% chance to hit/parry" adds "A". A chance line ahead of the first heading would
        // find no duel to go to.
        if (line.find("NEW DUEL") != std::string::npos) {
            fought.emplace_back();
        } else if (line.find(" chance to hit/parry") != std::string::npos) {
            fought.back().push_back(line.substr(0, line.find(' ')));
        } else if (line.find(" has yielded") != std::string::npos) {
            yielded.push_back(line);
        }
    }
    const test::json_node& duels = doc.at("duels");
    ASSERT_EQ(duels.items.size(), fought.size());
    // With as many yielding lines as duels, yielded[k] belongs to fought[k]. A duel without such a
    // line would shift all the later ones.
    ASSERT_EQ(yielded.size(), fought.size());
    for (std::size_t k = 0; k < fought.size(); ++k) {
        const test::json_node& d = duels.at(k);
        ASSERT_EQ(d.at("fighters").items.size(), 2u);
        EXPECT_EQ(d.at("fighters").at(0).at("name").text, fought[k][0]);
        EXPECT_EQ(d.at("fighters").at(1).at("name").text, fought[k][1]);
        // The outcome is the whole line of the log, and `yielded` is its first word, the loser's
        // name.
        EXPECT_EQ(d.at("outcome").text, yielded[k]);
        EXPECT_EQ(d.at("yielded").text, yielded[k].substr(0, yielded[k].find(' ')));
    }
    const test::json_node& first = duels.at(0);
    EXPECT_EQ(first.at("week").integer, 1);
    EXPECT_EQ(first.at("occasion").text, "enemies");
    EXPECT_EQ(first.at("fighters").at(0).at("chance").integer, 40);
    EXPECT_EQ(first.at("rounds").integer, 7);
    ASSERT_EQ(first.at("endurance_after").items.size(), 2u);
    EXPECT_EQ(first.at("endurance_after").at(0).integer, 33);
    EXPECT_EQ(first.at("endurance_after").at(1).integer, 165);
    EXPECT_EQ(duels.at(1).at("occasion").text, "challenge");
    EXPECT_EQ(duels.at(1).at("lady").what, test::json_node::kind::null);
    EXPECT_EQ(duels.at(2).at("occasion").text, "doorstep");
    EXPECT_EQ(duels.at(2).at("lady").text, "ISABELLE");
    EXPECT_EQ(duels.at(2).at("week").integer, 3);

    EXPECT_EQ(doc.at("facts").what, test::json_node::kind::array);
    // Version 1 keeps `facts` as an empty array; the schema's maxItems refuses even one entry, as
    // a later test shows.
    EXPECT_TRUE(doc.at("facts").items.empty());

    const std::vector<std::string> faults = test::schema_faults(schema(), doc);
    EXPECT_TRUE(faults.empty()) << test::joined_lines(faults);
}

// Two plays of the same files give the same bytes, with line feeds only.
TEST(MonthJson, TheSamePlayGivesTheSameBytes) {
    // Two separate folders, so that a folder's path, or anything else that differs from run to
    // run, would show up as a difference in the bytes.
    test::temp_dir a;
    test::temp_dir b;
    test::copy_campaign(a.path());
    test::copy_campaign(b.path());
    play(a.path());
    play(b.path());
    const std::string bytes = test::read_file(a / kept_json);
    EXPECT_EQ(bytes, test::read_file(b / kept_json));
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
}

// A player's name with a quote and a Latin-1 letter, a campaign's name in UTF-8 with quotes.
TEST(MonthJson, OddBytesInNamesAreEscaped) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    // edit_value counts the value lines from 1 where the table of fields counts from 0, so 1 is
    // the player. The byte \xe9 may stand right before the M because M is no hex digit; a letter
    // from A to F there would be read as part of the escape.
    test::edit_value(dir / "char1.tqf", 1, "JE\"AN\xe9MARTIN");
    test::write_file(dir / "campaign.toml", "[campaign]\nname = \"La \\\"Fronde\\\" \xc3\xa9\"\n");
    play(dir.path());
    const std::string bytes = test::read_file(dir / kept_json);
    EXPECT_NE(bytes.find("\"player\": \"JE\\\"AN\\u00e9MARTIN\""), std::string::npos);
    EXPECT_NE(bytes.find("\"campaign\": \"La \\\"Fronde\\\" \xc3\xa9\""), std::string::npos);
    const test::json_node doc = parsed(bytes);
    EXPECT_EQ(doc.at("characters").at(0).at("before").at("player").text, "JE\"AN\xc3\xa9MARTIN");
    EXPECT_EQ(doc.at("campaign").text, "La \"Fronde\" \xc3\xa9");
    const std::vector<std::string> faults = test::schema_faults(schema(), doc);
    EXPECT_TRUE(faults.empty()) << test::joined_lines(faults);
}

// The record names it like the letters: lost, turn-report makes it again; turn-undo takes it
// back with the month.
TEST(MonthJson, NamedInTheRecordMadeAgainAndTakenBack) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    play(dir.path());
    const std::string bytes = test::read_file(dir / kept_json);
    // The line feed in front pins the match to the start of a line, and the space behind it to the
    // end of the path, so a longer path with the same beginning does not pass.
    EXPECT_NE(
        test::read_file(dir / "history/month.txt").find("\nreport " + std::string(kept_json) + " "),
        std::string::npos);
    // Only the JSON file is taken away. Running turn-report without arguments has to bring it back
    // byte for byte from what else is kept.
    fs::remove(dir / kept_json);
    const test::run_result report = test::run_program(dir.path(), TURN_REPORT_EXE);
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(test::read_file(dir / kept_json), bytes);
    const test::run_result undo = test::run_program(dir.path(), TURN_UNDO_EXE);
    ASSERT_EQ(undo.status, 0) << undo.err;
    // The undo has to take the file and its whole folder, including a file that turn-report made
    // again and not the play itself.
    EXPECT_FALSE(fs::exists(dir / kept_json));
    EXPECT_FALSE(fs::exists(dir / "history/1632-MAR"));
}

// Covers the ways of naming a month and the three exit codes: 0 with the document on the output, 1
// for a proper month that is not kept, 2 for arguments that make no sense. On both failures the
// output stays empty, so nothing half made reaches a program reading it.
TEST(MonthJson, TurnReportPrintsAKeptMonthAndRefusesAnother) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    play(dir.path());
    const std::string bytes = test::read_file(dir / kept_json);
    const std::vector<std::vector<std::string>> named = {
        {"--json"}, {"--json", "1632-MAR"}, {"--json", "MAR 1632"}, {"--json", "MAR", "1632"}};
    for (const auto& args : named) {
        const test::run_result run = test::run_program(dir.path(), TURN_REPORT_EXE, args);
        EXPECT_EQ(run.status, 0) << test::joined_lines(args) << run.err;
        EXPECT_EQ(run.out, bytes) << test::joined_lines(args);
        EXPECT_EQ(run.err, "") << test::joined_lines(args);
    }
    // Missing, it is made again and printed, with a NOTE.
    fs::remove(dir / kept_json);
    test::run_result run = test::run_program(dir.path(), TURN_REPORT_EXE, {"--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, bytes);
    // rfind with position 0 asks whether the text starts with the NOTE. It goes to the error
    // stream, which keeps the output equal to the file.
    EXPECT_EQ(run.err.rfind("NOTE " + std::string(kept_json) + " was missing", 0), 0u) << run.err;
    EXPECT_EQ(test::read_file(dir / kept_json), bytes);

    run = test::run_program(dir.path(), TURN_REPORT_EXE, {"--json", "1632-APR"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("ERROR turn-report: APR 1632 is not a month kept"), std::string::npos)
        << run.err;
    // The first has a month's form but no month's name; the second has more arguments than a month
    // can take.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"--json", "1632-XYZ"},
          std::vector<std::string>{"--json", "1632-MAR", "1632-APR", "x"}}) {
        run = test::run_program(dir.path(), TURN_REPORT_EXE, wrong);
        EXPECT_EQ(run.status, 2) << test::joined_lines(wrong);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("usage: turn-report"), std::string::npos);
    }
}

// The check of the schema fails on a field added, renamed, of the wrong type, missing or out of
// its place: what it passes is the schema's form.
TEST(MonthJson, TheSchemaCheckFailsOnAChangedField) {
    test::temp_dir dir;
    test::copy_campaign(dir.path());
    play(dir.path());
    const test::json_node doc = parsed(test::read_file(dir / kept_json));
    const test::json_node rules = schema();
    // Goes by position because at() hands out const references only, and the cases must write. The
    // indexes follow the order of the document, 5 for characters and 2 for before, so a member
    // added ahead of them moves them.
    auto character = [](test::json_node& d) -> test::json_node& {
        return d.members[5].second.items.at(0).members[2].second; // characters[0].before
    };
    const struct {
        const char* what;
        void (*plant)(test::json_node&, test::json_node& (*)(test::json_node&));
        const char* fault;
    } cases[] = {
        {"a field added",
         [](test::json_node& d, test::json_node& (*c)(test::json_node&)) {
             c(d).members.emplace_back("horse", test::json_node{});
         },
         "characters[0].before: has \"horse\", which the schema does not name"},
        {"a field renamed",
         [](test::json_node& d, test::json_node& (*c)(test::json_node&)) {
             // Place 16 is wealth. The new name gives two faults, one for the missing key and one
             // for the unknown "purse"; the case looks for the first.
             c(d).members[16].first = "purse";
         },
         "characters[0].before: has no \"wealth\""},
        {"a field of the wrong type",
         [](test::json_node& d, test::json_node& (*c)(test::json_node&)) {
             // Changing the kind alone is enough, since the type check never looks at the value
             // itself.
             c(d).members[16].second.what = test::json_node::kind::string;
         },
         "characters[0].before.wealth: is string, not of the schema's type"},
        {"the version changed",
         [](test::json_node& d, test::json_node& (*)(test::json_node&)) {
             d.members[0].second.integer = 2;
         },
         "version: is not the schema's value"},
        {"two fields swapped",
         [](test::json_node& d, test::json_node& (*)(test::json_node&)) {
             // The later member now comes first, so when the check reaches "month" its place in
             // the schema is lower than that of the member before it.
             std::swap(d.members[1], d.members[2]);
         },
         "(document): \"month\" stands out of the schema's order"},
        {"a fact in version 1",
         [](test::json_node& d, test::json_node& (*)(test::json_node&)) {
             // Relies on facts being the last member of the document.
             d.members.back().second.items.emplace_back();
         },
         "facts: holds 1 items, against maxItems"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one planted change cannot add its faults to the
        // next.
        test::json_node planted = doc;
        c.plant(planted, +character);
        const std::vector<std::string> faults = test::schema_faults(rules, planted);
        // Looks for the expected fault among all of them, as one change may bring several, but the
        // text has to match in full.
        EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
            << c.what << ":\n"
            << test::joined_lines(faults);
    }
}

// The schema describes every field, and no object of it leaves a field out of `required`.
TEST(MonthJson, TheSchemaDescribesEveryFieldAndRequiresIt) {
    std::vector<std::string> faults;
    // Takes itself as an argument because a lambda cannot call itself by name. It goes down
    // through `properties` and `items` and gathers faults instead of stopping, so one run lists
    // them all.
    auto walk = [&](auto& self, const test::json_node& s, const std::string& where) -> void {
        if (s.has("properties")) {
            const test::json_node& props = s.at("properties");
            std::vector<std::string> keys;
            for (const auto& [key, sub] : props.members) {
                keys.push_back(key);
                if (!sub.has("description")) {
                    faults.push_back(where + "." + key + " has no description");
                }
                self(self, sub, where + "." + key);
            }
            std::vector<std::string> required;
            for (const test::json_node& r : s.at("required").items) {
                required.push_back(r.text);
            }
            // Compares the vectors as they are, so a key missing from `required`, one too many or
            // another order all count. An object schema with no `required` at all makes at()
            // throw, which fails the test as well.
            if (required != keys) {
                faults.push_back(where + ": required is not every property in order");
            }
            // Only its presence is asked for here; that its value is false is enforced by the
            // schema check whenever it meets the keyword.
            if (!s.has("additionalProperties")) {
                faults.push_back(where + " allows properties of its own");
            }
        }
        if (s.has("items")) {
            self(self, s.at("items"), where + "[]");
        }
    };
    const test::json_node rules = schema();
    walk(walk, rules, "");
    // The walk does not follow a $ref, so the shared definitions are visited here, each once under
    // its own name.
    for (const auto& [name, def] : rules.at("$defs").members) {
        walk(walk, def, "$defs." + name);
    }
    EXPECT_TRUE(faults.empty()) << test::joined_lines(faults);
}

} // namespace
