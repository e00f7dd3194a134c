#include "letters/reports.hpp"

#include <exception>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "letters/duel_log.hpp"
#include "letters/letter.hpp"
#include "letters/page.hpp"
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

bool is_listed(const month_id& id, std::string& why) {
    std::vector<month_id> months;
    if (!kept_months(months, why)) {
        return false;
    }
    for (const month_id& m : months) {
        if (m.id() == id.id()) {
            return true;
        }
    }
    why = "history/months.txt lists no completed month " + id.id();
    return false;
}

// The letters of a kept month, all or none.
bool month_letters(const month_id& id, const settings::campaign_settings& names,
                   std::vector<report_file>& files, std::string& why) {
    if (!is_listed(id, why)) {
        return false;
    }
    kept_month month;
    if (!read_kept_month(id, detail::letters, month, why)) {
        return false;
    }
    const std::string folder = month_folder_name(id) + "/letters";
    const std::vector<logged_duel> duels = read_duels(month.log);
    for (const kept_character& c : month.characters) {
        files.push_back({folder + strf("/char%d.txt", c.number),
                         disk_text(make_letter(month, duels, c.number, names)),
                         "the letters of " + id.id() + " are not all made"});
    }
    return true;
}

// The page from every kept month; false when one of them cannot be read.
bool campaign_page(const settings::campaign_settings& names, report_file& page, std::string& why) {
    std::vector<month_id> ids;
    if (!kept_months(ids, why)) {
        return false;
    }
    std::vector<kept_month> months;
    for (const month_id& id : ids) {
        kept_month month;
        if (!read_kept_month(id, detail::page, month, why)) {
            return false;
        }
        months.push_back(std::move(month));
    }
    if (disk::kind_of("history") != disk::kind::folder) {
        why = "history is no folder";
        return false;
    }
    page = {page_file, disk_text(make_page(months, names.campaign_name)),
            "the campaign page is not made"};
    return true;
}

} // namespace

bool make_month_letters(const month_id& id, int& made, std::string& why) {
    made = 0;
    std::vector<report_file> files;
    settings::campaign_settings names;
    if (!campaign_names(names, why) || !month_letters(id, names, files, why)) {
        return false;
    }
    for (const report_file& file : files) {
        if (!folder_for(file.path, why) || !write_remakeable(file.path, file.bytes, why)) {
            return false;
        }
        ++made;
    }
    return true;
}

bool make_campaign_page(std::string& why) {
    report_file page;
    settings::campaign_settings names;
    if (!campaign_names(names, why) || !campaign_page(names, page, why)) {
        return false;
    }
    if (!disk::write_file_durably(page.path, page.bytes)) {
        why = std::string("cannot write ") + page_file + ": " + disk::last_error();
        return false;
    }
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
        if (!letters::month_letters(id, names, files, why)) {
            why = "the letters of " + month_id + " are not all made: " + why;
            files.clear();
            return false;
        }
        report_file page;
        if (!letters::campaign_page(names, page, why)) {
            why = "the campaign page is not made: " + why;
            files.clear();
            return false;
        }
        files.push_back(std::move(page));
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
