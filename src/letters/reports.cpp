#include "letters/reports.hpp"

#include <exception>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "letters/duel_log.hpp"
#include "letters/letter.hpp"
#include "letters/page.hpp"
#include "turn/console.hpp"

namespace letters {

const char* const page_file = "history/index.html";

namespace {

// A file that can always be made again: written beside its name and renamed over it, so a
// reader never sees half a letter, but not synced (a lost letter is remade by turn-report).
bool write_remakeable(const std::string& path, const std::string& content, std::string& why) {
    const std::string temporary = path + ".new";
    if (disk::kind_of(temporary) != disk::kind::none && !disk::remove_file(temporary)) {
        why = "cannot remove " + temporary + ": " + disk::last_error();
        return false;
    }
    disk::file out;
    if (!out.create_new(temporary) || !out.write_all(disk_text(content)) || !out.close()) {
        why = "cannot write " + temporary + ": " + disk::last_error();
        disk::remove_file(temporary);
        return false;
    }
    if (!disk::rename_replace(temporary, path)) {
        why = "cannot rename " + temporary + " to " + path + ": " + disk::last_error();
        disk::remove_file(temporary);
        return false;
    }
    return true;
}

bool is_listed(const month_id& id, std::string& why) {
    std::vector<month_id> months;
    if (!kept_months(months, why)) {
        return false;
    }
    for (const month_id& m : months) {
        if (m.text == id.text) {
            return true;
        }
    }
    why = "history/months.txt lists no completed month " + id.text;
    return false;
}

} // namespace

bool make_month_letters(const month_id& id, int& made, std::string& why) {
    made = 0;
    if (!is_listed(id, why)) {
        return false;
    }
    kept_month month;
    bool complete = read_kept_month(id, detail::letters, month, why);
    if (month.characters.empty()) {
        return false;
    }
    const std::string folder = month_folder_name(id) + "/letters";
    switch (disk::kind_of(folder)) {
    case disk::kind::none:
        if (!disk::make_folder(folder)) {
            why = "cannot make " + folder + ": " + disk::last_error();
            return false;
        }
        break;
    case disk::kind::folder:
        break;
    default:
        why = folder + " is " + disk::kind_words(disk::kind_of(folder)) + ", not a folder";
        return false;
    }
    const std::vector<logged_duel> duels = read_duels(month.log);
    for (const kept_character& c : month.characters) {
        if (!c.has_before || !c.has_after) {
            continue; // reported by the reader
        }
        std::string reason;
        if (write_remakeable(folder + strf("/char%d.txt", c.number),
                             make_letter(month, duels, c.number), reason)) {
            ++made;
        } else if (complete) {
            why = reason;
            complete = false;
        }
    }
    return complete;
}

bool make_campaign_page(std::string& why) {
    std::vector<month_id> ids;
    bool complete = kept_months(ids, why);
    std::vector<kept_month> months;
    for (const month_id& id : ids) {
        kept_month month;
        std::string reason;
        if (!read_kept_month(id, detail::page, month, reason) && complete) {
            why = reason;
            complete = false;
        }
        if (!month.characters.empty()) {
            months.push_back(std::move(month));
        }
    }
    if (disk::kind_of("history") != disk::kind::folder) {
        why = "history is no folder";
        return false;
    }
    const std::string page = make_page(months);
    if (!disk::write_file_durably(page_file, disk_text(page))) {
        why = std::string("cannot write ") + page_file + ": " + disk::last_error();
        return false;
    }
    return complete;
}

} // namespace letters

bool make_month_reports(const std::string& month_id, std::string& why) {
    try {
        letters::month_id id;
        if (!letters::parse_month_id(month_id, id)) {
            why = "\"" + month_id + "\" is no month such as 1633-MAR";
            return false;
        }
        int made = 0;
        std::string letters_why;
        const bool letters_made = letters::make_month_letters(id, made, letters_why);
        std::string page_why;
        const bool page_made = letters::make_campaign_page(page_why);
        if (!letters_made) {
            why = "the letters of " + month_id + " are not all made: " + letters_why;
        } else if (!page_made) {
            why = std::string("the campaign page is not made: ") + page_why;
        }
        return letters_made && page_made;
    } catch (const std::exception& e) {
        why = std::string("the letters and the page are not made: ") + e.what();
        return false;
    }
}
