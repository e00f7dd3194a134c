// The letter is judged before the folder is touched, the folder's lock is held from before the
// character files are read until the caller is done with the outcome, and the character file is
// replaced in one rename: a refusal leaves every file as it was. A letter by mail is recorded
// once: run again after a run cut short, it is applied again (which changes nothing more) and
// answered again, but never recorded twice.
#include "orders/intake.hpp"

#include <algorithm>
#include <cstddef>

#include "base/console.hpp"
#include "check/check_run.hpp"
#include "check/diagnostics.hpp"
#include "data/char_schema.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/month_inputs.hpp"
#include "data/month_state.hpp"
#include "data/months.hpp"
#include "data/records.hpp"
#include "data/scan.hpp"
#include "history/cast_steps.hpp"
#include "history/lock.hpp"
#include "history/month_record.hpp"
#include "orders/apply.hpp"
#include "orders/intake_check.hpp"
#include "orders/names.hpp"
#include "orders/other_month.hpp"
#include "orders/refusal.hpp"
#include "orders/reply.hpp"

const char* const nothing_changed_note = "NOTE nothing was changed";

namespace {

std::string located(const std::string& file, int line) {
    return line > 0 ? strf("%s:%d:", file.c_str(), line) : file + ":";
}

// Whether the record of months lists the month.
bool played_already(const month_key& month, const std::vector<month_entry>& months) {
    return std::any_of(months.begin(), months.end(),
                       [&](const month_entry& m) { return m.id == month.id(); });
}

// A message id or a sender goes into a line of the record: one line, no control character.
bool fits_record(const std::string& value, bool blanks) {
    return !value.empty() && value.size() <= 250 &&
           std::none_of(value.begin(), value.end(), [&](char c) {
               return static_cast<unsigned char>(c) < 0x20 || c == 0x7f || (!blanks && c == ' ');
           });
}

// One intake: the request, the outcome built up, and the record as read under the lock.
struct intake {
    const intake_request& request;
    intake_outcome outcome;
    orders_record record;
    bool record_read = false;
    std::string message_id;
    std::string sender;

    explicit intake(const intake_request& r)
        : request(r), message_id(fits_record(r.message_id, false) ? r.message_id : ""),
          sender(fits_record(r.sender, true) ? r.sender : "") {}

    intake_outcome& stop(intake_kind kind, const std::string& error) {
        outcome.kind = kind;
        if (kind == intake_kind::busy || kind == intake_kind::unread ||
            kind == intake_kind::fault) {
            outcome.problem = outcome.problem.empty() ? error : outcome.problem;
        }
        if (!error.empty()) {
            outcome.notes.push_back("ERROR " + error);
        }
        outcome.notes.push_back(nothing_changed_note);
        return outcome;
    }

    // A letter by mail is recorded even when refused, once: a run cut short and run again
    // finds it there.
    bool taken_before() const { return record_read && recorded_already(record, message_id); }

    void record_refusal(const std::string& reason, const std::optional<month_key>& month) {
        outcome.refusal = reason;
        if (message_id.empty() || !month || !record_read || request.look_only || taken_before()) {
            return;
        }
        orders_entry entry;
        entry.what = orders_entry::kind::refused;
        entry.month = *month;
        entry.character = outcome.character;
        entry.when = utc_now_text();
        entry.refusal = reason;
        entry.date = request.date;
        entry.message_id = message_id;
        entry.sender = sender;
        std::string failure;
        if (!add_to_orders_record({entry}, failure)) {
            outcome.notes.insert(outcome.notes.begin(), "ERROR " + failure);
            return;
        }
        outcome.record = entry;
    }

    intake_outcome& refuse_letter(const letter_refusal& refusal,
                                  const std::optional<month_key>& month) {
        outcome.kind = intake_kind::refused;
        outcome.by_letter = true;
        outcome.reply = refusal_text(refusal.for_player);
        outcome.notes = refusal.errors;
        outcome.notes.push_back(nothing_changed_note);
        record_refusal("letter", month);
        return outcome;
    }

    intake_outcome& run();

