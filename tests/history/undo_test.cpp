// turn-undo on small played folders: it acts only on what it can prove, follows no link in
// history/, keeps its record until the campaign page is made again, and an undo failed or cut
// short at any call is finished by the next turn-undo or by turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"
#include "history/month_record.hpp"
#include "history/undo.hpp"
#include "support/campaign_gen.hpp"
#include "support/child_run.hpp"
#include "support/fixture.hpp"
#include "support/scratch.hpp"
#include "support/sweep.hpp"

namespace {

namespace fs = std::filesystem;
using folder_files = std::map<std::string, std::string>;
using test::linked_copy;
using test::scan;
using test::scan_map;
using test::scratch;
using test::view;

folder_files whole(const fs::path& dir) {
    return view(scan(dir));
}

// Every name under a folder with what it holds, links not followed.
folder_files scan_contents(const fs::path& dir) {
    folder_files files;
    for (const auto& [path, s] : scan(dir)) {
        files[path] = std::string(1, s.kind) + s.text;
    }
    return files;
}

// The names two scans see differently.
std::vector<std::string> changed_names(const scan_map& a, const scan_map& b) {
    std::vector<std::string> names;
    for (const auto& [path, s] : a) {
        const auto other = b.find(path);
        if (other == b.end() || other->second.kind != s.kind || other->second.text != s.text ||
            other->second.linked != s.linked) {
            names.push_back(path);
        }
    }
    for (const auto& [path, s] : b) {
        if (a.count(path) == 0) {
            names.push_back(path);
        }
    }
    return names;
}

// The played-time lines of history/months.txt, which a month played again writes anew.
folder_files without_times(folder_files files) {
    std::string kept;
    for (const std::string& line : test::string_lines(files["history/months.txt"])) {
        // A block's end line carries the fingerprint of its lines, the time included.
        if (line.rfind("end ", 0) == 0) {
            kept += "end\n";
        } else if (line.rfind("played ", 0) != 0) {
            kept += line + "\n";
        }
    }
    files["history/months.txt"] = kept;
    return files;
}

std::string record_of(const fs::path& dir) {
    return fs::exists(dir / "history" / "month.txt")
               ? test::read_file(dir / "history" / "month.txt")
               : std::string();
}

bool undoing(const fs::path& dir) {
    return record_of(dir).find("state undoing\n") != std::string::npos;
}

// Whether the campaign page shows a month ("1633-MAR").
bool page_shows(const fs::path& dir, const std::string& id) {
    const std::string page = test::read_file(dir / "history" / "index.html");
    return page.find(id.substr(5) + " " + id.substr(0, 4)) != std::string::npos;
}

// The number (counted from 1) of the first call that starts with `call`.
long call_number(const std::vector<std::string>& trace, const std::string& call) {
    for (std::size_t k = 0; k < trace.size(); ++k) {
        if (trace[k].rfind(call, 0) == 0) {
            return static_cast<long>(k) + 1;
        }
    }
    ADD_FAILURE() << "no call " << call;
    return 0;
}

// The example campaign played month after month, with new orders from the second month on;
// `months` as CTRL.TQF is set for each ("1632-MAR", ...). The folder, history/ included, before
// and after each of the last `snapshots` months (the earlier ones are left empty).
struct played_folder {
    fs::path root;
    fs::path dir;
    std::vector<std::string> ids;
    std::vector<folder_files> before;
    std::vector<folder_files> after;

    played_folder(const fs::path& at, const std::vector<std::string>& months,
                  std::size_t snapshots = 100)
        : root(at), dir(at / "game") {
        fs::create_directory(dir);
        test::copy_campaign(dir);
        for (std::size_t m = 0; m < months.size(); ++m) {
            set_month(months[m]);
            if (m > 0) {
                test::enter_random_orders(dir, 500u + static_cast<unsigned>(m));
            }
            const bool kept = m + snapshots >= months.size();
            before.push_back(kept ? whole(dir) : folder_files());
            const test::console_run run = test::play_month(dir);
            EXPECT_EQ(run.status, 0) << months[m] << ": " << run.err;
            after.push_back(kept ? whole(dir) : folder_files());
            ids.push_back(months[m]);
        }
    }

    void set_month(const std::string& id) {
        std::vector<std::string> lines = test::string_lines(test::read_file(dir / "CTRL.TQF"));
        lines[3] = id.substr(5) + std::string(21, ' ') + "month being played";
        lines[4] = id.substr(0, 4) + std::string(20, ' ') + "year";
        test::write_file(dir / "CTRL.TQF", test::joined_lines(lines));
    }

