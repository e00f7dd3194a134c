/*
 * Turns the steps of the cast record into text and back, proving on the way in that each step is
 * whole. cast_text writes a step as a block of lines closed by an end line with the block's
 * fingerprint. read_cast_file loads such a text and feeds its lines in order to one cast_reader,
 * which fills the caller's vector and takes the fingerprint again at each end line; read_cast adds
 * the rule that the main record starts at step 1. Reading stops at the first fault with the reason
 * in why, so the steps count only when the result is true.
 */
#include "data/cast_record.hpp"

#include <charconv>
#include <sstream>

#include "data/disk.hpp"
#include "data/files.hpp"
#include "data/months.hpp"

const char* const cast_file = "history/cast.txt";
const char* const cast_folder = "history/cast";

namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        words.push_back(word);
    }
    return words;
}

// from_chars skips no blanks and takes no '+', and the whole text must be used up: "12" gives 12,
// "12x" fails because at stops before end, and "-1" is parsed but refused by the last test. value
// may have been written even then, so use it only after true.
bool whole_number(const std::string& text, int& value) {
    const char* const end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && at == end && value >= 0;
}

// A name or path as a step writes it: one word, no line end, nothing that climbs out of the
// folder (a path from the file is only ever one of the step's own).
bool plain_word(const std::string& word) {
    // The test for an empty word comes first because word[0] is read last. Two dots in a row
    // refuse a word wherever they stand, so "a..b" fails too.
    return !word.empty() && word.find_first_of(" \t\r\n\\") == std::string::npos &&
           word.find("..") == std::string::npos && word[0] != '/';
}

// A file a step moves or writes: a name of the game folder ("char2.tqf", "CTRL.TQF") or one in a
// step's own folder ("history/cast/3/char2.tqf"), never a path that leads anywhere else.
bool folder_name(const std::string& name) {
    // Refusing a leading dot rules out "." and ".."; the loop admits no slash, so the name cannot
    // carry a folder part.
    if (name.empty() || name[0] == '.') {
        return false;
    }
    for (const char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!plain) {
            return false;
        }
    }
    return true;
}

bool step_path(const std::string& path) {
    const std::string prefix = std::string(cast_folder) + "/";
    // Without the prefix the whole path must be a bare name. With it, "history/cast/3/char2.tqf"
    // is split at the slash after the 3: "3" must be a number of at least 1 and "char2.tqf" a bare
    // name, so a deeper path fails on its next slash.
    if (path.compare(0, prefix.size(), prefix) != 0) {
        return folder_name(path);
    }
    const std::size_t slash = path.find('/', prefix.size());
    int id = 0;
    return slash != std::string::npos &&
           whole_number(path.substr(prefix.size(), slash - prefix.size()), id) && id >= 1 &&
           folder_name(path.substr(slash + 1));
}

} // namespace

std::string cast_step_folder(int id) {
    return std::string(cast_folder) + "/" + std::to_string(id);
}

std::string cast_text(const std::vector<cast_step>& steps) {
    // These lines belong to no block: no fingerprint covers them, and the reader skips them for
    // their '#'.
    std::string text =
        "# Who holds each character number after each change made between months,\n"
        "# oldest first. turn-cast writes this file; a month's own cast is kept\n"
        "# with the month. Each step's set-aside files are in history/cast/<step>/.\n";
    for (const cast_step& s : steps) {
        // Built apart from the text because the fingerprint is taken over exactly these bytes, the
        // step line and line feeds included. A key or word count changed here must be changed in
        // read_value as well, or the reader refuses the file.
        std::string block = "step " + std::to_string(s.id) + " " + s.what + "\n";
        block += "after " + s.after + "\n";
        block += "players " + std::to_string(s.players) + "\n";
        for (const cast_member& m : s.cast) {
            block += "number " + std::to_string(m.number) + " " + m.name + "\n";
        }
        for (const std::string& name : s.retired) {
            block += "retired " + name + "\n";
        }
        for (const cast_rename& r : s.renamed) {
            block += "renamed " + r.from + " " + r.to + "\n";
        }
        for (const cast_move& m : s.moves) {
            block += "moved " + m.from + " " + m.to + " " + m.print + "\n";
        }
        for (const cast_rewrite& r : s.rewrites) {
            block += "rewrote " + r.path + " " + r.kept + " " + r.print + "\n";
        }
        text += block + "end " + fingerprint(block) + "\n";
    }
    return text;
}

bool read_cast(std::vector<cast_step>& steps, std::string& why) {
    if (!read_cast_file(cast_file, steps, why)) {
        return false;
    }
    // An empty record passes. Testing the first id is enough, since begin_step makes each later id
    // follow on by one; read_cast_file alone accepts any first id from 1 up, such as a plan that
    // holds just step 5.
    if (!steps.empty() && steps.front().id != 1) {
        why = std::string(cast_file) + ": its first step is not step 1";
        steps.clear();
        return false;
    }
    return true;
}

