#include "check/check_run.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/console.hpp"
#include "base/exit_status.hpp"
#include "check/diagnostics.hpp"
#include "check/orders_in.hpp"
#include "data/charfile.hpp"
#include "data/disk.hpp"
#include "data/month_inputs.hpp"
#include "data/records.hpp"
#include "history/cast_steps.hpp"
#include "history/lock.hpp"
#include "history/month_record.hpp"
#include "report/gossip.hpp"
#include "rules/rulebook.hpp"
#include "settings/settings.hpp"
#include "week/orders.hpp"

namespace {

// The character number of an argument "charN.tqf" (a leading "./" allowed), or 0.
int character_number(std::string_view arg) {
    // Only one leading "./" is taken off; a name with any other folder in front fails the test for
    // "char" below.
    if (arg.substr(0, 2) == "./") {
        arg.remove_prefix(2);
    }
    constexpr std::string_view head = "char";
    constexpr std::string_view tail = ".tqf";
    // The size must be greater than head and tail together, so at least one character is left
    // between them and digits[0] below exists. "char.tqf" is refused here.
    if (arg.size() <= head.size() + tail.size() || arg.substr(0, head.size()) != head ||
        arg.substr(arg.size() - tail.size()) != tail) {
        return 0;
    }
    // For "char12.tqf" the size is 10, less 4 for the head and 4 for the tail, which leaves "12".
    const std::string_view digits = arg.substr(head.size(), arg.size() - head.size() - tail.size());
    // The names are formed without leading zeros; three digits cover every possible character.
    if (digits.size() > 3 || digits[0] == '0') {
        return 0;
    }
    int number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return 0;
        }
        // Builds the number from the left: "12" gives 1, then 1 * 10 + 2 = 12. With three digits
        // at most, the result cannot pass 999.
        number = number * 10 + (c - '0');
    }
    return number;
}

// turn-check --orders: the listing, the record's faults, and the verdict.
int orders_status(const orders_in& in, bool strict) {
    say(orders_listing(in));
    for (const problem& found : in.problems) {
        say(problem_text(found) + "\n");
    }
    // A missing letter is not among in.problems, so it is looked for separately; the listing is
    // printed whether or not one is found.
    const bool missing = std::any_of(in.characters.begin(), in.characters.end(),
                                     [](const character_orders& c) { return c.missing(); });
    console_out().flush();
    // A fault in the record fails the run in any case, a missing letter only with --strict.
    return !in.problems.empty() || (strict && missing) ? exit_check_errors : exit_ok;
}

} // namespace

// The view is of a string literal, so it stays valid for as long as the program runs.
std::string_view check_usage() {
    return "usage: turn-check [--strict] [charN.tqf ...]\n"
           "       turn-check --orders [--strict]\n"
           "       turn-check --rules\n"
           "Checks the month's files in the current folder as turn would, without\n"
           "changing any file: every problem with its file and line, or, when all\n"
           "is right, each character's four weeks in words. With file names, only\n"
           "those characters are checked. Warnings name what is legal but almost\n"
           "surely a typing mistake; --strict counts them as errors.\n"
           "Once turn-orders has recorded letters (history/orders.txt), a player\n"
           "character from whom no letter came for the month is a warning, unless\n"
           "campaign.toml lists him on standing orders ([orders] standing = [3, 5]).\n"
           "--orders lists only whose orders are in for the month.\n"
           "--rules prints the tables of the players' rulebook and checks nothing.\n"
           "Exit status 0: no errors, 1: errors, 2: a bad argument.\n"
           "  -h, --help  show this text and exit\n"
           "  --version   show the version and exit\n";
}

std::string week_forecast(month_state& state, int i, int w) {
    std::string description;
    const std::string& order = state.character(i).week_act[static_cast<std::size_t>(w - 1)];
    for (const std::string& action : split_actions(order)) {
        explain_wk(state, description, action, i);
    }
    return description;
}