    // A fresh copy of the played folder.
    fs::path copy(const std::string& name) const {
        const fs::path to = root / name;
        fs::remove_all(to);
        fs::copy(dir, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return to;
    }
};

// Thirteen months, MAR 1632 to MAR 1633: the last sets last year's archives aside.
std::vector<std::string> second_year() {
    const char* const names[] = {"MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP",
                                 "OCT", "NOV", "DEC", "JAN", "FEB", "MAR"};
    std::vector<std::string> months;
    for (int m = 0; m < 13; ++m) {
        months.push_back(std::string(m < 10 ? "1632-" : "1633-") + names[m]);
    }
    return months;
}

// The smallest folder with last year's archives set aside: MAR 1632, then MAR 1633.
const std::vector<std::string> a_year_apart{"1632-MAR", "1633-MAR"};

// The record of orders an undo leaves when next month's character files `typed` differ from
// those the month wrote (`written`) on the lines filled in each month: one kept line for each,
// character after character.
std::string undo_kept_record(const std::string& month, const folder_files& typed,
                             const folder_files& written, int characters) {
    std::string record = "# Orders received and kept aside, oldest first (turn-orders, "
                         "turn-undo).\n";
    for (int k = 1; k <= characters; ++k) {
        const std::string name = "char" + std::to_string(k) + ".tqf";
        const std::vector<text_line> a = split_lines(typed.at(name));
        const std::vector<text_line> b = split_lines(written.at(name));
        const std::vector<int> at = value_line_positions(a);
        for (int v = 3; v <= 8; ++v) {
            const auto place = static_cast<std::size_t>(at[static_cast<std::size_t>(v - 1)]);
            if (a[place].text != b[place].text) {
                record += "kept " + month + " " + std::to_string(k) + " undo line " +
                          std::to_string(v) + " " + a[place].text + "\n";
            }
        }
    }
    return record;
}

// One share of the sweep below: the calls from..to of the undo, each made to fail and each the
// end of the process, in a copy of its own.
struct sweep_part {
    const played_folder& f;
    linked_copy work;
    fs::path err_file;
    const folder_files& played;
    const folder_files& before_month; // as before 1633-MAR was played
    folder_files before_two;          // after taking back 1633-FEB too

    enum class left_as { refused, cut_short, taken_back };
    std::map<std::string, left_as> states; // each folder an undo left, finished both ways once
    std::set<std::string> taken_back_states;
    std::map<left_as, int> counts;

    sweep_part(const played_folder& played_months, const fs::path& dir)
        : f(played_months), work(f.dir, dir), err_file(dir.string() + ".err"), played(f.after[12]),
          before_month(f.before[12]), before_two(f.before[11]) {
        // The control file names FEB again (it named the month after it), and the orders typed
        // for MAR are kept.
        before_two["history/orders.txt"] =
            undo_kept_record("1633-MAR", before_month, f.after[11], 10);
    }

    // Finishes the folder the undo left: the folder is as before the month, the page no longer
    // shows it, and the next turn-undo takes back exactly the month before.
    void finish_by_undo(left_as what) {
        if (what != left_as::taken_back) {
            const test::console_run again = test::undo_here(work.dir());
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(again.out.rfind("took back 1633-MAR", 0), 0u) << again.out;
            if (what == left_as::cut_short) {
                EXPECT_EQ(again.err.rfind("NOTE taking back the month MAR 1633 was cut short", 0),
                          0u)
                    << again.err;
            }
        }
        const scan_map now = work.now();
        EXPECT_EQ(test::differences(work.contents(now), before_month), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(work.dir() / "history" / "month.txt"));
        EXPECT_FALSE(page_shows(work.dir(), "1633-MAR"));
        EXPECT_TRUE(page_shows(work.dir(), "1633-FEB"));
        if (taken_back_states.insert(work.state(now)).second) {
            const test::console_run next = test::undo_here(work.dir());
            EXPECT_EQ(next.status, 0) << next.err;
            EXPECT_EQ(next.out.rfind("took back 1633-FEB", 0), 0u) << next.out;
            EXPECT_EQ(test::differences(work.contents(), before_two), std::vector<std::string>{});
        }
    }

    // turn finishes the undo and plays the month again, to the very same files; a month still
    // in the record it refuses to play twice.
    void finish_by_turn(left_as what) {
        const test::console_run again = test::play_month(work.dir());
        if (what == left_as::refused) {
            EXPECT_EQ(again.status, -1);
            EXPECT_NE(again.err.find("MAR 1633 has already been processed"), std::string::npos)
                << again.err;
            EXPECT_EQ(test::differences(work.contents(), played), std::vector<std::string>{});
            return;
        }
        EXPECT_EQ(again.status, 0) << again.err;
        if (what == left_as::cut_short) {
            EXPECT_NE(again.err.find("NOTE taking back the month MAR 1633 was cut short"),
                      std::string::npos)
                << again.err;
        }
        EXPECT_EQ(test::differences(without_times(work.contents()), without_times(played)),
                  std::vector<std::string>{});
        EXPECT_TRUE(page_shows(work.dir(), "1633-MAR"));
    }

