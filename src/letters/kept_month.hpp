// A completed month as history/ keeps it: the files it read and wrote, read back for the letters
// and the campaign page. Nothing here reads the game folder's own files.
#pragma once

#include <string>

#include "base/month_key.hpp"
#include <vector>

#include "data/records.hpp"

namespace letters {

// "1633-MAR": the year, a dash and the month's three letters as the control file names them.
// A kept month: "1633-MAR" names its folder under history/.
using month_id = month_key;
// "March 1633"
std::string month_words(const month_id& id);

// The completed months listed in history/months.txt, oldest first. A missing record gives no
// months; an unreadable one gives false with the reason.
bool kept_months(std::vector<month_id>& months, std::string& why);
// The same, with a fingerprint of each month's play beside it (what the record of months tells
// of it but the time: the duel log it left, the files it wrote): what ties a summary for the page
// to its month as kept.
bool kept_months(std::vector<month_id>& months, std::vector<std::string>& sources,
                 std::string& why);

struct kept_character {
    int number = 0;  // K of charK
    char_rec before; // as the month read him
    char_rec after;  // as the month wrote him for the next month
    bool has_before = false;
    bool has_after = false;
    std::string sheet; // charK.res, byte for byte
    bool has_sheet = false;
};

struct kept_month {
    month_id id;
    std::vector<kept_character> characters; // character K at K-1
    std::vector<lady_rec> ladies_before;
    std::vector<lady_rec> ladies_after;
    std::string log; // the month's own duels, byte for byte
    std::string gossip;
    std::string summary;
    // The control file's count of player characters as it stands for the next month: numbers
    // above it are non-player characters. -1 when the month kept no readable control file.
    int players = -1;
};

// What the reader needs: the page only looks at next month's characters and the duels.
enum class detail { page, letters };

// Reads history/<id>/. False, with the reason naming every file that is missing or cannot be
// read (a letter without its results sheet, gossip sheet, summary list or duels is no letter),
// when the month folder or one of its files cannot be read; the files that were read stay in
// `month`. Only a gossip sheet the month never wrote (the record of months lists none) is no loss.
bool read_kept_month(const month_id& id, detail level, kept_month& month, std::string& why);

// history/<id>
std::string month_folder_name(const month_id& id);

// A file's bytes as they are on disk. False when it is missing or unreadable.
bool read_bytes(const std::string& path, std::string& content, std::string& why);

} // namespace letters
