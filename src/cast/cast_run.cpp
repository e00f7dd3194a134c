/*
 * Plans and carries out one change of a campaign's cast, or lists the characters or takes the last
 * change back. run_cast reads the arguments, then run_command takes the locks, puts back anything
 * cut short and reads the folder into a view, in that order. A retire, an add or a rename is first
 * worked out in a plan, which gathers moves, new file contents and the lines to tell, while every
 * reason against it goes into a list of refusals. Only a plan without refusals reaches
 * carry_out_step, so a refusal or a dry run ends before the planned change touches a file. The
 * numbers in the plan's moves also drive the roster, which is planned last.
 */
#include "cast/cast_run.hpp"

#include <charconv>
#include <map>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "cast/cast_folder.hpp"
#include "cast/cast_roster.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/cast_steps.hpp"
#include "history/lock.hpp"
#include "history/proof.hpp"
#include "history/recovery.hpp"

namespace {

const char* const usage_text =
    "usage: turn-cast [--dry-run] list | retire N | add FILE [--npc] | rename N NAME | undo\n"
    "Changes who plays in the current folder between months, keeping the numbers\n"
    "of the characters running from 1 without a gap, the players first:\n"
    "  list          the characters by number, players and non-player characters\n"
    "  retire N      character N leaves: his mistress is freed, his files are set\n"
    "                aside under history/cast/, the last player (or non-player\n"
    "                character) takes his number, and CTRL.TQF counts one fewer\n"
    "  add FILE      a new player's character from FILE (a filled-in template);\n"
    "                with --npc a non-player character\n"
    "  rename N NAME character N takes another name (in his file and ladies.tqf);\n"
    "                he stays the same man on the campaign page\n"
    "  undo          takes back the last change (before a month is played)\n"
    "It refuses, changing nothing, while orders are typed into the files, a file is\n"
    "missing or a lady's lover names no character.\n"
    "  -n, --dry-run  say what it would do and change nothing\n"
    "  -h, --help     show this text and exit\n"
    "  --version      show the version and exit\n";

struct plan {
    cast_step step;
    // Path to the whole new contents of the file, not a difference; carry_out_step gets it beside
    // the step.
    std::map<std::string, std::string> written;
    std::vector<std::string> told;   // what the game master is told, line by line
    // Any entry here makes plan_step refuse the whole change, even when the plan itself succeeded.
    std::vector<std::string> unread; // files to move that could not be read for their prints
    std::map<int, int> moved;        // a character's number before the step to his after it
    int added = 0;                   // the newcomer's number
};

// A file turn-cast moves or writes is the file itself: a link would be moved or replaced as a
// name, and the file it points to left behind. A failed look-up stops (proof::cannot_prove).
bool is_link_or_worse(plan& p, const std::string& file) {
    const disk::kind k = proof::kind_at(file, proof::cast_voice);
    // A missing file passes, since a rewrite may create one, such as a newcomer's character file.
    if (k == disk::kind::none || k == disk::kind::regular) {
        return false;
    }
    p.unread.push_back(file + " is " + disk::kind_words(k) +
                       "; turn-cast moves and writes only the characters' files themselves and "
                       "follows no link: put the file it points to in its place");
    return true;
}

// A file's fingerprint as it is moved, so that taking the move back can prove it unchanged.
std::string print_for_move(plan& p, const std::string& file) {
    std::string bytes;
    if (is_link_or_worse(p, file)) {
        return {};
    }
    // A missing file got past the link check and is caught here. The print returned after a failed
    // read is never used, because the entry in `unread` stops the step.
    if (!disk::read_bytes(file, bytes)) {
        p.unread.push_back(file + " cannot be read: " + disk::last_error());
    }
    return fingerprint(bytes);
}

// Takes the whole text or nothing: "12" gives 12, while "12x", "+3", an empty text and a number
// too large for an int are refused. "-2" and "0" do parse, and are turned down later by the range
// check of plan_retire or plan_rename.
bool parse_number(const std::string& text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end;
}

// The moves that give number `from`'s files the number `to`, their fingerprints now.
void move_number(plan& p, int from, int to) {
    p.moved[from] = to;
    for (const std::string& file : cast::files_of_number(from)) {
        // The print is taken of the file under its present name, at planning time. That is right
        // only while `from` is a number nobody has been moved into earlier in the same plan; the
        // callers keep to this.
        p.step.moves.push_back({file, cast::renumbered(file, from, to), print_for_move(p, file)});
    }
}

// The moves that set number `number`'s files aside in the step's folder.
void set_aside(plan& p, int number, int step_id) {
    for (const std::string& file : cast::files_of_number(number)) {
        p.step.moves.push_back(
            {file, cast_step_folder(step_id) + "/" + file, print_for_move(p, file)});
    }
}

void set_counts(plan& p, const cast::folder_view& view, int pcnum, int npcnum, int step_id) {
    p.step.players = pcnum;
    p.written["CTRL.TQF"] = cast::with_counts(view.control_bytes, pcnum, npcnum);
    p.step.rewrites.push_back({"CTRL.TQF", cast_step_folder(step_id) + "/CTRL.TQF", ""});
    p.told.push_back(strf("CTRL.TQF now counts %d player%s and %d non-player character%s", pcnum,
                          pcnum == 1 ? "" : "s", npcnum, npcnum == 1 ? "" : "s"));
}

// Players hold 1 to `players`, so the number alone tells the kind: with 3 players, 3 is a player
// and 4 is not. The count must belong to the same moment as the number.
std::string kind_of(int number, int players) {
    return number > players ? "non-player character" : "player";
}

// Checks first and plans after: `refusals` must be empty on entry, since anything in it stops the
// plan before `p` is touched. The man's files are set aside, at most two others are renumbered to
// close the gap, and the ladies who name him are freed.
bool plan_retire(const cast::folder_view& view, int number, int step_id, plan& p,
                 std::vector<std::string>& refusals) {
    const int players = view.control.pcnum;
    const int total = view.control.totnum;
    if (number < 1 || number > total) {
        refusals.push_back(strf("there is no character %d: the folder has 1 to %d", number, total));
        return false;
    }
    const std::string name = view.characters[static_cast<std::size_t>(number) - 1].name;
    for (std::size_t k = 0; k < view.ladies.ladies.size(); ++k) {
        const lady_rec& lady = view.ladies.ladies[k];
        // Ladies and characters are tied by name, not by number, so this compares names.
        if (lady.suitor != name) {
            continue;
        }
        for (std::size_t c = 0; c < view.characters.size(); ++c) {
            // The lady names the retiring man, yet another character names her as his mistress.
            // Setting her lover to NONE would leave that other man's file contradicting
            // ladies.tqf, so the game master has to decide.
            if (static_cast<int>(c) + 1 != number && view.characters[c].mistress == lady.lname) {
                refusals.push_back(
                    strf("ladies.tqf:%d: %s names %s as her lover, but she is the mistress of %s "
                         "(%s:%d names her); decide whose she is and write it in both files",
                         k < view.ladies.places.size() ? view.ladies.places[k].suitor_line : 0,
                         lady.lname.c_str(), name.c_str(), view.characters[c].name.c_str(),
                         char_file_name(static_cast<int>(c) + 1).c_str(),
                         value_line_number(line_mistress)));
            }
        }
    }
    if (!refusals.empty()) {
        return false;
    }
    // names[k] is the name of number k + 1. It is a copy that follows the renumbering, while
    // `view` keeps showing the folder before the step.
    std::vector<std::string> names(view.characters.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = view.characters[k].name;
    }
    p.step.what = "retire";
    p.step.retired.push_back(name);
    // Zero tells roster_after that he retired, so his line goes instead of staying under a number
    // that another man may take.
    p.moved[number] = 0;
    // Listed before any renumbering, so that the retired man's file names are free before the next
    // man's files are given them.
    set_aside(p, number, step_id);
    p.told.push_back(strf("retired %d %s (%s); his files are kept in %s", number, name.c_str(),
                          kind_of(number, players).c_str(), cast_step_folder(step_id).c_str()));
    // Who fills the gap: the last of his own kind, so the players stay 1..pcnum; a player's gap
    // filled from among the players leaves one at the players' end, which the last non-player
    // character fills.
    auto renumber = [&](int from, int to) {
        move_number(p, from, to);
        names[static_cast<std::size_t>(to) - 1] = names[static_cast<std::size_t>(from) - 1];
        p.told.push_back(strf("%d %s is now number %d: orders name him by it", from,
                              names[static_cast<std::size_t>(to) - 1].c_str(), to));
    };
    // With 3 players and 5 characters, retiring 2 moves 3 to 2 and then 5 to 3, and the counts
    // become 2 and 2. Names A B C D E become A C E D once the last slot is dropped. The order
    // matters: number 3 has to be vacated before 5 moves into it.
    if (number <= players) {
        // When the last player himself retires there is nothing to move among the players, and his
        // own number is the gap the next step fills.
        if (number < players) {
            renumber(players, number);
        }
        // Without non-player characters the gap is already at the very end, and nobody else moves.
        if (total > players) {
            renumber(total, players);
        }
        set_counts(p, view, players - 1, view.control.npcnum, step_id);
    } else {
        // If he was the last of all, his number simply disappears.
        if (number < total) {
            renumber(total, number);
        }
        set_counts(p, view, players, view.control.npcnum - 1, step_id);
    }
    // The last slot is now either the retired man's own or a name already copied to a lower
    // number, so dropping it loses nobody.
    names.pop_back();
    for (std::size_t k = 0; k < names.size(); ++k) {
        p.step.cast.push_back({static_cast<int>(k) + 1, names[k]});
    }
    const std::string freed = cast::ladies_with_lover(view, name, "NONE");
    // Comparing the bytes shows whether any lady named him; if none did, ladies.tqf stays out of
    // the step.
    if (freed != view.ladies_bytes) {
        p.written["ladies.tqf"] = freed;
        p.step.rewrites.push_back({"ladies.tqf", cast_step_folder(step_id) + "/ladies.tqf", ""});
        for (const lady_rec& lady : view.ladies.ladies) {
            if (lady.suitor == name) {
                p.told.push_back(lady.lname + " is free: her lover is NONE");
            }
        }
    }
    return true;
}

// Checks the newcomer's file, his name and the room in the folder together, so the game master
// sees all the reasons at once, and only then fills the plan. Only an unreadable FILE ends the
// checks early.
bool plan_add(const cast::folder_view& view, const std::string& file, bool npc, int step_id,
              plan& p, std::vector<std::string>& refusals) {
    std::string bytes;
    if (!disk::read_bytes(file, bytes)) {
        refusals.push_back(file + " cannot be read: " + disk::last_error());
        return false;
    }
    // The converted text serves only for checking; the newcomer's file is later written from
    // `bytes`, exactly as FILE holds it.
    const character_read read = read_character(split_lines(text_as_read(bytes)));
    for (const read_problem& problem : read.problems) {
        refusals.push_back(file + ":" + std::to_string(problem.line) + ": " + problem.what);
    }
    for (std::size_t k = 0; k < view.characters.size(); ++k) {
        // Names must be unique because ladies.tqf refers to a lover by name: with two men of one
        // name, a retire or a rename would alter the ladies of both.
        if (view.characters[k].name == read.rec.name) {
            refusals.push_back(file + ": the name " + read.rec.name + " is " +
                               char_file_name(static_cast<int>(k) + 1) +
                               "'s already; give the newcomer a name of his own");
        }
    }
    if (view.control.totnum >= max_entries) {
        refusals.push_back(
            strf("the folder has %d characters, as many as turn plays", max_entries));
    }
    if (!refusals.empty()) {
        return false;
    }
    const int players = view.control.pcnum;
    const int total = view.control.totnum;
    std::vector<std::string> names(view.characters.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        names[k] = view.characters[k].name;
    }
    p.step.what = "add";
    // Files left under the next number by a change made by hand are set aside first.
    set_aside(p, total + 1, step_id);
    int number = total + 1;
    // An empty slot for number total + 1, filled below either by the newcomer or by the character
    // who makes room for him.
    names.emplace_back();
    // With 3 players and 5 characters a new player gets number 4: the old 4 goes to 6, and the
    // counts become 4 and 2. A non-player character, or a player in a folder without any, takes
    // the free number at the end and nobody moves.
    if (!npc && total > players) {
        // The new player takes the first non-player character's number, who goes to the end.
        number = players + 1;
        move_number(p, number, total + 1);
        names[static_cast<std::size_t>(total)] = names[static_cast<std::size_t>(number) - 1];
        p.told.push_back(strf("%d %s is now number %d: the players come first", number,
                              names[static_cast<std::size_t>(total)].c_str(), total + 1));
    }
    names[static_cast<std::size_t>(number) - 1] = read.rec.name;
    p.added = number;
    p.written[char_file_name(number)] = bytes;
    // The "-" stands where other rewrites give a path in the step's folder: whatever bore this
    // name has been moved away by the plan, so there is no earlier file to keep.
    p.step.rewrites.push_back({char_file_name(number), "-", ""});
    p.told.push_back(strf("added %d %s (%s) from %s", number, read.rec.name.c_str(),
                          npc ? "non-player character" : "player", file.c_str()));
    set_counts(p, view, npc ? players : players + 1,
               npc ? view.control.npcnum + 1 : view.control.npcnum, step_id);
    for (std::size_t k = 0; k < names.size(); ++k) {
        p.step.cast.push_back({static_cast<int>(k) + 1, names[k]});
    }
    return true;
}

// A character's name fits his 30-character field with its end.
const std::size_t name_limit = 29;

// A name as the files write names: one word of capitals, digits and underscores.
bool is_name(const std::string& name) {
    // NONE is what ladies.tqf holds for a lady without a lover, so a man of that name could not be
    // told from nobody.
    if (name.empty() || name.size() > name_limit || name == "NONE") {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// Changes a name and no number, so `moved` and `added` stay empty and CTRL.TQF is not rewritten.
// Refusals are collected before anything is planned.
bool plan_rename(const cast::folder_view& view, int number, const std::string& name, int step_id,
                 plan& p, std::vector<std::string>& refusals) {
    const int total = view.control.totnum;
    if (number < 1 || number > total) {
        refusals.push_back(strf("there is no character %d: the folder has 1 to %d", number, total));
        return false;
    }
    if (!is_name(name)) {
        refusals.push_back("\"" + name +
                           strf("\" is no name for a character: one word of capitals, digits and "
                                "underscores, at most %zu of them, and not NONE",
                                name_limit));
    }
    for (std::size_t k = 0; k < view.characters.size(); ++k) {
        // His own present name counts too, so a rename that would change nothing is refused.
        if (view.characters[k].name == name) {
            refusals.push_back(name + " is the name of " + char_file_name(static_cast<int>(k) + 1) +
                               " already");
        }
    }
    const std::string file = char_file_name(number);
    std::string bytes;
    if (!disk::read_bytes(file, bytes)) {
        refusals.push_back(file + " cannot be read: " + disk::last_error());
    }
    if (!refusals.empty()) {
        return false;
    }
    const std::string old = view.characters[static_cast<std::size_t>(number) - 1].name;
    p.step.what = "rename";
    p.step.players = view.control.pcnum;
    // Old name first, then new.
    p.step.renamed.push_back({old, name});
    p.written[file] = cast::with_name(bytes, name);
    p.step.rewrites.push_back({file, cast_step_folder(step_id) + "/" + file, ""});
    p.told.push_back(strf("%d %s is now called %s", number, old.c_str(), name.c_str()));
    // The search is for the old name, which must be taken from the view as it was before the step.
    const std::string ladies = cast::ladies_with_lover(view, old, name);
    if (ladies != view.ladies_bytes) {
        p.written["ladies.tqf"] = ladies;
        p.step.rewrites.push_back({"ladies.tqf", cast_step_folder(step_id) + "/ladies.tqf", ""});
        p.told.push_back("ladies.tqf names him " + name + " as her lover");
    }
    for (std::size_t k = 0; k < view.characters.size(); ++k) {
        p.step.cast.push_back({static_cast<int>(k) + 1,
                               static_cast<int>(k) + 1 == number ? name : view.characters[k].name});
    }
    return true;
}

// roster.txt's lines moved with the characters, written in the same step.
void plan_roster(const cast::folder_view& view, const cast::roster_view& roster, int step_id,
                 plan& p) {
    std::vector<std::string> names;
    for (const cast_member& m : p.step.cast) {
        names.push_back(m.name);
    }
    // Needs the finished step.cast, `moved` and `added`, so it has to run after the retire, add or
    // rename is planned.
    const cast::roster_change change = cast::roster_after(view, roster, p.moved, names, p.added);
    p.told.insert(p.told.end(), change.told.begin(), change.told.end());
    if (change.changed) {
        p.written[roster_data::roster_file] = change.bytes;
        p.step.rewrites.push_back({roster_data::roster_file,
                                   cast_step_folder(step_id) + "/" + roster_data::roster_file, ""});
    }
}

// Whether a step rewrote roster.txt.
bool rewrote_roster(const cast_step& step) {
    for (const cast_rewrite& w : step.rewrites) {
        if (w.path == roster_data::roster_file) {
            return true;
        }
    }
    return false;
}

void list_cast(const cast::folder_view& view) {
    for (std::size_t k = 0; k < view.characters.size(); ++k) {
        const char_rec& c = view.characters[k];
        const int number = static_cast<int>(k) + 1;
        // The 29 columns fit the longest name that is_name lets through.
        say(strf("%2d  %-29s %-29s %s\n", number, c.name.c_str(), c.player.c_str(),
                 kind_of(number, view.control.pcnum).c_str()));
    }
}

// The page shows the numbers as orders write them: made again after a change.
void remake_page(const cast::folder_view& view) {
    // No month has been played yet, so there are no letters or page to make again.
    if (view.last_month == "none") {
        return;
    }
    std::string why;
    // A failure is only a note: the change of the cast is already done and stands. Just last_month
    // is used from the view, which was read before the change.
    if (!remake_reports_for_cast(why)) {
        complain("NOTE the last month's letters and the campaign page are not made again: " + why +
                 "; turn-report makes them when the month's files can be read");
    }
}

// Its closing line says nothing was changed, so it is for use before a change has begun. Failures
// of carry_out_step and take_back_step are reported by their callers instead.
int refuse(const std::vector<std::string>& refusals, const std::string& what) {
    for (const std::string& r : refusals) {
        complain("ERROR turn-cast: " + r);
    }
    complain("ERROR turn-cast: " + what + " refused; nothing was changed");
    return exit_cast_refused;
}

// Takes back only the newest step, and only while its files are as it left them. All the checks
// come before the dry run, so a dry run meets the same refusals as the real one.
int undo_step(bool dry_run, const cast::folder_view& view) {
    std::vector<cast_step> steps;
    std::string why;
    if (!read_cast(steps, why)) {
        return refuse({why}, "undo");
    }
    if (steps.empty()) {
        return refuse({std::string(cast_file) + " lists no change to take back"}, "undo");
    }
    const cast_step& last = steps.back();
    // change_cast stored the last played month in `after`. If another month has been played since,
    // that month used the new numbers, and it must be taken back first.
    if (last.after != view.last_month) {
        return refuse(
            {strf("step %d (%s) was made after %s, and %s has been played since; take "
                  "that month back with turn-undo first",
                  last.id, last.what.c_str(), last.after.c_str(), view.last_month.c_str())},
            "undo");
    }
    const std::vector<std::string> obstacles = step_obstacles(last);
    if (!obstacles.empty()) {
        std::vector<std::string> all = obstacles;
        all.push_back("put the files named above back as turn-cast left them (step " +
                      std::to_string(last.id) + " in " + cast_file + " lists them)");
        return refuse(all, "undo");
    }
    if (dry_run) {
        say(strf("turn-cast would take back step %d (%s)%s\nnothing was changed (--dry-run)\n",
                 last.id, last.what.c_str(),
                 rewrote_roster(last) ? ", roster.txt as it was before it too" : ""));
        return exit_ok;
    }
    if (!take_back_step(steps, why)) {
        // Not refuse(), because some files may already have been put back. The advice works
        // because turn-cast list also passes through recover_folder in run_command.
        complain("ERROR turn-cast: taking back step " + std::to_string(last.id) + " stopped (" +
                 why + "); run turn-cast list to finish putting the folder back");
        return exit_cast_refused;
    }
    say(strf("took back step %d (%s): the characters' files, ladies.tqf%s CTRL.TQF are as "
             "they were before it\n",
             last.id, last.what.c_str(), rewrote_roster(last) ? ", roster.txt and" : " and"));
    remake_page(view);
    return exit_ok;
}

// The command as typed.
struct cast_command {
    bool dry_run = false;
    bool npc = false;
    std::vector<std::string> words;
    std::string command;
    int number = 0; // of retire and rename
};

// The command read from the arguments; false, said, when it is not understood.
bool read_command(const std::vector<std::string>& args, cast_command& c) {
    for (const std::string& arg : args) {
        if (arg == "--dry-run" || arg == "-n") {
            c.dry_run = true;
        } else if (arg == "--npc") {
            c.npc = true;
        } else {
            c.words.push_back(arg);
        }
    }
    const std::vector<std::string>& words = c.words;
    const bool npc = c.npc;
    const std::string& command = c.command = words.empty() ? "" : words[0];
    // The word count is tested before parse_number, so words[1] exists when it is read.
    // parse_number also fills c.number here, the only place it is set. --npc is accepted with add
    // alone.
    const bool known =
        (command == "list" && words.size() == 1 && !npc) ||
        (command == "undo" && words.size() == 1 && !npc) ||
        (command == "retire" && words.size() == 2 && !npc && parse_number(words[1], c.number)) ||
        (command == "add" && words.size() == 2) ||
        (command == "rename" && words.size() == 3 && !npc && parse_number(words[1], c.number));
    if (!known) {
        complain("ERROR turn-cast: " +
                 (words.empty() ? std::string("no command")
                                : "\"" + command + "\" with these arguments") +
                 " is not understood; usage: turn-cast [--dry-run] list | retire N | add FILE "
                 "[--npc] | rename N NAME | undo");
    }
    return known;
}

// What in the folder as it stands keeps the cast from changing, and the roster as it is.
void folder_refusals(const cast::folder_view& view, cast::roster_view& roster,
                     std::vector<std::string>& refusals) {
    const std::vector<std::string> typed = cast::typed_orders(view);
    for (const std::string& file : typed) {
        refusals.push_back(file);
    }
    if (!typed.empty()) {
        refusals.push_back("orders are typed for the coming month (" + view.last_month +
                           " was the last played), and new numbers would give them to the "
                           "wrong man: change the cast between months, before the orders "
                           "are typed, or put DUT and 0 back on those lines first");
    }
    for (const std::string& lover : cast::lover_problems(view)) {
        refusals.push_back(lover);
    }
    // Read even when other refusals were found, so that one run names every obstacle.
    cast::read_roster_view(view, roster, refusals);
}

// The step of a retire, an add or a rename planned, with the roster's part; false when it is
// refused (the refusals said in `refusals`).
bool plan_step(const cast_command& c, const cast::folder_view& view,
               const cast::roster_view& roster, int step_id, plan& p,
               std::vector<std::string>& refusals) {
    // Whatever is neither retire nor rename is an add here: list and undo have already branched
    // off in run_command.
    const bool planned = c.command == "retire" ? plan_retire(view, c.number, step_id, p, refusals)
                         : c.command == "rename"
                             ? plan_rename(view, c.number, c.words[2], step_id, p, refusals)
                             : plan_add(view, c.words[1], c.npc, step_id, p, refusals);
    if (planned) {
        plan_roster(view, roster, step_id, p);
    }
    // Moved files were checked when their prints were taken; this covers the files that are
    // overwritten in place, such as CTRL.TQF, ladies.tqf and roster.txt.
    for (const cast_rewrite& w : p.step.rewrites) {
        is_link_or_worse(p, w.path);
    }
    if (!planned || !p.unread.empty()) {
        refusals.insert(refusals.end(), p.unread.begin(), p.unread.end());
        return false;
    }
    return true;
}

// A retire, an add or a rename: planned, then told (--dry-run) or carried out and recorded.
int change_cast(const cast_command& c, const cast::folder_view& view,
                std::vector<std::string>& refusals, std::string& why) {
    cast::roster_view roster;
    folder_refusals(view, roster, refusals);
    if (!refusals.empty()) {
        return refuse(refusals, c.command);
    }
    std::vector<cast_step> steps;
    if (!read_cast(steps, why)) {
        return refuse({why}, c.command);
    }
    // Steps are numbered by their place in the record: after two recorded steps this one is 3, and
    // its files are kept in the folder of step 3.
    const int step_id = static_cast<int>(steps.size()) + 1;
    plan p;
    // undo_step later compares this with the last month played.
    p.step.after = view.last_month;
    if (!plan_step(c, view, roster, step_id, p, refusals)) {
        return refuse(refusals, c.command);
    }
    if (c.dry_run) {
        for (const std::string& line : p.told) {
            say("turn-cast would have: " + line + "\n");
        }
        say("nothing was changed (--dry-run)\n");
        return exit_ok;
    }
    if (!carry_out_step(steps, p.step, p.written, why)) {
        complain("ERROR turn-cast: " + why +
                 (cast_step_pending() ? std::string() : "; nothing was changed"));
        return exit_cast_refused;
    }
    for (const std::string& line : p.told) {
        say(line + "\n");
    }
    say(strf("recorded as step %d in %s; turn-cast undo takes it back\n", step_id, cast_file));
    remake_page(view);
    return exit_ok;
}

// The command under the folder's lock (and turn-mail's for a change), the folder put back
// first when a month or a change of the cast was cut short.
int run_command(const cast_command& c) {
    const std::string& command = c.command;
    std::string why;
    if (!take_folder_lock(why)) {
        complain("ERROR turn-cast: " + why + "; nothing was changed");
        return exit_cast_refused;
    }
    // turn-mail's lock, held to the end of a step (and of the put-back of one cut short).
    disk::file mail_lock;
    // list and a dry run plan no writing to the roster, so they do not wait on turn-mail. The lock
    // object lives in this function's scope and so outlasts the step.
    if (!c.dry_run && command != "list" && !cast::hold_mail_lock(mail_lock, why)) {
        return refuse({why}, command);
    }
    // Nothing under history/cast/ is read or written through a link.
    if (!cast_record_sound(why)) {
        return refuse({why}, command);
    }
    recover_folder(); // a month or a change of the cast cut short goes back first
    cast::folder_view view;
    std::vector<std::string> refusals;
    // Read after the put-back, so that every plan rests on the restored folder. A folder that
    // cannot be read properly stops list and undo as well.
    cast::read_view(view, refusals);
    if (!refusals.empty()) {
        return refuse(refusals, command);
    }
    if (command == "list") {
        list_cast(view);
        return exit_ok;
    }
    if (command == "undo") {
        return undo_step(c.dry_run, view);
    }
    return change_cast(c, view, refusals, why);
}

} // namespace

const char* cast_usage() {
    return usage_text;
}

int run_cast(const std::vector<std::string>& args) {
    cast_command c;
    if (!read_command(args, c)) {
        return exit_cast_argument;
    }
    // Stands outside the try block, so it outlives run_command and the handlers below, whichever
    // way the run ends.
    const folder_lock_release release;
    try {
        return run_command(c);
    } catch (const proof::cannot_prove& unproven) {
        // Only the plan's look-ups throw: nothing was changed yet.
        return refuse({unproven.why}, c.command);
    } catch (const run_stop&) {
        // Nothing is added to what was said before the stop; the output is only flushed before the
        // status is returned.
        console_out().flush();
        return exit_cast_refused;
    }
}