    void run(long at, bool crash) {
        SCOPED_TRACE((crash ? "ended at call " : "failure of call ") + std::to_string(at));
        const int status = test::undo_in_child(work.dir(), at, crash, err_file);
        const std::string err = crash ? std::string() : test::read_file(err_file);
        const scan_map left = work.now();
        const std::string state = work.state(left);
        auto known = states.find(state);
        if (known == states.end()) {
            const folder_files contents = work.contents(left);
            left_as what = left_as::refused;
            if (undoing(work.dir())) {
                what = left_as::cut_short;
            } else if (contents == before_month) {
                what = left_as::taken_back;
            } else {
                // Stopped before it changed anything: the folder is as the month left it.
                EXPECT_EQ(test::differences(contents, played), std::vector<std::string>{});
            }
            finish_by_undo(what);
            work.reset();
            test::undo_in_child(work.dir(), at, crash);
            const scan_map again = work.now();
            EXPECT_EQ(work.state(again), state)
                << "the same run, the same folder: "
                << testing::PrintToString(changed_names(again, left));
            finish_by_turn(what);
            work.reset();
            known = states.emplace(state, what).first;
        } else {
            work.reset(left);
        }
        ++counts[known->second];
        if (crash) {
            EXPECT_EQ(status, 86);
        } else if (known->second == left_as::taken_back) {
            EXPECT_EQ(status, 0) << err;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(err.find("ERROR"), 0u) << err;
            if (known->second == left_as::cut_short) {
                EXPECT_NE(err.find("run turn-undo again"), std::string::npos) << err;
            }
        }
    }
};

// Every call of the undo of the thirteenth month made to fail, and the process ended at every
// call; each folder so left is then finished once by turn-undo and once by turn. The calls are
// cut into shards that run side by side, each on a campaign played for itself.
class UndoSweep : public testing::TestWithParam<int> {};

TEST_P(UndoSweep, EveryCallFailedOrCutShortInTheSecondYearIsFinishedByTurnUndoAndByTurn) {
    scratch root;
    const played_folder f(root.path, second_year(), 2);
    ASSERT_EQ(f.ids.size(), 13u);
    const folder_files& played = f.after[12];
    ASSERT_TRUE(played.count("history/1633-MAR/replaced/char1.MAR")) << "set aside last year's";
    ASSERT_TRUE(page_shows(f.dir, "1633-MAR"));
    long calls = 0;
    {
        linked_copy work(f.dir, root.path / "traced");
        calls = static_cast<long>(test::traced_undo(work.dir()).size());
        EXPECT_EQ(test::differences(work.contents(), f.before[12]), std::vector<std::string>{});
        work.reset();
        ASSERT_EQ(work.contents(), played);
    }
    ASSERT_GT(calls, 500);

    sweep_part part(f, root.path / "work");
    for (const long at : test::shard_calls(calls, GetParam())) {
        for (const bool crash : {false, true}) {
            part.run(at, crash);
        }
    }
    const long refused = part.counts[sweep_part::left_as::refused];
    const long cut_short = part.counts[sweep_part::left_as::cut_short];
    const long taken_back = part.counts[sweep_part::left_as::taken_back];
    test::save_shard_counts("UndoSweep", GetParam(),
                            {{"calls", calls},
                             {"runs", refused + cut_short + taken_back},
                             {"refused", refused},
                             {"cut_short", cut_short},
                             {"taken_back", taken_back},
                             {"states", static_cast<long>(part.states.size())}});
    // The base was never written through its links.
    EXPECT_EQ(whole(f.dir), played);
}

INSTANTIATE_TEST_SUITE_P(Shards, UndoSweep, testing::Range(0, test::sweep_shards));

// Run after the shards (CTest waits for them; gtest runs them first, in this order).
class UndoSweepTotals : public testing::TestWithParam<int> {};

// Every kind of folder the undo can leave was seen and finished.
TEST_P(UndoSweepTotals, EveryKindOfFolderLeftWasSeen) {
    const std::vector<test::sweep_counts> shards = test::shard_counts("UndoSweep");
    test::expect_every_call_swept(shards);
    EXPECT_GT(test::total(shards, "refused"), 100);   // refused, nothing changed
    EXPECT_GT(test::total(shards, "cut_short"), 200); // cut short
    // taken back all the same (a failure after the record went)
    EXPECT_GT(test::total(shards, "taken_back"), 0);
    EXPECT_GT(test::total(shards, "states"), 50); // different folders
}

INSTANTIATE_TEST_SUITE_P(AfterTheShards, UndoSweepTotals, testing::Values(test::sweep_shards));

// The first word of physical line n (1-based) of a file.
std::string value_on(const fs::path& file, int n) {
    const std::string line =
        test::string_lines(test::read_file(file)).at(static_cast<std::size_t>(n - 1));
    return line.substr(0, line.find_first_of(" \t:"));
}

// Runs an undo in this process with every look-up of one name failing.
test::console_run undo_with_lookup_fault(const fs::path& dir, const std::string& name) {
    disk::set_lookup_fault(name);
    const test::console_run run = test::undo_here(dir);
    disk::set_lookup_fault("");
    return run;
}

// Orders typed for APR into char3.tqf, which the undo keeps aside.
void type_orders(const fs::path& dir) {
    test::edit_value(dir / "char3.tqf", 4, value_on(dir / "char3.tqf", 4) + ":CAR");
}

TEST(Undo, AFailedLookUpStopsItBeforeItChangesAnything) {
    test::temp_dir root;
    const played_folder f(root.path(), a_year_apart);
    ASSERT_TRUE(f.after[1].count("history/1633-MAR/replaced/char1.MAR")) << "set aside last year's";
    // Each a name the undo looks at to decide what it removes, renames or cuts.
    for (const std::string name :
         {"duels.tqf", "char1.MAR", "ladies.MAR", "char1.tqf", "char2.res", "history/months.txt",
          "history/1633-MAR", "history/1633-MAR/replaced/char1.MAR", "history/orders.txt"}) {
        SCOPED_TRACE(name);
        const fs::path dir = f.copy("undo");
        type_orders(dir);
        const folder_files before = whole(dir);
        const std::string record = record_of(dir);
        const test::console_run run = undo_with_lookup_fault(dir, name);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ERROR turn-undo: cannot tell what is at " + name +
                                    ": Input/output error (injected)",
                                0),
                  0u)
            << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(whole(dir), before), std::vector<std::string>{});
        EXPECT_EQ(record_of(dir), record);
    }
}