namespace {

// True when there is no word at `from` or after it, so the word count has to be checked
// separately.
bool plain_words(const std::vector<std::string>& w, std::size_t from) {
    for (std::size_t k = from; k < w.size(); ++k) {
        if (!plain_word(w[k])) {
            return false;
        }
    }
    return true;
}

// The record's text, empty when there is none; false, with why, when it cannot be looked at or
// read, is no regular file (nothing under history/ is read through a link) or is cut short.
bool cast_file_text(const char* file, std::string& text, std::string& why) {
    const disk::kind k = disk::kind_of(file);
    switch (k) {
    case disk::kind::none:
        // A missing file is no failure: text stays as it was passed in, and read_cast_file ends
        // with no steps.
        return true;
    case disk::kind::unknown:
        why = std::string("cannot look at ") + file + ": " + disk::last_error();
        return false;
    case disk::kind::regular:
        break;
    default:
        why = std::string(file) + " is " + disk::kind_words(k) +
              ", not the file turn-cast writes; put the file itself there";
        return false;
    }
    if (read_outcome outcome = read_text_file(file, text); !outcome) {
        why = std::string("cannot read ") + file + ": " + outcome.reason;
        return false;
    }
    // cast_text ends each line with a line feed, so any other last byte means the text stops in
    // the middle of a line.
    if (!text.empty() && text.back() != '\n') {
        why = std::string(file) + ": its last line is cut short";
        return false;
    }
    return true;
}

// The record read line by line: each step's block from its step line to its end line, which
// proves the lines between.
struct cast_reader {
    const char* file;
    std::vector<cast_step>& steps;
    std::string& why;
    int number = 0;            // of the line read
    // Points into steps, where a push_back may move the elements. begin_step adds a step only
    // while this is null, which keeps the pointer valid until the end line clears it.
    cast_step* open = nullptr; // the step whose end line is still to come
    // Runs from the step line up to the end line, which is left out, just as cast_text leaves it
    // out of the fingerprint.
    std::string block;         // its lines so far

    // Returns false so that a check can set the reason and fail in one return statement.
    bool refuse(const std::string& what) {
        why = std::string(file) + ":" + std::to_string(number) + ": " + what;
        return false;
    }
    bool begin_step(const std::vector<std::string>& w, const std::string& line);
    bool read_value(const std::vector<std::string>& w);
    bool read_line(const std::string& line);
};

bool cast_reader::begin_step(const std::vector<std::string>& w, const std::string& line) {
    int id = 0;
    if (open != nullptr) {
        return refuse("a step begins before the one before it ends");
    }
    if (w.size() != 3 || !whole_number(w[1], id) || !plain_words(w, 2)) {
        return refuse("not a step such as \"step 1 retire\"");
    }
    // Ids run without a gap from whatever the first one is: after steps 4 and 5, 4 + 2 = 6 is
    // expected. The first step is compared with its own id, so there only id < 1 can refuse it.
    const int expected = steps.empty() ? id : steps.front().id + static_cast<int>(steps.size());
    if (id != expected || id < 1) {
        return refuse("step " + w[1] + " where step " + std::to_string(expected) + " belongs");
    }
    steps.push_back({});
    open = &steps.back();
    open->id = id;
    open->what = w[2];
    block = line + "\n";
    return true;
}

// Each key goes with one exact word count; a known key with another count, or with a bad number,
// falls through to the last branch and is refused. A repeated `after` or `players` line replaces
// the earlier value, while the other keys add to their lists in file order.
bool cast_reader::read_value(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    const std::size_t n = w.size();
    int value = 0;
    if (key == "after" && n == 2) {
        open->after = w[1];
    } else if (key == "players" && n == 2 && whole_number(w[1], value)) {
        open->players = value;
    } else if (key == "number" && n == 3 && whole_number(w[1], value)) {
        open->cast.push_back({value, w[2]});
    } else if (key == "retired" && n == 2) {
        open->retired.push_back(w[1]);
    } else if (key == "renamed" && n == 3) {
        open->renamed.push_back({w[1], w[2]});
    } else if ((key == "moved" || key == "rewrote") && n == 4 &&
               (!step_path(w[1]) || !(step_path(w[2]) || (key == "rewrote" && w[2] == "-")))) {
        // Tested ahead of the two branches that store paths, so that no such path gets into the
        // step. The "-" of a new file needs its own exception because folder_name admits no '-'.
        return refuse("a file outside the game folder and history/cast/");
    } else if (key == "moved" && n == 4) {
        open->moves.push_back({w[1], w[2], w[3]});
    } else if (key == "rewrote" && n == 4) {
        open->rewrites.push_back({w[1], w[2], w[3]});
    } else {
        return refuse("a line turn-cast does not write");
    }
    return true;
}

bool cast_reader::read_line(const std::string& line) {
    ++number;
    // Skipped lines still count in the line number of a message but stay out of block, so a '#'
    // line put inside a step leaves its fingerprint matching.
    if (line.empty() || line[0] == '#') {
        return true;
    }
    const std::vector<std::string> w = words_of(line);
    const std::string& key = w.empty() ? line : w[0];
    // Looked for before the test of open, as a step line is what may stand outside a step;
    // begin_step itself refuses one that comes too early.
    if (key == "step") {
        return begin_step(w, line);
    }
    if (open == nullptr) {
        return refuse("a line outside a step");
    }
    if (key == "end") {
        if (w.size() != 2 || w[1] != fingerprint(block)) {
            return refuse("the end line of step " + std::to_string(open->id) +
                          " does not match its lines");
        }
        open = nullptr;
        return true;
    }
    // The line goes in as read, not joined again from its words, which would lose repeated blanks
    // and change the fingerprint.
    block += line + "\n";
    if (!plain_words(w, 1)) {
        return refuse("a value that is no single word");
    }
    return read_value(w);
}

} // namespace

bool read_cast_file(const std::string& path, std::vector<cast_step>& steps, std::string& why) {
    const char* const file = path.c_str();
    steps.clear();
    std::string text;
    if (!cast_file_text(file, text, why)) {
        return false;
    }
    cast_reader reader{file, steps, why, 0, nullptr, {}};
    for (const text_line& read : split_lines(text)) {
        if (!reader.read_line(read.text)) {
            return false;
        }
    }
    // A file cut off between two lines of a step still ends in a line feed; the step left open is
    // what gives it away.
    if (reader.open != nullptr) {
        why = std::string(file) + ": step " + std::to_string(reader.open->id) +
              " has no end: it was cut short";
        return false;
    }
    return true;
}
