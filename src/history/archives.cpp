/*
 * Decides whether a month may be played in a folder where archives of the same month name may
 * already lie, and words the answer. judge_month_archives first asks the record of months, then
 * looks for the archives on disk, and last compares those it found, byte for byte, with the copies
 * kept for an earlier year. archive_verdict_text turns the verdict into a message. The two share
 * the verdict's `earlier` field, which holds either the id of the earlier month or the reason for
 * a failure, depending on `what`.
 */
#include "history/archives.hpp"

#include <algorithm>

#include "base/console.hpp"
#include "base/month_key.hpp"
#include "data/disk.hpp"
#include "data/months.hpp"
#include "history/proof.hpp"

namespace {

// Whether an archive is a file the kept month read: the copy of its own number, or, for a
// character's archive renumbered by turn-cast since, the copy of the number he had then.
bool kept_by(const std::string& name, const std::string& folder, const std::string& kept) {
    // A failed look-up or read stops (proof::cannot_prove): nothing can be told, and the month
    // does not guess.
    const proof::bytes archive = proof::file_bytes(name, proof::commit_voice);
    if (!archive) {
        return false;
    }
    // The archive is known to hold a value here, so a missing copy cannot compare equal to it.
    if (proof::file_bytes(folder + "/" + kept, proof::commit_voice) == archive) {
        return true;
    }
    // Only characters are renumbered; the ladies' archive has a single possible copy, so a
    // mismatch is final.
    if (!name.starts_with("char")) {
        return false;
    }
    // The contents decide, not the number: char3's archive is accepted when it equals the kept
    // char5.tqf.
    for (const std::string& other : disk::names_in(folder)) {
        if (other.starts_with("char") && other.ends_with(".tqf") && other != kept &&
            proof::file_bytes(folder + "/" + other, proof::commit_voice) == archive) {
            return true;
        }
    }
    return false;
}

} // namespace

// Each check returns as soon as it settles the matter, so the order sets which answer wins: an
// unreadable record, then a month already played, then a failed look-up, then the comparison. Only
// reading is done here; the archives stay where they are.
archive_verdict judge_month_archives(const std::string& month_name, int year, int characters) {
    archive_verdict verdict;
    std::vector<month_entry> months;
    if (!read_months(months, verdict.earlier)) {
        verdict.what = archive_verdict::unreadable;
        return verdict;
    }
    // The record outweighs the disk: a listed month counts as played even if its archives are
    // gone.
    for (const auto& entry : months) {
        if (entry.id == month_key{month_name, year}.id()) {
            verdict.what = archive_verdict::played;
            return verdict;
        }
    }
    // (archive name, the name of its copy in a kept month)
    std::vector<std::pair<std::string, std::string>> archives{
        {"ladies." + month_name, "ladies.tqf"}};
    for (int k = 1; k <= characters; ++k) {
        archives.push_back({strf("char%d.%s", k, month_name.c_str()), strf("char%d.tqf", k)});
    }
    for (const auto& [name, kept] : archives) {
        const disk::kind k = disk::kind_of(name);
        // A failed look is not taken for absence, since a missed archive would make the folder
        // seem free for the month.
        if (k == disk::kind::unknown) {
            verdict.what = archive_verdict::unlookable;
            verdict.earlier = "cannot look at " + name + ": " + disk::last_error();
            return verdict;
        }
        if (k != disk::kind::none) {
            verdict.names.push_back(name);
        }
    }
    // With no archive in the way, the verdict goes back with the state it was constructed with.
    if (verdict.names.empty()) {
        return verdict;
    }
    // Set before the search, so that both finding no earlier year and finding a file that differs
    // end as unknown.
    verdict.what = archive_verdict::unknown;
    // The latest earlier year of this month that the record keeps.
    for (auto entry = months.rbegin(); entry != months.rend(); ++entry) {
        const auto dash = entry->id.find('-');
        // Without the npos test, an id with no dash would be compared whole, because npos + 1
        // wraps to 0.
        if (dash == std::string::npos || entry->id.substr(dash + 1) != month_name) {
            continue;
        }
        const std::string folder = month_folder_of(entry->id);
        try {
            for (const auto& [name, kept] : archives) {
                // Archives that are not in the folder are passed over; each one that is there must
                // match, and a single stranger leaves the verdict unknown.
                if (std::find(verdict.names.begin(), verdict.names.end(), name) !=
                        verdict.names.end() &&
                    !kept_by(name, folder, kept)) {
                    return verdict; // not the kept files: the game master's own
                }
            }
        } catch (const proof::cannot_prove& failed) {
            verdict.what = archive_verdict::unlookable;
            verdict.earlier = failed.why;
            return verdict;
        }
        // Every path past the month test returns, so just the latest entry of this month name is
        // compared, never an older one.
        verdict.what = archive_verdict::earlier_year;
        verdict.earlier = entry->id;
        return verdict;
    }
    return verdict;
}

// The earlier_year and unknown texts call names.front(), so such a verdict must carry at least one
// name; judge_month_archives sets both states only after finding an archive. The first name is the
// ladies' archive if present, otherwise the lowest-numbered character's.
std::string archive_verdict_text(const archive_verdict& verdict, const std::string& month_name,
                                 int year) {
    const std::string month = month_name + " " + std::to_string(year);
    switch (verdict.what) {
    case archive_verdict::earlier_year:
        return verdict.names.front() + (verdict.names.size() > 1 ? " and the other archives" : "") +
               " of " + month_name + " are those of " + verdict.earlier + ", kept in history/" +
               verdict.earlier + "; turn takes them out of the way to play " + month;
    case archive_verdict::played:
        return month + " has already been processed in this folder (" + months_file +
               " lists it); to play it again, take it back first with turn-undo";
    case archive_verdict::unreadable:
        return std::string(months_file) + " cannot be read or is not whole as turn writes it (" +
               verdict.earlier + "), so turn cannot tell whether " + month +
               " was played already; restore it from a backup";
    // Here `earlier` is a whole clause naming the file or the failure, so it opens the sentence.
    case archive_verdict::unlookable:
        return verdict.earlier + ", so turn cannot tell whether the archives of " + month_name +
               " in this folder are last year's; mend what is named and run again";
    case archive_verdict::unknown:
        return verdict.names.front() + " already exists: " + month_name +
               " has already been processed in this folder, and " + months_file +
               " does not show it as an earlier year's " + month_name +
               ". If it is last year's, move the files " + month_name + " names (charK." +
               month_name + ", ladies." + month_name + ", gossip." + month_name + ", " +
               month_name + ".LIS) into a folder of your own and run again";
    default:
        return {};
    }
}