// Copies of the folder with the undo ended at the first call that starts with `call`.
fs::path cut_short_at(const played_folder& f, const std::string& call,
                      const std::string& name = "cut") {
    long at = 0;
    {
        const fs::path traced = f.copy("traced");
        at = call_number(test::traced_undo(traced), call);
        fs::remove_all(traced);
    }
    const fs::path dir = f.copy(name);
    EXPECT_EQ(test::undo_in_child(dir, at, true), 86);
    EXPECT_TRUE(undoing(dir)) << record_of(dir);
    return dir;
}

TEST(Undo, AFailedLookUpStopsAnUndoThatIsFinishedAndChangesNothingMore) {
    test::temp_dir root;
    const played_folder f(root.path(), a_year_apart);
    // Cut short as last year's archives are put back, or as the log is cut.
    const std::string phase_three = "link history/1633-MAR/replaced/";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"duels.tqf", "truncate duels.tqf"},
        {"char1.MAR", phase_three},
        {"ladies.MAR", phase_three},
        {"char1.tqf", phase_three},
        {"history/1633-MAR/replaced/ladies.MAR", phase_three}};
    for (const auto& [name, cut_at] : cases) {
        SCOPED_TRACE(name);
        const fs::path dir = cut_short_at(f, cut_at);
        const folder_files cut = whole(dir);
        const std::string record = record_of(dir);
        const test::console_run run = undo_with_lookup_fault(dir, name);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("cannot tell what is at " + name), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(whole(dir), cut), std::vector<std::string>{});
        EXPECT_EQ(record_of(dir), record);
        // The look-up mended, it is finished.
        const test::console_run again = test::undo_here(dir);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(test::differences(whole(dir), f.before[1]), std::vector<std::string>{});
    }
}

struct unproven_case {
    std::string what;
    std::string cut_at; // the call the undo was ended at
    std::function<void(const fs::path& dir)> change;
    std::string error;                               // what the refusal names
    std::function<void(const fs::path& dir)> mend{}; // puts it back
};

