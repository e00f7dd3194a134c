#include "orders/game_names.hpp"

#include <string>
#include <vector>

#include "base/console.hpp"
#include "data/disk.hpp"
#include "data/scan.hpp"
#include "data/tables.hpp"

namespace {

bool is_month(std::string_view upper) {
    for (const std::string_view m : month) {
        if (upper == m) {
            return true;
        }
    }
    return false;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// "/x", "\x" and "C:x" start elsewhere than the current folder.
bool is_absolute(std::string_view path) {
    return (!path.empty() && is_separator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// The folders and the name the path leads through, "." dropped and ".." taking back the
// folder before it (a ".." that leads out of the start is kept).
std::vector<std::string> components(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_separator(path[end])) {
            ++end;
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") {
                parts.pop_back();
            } else {
                parts.emplace_back(part);
            }
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

// "CHAR3": "char" and a file number.
bool is_character_stem(std::string_view upper) {
    if (upper.size() < 5 || upper.substr(0, 4) != "CHAR") {
        return false;
    }
    for (const char c : upper.substr(4)) {
        if (!is_digit(c)) {
            return false;
        }
    }
    return true;
}

// The first link on the way to the name, the name itself included, or the first folder on the
// way that is one of the game's own (history/, outbox/); empty when there is none.
struct way_verdict {
    std::string link;
    bool game_folder = false;
};

way_verdict walk_to(const std::string& path) {
    way_verdict verdict;
    std::vector<std::string> folders;
    for (const std::string_view folder : game_folders) {
        if (disk::kind_of(std::string(folder)) == disk::kind::folder) {
            folders.emplace_back(folder);
        }
    }
    for (std::size_t end = 0; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/' && path[end] != '\\') {
            continue;
        }
        // "" (a path from the root) and "a/" (of "a//b") are looked at too: they are no link
        // and no game folder.
        const std::string prefix = path.substr(0, end);
        if (disk::kind_of(prefix) == disk::kind::link) {
            verdict.link = prefix;
            return verdict;
        }
        // "/games/paris/history/x" or "../paris/outbox/x" from within paris.
        for (const std::string& folder : folders) {
            if (disk::same_file(prefix, folder)) {
                verdict.game_folder = true;
                return verdict;
            }
        }
    }
    return verdict;
}

} // namespace

bool is_game_name(std::string_view path) {
    const std::vector<std::string> parts = components(path);
    if (parts.empty()) {
        return false;
    }
    if (!is_absolute(path)) {
        for (const std::string_view folder : game_folders) {
            if (ascii_upper(parts.front()) == ascii_upper(folder)) {
                return true;
            }
        }
    }
    std::string name = ascii_upper(parts.back());
    // Windows drops the dots and blanks that end a name: "CTRL.TQF." opens CTRL.TQF.
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name.pop_back();
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    const std::string_view stem = std::string_view(name).substr(0, dot);
    const std::string_view type = std::string_view(name).substr(dot + 1);
    // The settings every program reads first, and turn-mail's roster of players.
    if (name == "CAMPAIGN.TOML" || name == "ROSTER.TXT") {
        return true;
    }
    if (type == "TQF") {
        return true; // CTRL.TQF, ladies.tqf, charK.tqf, duels.tqf and whatever the game adds
    }
    if (stem == "LADIES" || stem == "GOSSIP") {
        return is_month(type);
    }
    if (type == "LIS") {
        return is_month(stem);
    }
    return is_character_stem(stem) && (type == "UPD" || type == "RES" || is_month(type));
}

bool reply_name_usable(const std::string& reply, const std::optional<std::string>& letter) {
    const way_verdict way = walk_to(reply);
    if (is_game_name(reply) || way.game_folder) {
        complain(strf("ERROR the reply file %s is a name the game keeps for its own files (its "
                      "game files, settings, roster, sheets and lists, outbox/ or history/); "
                      "choose another name",
                      reply.c_str()));
        return false;
    }
    if (!way.link.empty()) {
        complain(way.link == reply
                     ? strf("ERROR the reply file %s is a symbolic link; the reply is written to "
                            "a plain name, never through a link",
                            reply.c_str())
                     : strf("ERROR the reply file %s is reached through the symbolic link %s; the "
                            "reply is written to a plain name, never through a link",
                            reply.c_str(), way.link.c_str()));
        return false;
    }
    const disk::kind k = disk::kind_behind(reply);
    if (k != disk::kind::none && k != disk::kind::regular) {
        complain(strf("ERROR the reply file %s is %s; the reply is written to a regular file",
                      reply.c_str(), disk::kind_words(k)));
        return false;
    }
    // The file the letter is read from, a link to it followed: replaced by the reply, the letter
    // would be lost.
    if (letter.has_value() && disk::same_file_behind(reply, letter.value())) {
        complain(strf("ERROR the reply file %s is the letter itself; choose another name",
                      reply.c_str()));
        return false;
    }
    return true;
}
