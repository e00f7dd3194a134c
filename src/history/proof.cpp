#include "history/proof.hpp"

#include <algorithm>
#include <vector>

namespace proof {

[[noreturn]] void stop(const std::string& why) {
    throw cannot_prove{why};
}

void must(bool done, const std::string& what) {
    if (!done) {
        stop(what + ": " + disk::last_error());
    }
}

namespace {

// A kept name that is not a regular file, in a voice that follows no link in history/.
void refuse_link(const std::string& path, disk::kind k, const voice& v) {
    if (v.follows_no_link != nullptr && k != disk::kind::none && k != disk::kind::regular) {
        stop(path + " is " + disk::kind_words(k) + ", not a file turn kept there; " +
             v.follows_no_link + " follows nothing in history/ through a link");
    }
}

} // namespace

// What stands at a name. A look-up that failed says nothing: it is neither missing nor there.
disk::kind kind_at(const std::string& path, const voice& v) {
    const disk::kind k = disk::kind_of(path);
    if (k == disk::kind::unknown) {
        stop(v.cannot_look + path + ": " + disk::last_error());
    }
    return k;
}

bool there(const std::string& path, const voice& v) {
    return kind_at(path, v) != disk::kind::none;
}

std::string read(const std::string& path) {
    std::string content;
    if (!disk::read_bytes(path, content)) {
        stop("cannot read " + path + ": " + disk::last_error());
    }
    return content;
}

bool same(const bytes& a, const bytes& b) {
    return a && b && *a == *b;
}

// A file of the game folder: nothing when the name is free. An input may be a link to a file,
// and its archive then is that link, so links are read through here.
bytes file_bytes(const std::string& path, const voice& v) {
    if (!there(path, v)) {
        return std::nullopt;
    }
    return read(path);
}

// A file under history/. A kept copy may be a hard link of a file of the folder: only its bytes
// are compared, never whether it is a file of its own.
bytes kept_bytes(const std::string& path, const voice& v) {
    const disk::kind k = kind_at(path, v);
    if (k == disk::kind::none) {
        return std::nullopt;
    }
    refuse_link(path, k, v);
    return read(path);
}

// A folder under history/: false when missing; anything but a folder (a link above all) stops.
bool kept_folder(const std::string& path) {
    const disk::kind k = kind_at(path);
    if (k == disk::kind::none) {
        return false;
    }
    if (k != disk::kind::folder) {
        stop(path + " is " + disk::kind_words(k) +
             ", not a folder; turn-undo follows nothing in history/ through a link");
    }
    return true;
}

// Whether a file is kept under history/.
bool kept_file_there(const std::string& path, const voice& v) {
    const disk::kind k = kind_at(path, v);
    refuse_link(path, k, v);
    return k != disk::kind::none;
}

// A name under history/ that the undo writes by renaming a new file over it, and the temporary
// name beside it: a file or nothing, never a link (it would be replaced, or refuse the write).
void check_writable(const std::string& path) {
    for (const std::string& name : {path, path + ".new"}) {
        const disk::kind k = kind_at(name);
        if (k != disk::kind::none && k != disk::kind::regular) {
            stop(name + " is " + disk::kind_words(k) +
                 ", not a file; turn-undo writes nothing in history/ through a link");
        }
    }
}

// A kept copy that the undo needs to prove a step.
std::string needed(const std::string& path, const voice& v) {
    const bytes content = kept_bytes(path, v);
    if (!content) {
        stop(path + " is missing");
    }
    return *content;
}

// Removes a folder under history/ and all in it; a link in it is removed itself, never followed.
void remove_kept_tree(const std::string& path) {
    const disk::kind k = kind_at(path);
    if (k == disk::kind::none) {
        return;
    }
    if (k == disk::kind::folder) {
        // In the order of their names, so that the same folder always goes the same way.
        std::vector<std::string> names = disk::names_in(path);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            remove_kept_tree(path + "/" + name);
        }
        if (!disk::remove_folder(path)) {
            stop("cannot remove " + path + ": " + disk::last_error());
        }
    } else if (!disk::remove_file(path)) {
        stop("cannot remove " + path + ": " + disk::last_error());
    }
}

} // namespace proof