TEST(Undo, AnUndoThatIsFinishedTakesBackOnlyWhatItCanProve) {
    test::temp_dir root;
    const played_folder f(root.path(), a_year_apart);
    const fs::path outside = root / "outside";
    fs::create_directory(outside);
    const std::string phase_two = "unlink char2.tqf"; // char1 is back, char2 and on are not
    const std::string phase_three = "link history/1633-MAR/replaced/";
    const auto append = [](const std::string& name, const std::string& text) {
        return [name, text](const fs::path& dir) {
            test::write_file(dir / name, test::read_file(dir / name) + text);
        };
    };
    const auto cut_back = [](const std::string& name, std::size_t by) {
        return [name, by](const fs::path& dir) {
            const std::string text = test::read_file(dir / name);
            test::write_file(dir / name, text.substr(0, text.size() - by));
        };
    };
    const std::vector<unproven_case> cases{
        {"next month's char3.tqf edited beyond the orders", phase_two,
         [](const fs::path& dir) { test::edit_value(dir / "char3.tqf", 12, "COLONEL"); },
         "ERROR taking back the month MAR 1633 was cut short, and finishing it failed "
         "(char3.tqf:12: has changed since 1633-MAR was played (beyond the orders of the next "
         "month): it was \"SUBALTERN               :Rank\", it is now \"COLONEL                 "
         ":Rank\")"},
        {"the archive char3.MAR edited", phase_two, append("char3.MAR", "x"),
         "(char3.MAR has changed since 1633-MAR was played (it is not the char3.tqf kept in "
         "history/1633-MAR))",
         cut_back("char3.MAR", 1)},
        {"the kept input gone", phase_two,
         [&](const fs::path& dir) {
             fs::rename(dir / "history/1633-MAR/char3.tqf", outside / "char3.tqf");
         },
         "(history/1633-MAR/char3.tqf is missing)",
         [&](const fs::path& dir) {
             fs::rename(outside / "char3.tqf", dir / "history/1633-MAR/char3.tqf");
         }},
        {"a file where last year's archive goes back", phase_three,
         [](const fs::path& dir) { test::write_file(dir / "ladies.MAR", "the game master's\n"); },
         "(ladies.MAR is in the folder, so the ladies.MAR of an earlier year (kept in "
         "history/1633-MAR/replaced/ladies.MAR) cannot be put back)",
         [](const fs::path& dir) { fs::remove(dir / "ladies.MAR"); }},
        {"the log edited, its length kept", "truncate duels.tqf",
         [](const fs::path& dir) {
             std::string log = test::read_file(dir / "duels.tqf");
             ASSERT_FALSE(log.empty());
             log[0] = log[0] == 'x' ? 'y' : 'x';
             test::write_file(dir / "duels.tqf", log);
         },
         "(duels.tqf has changed since 1633-MAR was played (it is not the log as that month left "
         "it))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = cut_short_at(f, c.cut_at);
        const folder_files cut = whole(dir);
        c.change(dir);
        const folder_files changed = whole(dir);
        const test::console_run run = test::undo_here(dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        EXPECT_EQ(test::differences(whole(dir), changed), std::vector<std::string>{});
        EXPECT_TRUE(undoing(dir));
        if (c.mend) {
            c.mend(dir);
            EXPECT_EQ(test::differences(whole(dir), cut), std::vector<std::string>{});
            const test::console_run again = test::undo_here(dir);
            EXPECT_EQ(again.status, 0) << again.err;
            EXPECT_EQ(test::differences(whole(dir), f.before[1]), std::vector<std::string>{});
        }
    }
}

struct link_case {
    std::string what;
    std::function<void(const fs::path& dir, const fs::path& outside)> make;
    std::string error; // empty: the undo goes on, and leaves what is outside alone
};

TEST(Undo, NothingInHistoryIsFollowedThroughALink) {
    test::temp_dir root;
    const played_folder f(root.path(), a_year_apart);
    // Moves a name of history/ outside and leaves a link to it in its place.
    const auto linked_out = [](const std::string& name) {
        return [name](const fs::path& dir, const fs::path& outside) {
            const fs::path to = outside / fs::path(name).filename();
            fs::rename(dir / name, to);
            fs::create_symlink(to, dir / name);
        };
    };
    const std::string typed = "history/orders.txt";
    const std::vector<link_case> cases{
        {"the record of orders a link",
         [&](const fs::path& dir, const fs::path& outside) {
             test::write_file(outside / "orders.txt", "# the game master's own\n");
             fs::create_symlink(outside / "orders.txt", dir / typed);
         },
         typed + " is a symbolic link"},
        {"the record of orders a folder",
         [&](const fs::path& dir, const fs::path&) { fs::create_directory(dir / typed); },
         typed + " is a folder, not a file"},
        {"the kept month a link", linked_out("history/1633-MAR"),
         "history/1633-MAR is a symbolic link"},
        {"its next/ a link", linked_out("history/1633-MAR/next"),
         "history/1633-MAR/next is a symbolic link, not a folder"},
        {"its replaced/ a link", linked_out("history/1633-MAR/replaced"),
         "history/1633-MAR/replaced is a symbolic link, not a folder"},
        {"a kept copy a link", linked_out("history/1633-MAR/char3.tqf"),
         "history/1633-MAR/char3.tqf is a symbolic link, not a file turn kept there"},
        {"the record of months a link", linked_out("history/months.txt"),
         "history/months.txt is a symbolic link"},
        {"the page a link", linked_out("history/index.html"),
         "history/index.html is a symbolic link"},
        {"the month's letters a link", linked_out("history/1633-MAR/letters"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = f.copy("undo");
        const fs::path outside = root / "outside";
        fs::remove_all(outside);
        fs::create_directory(outside);
        type_orders(dir);
        c.make(dir, outside);
        const folder_files before = whole(dir);
        const folder_files outside_before = scan_contents(outside);
        const test::console_run run = test::undo_here(dir);
        EXPECT_EQ(scan_contents(outside), outside_before);
        if (c.error.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_FALSE(fs::exists(dir / "history/1633-MAR"));
            continue;
        }
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ERROR turn-undo: " + c.error, 0), 0u) << run.err;
        EXPECT_EQ(test::differences(whole(dir), before), std::vector<std::string>{});
    }
}

TEST(Undo, AKeptMonthThatBecameALinkIsRefusedNeverFollowed) {
    test::temp_dir root;
    const played_folder f(root.path(), a_year_apart);
    // Cut short once the month is forgotten, before its folder goes.
    std::vector<std::string> trace;
    {
        const fs::path traced = f.copy("traced");
        trace = test::traced_undo(traced);
    }
    const long forgotten = call_number(trace, "rename history/months.txt.new history/months.txt");
    const fs::path cut = f.copy("forgotten");
    EXPECT_EQ(test::undo_in_child(cut, forgotten + 1, true), 86);
    ASSERT_TRUE(undoing(cut));
    ASSERT_EQ(test::read_file(cut / "history/months.txt").find("month 1633-MAR"),
              std::string::npos);
    const fs::path outside = root / "outside";
    fs::rename(cut / "history/1633-MAR", outside);
    fs::create_symlink(outside, cut / "history/1633-MAR");
    const folder_files kept = scan_contents(outside);
    ASSERT_GT(kept.size(), 20u);
    // Refused while it is a link, and finished once the folder is back in its place.
    const folder_files linked = whole(cut);
    const test::console_run refused = test::undo_here(cut);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("ERROR turn-undo: history/1633-MAR is a symbolic link", 0), 0u)
        << refused.err;
    EXPECT_EQ(test::differences(whole(cut), linked), std::vector<std::string>{});
    EXPECT_EQ(scan_contents(outside), kept);
    fs::remove(cut / "history/1633-MAR");
    fs::rename(outside, cut / "history/1633-MAR");
    const test::console_run run = test::undo_here(cut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(cut / "history/1633-MAR"));
    EXPECT_FALSE(fs::is_symlink(cut / "history/1633-MAR"));
    EXPECT_EQ(test::differences(whole(cut), f.before[1]), std::vector<std::string>{});
}

TEST(Undo, TheRecordStaysUntilThePageIsMadeSoTheNextUndoTakesBackNoMore) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR", "1632-APR"});
    const std::string page_written = "open history/index.html.new";
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "ended as the page is written" : "the page cannot be written");
        long at = 0;
        {
            const fs::path traced = f.copy("traced");
            at = call_number(test::traced_undo(traced), page_written);
        }
        const fs::path dir = f.copy("undo");
        const fs::path err_file = root / "err";
        const int status = test::undo_in_child(dir, at, crash, err_file);
        EXPECT_TRUE(undoing(dir)) << record_of(dir);
        EXPECT_TRUE(page_shows(dir, "1632-APR"));
        EXPECT_EQ(test::differences(whole(dir), f.before[1]), std::vector<std::string>{});
        if (!crash) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(test::read_file(err_file).find(
                          "ERROR turn-undo: the campaign page history/index.html could not "
                          "be made again without 1632-APR"),
                      std::string::npos)
                << test::read_file(err_file);
        }
        const test::run_result again = test::run_program(dir, TURN_UNDO_EXE);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, "took back 1632-APR: the folder is as it was before it was played\n");
        EXPECT_EQ(again.err.rfind("NOTE taking back the month APR 1632 was cut short", 0), 0u)
            << again.err;
        EXPECT_FALSE(fs::exists(dir / "history/month.txt"));
        EXPECT_FALSE(page_shows(dir, "1632-APR"));
        EXPECT_TRUE(page_shows(dir, "1632-MAR"));
        EXPECT_EQ(test::differences(whole(dir), f.before[1]), std::vector<std::string>{});
    }
}

