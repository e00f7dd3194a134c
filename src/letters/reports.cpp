#include "letters/reports.hpp"

#include <algorithm>
#include <exception>

#include "base/console.hpp"
#include "data/cast_record.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "letters/duel_log.hpp"
#include "letters/letter.hpp"
#include "letters/page.hpp"
#include "letters/page_months.hpp"
#include "letters/page_summary.hpp"
#include "letters/welcome.hpp"
#include "report/month_json.hpp"
#include "settings/settings.hpp"

namespace letters {

const char* const page_file = "history/index.html";

namespace {

// A file that can always be made again: whole, but not synced (a lost letter is made again).
bool write_remakeable(const std::string& path, const std::string& bytes, std::string& why) {
    if (!disk::write_file_whole(path, bytes)) {
        why = "cannot write " + path + ": " + disk::last_error();
        return false;
    }
    return true;
}

// The folder a file goes in, made when missing; never a link or a file of that name.
bool folder_for(const std::string& path, std::string& why) {
    const std::string folder = path.substr(0, path.find_last_of('/'));
    switch (disk::kind_of(folder)) {
    case disk::kind::none:
        if (!disk::make_folder(folder)) {
            why = "cannot make " + folder + ": " + disk::last_error();
            return false;
        }
        return true;
    case disk::kind::folder:
        return true;
    case disk::kind::unknown:
        why = "cannot look at " + folder + ": " + disk::last_error();
        return false;
    default:
        why = folder + " is " + disk::kind_words(disk::kind_of(folder)) + ", not a folder";
        return false;
    }
}

// The names the letters and the page carry, from the game folder's settings file.
bool campaign_names(settings::campaign_settings& names, std::string& why) {
    const settings::read_result settings = settings::read_settings();
    if (!settings.ok()) {
        why = settings::problem_text(settings.problems.front());
        return false;
    }
    names = settings.values;
    return true;
}

// The kept months as the record of months lists them, read once for the letters and the page.
struct month_list {
    std::vector<month_id> ids;
    std::vector<std::string> sources; // each month's play, as kept_months() tells it
};

bool list_months(month_list& list, std::string& why) {
    return kept_months(list.ids, list.sources, why);
}

// Whether the list holds the month; `source` is then its play's fingerprint.
bool is_listed(const month_list& list, const month_id& id, std::string& source, std::string& why) {
    for (std::size_t k = 0; k < list.ids.size(); ++k) {
        if (list.ids[k] == id) {
            source = list.sources[k];
            return true;
        }
    }
    why = "history/months.txt lists no completed month " + id.id();
    return false;
}

report_file summary_file(const month_summary& summary, const std::string& source) {
    return {summary_path(summary.id), disk_text(summary_text(summary, source)),
            "the summary of " + summary.id.id() + " for the campaign page is not made"};
}

// The month's newcomers, who get a welcome letter: every player's character of the first kept
// month, and later each one the month before did not know. The month before is read from its
// summary for the page, as the page reads it (or from its kept month, when the summary is lost):
// false when neither can be read, for a welcome must not go to everybody or to nobody by mistake.
bool welcomed(const month_list& list, const kept_month& month, std::vector<month_summary>& read,
              std::vector<int>& numbers, std::string& why) {
    std::size_t k = 0;
    while (k < list.ids.size() && !(list.ids[k] == month.id)) {
        ++k;
    }
    if (k == 0 || k == list.ids.size()) {
        numbers = newcomers(month, nullptr);
        return true;
    }
    const month_id& before = list.ids[k - 1];
    month_summary summary;
    std::string text;
    std::string reason;
    if (read_bytes(summary_path(before), text, reason) &&
        read_summary(text, before, list.sources[k - 1], summary, reason)) {
        read.push_back(summary); // the page need not read it again
    } else {
        kept_month previous;
        if (!read_kept_month(before, detail::page, previous, why)) {
            return false;
        }
        summary = summarize(previous);
    }
    std::vector<std::string> known;
    for (const page_character& c : summary.characters) {
        known.push_back(c.name);
    }
    numbers = newcomers(month, &known);
    return true;
}

// The month as data from its kept month, with the campaign's name of the settings file.
bool month_data_with(const month_id& id, const settings::campaign_settings& names,
                     std::string& bytes, std::string& why) {
    month_sources sources;
    if (!read_month_sources(id, sources, why)) {
        return false;
    }
    sources.campaign = names.campaign_name;
    bytes = month_json(sources);
    return true;
}

// The letters of a kept month, all or none, and after them the month's summary for the page.
bool month_letters(const month_list& list, const month_id& id,
                   const settings::campaign_settings& names, std::vector<report_file>& files,
                   month_summary& summary, std::vector<month_summary>& read, std::string& why) {
    std::string source;
    if (!is_listed(list, id, source, why)) {
        return false;
    }
    kept_month month;
    if (!read_kept_month(id, detail::letters, month, why)) {
        return false;
    }
    const std::string folder = month_folder_name(id) + "/letters";
    const std::vector<logged_duel> duels = read_duels(month.log);
    const month_story story = tell_month(month, duels);
    // Non-player characters are the game master's own: no letter goes out for them.
    for (const kept_character& c : month.characters) {
        if (!is_player(month, c.number)) {
            continue;
        }
        files.push_back({folder + strf("/char%d.txt", c.number),
                         disk_text(make_letter(month, duels, story, c.number, names)),
                         "the letters of " + id.id() + " are not all made"});
    }
    std::vector<int> numbers;
    if (!welcomed(list, month, read, numbers, why)) {
        return false;
    }
    for (int number : numbers) {
        files.push_back({welcome_path(id, number), disk_text(make_welcome(month, number, names)),
                         "the letters of " + id.id() + " are not all made"});
    }
    summary = summarize(month, duels);
    files.push_back(summary_file(summary, source));
    // The month as data, from the same kept files.
    report_file data{
        month_json_path(id), {}, "the month's data " + month_json_path(id) + " is not made"};
    if (!month_data_with(id, names, data.bytes, why)) {
        return false;
    }
    files.push_back(std::move(data));
    return true;
}

// The summaries of the months not `have` yet read, then proven together; each one missing,
// unreadable, cut short or not of its month as kept made again from its kept month, into
// `remade`. False when such a month cannot be read.
bool summaries_of_the_rest(const month_list& list, const std::vector<bool>& have,
                           std::vector<month_summary>& months, std::vector<report_file>& remade,
                           std::string& why) {
    const std::vector<month_id>& ids = list.ids;
    const std::vector<std::string>& sources = list.sources;
    const std::size_t n = ids.size();
    std::vector<std::size_t> wanted;
    std::vector<std::string> texts;
    std::vector<month_id> wanted_ids;
    std::vector<std::string> wanted_sources;
    std::string reason;
    for (std::size_t k = 0; k < n; ++k) {
        if (have[k]) {
            continue;
        }
        wanted.push_back(k);
        wanted_ids.push_back(ids[k]);
        wanted_sources.push_back(sources[k]);
        if (!read_bytes(summary_path(ids[k]), texts.emplace_back(), reason)) {
            texts.back().clear(); // no end line: made again below
        }
    }
    std::vector<month_summary> read_now;
    std::vector<std::string> reasons;
    // Only the last month's standings are shown.
    const std::size_t last_wanted =
        !wanted.empty() && wanted.back() + 1 == n ? wanted.size() - 1 : wanted.size();
    const std::vector<bool> read =
        read_summaries(texts, wanted_ids, wanted_sources, read_now, reasons, last_wanted);
    for (std::size_t j = 0; j < wanted.size(); ++j) {
        const std::size_t k = wanted[j];
        if (read[j]) {
            months[k] = std::move(read_now[j]);
            continue;
        }
        kept_month month;
        if (!read_kept_month(ids[k], detail::page, month, why)) {
            return false;
        }
        months[k] = summarize(month);
        remade.push_back(summary_file(months[k], sources[k]));
    }
    return true;
}

// The page from the summaries of the kept months, those in `known` (made or read just now) among
// them, the earlier ones from history/page-months.txt as far as it gives them; `months_file` is
// that file as it is to be written with the page.
// A summary that is missing, unreadable, cut short or not of its month as kept is never used: it
// is made again from its kept month and goes into `remade`. False when such a month cannot be
// read.
bool campaign_page(const month_list& list, const std::vector<month_summary>& known,
                   const settings::campaign_settings& names, report_file& page,
                   report_file& months_file, std::vector<report_file>& remade, std::string& why) {
    const std::vector<month_id>& ids = list.ids;
    const std::vector<std::string>& sources = list.sources;
    const std::size_t n = ids.size();
    std::vector<month_summary> months(n);
    std::vector<bool> have(n, false);
    for (std::size_t k = 0; k < n; ++k) {
        const auto same = [&](const month_summary& m) { return m.id == ids[k]; };
        if (const auto at = std::find_if(known.begin(), known.end(), same); at != known.end()) {
            months[k] = *at;
            have[k] = true;
        }
    }
    // The earlier months from the file of them all, as far as it gives them (never the last
    // month: the page shows its standings, which only its own summary holds).
    std::string kept_text;
    std::string reason;
    if (!read_bytes(page_months_file, kept_text, reason)) {
        kept_text.clear();
    }
    page_months kept = read_page_months(kept_text, ids, sources, n == 0 ? 0 : n - 1);
    const std::size_t kept_months = kept.months.size();
    for (std::size_t k = 0; k < kept_months; ++k) {
        if (!have[k]) {
            months[k] = std::move(kept.months[k]);
            have[k] = true;
        }
    }
    if (!summaries_of_the_rest(list, have, months, remade, why)) {
        return false;
    }
    // Written with the page every time, whatever it held, so that the record of a month always
    // names it.
    months_file = {page_months_file,
                   page_months_text(kept_text, kept_months, kept.kept_bytes, months, sources),
                   "the summaries of the kept months for the campaign page are not kept in one "
                   "file"};
    if (disk::kind_of("history") != disk::kind::folder) {
        why = "history is no folder";
        return false;
    }
    // Without the record of the cast the page could not tell who each character is.
    std::vector<cast_step> steps;
    if (!read_cast(steps, why)) {
        return false;
    }
    page = {page_file, disk_text(make_page_from_summaries(months, names.campaign_name, steps)),
            "the campaign page is not made"};
    return true;
}

// The summaries of earlier months made again. They are not the month's own reports, so the
// record of the month does not name them: each one's end line tells whether it is whole. One that
// cannot be written keeps nothing back; it is only made again next time.
void write_remade(const std::vector<report_file>& remade) {
    for (const report_file& summary : remade) {
        std::string reason;
        if (!write_remakeable(summary.path, summary.bytes, reason)) {
            complain("NOTE " + summary.unmade + ": " + reason);
        }
    }
}

} // namespace

bool month_data(const month_id& id, std::string& bytes, std::string& why) {
    settings::campaign_settings names;
    return campaign_names(names, why) && month_data_with(id, names, bytes, why);
}

bool make_month_letters(const month_id& id, int& made, std::string& why) {
    made = 0;
    std::vector<report_file> files;
    settings::campaign_settings names;
    month_list list;
    month_summary summary;
    std::vector<month_summary> read;
    if (!campaign_names(names, why) || !list_months(list, why) ||
        !month_letters(list, id, names, files, summary, read, why)) {
        return false;
    }
    for (const report_file& file : files) {
        if (!folder_for(file.path, why) || !write_remakeable(file.path, file.bytes, why)) {
            return false;
        }
        made += file.path.find("/letters/char") == std::string::npos ? 0 : 1;
    }
    return true;
}

namespace {

// The name of the character of `number` in a kept month, as he stood after it; empty when none.
std::string name_after(const kept_month& month, int number) {
    if (number < 1 || static_cast<std::size_t>(number) > month.characters.size()) {
        return {};
    }
    const kept_character& c = month.characters[static_cast<std::size_t>(number - 1)];
    return c.has_after ? c.after.name : c.before.name;
}

// Whether the man of `number` in kept month `id` (`then`) is the one who holds the number now:
// the steps of turn-cast after the last kept month say who holds it (no step: the last kept
// month does), and a rename since `id` is followed. The refusal, naming both, otherwise.
bool holds_it_now(const month_list& list, const month_id& id, int number, const std::string& then,
                  std::string& why) {
    std::vector<cast_step> steps;
    if (!read_cast(steps, why)) {
        why = std::string("cannot read ") + cast_file + ": " + why +
              "; who holds the number now cannot be told";
        return false;
    }
    auto place = [&](const std::string& month) {
        for (std::size_t k = 0; k < list.ids.size(); ++k) {
            if (list.ids[k].id() == month) {
                return static_cast<long>(k);
            }
        }
        return -1L;
    };
    const long from = place(id.id());
    const std::string last = list.ids.back().id();
    std::string followed = then;
    const cast_step* latest = nullptr;
    for (const cast_step& step : steps) {
        if (place(step.after) >= from) {
            for (const cast_rename& r : step.renamed) {
                followed = r.from == followed ? r.to : followed;
            }
        }
        latest = step.after == last ? &step : latest;
    }
    std::string now;
    if (latest != nullptr) {
        for (const cast_member& m : latest->cast) {
            now = m.number == number ? m.name : now;
        }
    } else if (id.id() == last) {
        now = then;
    } else {
        kept_month month;
        if (!read_kept_month(list.ids.back(), detail::letters, month, why)) {
            return false;
        }
        now = name_after(month, number);
    }
    if (now == followed) {
        return true;
    }
    why = strf("number %d was %s in %s and is %s now", number,
               then.empty() ? "no one's" : (then + "'s").c_str(), id.id().c_str(),
               now.empty() ? "no one's" : (now + "'s").c_str());
    if (latest != nullptr) {
        why += " (turn-cast changed the cast after " + last + ")";
    }
    why += ": that month's welcome letter would tell another man's character; nothing was written";
    // A man added since the last kept month is in none: his first month makes his letter.
    bool came_since = latest != nullptr && !now.empty();
    if (kept_month month; came_since) {
        std::string unread;
        came_since = read_kept_month(list.ids.back(), detail::letters, month, unread);
        for (const kept_character& c : month.characters) {
            came_since = came_since && name_after(month, c.number) != now;
        }
    }
    if (came_since) {
        why += ". " + now + " came after " + last + ", so no kept month holds him: his welcome " +
               "letter is made at the end of " + month_words(list.ids.back().next()) +
               ", the first month he plays, and turn-mail sends it then";
    }
    return false;
}

} // namespace

bool make_welcome_letter(const month_id& id, int number, std::string& path, std::string& why) {
    settings::campaign_settings names;
    month_list list;
    std::string source;
    if (!campaign_names(names, why) || !list_months(list, why) ||
        !is_listed(list, id, source, why)) {
        return false;
    }
    kept_month month;
    if (!read_kept_month(id, detail::letters, month, why) ||
        !holds_it_now(list, id, number, name_after(month, number), why)) {
        return false;
    }
    if (number < 1 || static_cast<std::size_t>(number) > month.characters.size()) {
        why = strf("%s has no character number %d (it has %zu)", id.id().c_str(), number,
                   month.characters.size());
        return false;
    }
    if (!is_player(month, number)) {
        why = strf("character %d is a non-player character in %s: he gets no letter", number,
                   id.id().c_str());
        return false;
    }
    path = welcome_path(id, number);
    return folder_for(path, why) &&
           write_remakeable(path, disk_text(make_welcome(month, number, names)), why);
}

bool make_campaign_page(std::string& why) {
    settings::campaign_settings names;
    month_list list;
    report_file page;
    report_file months_file;
    std::vector<report_file> remade;
    if (!campaign_names(names, why) || !list_months(list, why) ||
        !campaign_page(list, {}, names, page, months_file, remade, why)) {
        return false;
    }
    write_remade(remade);
    if (!disk::write_file_durably(page.path, page.bytes)) {
        why = std::string("cannot write ") + page_file + ": " + disk::last_error();
        return false;
    }
    // Like a summary made again: its end lines tell whether it is whole.
    write_remade({months_file});
    return true;
}

} // namespace letters

