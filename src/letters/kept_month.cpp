#include "letters/kept_month.hpp"

#include <array>
#include <charconv>

#include "base/console.hpp"
#include "data/charfile.hpp"
#include "data/control.hpp"
#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/ladies.hpp"
#include "data/months.hpp"
#include "data/tables.hpp"

namespace letters {

namespace {

const std::array<const char*, 12> month_names{"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

// A kept file's bytes, proven by the fingerprint the month's entry in the record of months
// lists for it (the sheets, the gossip sheet, the list, the files it read and renamed into
// archives): a kept copy that changed since the month (an edit made in place reached it, in a
// campaign whose copies were second names of the folder's files) tells no letter.
bool read_proven(const std::string& path, const month_entry* entry, std::string& content,
                 std::string& why) {
    if (!read_bytes(path, content, why)) {
        return false;
    }
    const std::string print = entry == nullptr || path.find("/next/") != std::string::npos
                                  ? std::string()
                                  : entry->kept_print(path.substr(path.find_last_of('/') + 1));
    if (!print.empty() && fingerprint(content) != print) {
        why = path + " is not the file the month kept (its fingerprint in " + months_file +
              " differs): it was changed since, perhaps by an edit made in place; put it back "
              "from a backup";
        return false;
    }
    return true;
}

bool read_character_file(const std::string& path, const month_entry* entry, char_rec& rec,
                         std::string& why) {
    std::string content;
    if (!read_proven(path, entry, content, why)) {
        return false;
    }
    rec = read_character(split_lines(content)).rec;
    return true;
}

// A kept text file as the month wrote it, with plain line feeds (the letters are written back
// with this platform's line ends, so a copy matches its file byte for byte).
bool read_text(const std::string& path, const month_entry* entry, std::string& content,
               std::string& why) {
    if (!read_proven(path, entry, content, why)) {
        return false;
    }
    if (disk_text("\n") != "\n") {
        std::string plain;
        for (const text_line& line : split_lines(content)) {
            plain += line.text;
            plain += line.has_end ? "\n" : "";
        }
        content = std::move(plain);
    }
    return true;
}

// Whether the record of months lists the file among those the month created or replaced; a
// month the record does not show (or a record that cannot be read) counts as having written it.
bool month_wrote(const month_entry* entry, const std::string& name) {
    if (entry == nullptr) {
        return true;
    }
    for (const char* key : {"created", "replaced"}) {
        for (const std::string& written : entry->names(key)) {
            if (written == name) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string month_words(const month_id& id) {
    for (std::size_t m = 0; m < month.size(); ++m) {
        if (month[m] == id.mon) {
            return std::string(month_names[m]) + " " + std::to_string(id.year);
        }
    }
    return id.mon + " " + std::to_string(id.year);
}

std::string month_folder_name(const month_id& id) {
    return "history/" + id.id();
}

bool read_bytes(const std::string& path, std::string& content, std::string& why) {
    disk::file in;
    if (!in.open_read(path)) {
        // Asked only now, as most files are there: one call fewer for each.
        const std::string error = disk::last_error();
        why = disk::kind_behind(path) == disk::kind::none ? path + " is missing"
                                                          : "cannot read " + path + ": " + error;
        return false;
    }
    if (!in.read_all(content)) {
        why = "cannot read " + path + ": " + disk::last_error();
        return false;
    }
    in.close();
    return true;
}

bool kept_months(std::vector<month_id>& months, std::string& why) {
    std::vector<std::string> sources;
    return kept_months(months, sources, why);
}

bool kept_months(std::vector<month_id>& months, std::vector<std::string>& sources,
                 std::string& why) {
    months.clear();
    sources.clear();
    // The record is read as turn and turn-undo read it; a damaged one still yields the months
    // before the damage.
    std::vector<month_entry> entries;
    bool complete = read_months(entries);
    if (!complete) {
        why = std::string("cannot read ") + months_file + " as turn writes it";
    }
    std::vector<std::string> plays;
    for (const month_entry& entry : entries) {
        month_id id;
        if (!month_key::from_id(entry.id, id)) {
            why = std::string(months_file) + ": \"" + entry.id +
                  "\" is no month of the form 1633-MAR";
            sources = fingerprints(std::vector<std::string_view>(plays.begin(), plays.end()));
            return false;
        }
        months.push_back(id);
        // What the month did as the record tells it (the duel log it left, the files it wrote),
        // but not when: the same month played again from the same files is the same.
        std::string play = entry.id;
        for (const auto& [key, value] : entry.fields) {
            if (key != "played") {
                play.append("\n").append(key).append(" ").append(value);
            }
        }
        plays.push_back(std::move(play));
    }
    sources = fingerprints(std::vector<std::string_view>(plays.begin(), plays.end()));
    return complete;
}

namespace {

// Every part of a kept month that cannot be read is named, so that one run of turn-report shows
// them all.
void note(std::string& missing, const std::string& reason) {
    missing += (missing.empty() ? "" : "; ") + reason;
}

// The characters are the files the month read, numbered from 1 without a gap.
void read_kept_characters(const std::string& folder, const month_entry* entry, detail level,
                          kept_month& month, std::string& missing) {
    std::string reason;
    for (int k = 1; k <= max_entries; ++k) {
        const std::string name = char_file_name(k);
        const bool before = disk::kind_behind(folder + "/" + name) == disk::kind::regular;
        const bool after = disk::kind_behind(folder + "/next/" + name) == disk::kind::regular;
        if (!before && !after) {
            break;
        }
        kept_character c;
        c.number = k;
        if (level == detail::letters || !after) {
            c.has_before = read_character_file(folder + "/" + name, entry, c.before, reason);
            if (!c.has_before) {
                note(missing, reason);
            }
        }
        c.has_after = read_character_file(folder + "/next/" + name, entry, c.after, reason);
        if (!c.has_after) {
            note(missing, reason);
        }
        if (level == detail::letters) {
            c.has_sheet = read_text(folder + strf("/char%d.res", k), entry, c.sheet, reason);
            if (!c.has_sheet) {
                note(missing, reason);
            }
        }
        month.characters.push_back(std::move(c));
    }
    if (month.characters.empty()) {
        note(missing, folder + " holds no character files");
    }
}

// A control file changed for the next month (a character retired) is kept beside next month's
// files; otherwise the month's own counts stand. One that is there but cannot be read is a loss:
// the letters would count the non-players among the players.
void read_kept_players(const std::string& folder, kept_month& month, std::string& missing) {
    std::string text;
    std::string reason;
    for (const std::string& control : {folder + "/next/CTRL.TQF", folder + "/CTRL.TQF"}) {
        const disk::kind kind = disk::kind_behind(control);
        if (kind == disk::kind::none) {
            continue;
        }
        if (kind == disk::kind::regular && read_bytes(control, text, reason)) {
            const control_read read = read_control(split_lines(text_as_read(text)));
            month.players = read.values.pcnum >= 0 ? read.values.pcnum : -1;
        } else {
            note(missing, kind == disk::kind::regular ? reason : "cannot read " + control);
        }
        break;
    }
}

// What only the letters read: the ladies before and after, the gossip sheet and the summary
// list.
void read_kept_for_letters(const std::string& folder, const month_id& id, const month_entry* entry,
                           kept_month& month, std::string& missing) {
    std::string text;
    std::string reason;
    if (read_proven(folder + "/ladies.tqf", entry, text, reason)) {
        month.ladies_before = ladies_listed(text);
    } else {
        note(missing, reason);
    }
    if (read_bytes(folder + "/next/ladies.tqf", text, reason)) {
        month.ladies_after = ladies_listed(text);
    } else {
        note(missing, reason);
    }
    // A month whose gossip sheet could not be opened plays on without one; its record then
    // lists no gossip sheet among the files it wrote. Any other missing sheet is a loss.
    const std::string gossip_name = "gossip." + id.mon;
    const std::string gossip = folder + "/" + gossip_name;
    if (disk::kind_behind(gossip) == disk::kind::none && !month_wrote(entry, gossip_name)) {
        month.gossip = "(No gossip sheet was written this month.)\n";
    } else if (!read_text(gossip, entry, month.gossip, reason)) {
        note(missing, reason);
    }
    if (!read_text(folder + "/" + id.mon + ".LIS", entry, month.summary, reason)) {
        note(missing, reason);
    }
}

} // namespace

bool read_kept_month(const month_id& id, detail level, kept_month& month, std::string& why) {
    month = kept_month{};
    month.id = id;
    const std::string folder = month_folder_name(id);
    if (disk::kind_behind(folder) != disk::kind::folder) {
        why = folder + " is missing";
        return false;
    }
    // The month as the record of months tells it, for the letters: which files it wrote, and
    // the fingerprints of those it kept.
    std::vector<month_entry> entries;
    const month_entry* entry = nullptr;
    if (level == detail::letters) {
        read_months(entries);
        for (const month_entry& e : entries) {
            if (e.id == id.id()) {
                entry = &e;
            }
        }
    }
    std::string missing;
    read_kept_characters(folder, entry, level, month, missing);
    read_kept_players(folder, month, missing);
    std::string reason;
    if (!read_text(folder + "/duels.tqf", entry, month.log, reason)) {
        note(missing, reason);
    }
    if (level == detail::letters) {
        read_kept_for_letters(folder, id, entry, month, missing);
    }
    if (!missing.empty()) {
        why = missing;
    }
    return missing.empty();
}

} // namespace letters