// The folder as before its first month, as turn-undo leaves it when it takes that month back:
// the record of months is there, listing none.
folder_files before_first(const played_folder& f) {
    folder_files files = f.before[0];
    files["history/months.txt"] = months_text({});
    return files;
}

TEST(Undo, RefusedChangingNothingWhileAnotherProgramHoldsTheLock) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    std::fflush(nullptr);
    const pid_t holder = ::fork();
    if (holder == 0) {
        test::enter(f.dir);
        std::string why;
        const char mark = take_folder_lock(why) ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        char wait = 0;
        (void)!::read(release[0], &wait, 1);
        std::_Exit(0);
    }
    char mark = 0;
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ASSERT_EQ(mark, 'y');
    const folder_files before = whole(f.dir);
    const std::string record = record_of(f.dir);
    const test::run_result refused = test::run_program(f.dir, TURN_UNDO_EXE);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err.rfind("ERROR turn-undo: another turn (or turn-orders or turn-undo) is "
                                "working in this folder now (history/lock is held)",
                                0),
              0u)
        << refused.err;
    EXPECT_EQ(test::differences(whole(f.dir), before), std::vector<std::string>{});
    EXPECT_EQ(record_of(f.dir), record);
    (void)!::write(release[1], "x", 1);
    ::waitpid(holder, nullptr, 0);
    // The holder has ended: the month is taken back.
    const test::run_result undone = test::run_program(f.dir, TURN_UNDO_EXE);
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(test::differences(whole(f.dir), before_first(f)), std::vector<std::string>{});
}