    // The steps of run(), in their order, and what they find for the steps after them. Each
    // step that may end the intake returns whether it goes on; when not, the outcome is whole.
    bool read_the_letter();
    bool open_folder();
    bool read_control_file();
    bool read_characters();
    bool name_character();
    bool check_writable();
    bool drop_later_weeks();
    void take_orders();
    intake_outcome& keep_for_other_month();
    bool write_character();
    void record_received();
    reply_facts facts_of_file() const;
    void answer();

    // A stop, for the steps: the intake ends.
    bool halt(intake_kind kind, const std::string& error) {
        stop(kind, error);
        return false;
    }
    bool refused(const letter_refusal& refusal, const std::optional<month_key>& month) {
        refuse_letter(refusal, month);
        return false;
    }

    order_letter letter;
    letter_refusal letter_faults; // the refusal for what the letter's lines say
    std::string why;
    std::vector<month_entry> months;
    month_state state; // the folder as this letter finds it
    month_inputs& inputs = state.inputs;
    int characters = 0;
    month_key in_play;
    bool month_known = false;
    std::optional<month_key> wanted;
    std::vector<roster_entry> roster;
    std::vector<std::string> unread;
    int number = 0;
    std::string name_note;
    std::string file;
    month_key for_month;
    std::string later_note;
    week_orders orders;
    std::vector<text_line> lines;
    orders_entry received;
    bool write_record = false;
    std::string content;
    bool recorded = false;
};

intake_outcome& intake::run() {
    if (!read_the_letter() || !open_folder() || !read_control_file() || !read_characters() ||
        !name_character() || !check_writable() || !drop_later_weeks()) {
        return outcome;
    }
    take_orders();
    if (!(for_month == in_play)) {
        return keep_for_other_month();
    }
    if (!write_character()) {
        return outcome;
    }
    record_received();
    answer();
    return outcome;
}

bool intake::read_the_letter() {
    letter = read_letter(request.text, request.subject);
    const std::string& name = request.letter_name;
    for (const letter_problem& problem : letter.problems) {
        letter_faults.errors.push_back("ERROR " + located(name, problem.line) + " " +
                                       printable(problem.message));
    }
    letter_faults.for_player = letter.problems;
    // A letter without an id is refused for what it says before the folder is touched.
    if (!letter.problems.empty() && message_id.empty()) {
        return refused(letter_faults, std::nullopt);
    }
    return true;
}

bool intake::open_folder() {
    // From here on the folder is ours until the caller releases it.
    if (!request.look_only) {
        if (bool held = false; !take_folder_lock(why, &held)) {
            return halt(held ? intake_kind::busy : intake_kind::fault, why);
        }
        outcome.locked = true;
    }
    const std::string cut_short = interrupted_month();
    if (cut_short == unreadable_record_mark) {
        return halt(intake_kind::fault,
                    strf("%s, the record of the run under way, cannot be read or is not whole "
                         "(unreadable record); run turn-check, which says more, then apply the "
                         "letter",
                         month_record_file));
    }
    if (!cut_short.empty()) {
        return halt(intake_kind::busy,
                    strf("%s says the month %s was cut short in this folder; run turn "
                         "first, which puts the folder back, then apply the letter",
                         month_record_file, cut_short.c_str()));
    }
    if (cast_step_pending()) {
        return halt(intake_kind::busy,
                    "a change of the cast by turn-cast was cut short in this folder; run "
                    "turn-cast list first, which puts the folder back, then apply the letter");
    }
    if (const std::string unfit = unfit_record(); !unfit.empty()) {
        return halt(intake_kind::fault, std::string(orders_record_file) + " " + unfit);
    }
    record = read_orders_record();
    // A line that is no entry leaves the others readable; a file that cannot be read, none.
    record_read = std::none_of(record.problems.begin(), record.problems.end(),
                               [](const problem& p) { return p.line == 0; });
    // The letter's month is told from the record of months: one that cannot be read is refused
    // before anything is written.
    if (!read_months(months, why)) {
        return halt(intake_kind::fault,
                    std::string(months_file) + " cannot be used (" + why +
                        "), so the letter's month cannot be told; mend it (turn-check says "
                        "how), then apply the letter");
    }
    return true;
}

bool intake::read_control_file() {
    // Read once: the check after the writing judges these lines, as it does the character files.
    const read_outcome control = read_text_lines("CTRL.TQF", inputs.control_lines, &inputs.bytes);
    if (!control) {
        return halt(control.what == read_outcome::missing ? intake_kind::fault
                                                          : intake_kind::unread,
                    control.what == read_outcome::missing
                        ? std::string("CTRL.TQF not found; run turn-orders in the game's folder")
                        : "cannot read CTRL.TQF: " + control.reason);
    }
    inputs.control_file_read = true;
    const control_values counts = read_control(inputs.control_lines).values;
    characters = counts.totnum;
    if (counts.pcnum < 0 || counts.npcnum < 0 || characters < 1 || characters > max_entries) {
        return halt(intake_kind::fault, "CTRL.TQF names no usable number of characters; "
                                        "turn-check says what is wrong");
    }
    in_play.mon = counts.month;
    in_play.year = counts.year;
    // Only a month the record can name again: a control file with a bad month records nothing.
    month_key named_again;
    month_known =
        is_month(counts.month) && counts.year > 0 && month_key::from_id(in_play.id(), named_again);
    if (month_known) {
        outcome.in_play = in_play;
    }
    if (letter.month) {
        wanted = letter.month->month;
    } else if (month_known) {
        wanted = in_play;
    }
    outcome.month = wanted;
    return true;
}

bool intake::read_characters() {
    // Each character file is read once: the check after the writing judges these.
    std::string unreadable; // the first file that stands but cannot be read
    for (int k = 1; k <= characters; ++k) {
        const std::string each = char_file_name(k);
        const read_outcome read = read_char_file(state, k);
        if (!read) {
            unread.push_back(each + (read.what == read_outcome::missing
                                         ? " (not found)"
                                         : " (" + read.reason + ")"));
            if (read.what != read_outcome::missing && unreadable.empty()) {
                unreadable = each + ": " + read.reason;
            }
            continue;
        }
        const char_rec& rec = state.numbered(k);
        roster.push_back({k, rec.name, rec.player});
    }
    inputs.characters_read = true;

    // His orders name the others and the reply words them with the others' names: a file that
    // cannot be read would make the check, and the reply, wrong; and it may be the named one's.
    if (!unreadable.empty()) {
        outcome.problem = "cannot read " + unreadable;
        return halt(intake_kind::unread,
                    "cannot read " + unreadable +
                        "; the letter's orders are checked against every character file, so "
                        "mend it (turn-check says how), then apply the letter");
    }
    return true;
}

bool intake::name_character() {
    const std::string& name = request.letter_name;
    // A letter refused for its lines is still matched to the character it names, so that the
    // gate asks for his password before anything is said of the letter.
    letter_refusal naming;
    number = named_character(letter, name, roster, unread, characters, naming, name_note);
    if (number == 0) {
        return refused(letter.problems.empty() ? naming : letter_faults,
                       month_known ? wanted : std::nullopt);
    }
    outcome.character = number;
    outcome.name = entry_of(roster, number).name;
    if (request.gate) {
        const intake_gate gate = request.gate(number, letter);
        if (!gate.go) {
            outcome.by_gate = true;
            outcome.reply = gate.reply;
            return halt(intake_kind::refused, "");
        }
    }
    if (!letter.problems.empty()) {
        return refused(letter_faults, month_known ? wanted : std::nullopt);
    }
    if (!letter.request.empty()) {
        if (request.requests) {
            outcome.kind = intake_kind::asked;
            outcome.request = letter.request;
            outcome.orders_now = state.numbered(number).week_act;
            return false;
        }
        bool any = letter.show_off.has_value() || letter.spend.has_value();
        for (const auto& week : letter.week) {
            any = any || week.has_value();
        }
        if (!any) {
            letter_faults = {};
            const std::string message =
                "the letter gives no week's orders; they read \"week 1: DUT\" and so on";
            letter_faults.errors.push_back("ERROR " + located(name, 0) + " " + message);
            letter_faults.for_player.push_back({0, message});
            return refused(letter_faults, wanted);
        }
    }
    return true;
}

bool intake::check_writable() {
    if (request.look_only) {
        return halt(intake_kind::refused, "");
    }
    file = char_file_name(number);
    const disk::kind kind = disk::kind_of(file);
    if (kind != disk::kind::regular) {
        return halt(intake_kind::fault,
                    strf("%s is %s; turn-orders writes only regular files of the game folder",
                         file.c_str(), disk::kind_words(kind)));
    }
    if (month_known && played_already(in_play, months)) {
        return halt(intake_kind::fault,
                    strf("CTRL.TQF is at %s, which has been played in this folder already (%s "
                         "lists it), so the letter's month cannot be told; set CTRL.TQF to the "
                         "month to be played next, then apply the letter",
                         in_play.words().c_str(), months_file));
    }
    if (letter.month && !month_known) {
        return halt(intake_kind::fault, "CTRL.TQF names no month and year the letter's " +
                                            letter.month->month.words() +
                                            " can be compared with; turn-check says what is wrong");
    }
    for_month = wanted ? *wanted : in_play;
    return true;
}

// The weeks a letter written later gave already stay as that letter gave them.
bool intake::drop_later_weeks() {
    if (request.date <= 0 || !record_read) {
        return true;
    }
    std::vector<int> kept_weeks;
    for (int w = 1; w <= 4; ++w) {
        auto& order = letter.week[static_cast<std::size_t>(w - 1)];
        if (!order) {
            continue;
        }
        const bool later =
            std::any_of(record.entries.begin(), record.entries.end(), [&](const orders_entry& e) {
                return e.what == orders_entry::kind::received && e.character == number &&
                       e.month == for_month && e.date > request.date &&
                       e.message_id != message_id &&
                       std::find(e.weeks.begin(), e.weeks.end(), w) != e.weeks.end();
            });
        if (later) {
            outcome.later_weeks.push_back(w);
            order.reset();
        } else {
            kept_weeks.push_back(w);
        }
    }
    const std::vector<int>& dropped = outcome.later_weeks;
    if (!dropped.empty()) {
        later_note = "Your " + weeks_words(dropped) + (dropped.size() == 1 ? " was" : " were") +
                     " given by a letter you wrote after this one, which counts.\n";
    }
    if (kept_weeks.empty() && !dropped.empty()) {
        outcome.reply = later_note + "Nothing was changed.\n";
        outcome.notes.push_back("NOTE " + located(request.letter_name, 0) + " the " +
                                weeks_words(dropped) + " it gives for " + file +
                                (dropped.size() == 1 ? " was" : " were") +
                                " given by a letter written after it; the letter is not "
                                "applied");
        record_refusal("later", wanted);
        return halt(intake_kind::refused, "");
    }
    return true;
}

void intake::take_orders() {
    for (std::size_t k = 0; k < 4; ++k) {
        if (letter.week[k]) {
            orders[k] = letter.week[k]->order;
            outcome.weeks.push_back(static_cast<int>(k) + 1);
        }
    }
    lines = inputs.character(number - 1).lines;
    received =
        received_entry(for_month, number, orders, !(for_month == in_play), message_id, sender);
    received.date = request.date;
    write_record = !request.look_only && !taken_before();
}

intake_outcome& intake::keep_for_other_month() {
    const roster_entry& entry = entry_of(roster, number);
    const other_month verdict = letter_for_other_month(
        located(request.letter_name, letter.month->line), entry, lines, orders, letter, in_play,
        received, write_record, outcome.notes_before);
    if (!verdict.kept) {
        outcome.reply = verdict.reply ? *verdict.reply : std::string();
        outcome.player_text = verdict.player_text;
        outcome.notes.push_back(nothing_changed_note);
        if (verdict.unrecorded) {
            outcome.kind = intake_kind::fault;
            return outcome;
        }
        outcome.kind = intake_kind::refused;
        record_refusal(verdict.late ? "late" : "ahead", wanted);
        return outcome;
    }
    outcome.kind = intake_kind::kept;
    outcome.record = received;
    outcome.wrong = verdict.wrong;
    outcome.reply = later_note.empty() ? *verdict.reply : later_note + "\n" + *verdict.reply;
    return outcome;
}

bool intake::write_character() {
    if (!with_lines(lines, letter_changes(letter), content, why)) {
        return halt(intake_kind::fault,
                    file + ": " + why + "; mend the file (turn-check says how)");
    }
    std::string before;
    for (const text_line& line : lines) {
        before += line.text + (line.has_end ? "\n" : "");
    }
    if (content != before) {
        if (disk::write_file_durably(file, disk_text(content), "history/" + file + ".new")) {
            // His file now, as a reader sees it.
            take_character(state, number, split_lines(text_as_read(disk_text(content))));
        } else {
            const std::string failure = disk::last_error();
            std::string now;
            read_text_file(file, now);
            if (now == before) {
                return halt(intake_kind::fault,
                            strf("cannot write %s: %s", file.c_str(), failure.c_str()));
            }
            // Only the folder's sync failed: the new file is in place but may not survive a
            // crash.
            outcome.notes_before.push_back(
                strf("ERROR %s holds the new orders, but the folder could not be synced (%s); "
                     "check the disk before the month",
                     file.c_str(), failure.c_str()));
            take_character(state, number, split_lines(now));
        }
    }
    outcome.kind = intake_kind::applied;
    return true;
}

void intake::record_received() {
    recorded = !month_known || !write_record || add_to_orders_record({received}, why);
    if (!month_known) {
        outcome.notes_before.push_back("NOTE the letter is not recorded in " +
                                       std::string(orders_record_file) +
                                       ": CTRL.TQF names no month to record it for");
    } else if (!recorded) {
        outcome.notes_before.push_back("ERROR " + file + " holds the letter's orders, but " + why +
                                       "; turn-check will not count the letter as received");
    } else {
        outcome.record = received;
    }
}

// What the reply tells of his file as the letter left it.
reply_facts intake::facts_of_file() const {
    reply_facts facts;
    facts.number = number;
    facts.month = month_known ? in_play.words() : std::string();
    const std::vector<text_line> now = split_lines(content);
    const char_rec rec = read_character(now).rec;
    const std::vector<int> positions = value_line_positions(now);
    facts.name = rec.name;
    facts.player = rec.player;
    for (std::size_t k = 0; k < 4; ++k) {
        facts.orders[k] = rec.week_act[k];
        facts.given[k] = orders[k].has_value();
        const int at = positions[static_cast<std::size_t>(order_line(static_cast<int>(k) + 1))];
        facts.order_lines[k] = at < 0 ? 0 : at + 1;
    }
    facts.consp = rec.consp;
    facts.purchase = rec.purchase;
    facts.consp_given = letter.show_off.has_value();
    facts.purchase_given = letter.spend.has_value();
    facts.purchase_words = letter.spend ? letter.spend->words : std::string();
    return facts;
}

void intake::answer() {
    reply_facts facts = facts_of_file();
    const character_verdict verdict = check_character(state, number);
    facts.checked = verdict.checked;
    facts.problems = verdict.problems;
    if (verdict.checked) {
        for (int w = 1; w <= 4; ++w) {
            facts.forecast[static_cast<std::size_t>(w - 1)] = week_forecast(state, number - 1, w);
        }
    }
    outcome.reply = reply_text(facts);
    if (!later_note.empty()) {
        outcome.reply = later_note + "\n" + outcome.reply;
    }
    if (!name_note.empty()) {
        outcome.notes.push_back(name_note);
    }
    const std::size_t errors =
        static_cast<std::size_t>(std::count_if(facts.problems.begin(), facts.problems.end(),
                                               [](const reply_problem& p) { return !p.warning; }));
    if (verdict.record_unread) {
        outcome.notes.push_back(strf("NOTE %s is written with the letter's orders, but the check "
                                     "after it could not read %s; run turn-check",
                                     file.c_str(), months_file));
    } else if (!verdict.checked) {
        outcome.notes.push_back(strf("NOTE %s is written, but the folder cannot be checked now "
                                     "(%s); run turn-check",
                                     file.c_str(), verdict.cut_short.c_str()));
    } else if (errors > 0) {
        outcome.notes.push_back(
            strf("NOTE %s is written as the letter gives it, but the check finds %s in it",
                 file.c_str(), strf("%zu error%s", errors, errors == 1 ? "" : "s").c_str()));
    }
    if (verdict.elsewhere > 0) {
        outcome.notes.push_back(strf("NOTE the check finds %zu problem%s in other files of the "
                                     "folder; run turn-check",
                                     verdict.elsewhere, verdict.elsewhere == 1 ? "" : "s"));
    }
    outcome.wrong = errors > 0 || !verdict.checked || !recorded || verdict.record_unread;
}

} // namespace

intake_outcome take_letter(const intake_request& request) {
    intake one(request);
    return one.run();
}