bool month_reports(const std::string& month_id, std::vector<report_file>& files, std::string& why) {
    files.clear();
    try {
        letters::month_id id;
        if (!month_key::from_id(month_id, id)) {
            why = "\"" + month_id + "\" is no month such as 1633-MAR";
            return false;
        }
        settings::campaign_settings names;
        if (!letters::campaign_names(names, why)) {
            why = "the letters and the page are not made: " + why;
            return false;
        }
        // The record of months is read once, for the letters and the page alike.
        letters::month_list list;
        letters::month_summary summary;
        std::vector<letters::month_summary> read;
        if (!letters::list_months(list, why) ||
            !letters::month_letters(list, id, names, files, summary, read, why)) {
            why = "the letters of " + month_id + " are not all made: " + why;
            files.clear();
            return false;
        }
        report_file page;
        report_file months_file;
        std::vector<report_file> remade;
        read.push_back(summary);
        if (!letters::campaign_page(list, read, names, page, months_file, remade, why)) {
            why = "the campaign page is not made: " + why;
            files.clear();
            return false;
        }
        files.push_back(std::move(page));
        files.push_back(std::move(months_file));
        letters::write_remade(remade);
        return true;
    } catch (const std::exception& e) {
        why = std::string("the letters and the page are not made: ") + e.what();
        files.clear();
        return false;
    }
}

bool write_reports(const std::vector<report_file>& files, std::string& why) {
    // Each file stands on its own: one that cannot be written keeps none of the others back.
    bool all = true;
    for (const report_file& file : files) {
        std::string reason;
        if (!letters::folder_for(file.path, reason) ||
            !letters::write_remakeable(file.path, file.bytes, reason)) {
            if (all) {
                why = file.unmade + ": " + reason;
            }
            all = false;
        }
    }
    return all;
}

bool make_month_reports(const std::string& month_id, std::string& why) {
    std::vector<report_file> files;
    if (!month_reports(month_id, files, why)) {
        return false;
    }
    return write_reports(files, why);
}