TEST(Undo, TurnOrdersTurnReportAndADryRunChangeNothingWhileAnUndoIsCutShort) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    const fs::path dir = cut_short_at(f, "unlink char2.tqf");
    const folder_files cut = whole(dir);
    const std::string record = record_of(dir);
    const test::run_result orders =
        test::run_with_input(dir, TURN_ORDERS_EXE, {}, "character: 1\nweek 1: CAR\n");
    EXPECT_NE(orders.status, 0);
    EXPECT_NE(orders.err.find("the month MAR 1632 was cut short"), std::string::npos) << orders.err;
    const test::run_result report = test::run_program(dir, TURN_REPORT_EXE);
    EXPECT_NE(report.status, 0);
    EXPECT_NE(report.err.find("the month MAR 1632 was cut short"), std::string::npos) << report.err;
    const test::run_result dry = test::run_program(dir, TURN_UNDO_EXE, {"--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "turn-undo would finish taking back 1632-MAR, which was cut short\n"
                       "nothing was changed (--dry-run)\n");
    EXPECT_EQ(test::differences(whole(dir), cut), std::vector<std::string>{});
    EXPECT_EQ(record_of(dir), record);
    const test::run_result undone = test::run_program(dir, TURN_UNDO_EXE);
    EXPECT_EQ(undone.status, 0) << undone.err;
    EXPECT_EQ(test::differences(whole(dir), before_first(f)), std::vector<std::string>{});
}

struct typed_case {
    int line;  // the value line changed in next month's char3.tqf
    bool kept; // taken as orders typed for the next month
};

// The record of orders as the undo leaves it: the kept lines of char3.tqf for `month`, the
// lines of `typed` that differ from `written`.
std::string kept_record(const std::string& month, const std::string& typed,
                        const std::string& written, const std::vector<int>& value_lines) {
    const std::vector<std::string> a = test::string_lines(typed);
    const std::vector<std::string> b = test::string_lines(written);
    std::string record = "# Orders received and kept aside, oldest first (turn-orders, "
                         "turn-undo).\n";
    std::size_t next = 0;
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
        if (a[k] != b[k] && next < value_lines.size()) {
            record += "kept " + month + " 3 undo line " + std::to_string(value_lines[next++]) +
                      " " + a[k] + "\n";
        }
    }
    return record;
}

TEST(Undo, OrdersTypedForTheNextMonthOnLinesThreeToEightAreKeptAside) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    const std::vector<typed_case> cases{{3, true}, {4, true}, {5, true},  {6, true},
                                        {7, true}, {8, true}, {2, false}, {9, false}};
    const std::string note = "NOTE char3.tqf holds orders typed for 1632-APR; the undo keeps them "
                             "in history/orders.txt, and turn writes them in again when 1632-MAR "
                             "is played again\n";
    for (const auto& c : cases) {
        SCOPED_TRACE("value line " + std::to_string(c.line));
        const fs::path dir = f.copy("undo");
        const std::string written = test::read_file(dir / "char3.tqf");
        const std::string was = test::string_lines(
            test::read_file(dir / "char3.tqf"))[static_cast<std::size_t>(c.line - 1)];
        test::edit_value(dir / "char3.tqf", c.line, value_on(dir / "char3.tqf", c.line) + "7");
        const std::string typed = test::read_file(dir / "char3.tqf");
        const std::string is = test::string_lines(typed)[static_cast<std::size_t>(c.line - 1)];
        const folder_files before = whole(dir);
        const test::console_run run = test::undo_here(dir);
        if (!c.kept) {
            EXPECT_EQ(run.status, 1);
            // The refusal names the line and both its texts.
            EXPECT_EQ(run.err.rfind("ERROR turn-undo: char3.tqf:" + std::to_string(c.line) +
                                        ": has changed since 1632-MAR was played (beyond the "
                                        "orders of the next month): it was \"" +
                                        was + "\", it is now \"" + is + "\"\n",
                                    0),
                      0u)
                << run.err;
            EXPECT_EQ(test::differences(whole(dir), before), std::vector<std::string>{});
            continue;
        }
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, note);
        folder_files expected = before_first(f);
        expected["history/orders.txt"] = kept_record("1632-APR", typed, written, {c.line});
        EXPECT_EQ(test::differences(whole(dir), expected), std::vector<std::string>{});
    }
    // After a December, the orders are January's of the next year.
    test::temp_dir december_root;
    const played_folder december(december_root.path(), {"1632-DEC"});
    const std::string written = test::read_file(december.dir / "char3.tqf");
    type_orders(december.dir);
    const std::string typed = test::read_file(december.dir / "char3.tqf");
    const test::console_run run = test::undo_here(december.dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "NOTE char3.tqf holds orders typed for 1633-JAN; the undo keeps them in "
                       "history/orders.txt, and turn writes them in again when 1632-DEC is played "
                       "again\n");
    folder_files expected = before_first(december);
    expected["history/orders.txt"] = kept_record("1633-JAN", typed, written, {4});
    EXPECT_EQ(test::differences(whole(december.dir), expected), std::vector<std::string>{});
}