namespace {

// What turn-check was asked: the characters to check (all when none), whether warnings count as
// errors, and whether only the orders are listed.
struct check_request {
    std::vector<int> only;
    bool strict = false;
    bool orders_only = false;
};

// The request of the arguments; a status when the run ends with them (--rules, a bad argument).
std::optional<int> read_arguments(const std::vector<std::string>& args, check_request& request) {
    for (const std::string& arg : args) {
        if (arg == "--strict") {
            request.strict = true;
            continue;
        }
        if (arg == "--orders") {
            request.orders_only = true;
            continue;
        }
        if (arg == "--rules") {
            say(rulebook_tables_text());
            console_out().flush();
            return exit_ok;
        }
        const int number = character_number(arg);
        if (number == 0) {
            complain(strf("ERROR turn-check: \"%s\" is not a character file name such as "
                          "char3.tqf",
                          arg.c_str()));
            console_err() << check_usage();
            return exit_check_argument;
        }
        request.only.push_back(number);
    }
    return std::nullopt;
}

// A folder turn-check refuses to check: a kept month holds a copy of the month's files, and
// checked there it would pass for a month that turn refuses to play; a link in history/.
bool refuses_folder() {
    if (const std::string kept = kept_month_refusal(); !kept.empty()) {
        complain("ERROR turn-check: " + kept);
        return true;
    }
    if (const std::string linked = history_link_refusal(); !linked.empty()) {
        complain("ERROR turn-check: " + linked);
        return true;
    }
    return false;
}

// What the next program puts back or makes again before it reads anything, said before the
// check; false when a change of the cast cut short cannot be put back (an error). `record_unread`:
// the record of a run under way cannot be read, so turn refuses to start on it.
bool note_what_comes_first(bool& record_unread) {
    // A month cut short is put back by the next turn before it reads anything; what is checked
    // here is the folder as it stands now.
    const std::string cut_month = interrupted_month();
    record_unread = cut_month == unreadable_record_mark;
    if (record_unread) {
        complain(std::string("ERROR ") + month_record_file +
                 ", the record of the run under way, cannot be read or is not whole "
                 "(unreadable record); turn refuses to start until it can be read");
    } else if (!cut_month.empty()) {
        complain("NOTE the month " + cut_month +
                 " was cut short while its files were put in place; turn will first put the "
                 "folder back as it was before that month (history/month.txt), then play the "
                 "month of CTRL.TQF");
    }
    if (cast_step_pending()) {
        // Put back by the next program only where the record of the cast can be read.
        if (std::string why; !cast_record_sound(why)) {
            complain("ERROR turn-check: a change of the cast by turn-cast may have been cut short, "
                     "and it cannot be put back: " +
                     why + "; turn and turn-cast refuse until that is mended");
            return false;
        }
        complain("NOTE a change of the cast by turn-cast was cut short (its plan is under " +
                 std::string(cast_folder) +
                 "/); turn (or turn-cast list) will first put the folder back as it was before it");
    }
    const std::string reports = reports_to_remake();
    if (!reports.empty()) {
        complain("NOTE " + reports +
                 "; turn (or turn-report) will make the last month's letters "
                 "and the campaign page again");
    }
    return true;
}

// The check of the files, with what turn refuses before it reads anything (history/month_record)
// among the problems.
folder_check check_files(month_state& state, const std::vector<int>& only, bool record_unread) {
    folder_check result = check_folder(state, only);
    for (const std::string& name : renamed_inputs(state.totnum)) {
        if (disk::kind_of(name) == disk::kind::link) {
            result.problems.push_back(
                {name, 0,
                 "is a symbolic link; turn renames this file into its archive and refuses a "
                 "link (the archive would change with the file it names): put the file itself "
                 "in its place"});
        }
    }
    if (record_unread) {
        result.problems.insert(result.problems.begin(),
                               {month_record_file, 0,
                                "cannot be read or is not whole; turn refuses to start until "
                                "it can be read"});
    }
    return result;
}

// Whose orders are in, once turn-orders keeps the record (or when asked for), the record's
// problems and the missing orders added to the check's; a status when only the orders were
// asked for.
std::optional<int> take_orders(const month_state& state, const check_request& request,
                               folder_check& result, std::optional<orders_in>& received) {
    if (result.cut_short.empty() && (request.orders_only || orders_record_exists())) {
        received = orders_for_month(state, settings::read_settings().values.standing);
        if (request.orders_only) {
            return orders_status(*received, request.strict);
        }
        result.problems.insert(result.problems.end(), received->problems.begin(),
                               received->problems.end());
        for (const problem& warning : missing_orders(*received, request.only)) {
            result.problems.push_back(warning);
        }
    } else if (request.orders_only) {
        for (const problem& found : result.problems) {
            say(problem_text(found) + "\n");
        }
        say("the orders cannot be listed: " + result.cut_short + "\n");
        console_out().flush();
        return exit_check_errors;
    }
    return std::nullopt;
}

std::string counted(std::size_t n, const char* what) {
    return strf("%zu %s%s", n, what, n == 1 ? "" : "s");
}

// Every problem, and the count when they stop the month; each character's weeks in words when
// none does.
int report_check(month_state& state, const check_request& request, const folder_check& result,
                 const std::optional<orders_in>& received) {
    std::size_t errors = 0;
    std::size_t warnings = 0;
    for (const problem& found : result.problems) {
        say(problem_text(found) + "\n");
        (is_error(found) ? errors : warnings) += 1;
    }
    const bool strict = request.strict;
    if (errors > 0 || (strict && warnings > 0)) {
        std::string line = counted(errors, "error");
        if (warnings > 0) {
            line += " and " + counted(warnings, "warning");
        }
        line +=
            strict && warnings > 0 ? " found (warnings count as errors with --strict)" : " found";
        if (!result.cut_short.empty()) {
            line += "; " + result.cut_short;
        }
        say(line + "\n");
        console_out().flush();
        return exit_check_errors;
    }
    for (int number : result.checked) {
        const int i = number - 1;
        say(strf("%s %s\n", char_file_name(number).c_str(), state.character(i).name.c_str()));
        // The list of orders holds every character of CTRL.TQF, as the check does.
        if (received.has_value()) {
            say("  orders: " +
                orders_words(received.value().characters.at(static_cast<std::size_t>(i))) + "\n");
        }
        for (int w = 1; w <= 4; ++w) {
            say(strf("  week %d: %s\n", w, week_forecast(state, i, w).c_str()));
        }
    }
    if (warnings > 0) {
        say("no errors found, " + counted(warnings, "warning") + "\n");
    } else {
        say("no errors found\n");
    }
    console_out().flush();
    return exit_ok;
}

} // namespace

int run_check(const std::vector<std::string>& args) {
    month_state state; // the month as turn would read it
    check_request request;
    if (const std::optional<int> status = read_arguments(args, request)) {
        return *status;
    }
    if (refuses_folder()) {
        return exit_check_errors;
    }
    bool record_unread = false;
    if (!note_what_comes_first(record_unread)) {
        return exit_check_errors;
    }
    folder_check result = check_files(state, request.only, record_unread);
    std::optional<orders_in> received;
    if (const std::optional<int> status = take_orders(state, request, result, received)) {
        return *status;
    }
    return report_check(state, request, result, received);
}