// The month played again after the undo gives next month's files with the orders typed for it,
// byte for byte as the month played with those orders typed by hand; no folder of them stays.
TEST(Undo, OrdersKeptAsideAreBackInNextMonthsFilesWhenTheMonthIsPlayedAgain) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    struct put_back_case {
        const char* what;
        std::function<void(const fs::path&)> type;
    };
    const std::vector<put_back_case> cases{
        {"week 1", [](const fs::path& dir) { type_orders(dir); }},
        {"all four weeks, consumption and purchases",
         [](const fs::path& dir) {
             for (int line = 3; line <= 8; ++line) {
                 test::edit_value(dir / "char3.tqf", line,
                                  line == 3 || line == 8 ? "1" : "CAR:GAM" + std::to_string(line));
             }
         }},
        {"two characters",
         [](const fs::path& dir) {
             type_orders(dir);
             test::edit_value(dir / "char1.tqf", 6, "PRA");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = f.copy("replay");
        c.type(dir);
        const folder_files typed_by_hand = test::folder_contents(dir);
        ASSERT_EQ(test::undo_here(dir).status, 0);
        const test::console_run again = test::play_month(dir);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(test::differences(test::folder_contents(dir), typed_by_hand),
                  std::vector<std::string>{});
        // One NOTE names every file.
        EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1) << again.err;
        EXPECT_EQ(again.err.rfind("NOTE the orders kept for APR 1632 in history/orders.txt are "
                                  "written into next month's ",
                                  0),
                  0u)
            << again.err;
        for (const auto& entry : fs::directory_iterator(dir / "history")) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("typed-")) << entry.path();
        }
        // Taken back and played once more, the same again.
        ASSERT_EQ(test::undo_here(dir).status, 0);
        ASSERT_EQ(test::play_month(dir).status, 0);
        EXPECT_EQ(test::differences(test::folder_contents(dir), typed_by_hand),
                  std::vector<std::string>{});
    }
}

// A letter kept aside for the next month after the undo, for a week the undo kept too, with
// another order: turn refuses the month, naming both lines.
TEST(Undo, AKeptLetterThatContradictsTheOrdersTheUndoKeptIsRefusedByTurn) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    const fs::path dir = f.copy("clash");
    type_orders(dir);
    ASSERT_EQ(test::undo_here(dir).status, 0);
    const std::string record = test::read_file(dir / "history/orders.txt");
    test::write_file(dir / "history/orders.txt",
                     record + "kept 1632-APR 3 letter line 4 PRA                     : week#1 "
                              "actions\n");
    const folder_files before = whole(dir);
    const test::console_run run = test::play_month(dir);
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.err.rfind("ERROR char3.tqf value line 4 for APR 1632: turn-undo kept \"", 0), 0u)
        << run.err;
    EXPECT_NE(run.err.find("(history/orders.txt:2) and a letter since gives \"PRA"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("(history/orders.txt:3); delete the line that is not meant"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(test::differences(whole(dir), before), std::vector<std::string>{});
}

// Orders typed into several files (one letter each) are named in one NOTE.
TEST(Undo, OrdersTypedIntoSeveralFilesGiveOneNote) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR"});
    const fs::path dir = f.copy("undo");
    for (const char* name : {"char2.tqf", "char3.tqf", "char5.tqf"}) {
        test::edit_value(dir / name, 4, value_on(dir / name, 4) + ":CAR");
    }
    const test::console_run run = test::undo_here(dir);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "NOTE char2.tqf, char3.tqf and char5.tqf hold orders typed for 1632-APR; "
                       "the undo keeps them in history/orders.txt, and turn writes them in again "
                       "when 1632-MAR is played again\n");
}

TEST(Undo, ASameLengthEditOfTheLogIsRefused) {
    test::temp_dir root;
    const played_folder f(root.path(), {"1632-MAR", "1632-APR"});
    std::string log = test::read_file(f.dir / "duels.tqf");
    ASSERT_GT(log.size(), f.before[1].at("duels.tqf").size()) << "the month must fight duels";
    // One byte of the month's own lines, and one of the lines before it.
    for (const std::size_t at : {log.size() - 2, std::size_t{0}}) {
        SCOPED_TRACE("byte " + std::to_string(at));
        const fs::path dir = f.copy("undo");
        std::string edited = log;
        edited[at] = edited[at] == 'x' ? 'y' : 'x';
        test::write_file(dir / "duels.tqf", edited);
        const folder_files before = whole(dir);
        const test::console_run run = test::undo_here(dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("ERROR turn-undo: duels.tqf has changed since 1632-APR was played "
                                "(it is not the log as that month left it)\n",
                                0),
                  0u)
            << run.err;
        EXPECT_EQ(test::differences(whole(dir), before), std::vector<std::string>{});
        EXPECT_EQ(test::read_file(dir / "duels.tqf").size(), log.size());
    }
}

} // namespace
